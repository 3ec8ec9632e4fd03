// The camera panel under a real X server: a WeCreat camera played on
// loopback streams a known pattern into the preview, and a click on
// Update Overlay puts it on the canvas under the design.

#include "CoreGui/settings/DeviceRecord.h"
#include "support/TestSupport.h"
#include "support/WindowTesting.h"
#include "support/camera/HttpCameraFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace
{
constexpr int kStartTimeoutMs = 60000;

// The camera's picture: red on the left half, blue on the right.
QImage Pattern()
{
    QImage picture(640, 480, QImage::Format_RGB32);
    QPainter p(&picture);
    p.fillRect(0, 0, 320, 480, QColor(255, 0, 0));
    // Each half is one flat colour, so a scaled copy still has wide areas of the exact value to
    // probe.
    p.fillRect(320, 0, 320, 480, QColor(0, 0, 255));
    return picture;
}

// Compares channel by channel with the limit included: 124 at the default tolerance accepts 112 to
// 136. Callers use 2 for plain canvas colours and 40 for the preview.
bool Near(QColor c, int r, int g, int b, int tolerance = 12)
{
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

// Counts sampled points, not the full number of pixels.
struct PreviewCount
{
    int red = 0;
    int blue = 0;
};

// Looks at every second pixel in both directions, a quarter of the area, so 200 hits stand for
// about 800 screen pixels. The area is clipped to the image, and a null screenshot counts nothing.
PreviewCount CountPattern(const QImage& shot, const QRect& area)
{
    PreviewCount n;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 2)
        for (int x = inside.left(); x <= inside.right(); x += 2)
        {
            const QColor c = shot.pixelColor(x, y);
            n.red += Near(c, 255, 0, 0, 40) ? 1 : 0;
            n.blue += Near(c, 0, 0, 255, 40) ? 1 : 0;
        }
    return n;
}
} // namespace

