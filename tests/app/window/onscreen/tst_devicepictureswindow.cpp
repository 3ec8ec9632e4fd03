// The new device wizard's pictures in a real window: at the first start the
// device list opens by itself, "Create Manually" runs the wizard, and for
// device types of every family the connection page shows the family's
// picture in its header and a picture beside each connection kind, found by
// their colours in screenshots (the selected kind's in the selection's
// shade), where the form holds only a placeholder word.

#include "support/AgreementFixture.h"
#include "support/HarnessSession.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace
{
// The tiles' colours of the drawings (resources/icons/device-*.svg and
// connection-*.svg).
const QColor kGcode(0x2E, 0x86, 0xDE);
const QColor kDsp(0xE6, 0x7E, 0x22);
const QColor kCorvane(0x16, 0xA0, 0x85);
const QColor kUsb(0x00, 0xA8, 0xA8);
const QColor kNetwork(0xF3, 0x9C, 0x12);
const QColor kWifi(0x00, 0xB8, 0x94);
const QColor kNone(0x63, 0x6E, 0x72);

std::optional<ShownWindow> NamedWindow(qint64 pid, const QString& name)
{
    for (const ShownWindow& w : VisibleWindows(pid))
    {
        // A window that went away since the list has no title.
        const std::optional<QString> title = WindowTitle(w.id);
        if (title && (*title == name || title->startsWith(name + QStringLiteral(" \u2014"))))
            return w;
    }
    return std::nullopt;
}

int PixelsNear(const QImage& shot, const QRect& area, const QColor& colour)
{
    int count = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
    {
        for (int x = r.left(); x <= r.right(); ++x)
        {
            const QColor c(shot.pixel(x, y));
            if (qAbs(c.red() - colour.red()) <= 8 && qAbs(c.green() - colour.green()) <= 8 &&
                qAbs(c.blue() - colour.blue()) <= 8)
                ++count;
        }
    }
    return count;
}

struct TypeRow
{
    const char* type;
    QColor header;
    QList<QColor> kinds;
};
} // namespace

class TestDevicePicturesWindow : public QObject
{
    Q_OBJECT

private slots:
    void wizardShowsPictures()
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
        HarnessSession program;
        QVERIFY(program.Start(ProgramPath(), {QStringLiteral("--prefsdir"), prefsDir},
                              home.Environment()));
        const qint64 pid = program.process.processId();

        std::optional<ShownWindow> devices;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         devices = NamedWindow(pid, QStringLiteral("Devices"));
                         return devices.has_value() || !program.Pump(0);
                     },
                     90000),
                 "no device list");
        QVERIFY2(devices, qPrintable(QStringLiteral("the program ") + HowItEnded(program.process)));
        QVERIFY2(!SettledScreenshot(home.dir.filePath(QStringLiteral("devices.png")), kUserStepMs,
                                    AreaOf(*devices))
                      .isNull(),
                 "the device list did not hold still");
        // Focus the list, then Tab twice to "Create Manually".
        QVERIFY(ClickAt(devices->x + 200, devices->y + 120));
        QVERIFY(KeysTo(devices->id, {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")}));
        std::optional<ShownWindow> wizard;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         wizard = NamedWindow(pid, QStringLiteral("New Device Wizard"));
                         return wizard.has_value() || !program.Pump(0);
                     },
                     30000),
                 "no wizard");
        QVERIFY2(wizard, qPrintable(QStringLiteral("the program ") + HowItEnded(program.process)));
        QImage types =
            SettledScreenshot(home.dir.filePath(QStringLiteral("types.png")), kUserStepMs, AreaOf(*wizard));
        QVERIFY2(!types.isNull(), "the wizard did not hold still");

        const TypeRow rows[] = {
            {"GRBL", kGcode, {kUsb, kNetwork}},
            {"Ruida", kDsp, {kNetwork, kUsb, kWifi}},
            {"Custom GCode", kGcode, {kNone, kUsb, kNetwork}},
            {"Corvane 2", kCorvane, {kUsb, kNetwork}},
            {"TopWisdom", kDsp, {kUsb}},
        };
        for (const TypeRow& row : rows)
        {
            const QString type = QString::fromLatin1(row.type);
            // The wizard as it stands now: it sizes itself as it shows.
            wizard = NamedWindow(pid, QStringLiteral("New Device Wizard"));
            QVERIFY2(wizard, qPrintable(QStringLiteral("the wizard went away before %1; the program %2; windows:\n%3")
                                            .arg(type, HowItEnded(program.process), DescribeWindows())));
            // Page 0: the list takes the focus, then the type's name picks it.
            QVERIFY(ClickAt(wizard->x + 120, wizard->y + 200));
            QVERIFY(KeysTo(wizard->id, {}));
            QVERIFY(TypeSearch(type));
            // Return comes after the search's keys on the server's queue,
            // so the wizard takes the row the search picked; the shot only
            // lets the program draw that row first.
            QVERIFY2(!SettledScreenshot(home.dir.filePath(QStringLiteral("picked.png")), kUserStepMs,
                                        AreaOf(*wizard))
                          .isNull(),
                     qPrintable(QStringLiteral("%1: the wizard did not hold still").arg(type)));
            QVERIFY(KeysTo(wizard->id, {QStringLiteral("Return")}));
            // The connection page: its header picture and the kinds' pictures.
            const QRect header(wizard->x, wizard->y, wizard->width, 90);
            const QRect list(wizard->x, wizard->y + 90, wizard->width, wizard->height - 140);
            QImage shot;
            const bool drawn = PollUntil(
                [&]
                {
                    shot = Screenshot(home.dir.filePath(QStringLiteral("wizard.png")));
                    if (shot.isNull() || PixelsNear(shot, header, row.header) < 300)
                        return false;
                    // The selected row draws its picture in the selection's
                    // shade: every other kind shows in its own colours.
                    int missing = 0;
                    for (const QColor& kind : row.kinds)
                        if (PixelsNear(shot, list, kind) < 40)
                            ++missing;
                    return missing <= 1;
                },
                20000);
            const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
            if (!keep.isEmpty() && !shot.isNull())
                shot.save(keep + QStringLiteral("/wizard_pictures_%1.png").arg(type.section(QLatin1Char(' '), 0, 0)));
            QVERIFY2(!shot.isNull(), "no screenshot");
            QVERIFY2(drawn, qPrintable(QStringLiteral("%1: header %2 px of its family").arg(type).arg(
                                PixelsNear(shot, header, row.header))));
            // Back to the device types for the next one.
            QVERIFY(KeysTo(wizard->id, {QStringLiteral("alt+b")}));
            types = SettledScreenshot(home.dir.filePath(QStringLiteral("types.png")), kUserStepMs,
                                      AreaOf(*wizard), shot);
            QVERIFY2(!types.isNull(),
                     qPrintable(QStringLiteral("%1: the device types did not come back").arg(type)));
        }

        // The program has nothing to keep: it is ended by its process id.
        program.process.kill();
        QVERIFY(program.process.waitForFinished(20000));
    }
};

QTEST_GUILESS_MAIN(TestDevicePicturesWindow)
#include "tst_devicepictureswindow.moc"
