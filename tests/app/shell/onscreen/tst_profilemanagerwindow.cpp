// The profile chooser at start-up, in the real program under the test's X
// server: three profiles listed with "**ShowAtStart**", the chooser found
// with xdotool and read with xprop and an ImageMagick screenshot (its size,
// and four 128-pixel buttons whose icons are told apart by their colours),
// then the default profile clicked, after which the start-up goes on in the
// same process to the main window.

#include "support/AgreementFixture.h"
#include "support/WindowTesting.h"

#include <QColor>
#include <QtTest>

#include <memory>

namespace
{
constexpr int kTimeoutMs = 60000;

// The fill of each shipped profile picture, by icon name.
struct Icon
{
    const char* name;
    QRgb fill;
};
const Icon kIcons[] = {
    {"profile_logo", qRgb(0x2C, 0x3E, 0x50)},
    {"profile_1", qRgb(0x27, 0xAE, 0x60)},
    {"profile_2", qRgb(0xE6, 0x7E, 0x22)},
    {"profile_3", qRgb(0x8E, 0x44, 0xAD)},
};

// The box of the pixels of `rgb` inside `area`.
QRect ColourBox(const QImage& image, const QRect& area, QRgb rgb)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}

// xprop's line for the title; empty when the window went away.
QString WindowName(const QString& id)
{
    QByteArray out;
    if (!RunTool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME")}, out,
                 10000))
        return QString();
    return QString::fromUtf8(out).trimmed();
}
} // namespace

class TestProfileManagerWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run"); }

    void chooserAtStartup()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        QVERIFY(WriteReadySettings(home.Settings()));
        QVERIFY(QDir().mkpath(home.Settings()));
        QFile list(home.Settings() + QStringLiteral("/profiles.json"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("{\"alpha01\": {\"name\": \"Alpha\", \"icon\": \"profile_1\"},"
                   " \"beta0002\": {\"name\": \"Beta\", \"icon\": \"profile_2\"},"
                   " \"gamma003\": {\"name\": \"Gamma\", \"icon\": \"profile_3\"},"
                   " \"**ShowAtStart**\": true}");
        list.close();
        // The window that follows starts without questions: the agreement
        // accepted and a device set up.
        QVERIFY(WriteReadySettings(home.Settings()));

        QProcess program;
        QVERIFY(StartProgram(program, home.Environment(), {}));
        auto guard = qScopeGuard([&] { KillIfRunning(program); });

        ShownWindow chooser;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         for (const ShownWindow& w : VisibleWindows(program.processId()))
                             if (WindowName(w.id).contains(QStringLiteral("= \"Profile Manager")))
                             {
                                 chooser = w;
                                 return true;
                             }
                         return program.state() != QProcess::Running;
                     },
                     kTimeoutMs) &&
                     !chooser.id.isEmpty(),
                 "no profile manager window");
        // Nothing else is up yet: the chooser comes before the splash.
        QCOMPARE(VisibleWindows(program.processId()).size(), 1);
        QCOMPARE(QSize(chooser.width, chooser.height), QSize(720, 320));

        QTemporaryDir shots;
        // The icons are painted once the window is exposed: poll the screenshot.
        QImage shot;
        QList<QRect> boxes;
        const QRect area(chooser.x, chooser.y, chooser.width, chooser.height);
        QVERIFY(PollUntil(
            [&]
            {
                shot = Screenshot(shots.filePath(QStringLiteral("chooser.png")));
                if (shot.isNull())
                    return false;
                boxes.clear();
                for (const Icon& icon : kIcons)
                    boxes.append(ColourBox(shot, area, icon.fill));
                for (const QRect& b : boxes)
                    if (b.width() < 100)
                        return false;
                return true;
            },
            20000));
        // Kept for a look when asked for.
        if (qEnvironmentVariableIsSet("KW_WINDOW_SHOTS"))
            shot.save(qEnvironmentVariable("KW_WINDOW_SHOTS") + QStringLiteral("/profilemanager.png"));

        // Each picture (112 of its 128 units filled) at 128 pixels, side by
        // side in list order, centres different from the window's background.
        const QRgb background = shot.pixel(area.left() + 3, area.bottom() - 3);
        for (int i = 0; i < 4; ++i)
        {
            const QRect& b = boxes.at(i);
            QVERIFY2(b.width() >= 106 && b.width() <= 114 && b.height() >= 106 && b.height() <= 114,
                     qPrintable(QStringLiteral("%1: %2x%3").arg(QLatin1String(kIcons[i].name)).arg(b.width()).arg(b.height())));
            const QRgb centre = shot.pixel(b.center());
            QCOMPARE(centre & 0xFFFFFF, kIcons[i].fill & 0xFFFFFF);
            QVERIFY(centre != background);
            if (i > 0)
            {
                QVERIFY(b.left() > boxes.at(i - 1).right());
                QVERIFY(qAbs(b.top() - boxes.at(i - 1).top()) <= 1);
            }
        }

        // The default profile goes on in this process: the main window comes.
        const QPoint click = boxes.first().center();
        QByteArray out;
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(click.x()), QString::number(click.y()),
                         QStringLiteral("click"), QStringLiteral("1")},
                        out));
        ShownWindow main;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         const std::optional<ShownWindow> w = MainWindowOf(program.processId());
                         if (w)
                             main = *w;
                         return w.has_value() || program.state() != QProcess::Running;
                     },
                     kTimeoutMs) &&
                     !main.id.isEmpty(),
                 "the start-up did not go on");
        for (const ShownWindow& w : VisibleWindows(program.processId()))
            QVERIFY(!WindowName(w.id).contains(QStringLiteral("= \"Profile Manager")));
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main.id},
                        out));
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")}, out));
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestProfileManagerWindow)
#include "tst_profilemanagerwindow.moc"
