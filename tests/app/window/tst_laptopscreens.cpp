// The first show on laptop screens, where the form's size fits neither way:
// on 1280 x 800 and 1366 x 768 the window is fitted into the screen, the
// Laser panel stacked behind the layer list, and every button of the Laser
// panel and the whole layer list lie inside the screen when their tab is up.

#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "widgets/QDragTreeWidget.h"

#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QPushButton>
#include <QScreen>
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
        QVERIFY(window.tabifiedDockWidgets(window.ui->dwCuts).contains(window.ui->dwLaser));

        window.ui->dwLaser->raise();
        for (QPushButton* button : {window.ui->pbPause, window.ui->pbStop, window.ui->pbFrame, window.ui->pbDevices})
        {
            QTRY_VERIFY2(button->isVisible(), qPrintable(button->objectName()));
            const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY2(area.contains(at), qPrintable(button->objectName()));
        }
        window.ui->dwCuts->raise();
        QTRY_VERIFY(window.ui->tvCutSettings->isVisible());
        const QRect list(window.ui->tvCutSettings->mapToGlobal(QPoint(0, 0)), window.ui->tvCutSettings->size());
        QVERIFY(area.contains(list));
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
        {"name": "Laptop", "x": 1280, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    TestLaptopScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_laptopscreens.moc"
