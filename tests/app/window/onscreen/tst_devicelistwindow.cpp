// The program's first start without devices, in a real window: the device
// list opens by itself; "Create Manually" runs the wizard; after OK the
// window works with the new device.

#include "support/AgreementFixture.h"
#include "support/Python.h"
#include "support/WindowTesting.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <optional>

namespace
{
std::optional<ShownWindow> NamedWindow(qint64 pid, const QString& name)
{
    for (const ShownWindow& w : VisibleWindows(pid))
    {
        const std::optional<QString> title = WindowTitle(w.id);
        // The window system's title carries the program's name after a dash.
        if (title && (*title == name || title->startsWith(name + QStringLiteral(" \u2014"))))
            return w;
    }
    return std::nullopt;
}

std::optional<ShownWindow> WaitFor(QProcess& program, const QString& name, int timeoutMs = 60000)
{
    std::optional<ShownWindow> window;
    PollUntil(
        [&]
        {
            window = NamedWindow(program.processId(), name);
            return window.has_value() || program.state() != QProcess::Running;
        },
        timeoutMs);
    return window;
}

bool Xdo(const QStringList& arguments)
{
    QByteArray out;
    return RunTool(QStringLiteral("xdotool"), arguments, out);
}

bool Keys(const ShownWindow& w, const QStringList& keys)
{
    if (!Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), w.id}))
        return false;
    for (const QString& key : keys)
    {
        if (!Xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"), key}))
            return false;
        QThread::msleep(150);
    }
    return true;
}

bool Type(const QString& text)
{
    return Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
}

bool ClickAt(const ShownWindow& w, int x, int y)
{
    return Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(w.x + x),
                QString::number(w.y + y)}) &&
           Xdo({QStringLiteral("click"), QStringLiteral("1")});
}

// Pixels that differ between two shots inside a rectangle of the window.
int Differences(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
    {
        for (int x = area.left(); x <= area.right(); ++x)
        {
            if (a.pixel(x, y) != b.pixel(x, y))
                ++count;
        }
    }
    return count;
}

// Keeps the shot for a look when asked to; false when there is none.
bool Keep(const QImage& shot, const QString& name)
{
    const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
    if (!keep.isEmpty() && !shot.isNull())
        shot.save(keep + QLatin1Char('/') + name);
    return !shot.isNull();
}
} // namespace

class TestDeviceListWindow : public QObject
{
    Q_OBJECT

private slots:
    void firstDeviceByHand()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        const QString prefsDir = home.dir.filePath(QStringLiteral("prefs"));
        QVERIFY(QDir().mkpath(prefsDir));
        {
            QFile prefs(prefsDir + QStringLiteral("/prefs.ini"));
            QVERIFY(prefs.open(QIODevice::WriteOnly));
            prefs.write(QJsonDocument(QJsonObject{{"LastAcceptedEULA", AcceptedAgreement()}}).toJson());
        }

