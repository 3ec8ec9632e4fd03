// The first show on laptop screens, where the form's size fits neither way:
// on 1280 x 800 and 1366 x 768 the window is fitted into the screen and the
// panels take their compact form, the layer list over the Laser panel in
// one column that leaves the canvas more than half the window, every button
// of the Laser panel and the whole layer list inside the screen at once. A
// wide screen keeps the panels' full form.

#include "app/canvas/EditWindow.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "widgets/QDragTreeWidget.h"
#include "widgets/QDynamicComboBox.h"

#include "support/InterfaceFont.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

class TestLaptopScreens : public QObject
{
    Q_OBJECT

private slots:
    void firstShowFits_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("1280 x 800") << "Small";
        QTest::newRow("1366 x 768") << "Laptop";
    }
    void firstShowFits()
    {
        QFETCH(QString, screen);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        QScreen* laptop = nullptr;
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == screen)
                laptop = s;
        QVERIFY(laptop);
        // A driver that talks to a machine: the job buttons show.
        QVERIFY(sandbox.UseSteeredDriver());
        window.move(laptop->geometry().topLeft() + QPoint(20, 20));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.screen(), laptop);
        // The offscreen platform nudges a window by its frame margins (a few
        // pixels); the window must be no larger than the screen and on it.
        const QRect area = laptop->availableGeometry();
        const QRect frame = window.frameGeometry();
        const QMargins margins(window.geometry().left() - frame.left(), window.geometry().top() - frame.top(),
                               frame.right() - window.geometry().right(),
                               frame.bottom() - window.geometry().bottom());
        QVERIFY(window.width() <= area.width() && window.height() <= area.height());
        QVERIFY2(area.marginsAdded(margins).contains(window.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(window.x())
                                                                   .arg(window.y())
                                                                   .arg(window.width())
                                                                   .arg(window.height())));
        QVERIFY(window.CompactPanels());
        // One column: the Laser panel is no tab behind the layer list.
        QVERIFY(!window.tabifiedDockWidgets(window.ui->dwCuts).contains(window.ui->dwLaser));
        QCOMPARE(window.dockWidgetArea(window.ui->dwLaser), window.dockWidgetArea(window.ui->dwCuts));

        // Both panels show at once, without a tab raised.
        QTRY_VERIFY(window.ui->tvCutSettings->isVisible());
        for (QWidget* widget :
             {static_cast<QWidget*>(window.ui->pbPause), static_cast<QWidget*>(window.ui->pbStop),
              static_cast<QWidget*>(window.ui->pbFrame), static_cast<QWidget*>(window.ui->pbDevices),
              static_cast<QWidget*>(window.ui->cbSerialPort),
              static_cast<QWidget*>(window.ui->tvCutSettings)})
        {
            QTRY_VERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
            const QRect at(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            QVERIFY2(area.contains(at), qPrintable(widget->objectName()));
        }
        // The compact machine buttons are lower than the form's 60 pixels.
        QVERIFY(window.ui->pbStart->maximumHeight() < 60);
        QVERIFY2(window.ui->dwLaser->width() <= 400,
                 qPrintable(QString::number(window.ui->dwLaser->width())));
        QVERIFY2(window.ui->ewEdit->width() >= window.width() * 55 / 100,
                 qPrintable(
                     QStringLiteral("canvas %1 of %2").arg(window.ui->ewEdit->width()).arg(window.width())));

        // Reset to Default Layout keeps the compact column.
        window.ui->actionReset_to_Default_Layout->trigger();
        QVERIFY(!window.tabifiedDockWidgets(window.ui->dwCuts).contains(window.ui->dwLaser));
        QTRY_VERIFY(window.ui->pbStop->isVisible() && window.ui->tvCutSettings->isVisible());
        QTRY_VERIFY2(window.ui->ewEdit->width() >= window.width() * 55 / 100,
                     qPrintable(QString::number(window.ui->ewEdit->width())));
    }

    // Every tab of the tabbed panels shows its whole title, as the bar
    // itself would draw it: the text room the style gives the tab holds the
    // title in the bar's own font. A title that does not fit is drawn cut
    // ("M...").
    void dockTabsShowWholeTitles_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("1280 x 800") << "Small";
        QTest::newRow("1366 x 768") << "Laptop";
        QTest::newRow("1920 x 1080") << "Wide";
    }
    void dockTabsShowWholeTitles()
    {
        QFETCH(QString, screen);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        QScreen* target = nullptr;
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == screen)
                target = s;
        QVERIFY(target);
        QVERIFY(sandbox.UseSteeredDriver());
        window.move(target->geometry().topLeft() + QPoint(20, 20));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.screen(), target);

        auto cutTitles = [&window](int& tabs)
        {
            QStringList cut;
            tabs = 0;
            for (QTabBar* bar : window.findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
            {
                if (!bar->isVisible())
                    continue;
                for (int i = 0; i < bar->count(); ++i)
                {
                    ++tabs;
                    QStyleOptionTab option;
                    option.initFrom(bar);
                    option.shape = bar->shape();
                    option.rect = bar->tabRect(i);
                    option.text = bar->tabText(i);
                    option.icon = bar->tabIcon(i);
                    option.iconSize = bar->iconSize();
                    option.documentMode = bar->documentMode();
                    const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
                    const QString drawn = bar->fontMetrics().elidedText(option.text, Qt::ElideRight,
                                                                        room.width(), Qt::TextShowMnemonic);
                    if (drawn != option.text)
                        cut << QStringLiteral("%1 as %2").arg(option.text, drawn);
                }
            }
            return cut;
        };
        // The layer list shares its place with at least the move, console,
        // macro and controller-file panels.
        int tabs = 0;
        QTRY_VERIFY2(
            [&]
            {
                cutTitles(tabs);
                return tabs >= 5;
            }(),
            qPrintable(QString::number(tabs)));
        QStringList cut = cutTitles(tabs);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));

        // The default layout tabs the panels again.
        window.ui->actionReset_to_Default_Layout->trigger();
        QTRY_VERIFY(window.ui->tvCutSettings->isVisible());
        cut = cutTitles(tabs);
        QVERIFY2(tabs >= 5, qPrintable(QString::number(tabs)));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }

    // A screen 1600 pixels wide or more keeps the full form of the panels.
    void wideScreenKeepsTheFullPanels()
    {
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        QScreen* wide = nullptr;
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == QLatin1String("Wide"))
                wide = s;
        QVERIFY(wide);
        QVERIFY(sandbox.UseSteeredDriver());
        window.move(wide->geometry().topLeft() + QPoint(20, 20));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.screen(), wide);
        QVERIFY(!window.CompactPanels());
        QCOMPARE(window.ui->pbStart->maximumHeight(), 60);
        QCOMPARE(window.ui->dwCuts->minimumWidth(), 393);
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"screens": [
        {"name": "Small", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Laptop", "x": 1280, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Wide", "x": 2646, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    // What fits these screens is measured in the project's font, not in
    // whichever the machine prefers.
    UseProjectInterfaceFont();
    TestLaptopScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_laptopscreens.moc"
