// The two layer settings forms in real windows under the test's X server.
// The test starts itself as the window's process ("--show-form gantry" or
// "--show-form galvo"), which builds the form on a plain dialog, shows it and
// reports every focus change. The test finds the window, reads its title and
// size, keeps a screenshot of it at its initial size as a review artefact
// (in "artefacts/" beside the test), probes the colour swatch in it and walks
// the tab chain with xdotool Tab presses, reading the focus back after each.

#include "dialogs/cutsettings/CutSettingEditForms.h"

#include "CoreGui/foundation/BuiltInResources.h"

#include "support/WindowTesting.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <optional>

namespace
{
constexpr char kChildSwitch[] = "--show-form";
constexpr int kTimeoutMs = 60000;

// The window's process: the form on a plain dialog, the first control of
// its tab chain focused, every focus change reported by object name.
int ShowForm(int argc, char** argv, const QString& which)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    RegisterBuiltInResources();
    QDialog dialog;
    Ui::CutSettingEdit gantry;
    Ui::CutSettingEditGalvo galvo;
    QWidget* first = nullptr;
    if (which == QLatin1String("gantry"))
    {
        gantry.setupUi(&dialog);
        first = gantry.rbLaser1;
    }
    else
    {
        galvo.setupUi(&dialog);
        first = galvo.leLayerName;
    }
    QObject::connect(&app, &QApplication::focusChanged,
                     [](QWidget*, QWidget* now)
                     { ReportToTest(QStringLiteral("FOCUS %1").arg(now ? now->objectName() : QStringLiteral("-"))); });
    dialog.show();
    first->setFocus(Qt::OtherFocusReason);
    if (!QTest::qWaitForWindowExposed(&dialog, kTimeoutMs))
        return 2;
    const auto* swatch = dialog.findChild<QFrame*>(QStringLiteral("frColor"));
    const QPoint centre = swatch->mapTo(&dialog, swatch->rect().center());
    ReportToTest(QStringLiteral("SWATCH %1 %2").arg(centre.x()).arg(centre.y()));
    ReportToTest(QStringLiteral("MINIMUM %1 %2").arg(dialog.minimumSizeHint().width()).arg(dialog.minimumSizeHint().height()));
    ReportToTest(QStringLiteral("SIZE %1 %2").arg(dialog.width()).arg(dialog.height()));
    ReportToTest(QStringLiteral("READY"));
    return app.exec();
}
} // namespace

class TestCutSettingFormWindow : public QObject
{
    Q_OBJECT

    TestHome m_home;
    std::unique_ptr<QProcess> m_child;
    QStringList m_lines;

    void ReadLines()
    {
        m_child->waitForReadyRead(10);
        while (m_child->canReadLine())
            m_lines.append(QString::fromUtf8(m_child->readLine()).trimmed());
    }

    QStringList FocusLines() const
    {
        QStringList focus;
        for (const QString& line : m_lines)
            if (line.startsWith(QLatin1String("FOCUS ")))
                focus.append(line.mid(6));
        return focus;
    }

    // Waits until the child reported `count` focus changes.
    bool WaitForFocusCount(int count)
    {
        return PollUntil(
            [&]
            {
                ReadLines();
                return FocusLines().size() >= count || m_child->state() != QProcess::Running;
            },
            kTimeoutMs) && FocusLines().size() >= count;
    }

    QString Line(const QString& prefix) const
    {
        for (const QString& line : m_lines)
            if (line.startsWith(prefix))
                return line;
        return QString();
    }

private slots:
    void initTestCase() { QVERIFY(m_home.Prepare()); }
    void cleanup() { EndChild(m_child); }

    void formWindow_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("visits");

