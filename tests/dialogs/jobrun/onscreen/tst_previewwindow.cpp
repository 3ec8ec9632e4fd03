// The preview dialog in a real window under the test's X server: the
// geometry stored in the preferences brings it back where and as large as
// it was, Escape closes it and stores the geometry again. The test starts
// itself again as the dialog's process, finds the window with xdotool and
// checks a screenshot. (Two screens side by side: tst_previewscreens, as
// Xvfb lays every screen at the origin.)

#include "dialogs/jobrun/PreviewDialog.h"

#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/AppPrefs.h"

#include "support/PlanFixtures.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QScreen>
#include <QtTest>

#include <cstdio>

namespace
{
// Passed as the child's first argument and recognised by main, which then shows the dialog instead
// of running the tests.
constexpr char kChildSwitch[] = "--preview-window";
// Applies to each wait separately, for a report line as well as for the window to turn up on the X
// server.
constexpr int kTimeoutMs = 60000;

// Shows the dialog with known stored geometry and reports where it came up (AT), that it is ready
// for input (READY) and what closing it wrote back (STORED). It returns 2 if the window was not
// exposed.
int RunPreview(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    const QList<QScreen*> screens = QGuiApplication::screens();
    // No check reads the SCREEN lines, but the test prints the collected lines when a wait fails,
    // which then shows the screen layout.
    for (QScreen* s : screens)
        ReportToTest(QStringLiteral("SCREEN %1 %2 %3 %4").arg(s->geometry().x()).arg(s->geometry().y())
                   .arg(s->geometry().width()).arg(s->geometry().height()));
    AppPrefs prefs;
    // Filled in before the dialog is built, since this is the geometry it must come back with; the
    // test expects these same four numbers.
    prefs.PreviewPosX = 300.0f;
    prefs.PreviewPosY = 200.0f;
    prefs.PreviewSizeX = 700.0f;
    prefs.PreviewSizeY = 500.0f;
    SetAppPrefs(&prefs);
    int code = 0;
    {
        // The layer and the plan are declared before the dialog and so outlive it, as they must:
        // the polyline and the dialog are given plain pointers to them.
        auto layer = MakeLayer(0);
        CutBuilder plan;
        plan.output.append(MakePolyline({Point2(0, 0), Point2(100, 0), Point2(100, 60)}, false, layer.get()));
        PreviewDialog dialog;
        dialog.SetJob(&plan, Point2());
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog, 20000))
            return 2;
        // Splitting at the spaces puts x at index 1, y at 2, width at 3, height at 4 and the
        // number of screens at 5.
        ReportToTest(QStringLiteral("AT %1 %2 %3 %4 %5")
                   .arg(dialog.x()).arg(dialog.y()).arg(dialog.width()).arg(dialog.height())
                   .arg(screens.size()));
        ReportToTest(QStringLiteral("READY"));
        // Escape reaches the dialog once the event loop runs, so connecting after READY but before
        // exec() does not miss the close.
        QObject::connect(&dialog, &QDialog::finished, &app, &QCoreApplication::quit);
        code = app.exec();
        // Read while the dialog still exists, so the values show what closing it stored and not
        // what its destructor might do.
        ReportToTest(QStringLiteral("STORED %1 %2").arg(double(prefs.PreviewPosX)).arg(double(prefs.PreviewPosY)));
    }
    SetAppPrefs(nullptr);
    return code;
}
} // namespace

class TestPreviewWindow : public QObject
{
    Q_OBJECT

private slots:
    // Checks the geometry three ways: as the dialog reports it, as the X server lists it and as
    // the screenshot shows it. Only then does it close the dialog and compare the stored position.
    void restoresItsStoredGeometry()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess child;
        child.setProcessEnvironment(home.Environment());
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch)});
        QVERIFY(child.waitForStarted(30000));
        // Ends the child when a failed check leaves the function early.
        auto guard = qScopeGuard([&] { KillIfRunning(child); });
        QStringList lines;
        // Gives the earliest collected line with the prefix, or an empty string if the child ends
        // or the time runs out first. Lines are kept after a match, so AT can be asked for after
        // READY.
        auto waitFor = [&](const QString& prefix) -> QString
        {
            QString found;
            PollUntil(
                [&]
                {
                    child.waitForReadyRead(10);
                    while (child.canReadLine())
                        lines.append(QString::fromUtf8(child.readLine()).trimmed());
                    for (const QString& l : lines)
                        if (l.startsWith(prefix))
                        {
                            found = l;
                            return true;
                        }
                    return child.state() != QProcess::Running;
                },
                kTimeoutMs);
            return found;
        };
        QVERIFY2(!waitFor(QStringLiteral("READY")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        const QStringList at = waitFor(QStringLiteral("AT")).split(QLatin1Char(' '));
        // value() gives an empty string past the end, so a short or missing AT line fails the
        // comparison instead of breaking the indexing.
        QCOMPARE(at.value(3), QStringLiteral("700"));
        QCOMPARE(at.value(4), QStringLiteral("500"));

        // The X server agrees, and a screenshot shows the dialog there.
        QList<ShownWindow> shown;
        QVERIFY(PollUntil(
            [&]
            {
                shown = VisibleWindows(child.processId());
                return FindWindow(shown, 700, 500) != nullptr;
            },
            kTimeoutMs));
        // Looked up again in the list the last poll left. w is used until the key press below, so
        // shown must not be refilled before that.
        const ShownWindow* w = FindWindow(shown, 700, 500);
        // A window frame may shift the window a little, more so downwards. With 300, 200 stored,
        // 320, 240 still passes, while x 321 or y 241 fails.
        QVERIFY2(qAbs(w->x - 300) <= 20 && qAbs(w->y - 200) <= 40,
                 qPrintable(QStringLiteral("%1 %2").arg(w->x).arg(w->y)));
        const QString shot = QDir(home.dir.path()).filePath(QStringLiteral("preview.png"));
        const QImage screen = Screenshot(shot);
        QVERIFY(!screen.isNull());
        QFile::copy(shot, QDir::temp().filePath(QStringLiteral("preview-window.png")));
        // The dialog's own background (not the black root) inside its area.
        const QColor inside = screen.pixelColor(w->x + w->width / 2, w->y + w->height - 20);
        // The sample lies at half the width and 20 pixels above the lower edge: for a window at
        // 300, 200 that is pixel 650, 680.
        QVERIFY2(inside.lightness() > 100, qPrintable(inside.name()));
        // The corner is outside the dialog and must be black, which shows that the light pixel
        // above belongs to the dialog and not to a screen that is light throughout.
        QCOMPARE(screen.pixelColor(10, 10).lightness(), 0);

        QVERIFY(PressKeys(w->id, {QStringLiteral("Escape")}));
        const QString stored = waitFor(QStringLiteral("STORED"));
        QVERIFY2(!stored.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        // Compared with the x the dialog reported when it opened, not with 300, so a shift by a
        // window frame does not matter. Section 1 of "STORED 300 200" is the x.
        QCOMPARE(stored.section(QLatin1Char(' '), 1, 1).toInt(), at.value(1).toInt());
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char** argv)
{
    // The child's branch comes first because the dialog needs a QApplication, and no second
    // application object may exist beside it.
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunPreview(argc, argv);
    QCoreApplication app(argc, argv);
    TestPreviewWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_previewwindow.moc"