// The test follows one picture all the way: from the scripted camera over HTTP into the preview,
// then by a click onto the canvas. The settings on disk lead the program to that camera, so they
// have to be complete before it starts.
class TestCameraPanelWindow : public QObject
{
    Q_OBJECT

private slots:
    void previewAndOverlayShowTheCamerasPicture()
    {
        // PNG is lossless, so the colours reach the program unchanged.
        const QByteArray png = Encoded(Pattern(), "PNG");
        // The lambda holds its own copy of the bytes and answers a photo request with the same
        // picture each time; other targets get 404. The camera is declared before the process and
        // so is destroyed after it.
        ScriptedCamera camera(
            [png](int, const QByteArray& target)
            {
                FakeHttpMachine::Answer a;
                if (target != "/camera/take_photo")
                {
                    a.status = 404;
                    return a;
                }
                a.body = png;
                a.contentType = "image/png";
                return a;
            });

        TestHome home;
        QVERIFY(home.Prepare());
        const QString settings = home.Settings();
        // Opening a file for writing does not create missing directories, so the folder has to
        // exist first.
        QVERIFY(QDir().mkpath(settings));
        {
            // The block ends the QFile's life, which flushes and closes it. Without that the text
            // could still sit in the buffer when the program reads the settings.
            QFile ini(settings + QStringLiteral("/prefs.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // The camera's address is taken from the running object, so this can be written only
            // after the camera exists.
            ini.write("[General]\nUseDefaultCameraCapture=true\nWeCreatCameraAddress=" +
                      camera.Address().toLatin1() + "\nWeCreatLocalAddress=127.0.0.1\n");
        }
        {
            DeviceRecord device;
            device.displayName = QStringLiteral("Bed");
            device.typeName = QStringLiteral("GRBL");
            device.width = 300.0f;
            device.height = 200.0f;
            device.lastCamera = QStringLiteral("KWHTTP:wecreat");
            device.lastCameraName = QStringLiteral("WeCreat Camera");
            // The 3 x 3 identity matrix, row by row. It maps each point to itself, so the border
            // between red and blue stays where the camera has it.
            device.settings.insert(QStringLiteral("inversePerspective"),
                                   QJsonArray{1, 0, 0, 0, 1, 0, 0, 0, 1});
            QJsonObject json;
            device.WriteJson(json);
            QFile file(settings + QStringLiteral("/device.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(json).toJson());
        }

        QProcess program;
        program.setProcessEnvironment(home.Environment());
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setReadChannel(QProcess::StandardOutput);
        program.start(ProgramPath(), {QStringLiteral("--prefsdir"), settings});
        QVERIFY(program.waitForStarted(30000));

        // The places it prints once shown.
        QMap<QString, QList<int>> places;
        QElapsedTimer clock;
        clock.start();
        // Waits for five different names: "preview", "update", "red", "blue" and "design". A
        // repeated name replaces its entry and does not raise the size. The loop also ends on
        // timeout or when the program stops, and the comparison after it tells these cases apart.
        while (places.size() < 5 && clock.elapsed() < kStartTimeoutMs && program.state() == QProcess::Running)
        {
            if (!program.canReadLine() && !program.waitForReadyRead(200))
                continue;
            while (program.canReadLine())
            {
                // simplified() also joins runs of spaces into one, so split() yields no empty
                // words that would shift the numbers.
                const QStringList words = QString::fromUtf8(program.readLine()).simplified().split(' ');
                QList<int> numbers;
                for (int i = 1; i < words.size(); ++i)
                    numbers.append(words[i].toInt());
                places.insert(words.value(0), numbers);
            }
        }
        QCOMPARE(places.size(), 5);
        const QList<int> p = places.value(QStringLiteral("preview"));
        const QRect preview(p.value(0), p.value(1), p.value(2), p.value(3));
        // Missing numbers read as 0 and give an empty rectangle, which stops here instead of
        // failing later as a preview without colour.
        QVERIFY(preview.width() > 50 && preview.height() > 50);

        // Kept in the test's working folder for a look.
        auto shotPath = [](const char* name)
        { return QDir::current().filePath(QStringLiteral("camera_panel_%1.png").arg(QLatin1String(name))); };

        // Within 20 s the preview shows the pattern.
        QImage shot;
        PreviewCount seen;
        // Each attempt stores its screenshot in `shot`, and the probes before the click read that
        // last image.
        QVERIFY2(PollUntil(
                     [&]
                     {
                         shot = Screenshot(shotPath("preview"));
                         seen = CountPattern(shot, preview);
                         return seen.red > 200 && seen.blue > 200;
                     },
                     20000),
                 qPrintable(QStringLiteral("red %1 blue %2").arg(seen.red).arg(seen.blue)));
        // At least two requests show that the camera was asked again after its first answer.
        QVERIFY(camera.Count() >= 2);

        // Before the click the canvas shows no capture.
        auto probe = [&](const char* name)
        {
            const QList<int> at = places.value(QLatin1String(name));
            return shot.pixelColor(at.value(0), at.value(1));
        };
        // The bare canvas is a light grey of 248, not white. The tight tolerance of 2 would show
        // even a faint capture, and this has to be checked before the click changes the canvas.
        QVERIFY(Near(probe("red"), 248, 248, 248, 2));
        QVERIFY(Near(probe("design"), 0, 120, 0, 2));

        const QList<int> button = places.value(QStringLiteral("update"));
        QByteArray out;
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(button.value(0)),
                         QString::number(button.value(1)), QStringLiteral("click"), QStringLiteral("1")},
                        out));

        // The faded capture under the design: red and blue halves blended
        // half and half with the canvas grey, the design untouched.
        QVERIFY2(PollUntil(
                     [&]
                     {
                         shot = Screenshot(shotPath("overlay"));
                         // Half capture and half canvas: a full channel gives (255 + 248) / 2 =
                         // 251.5 and an empty one (0 + 248) / 2 = 124. Red therefore becomes about
                         // 251, 124, 124, and blue the reverse.
                         return Near(probe("red"), 251, 124, 124) && Near(probe("blue"), 124, 124, 251);
                     },
                     15000),
                 qPrintable(QStringLiteral("red probe %1, blue probe %2")
                                .arg(probe("red").name(), probe("blue").name())));
        // The same value as before the click. A capture drawn over the design would have blended
        // this green too.
        QVERIFY(Near(probe("design"), 0, 120, 0, 2));

        QVERIFY2(EndedThroughInput(program),
                 "the window did not end by itself, with 0, when its input closed");
    }
};

QTEST_GUILESS_MAIN(TestCameraPanelWindow)
#include "tst_camerapanelwindow.moc"