        // The tab chain from its first control, leaving out what the start
        // state hides or disables: the gantry form shows page 0 of the power
        // mode stack (so both "Default" power boxes are hidden) and the image
        // page of the type stack (so the line and fill pages are passed over
        // after sbAirAssistPower); the galvo form shows the image page too.
        QTest::newRow("gantry") << QStringLiteral("gantry") << QSize(692, 807) << QStringLiteral("rbLaser1")
                                << QStringList{QStringLiteral("rbLaser2"),
                                               QStringLiteral("sbSpeed"),
                                               QStringLiteral("sbMaxPower"),
                                               QStringLiteral("sbMinPower"),
                                               QStringLiteral("sbMaxPower_L2"),
                                               QStringLiteral("sbMinPower_L2"),
                                               QStringLiteral("cbDefaultSpeed"),
                                               QStringLiteral("cbAirAssist"),
                                               QStringLiteral("cbAutoAirAssist"),
                                               QStringLiteral("cbAirAssistPowerOverride"),
                                               QStringLiteral("cbCutMode"),
                                               QStringLiteral("sbAirAssistPower"),
                                               QStringLiteral("cbImgBiDir"),
                                               QStringLiteral("cbNegative"),
                                               QStringLiteral("cbOverscan_Image"),
                                               QStringLiteral("sbImgInterval")};
        QTest::newRow("galvo") << QStringLiteral("galvo") << QSize(578, 715) << QStringLiteral("leLayerName")
                               << QStringList{QStringLiteral("cbOutput"),
                                              QStringLiteral("btnAddSubLayer"),
                                              QStringLiteral("btnCloneSubLayer"),
                                              QStringLiteral("btnRemoveSubLayer"),
                                              QStringLiteral("txtSubLayerName"),
                                              QStringLiteral("cbSubOutput"),
                                              QStringLiteral("sbSpeed"),
                                              QStringLiteral("sbMaxPower"),
                                              QStringLiteral("sbMinPower"),
                                              QStringLiteral("cbCutMode"),
                                              QStringLiteral("sbFrequency"),
                                              QStringLiteral("sbQPulseWidth"),
                                              QStringLiteral("sbNumPasses_global"),
                                              QStringLiteral("cbUseLaser2"),
                                              QStringLiteral("pbEditTiming"),
                                              QStringLiteral("cbImgBiDir")};
    }

    void formWindow()
    {
        QFETCH(QString, form);
        QFETCH(QSize, size);
        QFETCH(QString, first);
        QFETCH(QStringList, visits);

        m_lines.clear();
        m_child = StartSelf(m_home.Environment(), {QLatin1String(kChildSwitch), form}, kTimeoutMs);
        QVERIFY(m_child);
        QVERIFY2(PollUntil(
                     [&]
                     {
                         ReadLines();
                         return !Line(QStringLiteral("READY")).isEmpty() || m_child->state() != QProcess::Running;
                     },
                     kTimeoutMs) &&
                     !Line(QStringLiteral("READY")).isEmpty(),
                 qPrintable(m_lines.join(QLatin1Char('|'))));

        // The window under its title, at the form's initial size, or larger
        // where the layout needs more: the dither sample alone is 758 pixels
        // wide, and the style's metrics decide the rest.
        const QStringList minimum = Line(QStringLiteral("MINIMUM")).split(QLatin1Char(' '));
        QCOMPARE(minimum.size(), 3);
        const QSize shown = size.expandedTo(QSize(minimum[1].toInt(), minimum[2].toInt()));
        QCOMPARE(Line(QStringLiteral("SIZE")),
                 QStringLiteral("SIZE %1 %2").arg(shown.width()).arg(shown.height()));
        const qint64 pid = m_child->processId();
        std::optional<ShownWindow> window;
        QStringList seen;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         const QList<ShownWindow> windows = VisibleWindows(pid);
                         seen.clear();
                         for (const ShownWindow& w : windows)
                             seen.append(QStringLiteral("%1x%2").arg(w.width).arg(w.height));
                         if (windows.size() == 1)
                             window = windows.first();
                         return window.has_value();
                     },
                     kTimeoutMs),
                 qPrintable(QStringLiteral("windows of the form's process: ") + seen.join(QLatin1Char(' '))));
        QCOMPARE(QSize(window->width, window->height), shown);
        QByteArray out;
        QVERIFY(RunTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window->id, QStringLiteral("WM_NAME")}, out));
        QVERIFY2(QString::fromUtf8(out).trimmed().endsWith(QLatin1String(") = \"Cut Settings Editor\"")), out.constData());

        // The screenshot stays beside the test for review; the swatch's own
        // colour in it shows that it holds the form.
        const QString folder = ArtefactsFolder();
        const QString shot = QStringLiteral("%1/cutsettingedit-%2.png").arg(folder, form);
        const QStringList swatch = Line(QStringLiteral("SWATCH")).split(QLatin1Char(' '));
        QCOMPARE(swatch.size(), 3);
        const QPoint centre(swatch[1].toInt(), swatch[2].toInt());
        QImage image;
        QVERIFY(PollUntil(
            [&]
            {
                QFile::remove(shot);
                if (!RunTool(QStringLiteral("import"), {QStringLiteral("-window"), window->id, shot}, out))
                    return false;
                image = QImage(shot);
                return !image.isNull() && image.pixelColor(centre) == QColor(170, 85, 0);
            },
            kTimeoutMs));
        QCOMPARE(image.size(), shown);

        // Keyboard focus goes to the window; the first control of the chain
        // then holds the focus.
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window->id},
                        out));
        QVERIFY2(WaitForFocusCount(1), qPrintable(m_lines.join(QLatin1Char('|'))));
        QCOMPARE(FocusLines().constLast(), first);

        // Each Tab press moves the focus to the next shown, enabled control.
        for (int i = 0; i < visits.size(); ++i)
        {
            const int before = int(FocusLines().size());
            QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")}, out));
            QVERIFY2(WaitForFocusCount(before + 1),
                     qPrintable(QStringLiteral("press %1: %2").arg(i + 1).arg(m_lines.join(QLatin1Char('|')))));
            QCOMPARE(FocusLines().constLast(), visits[i]);
        }
        QCOMPARE(FocusLines().size(), visits.size() + 1);
    }
};

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], kChildSwitch) == 0)
            return ShowForm(argc, argv, QString::fromLocal8Bit(argv[i + 1]));
    QCoreApplication app(argc, argv);
    TestCutSettingFormWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cutsettingformwindow.moc"
