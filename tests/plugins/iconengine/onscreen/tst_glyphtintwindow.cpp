// The four modes of one icon in a small widgets program with the plug-in
// folder first, read back from a screenshot of the X server.

#include "support/WindowTesting.h"
#include "support/iconengine/SvgGlyph.h"

#include <QtTest>

class TestGlyphTintWindow : public QObject
{
    Q_OBJECT

private slots:
    void fourModes()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        const QString svg = home.dir.filePath(QStringLiteral("glyph.svg"));
        QVERIFY(WriteSvgGlyph(svg));
        QProcess probe;
        probe.setProcessEnvironment(home.Environment());
        probe.start(ProgramPath(),
                    {QStringLiteral(KW_ICONENGINES_PARENT), svg, QStringLiteral("window")});
        QVERIFY(probe.waitForStarted(20000));
        const ShownWindow* shown = nullptr;
        QList<ShownWindow> windows;
        QVERIFY(PollUntil(
            [&]
            {
                windows = VisibleWindows(probe.processId());
                shown = FindWindow(windows, 256, 64);
                return shown != nullptr;
            },
            60000));
        const ShownWindow window = *shown;
        const QString shot = home.dir.filePath(QStringLiteral("modes.png"));
        QImage image;
        // The first frame may not be drawn yet when the window maps.
        QVERIFY(PollUntil(
            [&]
            {
                image = Screenshot(shot);
                return !image.isNull() &&
                       image.pixel(window.x + 16, window.y + 32) == kProbeColours[0].left;
            },
            30000));
        for (const ModeColours& expected : kProbeColours)
        {
            const int x = window.x + 64 * expected.mode;
            QCOMPARE(QString::number(image.pixel(x + 16, window.y + 32), 16), QString::number(expected.left, 16));
            QCOMPARE(QString::number(image.pixel(x + 48, window.y + 32), 16), QString::number(expected.right, 16));
        }
        probe.closeWriteChannel();
        QVERIFY(probe.waitForFinished(20000));
    }
};

QTEST_GUILESS_MAIN(TestGlyphTintWindow)
#include "tst_glyphtintwindow.moc"