        QProcess program;
        program.setProcessEnvironment(home.Environment());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(KW_PROGRAM_PATH), {QStringLiteral("--prefsdir"), prefsDir});
        QVERIFY(program.waitForStarted(30000));
        auto guard = qScopeGuard(
            [&]
            {
                if (program.state() != QProcess::NotRunning)
                {
                    program.kill();
                    program.waitForFinished(10000);
                }
            });

        // No device: the device list opens on its own.
        const std::optional<ShownWindow> devices = WaitFor(program, QStringLiteral("Devices"));
        QVERIFY2(devices, "no device list");
        QCOMPARE(QSize(devices->width, devices->height), QSize(562, 562));
        QThread::msleep(500);
        const QImage empty = Screenshot(home.dir.filePath("empty.png"));
        QVERIFY(!empty.isNull());
        Keep(empty, "devicelist_empty.png");

        // Focus the list, then Tab twice to "Create Manually".
        QVERIFY(ClickAt(*devices, 200, 120));
        QVERIFY(Keys(*devices, {"Tab", "Tab", "space"}));
        const std::optional<ShownWindow> wizard =
            WaitFor(program, QStringLiteral("New Device Wizard"), 20000);
        QVERIFY2(wizard, "no wizard");
        QThread::msleep(300);
        // Type search picks "No Machine" (no connection, so no port of this
        // computer is opened; a 300 x 200 bed).
        QVERIFY(Keys(*wizard, {}));
        QVERIFY(Type(QStringLiteral("No Machine")));
        QThread::msleep(300);
        QVERIFY(Keep(Screenshot(home.dir.filePath("w0.png")), "wizard_type.png"));
        QVERIFY(Keys(*wizard, {"Return"}));
        QThread::msleep(500);
        QVERIFY(Keys(*wizard, {"ctrl+a"}));
        QVERIFY(Type(QStringLiteral("ShopLaser")));
        QThread::msleep(300);
        QVERIFY(Keep(Screenshot(home.dir.filePath("w5.png")), "wizard_name.png"));
        // The wizard's buttons by their mnemonics: Next to the origin page,
        // Next to the summary, Finish.
        QVERIFY(Keys(*wizard, {"alt+n"}));
        QThread::msleep(400);
        QVERIFY(Keep(Screenshot(home.dir.filePath("w6.png")), "wizard_origin.png"));
        QVERIFY(Keys(*wizard, {"alt+n"}));
        QThread::msleep(400);
        QVERIFY(Keep(Screenshot(home.dir.filePath("w8.png")), "wizard_summary.png"));
        QVERIFY(Keys(*wizard, {"alt+f"}));
        QVERIFY2(PollUntil([&] { return !NamedWindow(program.processId(), "New Device Wizard"); }, 20000),
                 "the wizard stayed open");
        QThread::msleep(500);

        const QImage listed = Screenshot(home.dir.filePath("listed.png"));
        QVERIFY(!listed.isNull());
        Keep(listed, "devicelist_one.png");
        // The first row of the list: below the group box title, across the list.
        const QRect row(devices->x + 12, devices->y + 30, 400, 40);
        const int changed = Differences(empty, listed, row);
        QVERIFY2(changed > 200, qPrintable(QString::number(changed)));

        // OK from the list (Return in the list goes to the dialog's default).
        QVERIFY(ClickAt(*devices, 300, 200));
        QVERIFY(Keys(*devices, {"Return"}));
        QVERIFY2(PollUntil([&] { return !NamedWindow(program.processId(), "Devices"); }, 20000),
                 "the device list stayed open");

        // The window works with the new device: its name is in the title,
        // which follows the device box.
        QString title;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         for (const ShownWindow& w : VisibleWindows(program.processId()))
                         {
                             const std::optional<QString> name = WindowTitle(w.id);
                             if (name && name->contains(QLatin1String("Kerfwerks")))
                                 title = *name;
                         }
                         return title.contains(QLatin1String("ShopLaser"));
                     },
                     20000),
                 qPrintable(title));
        std::optional<ShownWindow> main;
        for (const ShownWindow& w : VisibleWindows(program.processId()))
        {
            if (w.width > 1000)
                main = w;
        }
        QVERIFY(main);
        QVERIFY(Keep(Screenshot(home.dir.filePath("main.png")), "devicelist_main.png"));
        QVERIFY(Keys(*main, {"ctrl+q"}));
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);

        // The saved preferences hold the device, read by Python's json.
        QFile saved(prefsDir + QStringLiteral("/prefs.ini"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(
                     QStringLiteral("import json,sys\nd=json.load(sys.stdin)['DeviceList']\n"
                                    "print(len(d), d[0]['DisplayName'], d[0]['Name'], round(d[0]['Width']))"),
                     saved.readAll(), out, error),
                 qPrintable(error));
        QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("1 ShopLaser No Machine 300"));
    }
};

QTEST_GUILESS_MAIN(TestDeviceListWindow)
#include "tst_devicelistwindow.moc"
