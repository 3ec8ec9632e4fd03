/*
 * Runs the device settings dialog against a driver whose abilities and answers are plain fields,
 * and checks what the dialog shows and what it writes to the device record. A test prepares driver
 * and record, builds the dialog on them, works its widgets, and then accepts or rejects. Message
 * boxes, the offset entry dialog, file dialogs and the orientation question are answered through
 * process-wide hooks, which must be installed before the click that needs them and cleared before
 * the objects they capture are gone. Units, the current device and the large-offset warning are
 * process-wide too, so init() resets them before each test.
 */
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/MachineLimits.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/settings/AppPrefs.h"
#include "dialogs/devicesettings/DeviceSettingsDialog.h"
#include "dialogs/devicesettings/ReverseIntervalItemEntry.h"
#include "dialogs/devicesettings/ScanOffsetFile.h"
#include "dialogs/kit/ChecklistEditDialog.h"
#include "dialogs/kit/DialogRunner.h"
#include "support/FailingCalls.h"
#include "support/NamedMachine.h"
#include "support/SystemReason.h"
#include "widgets/FileDialog.h"

#include "dialogs/devicesettings/DeviceSettingsForms.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <deque>

namespace
{
// A driver whose answers the test sets.
class FakeDriver : public PlaysNamedMachine<Protocol>
{
public:
    // The defaults describe a plain one-laser G-code device on a serial port; a test switches on
    // just the abilities it is about.
    QString name = QStringLiteral("GRBL");
    bool gcode = true;
    bool customGCode = false;
    bool grbl = false;
    bool baud = true;
    qint32 baudRate = 115200;
    qint32 lasers = 1;
    bool z = false;
    bool storage = false;
    bool clustering = false;
    bool airChoice = false;
    bool netTimeout = false;
    bool userFinish = false;
    bool scanOffsets = false;
    bool limits = false;
    MachineLimits limitsAnswer;
    QList<ScanOffset> offsetsAnswer;
    // Returned by ReadScanOffsets() after the list has been filled, so the rows and the verdict
    // can be set independently.
    bool offsetsOk = true;
    // A copy of the last list sent, with writes counting the calls, so a test can tell one write
    // from several.
    QList<ScanOffset> written;
    int writes = 0;
    float sScale = 1000.0f;

    // Connection, job and motion calls get fixed answers, because these tests only open the dialog
    // and never run a machine.
    void SetConnection(Connection*) override {}
    bool Init() override { return true; }
    QString GetName() override { return name; }
    QString GetMachineFileType() override { return QStringLiteral("Test"); }
    QStringList GetMachineFileExtensions() override { return {QStringLiteral("tst")}; }
    qint32 SendJob(const QByteArray&, bool, bool) override { return 0; }
    bool GenerateCuts(CutBuilder&, const JobOptions&, QByteArray&, bool) override { return false; }
    bool GetPosition(float&, float&, std::optional<float>&, std::optional<float>&) override { return false; }
    bool JogXY(float, float, float, float, qint32) override { return false; }
    bool JogZ(float, float, float, qint32) override { return false; }
    bool Home(float) override { return false; }

    bool CanSendGCode() override { return gcode; }
    bool IsCustomGCode() override { return customGCode; }
    bool IsGrblFlavor() override { return grbl; }
    bool UsesBaudRate() override { return baud; }
    qint32 GetBaudRate() override { return baudRate; }
    qint32 GetLaserCount() override { return lasers; }
    bool SupportsZ() override { return z; }
    bool SupportsFileStorage() override { return storage; }
    bool SupportsClustering() override { return clustering; }
    bool SupportsAirAssistChoice() override { return airChoice; }
    bool SupportsNetworkTimeout() override { return netTimeout; }
    bool SupportsUserFinish() override { return userFinish; }
    bool SupportsScanOffsets() override { return scanOffsets; }
    // Follows the gcode flag, so MakeRuida() switches the S scale off together with G-code.
    bool SupportsSScale() override { return gcode; }
    float GetSScale() override { return sScale; }
    void SetSScale(float s) override { sScale = s; }
    bool ReadScanOffsets(QList<ScanOffset>& list) override
    {
        list = offsetsAnswer;
        return offsetsOk;
    }
    bool WriteScanOffsets(const QList<ScanOffset>& list) override
    {
        written = list;
        ++writes;
        return true;
    }
    bool SupportsMachineLimits() override { return limits; }
    // Leaves the caller's limits untouched when the ability is off, and otherwise hands over
    // whatever the test put in limitsAnswer, even a value that is not a number.
    bool GetMachineLimits(MachineLimits& out) override
    {
        if (!limits)
            return false;
        out = limitsAnswer;
        return true;
    }
};

// Scripted answers for the boxes, in order; every box is kept.
class Boxes : public MessageBoxSink
{
public:
    // Installs itself as the one message box sink. The destructor clears the sink and does not
    // bring back an earlier one, so two of these must not be alive at the same time.
    Boxes() { SetMessageBoxSink(this); }
    ~Boxes() override { SetMessageBoxSink(nullptr); }
    QStringList titles;
    QStringList texts;
    std::deque<int> answers; // 1 yes / 0 no, or a choice index
    // Takes the answers in order and uses the caller's fallback once they run out: "no" for a
    // question, index 1 for a choice.
    int Next(int fallback)
    {
        if (answers.empty())
            return fallback;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    bool Message(const QString& title, const QString& text, AlertPicture, bool question, bool, QWidget*) override
    {
        titles << title;
        texts << text;
        // Only a question uses up an answer. A plain message returns true and leaves the queue
        // alone, so it does not shift the answers meant for later boxes.
        return question ? Next(0) != 0 : true;
    }
    bool Action(const QString& title, const QString& text, const QString&, AlertPicture, bool, QWidget*) override
    {
        titles << title;
        texts << text;
        return true;
    }
    int Choice(const QString& title, const QString& text, const QString&, const QString&, const QString&, int,
               AlertPicture, QWidget*) override
    {
        titles << title;
        texts << text;
        return Next(1);
    }
};

// Offsets entered through the entry dialog, one per run.
struct EntryScript
{
    std::deque<ScanOffset> entries;
    // Counts only the runs that delivered an entry; rejected dialogs do not raise it.
    int runs = 0;
    // The runner captures this object's address, so the script has to stay where it was built and
    // outlive every click that opens the entry dialog.
    EntryScript()
    {
        SetDialogRunner(
            [this](QDialog& dialog) -> int
            {
                auto* entry = qobject_cast<ReverseIntervalItemEntry*>(&dialog);
                // A dialog of another type, or an entry dialog with nothing left in the script, is
                // cancelled, so an unplanned click adds no offset.
                if (!entry || entries.empty())
                    return QDialog::Rejected;
                ++runs;
                // Sets the result directly, past the entry dialog's own input fields. The tests
                // therefore cover what the settings dialog does with an entry and not how it is
                // typed.
                entry->entry = entries.front();
                entries.pop_front();
                return QDialog::Accepted;
            });
    }
    ~EntryScript() { SetDialogRunner(nullptr); }
};

// The two sides differ, so a swap of width and height is visible: 300 by 200 turns into 200 by
// 300.
DeviceRecord MakeRecord(const QString& type, qint32 kind = DeviceRecord::Connection_Serial)
{
    DeviceRecord r;
    r.typeName = type;
    r.displayName = QStringLiteral("Bench");
    r.connectionKind = kind;
    r.width = 300.0f;
    r.height = 200.0f;
    return r;
}

// Turns the default G-code driver into a DSP one. The network flag decides only whether a baud
// rate is used; the connection kind lives in the record and is chosen there.
void MakeRuida(FakeDriver& d, bool network = true)
{
    d.name = QStringLiteral("Ruida");
    d.gcode = false;
    d.baud = !network;
    d.storage = true;
    d.netTimeout = true;
    d.z = true;
}

// Asks for the widget's own hidden flag. isVisible() would also be false for a control on a tab
// page that is not in front.
bool Shown(QWidget* w)
{
    return !w->isHidden();
}
} // namespace

// Catches the pages the help key opens.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Has to be a slot, because QDesktopServices finds the handler by its name and calls it
    // through the meta-object.
    void open(const QUrl& url) { urls.append(url); }
};

// F1 on the shown dialog, with a documentation index of the test's own.
QList<QUrl> PressHelp(QDialog& dialog)
{
    // The index is written into a temporary settings folder, which is deleted when this function
    // returns.
    QTemporaryDir folder;
    SetSettingsFolder(folder.path());
    QFile index(SettingsFolder() + QStringLiteral("/docs.json"));
    // Without an index the list comes back empty, and the caller's comparison then fails.
    if (!index.open(QIODevice::WriteOnly))
        return {};
    // Two topics are listed, so a dialog that asks for the wrong one opens a different address and
    // is noticed.
    index.write("{\"DeviceSettings\": \"https://docs.test/device\", "
                "\"ConfigureGalvoSettings\": \"https://docs.test/galvo\"}");
    index.close();
    // Must follow the close above, which flushes the file to disk, and come before the key press
    // that looks the page up.
    GetCoreDocs().LoadIndex();
    UrlCatcher catcher;
    // Routes https addresses to the catcher, so the key press opens no browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QTest::keyClick(&dialog, Qt::Key_F1);
    // The catcher is a local object, so its registration has to end before the function returns.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    SetSettingsFolder(QString());
    return catcher.urls;
}

// The preferences member is lent to the application from initTestCase() to cleanupTestCase(). The
// dialogs built in between see the same object, so a unit saved by one would carry over to the
// next without init().
class TestDeviceSettingsDialog : public QObject
{
    Q_OBJECT

    AppPrefs prefs;

private slots:
    void initTestCase()
    {
        ProtocolDescriptor::RegisterDeviceTypes();
        SetAppPrefs(&prefs);
    }
    void init()
    {
        GetAppGlobals().units.SetUnits(0);
        prefs.SetUnits(0);
        SetCurrentDevice(nullptr);
        // largeOffsetSwitchedOff() turns this warning off for the whole process; without the
        // reset, a later test that expects it could not pass.
        DeviceSettingsDialog::SetLargeOffsetWarningEnabled(true);
    }
    void cleanupTestCase() { SetAppPrefs(nullptr); }

    // What each driver shows, and what OK writes.
    void capabilities()
    {
        {
            // Each block of this test has its own driver, record and dialog, so nothing shown or
            // stored by one device can affect the next.
            FakeDriver d;
            MakeRuida(d);
            DeviceRecord r = MakeRecord(QStringLiteral("Ruida"), DeviceRecord::Connection_UDP);
            r.info = QStringLiteral("192.168.1.100");
            DeviceSettingsDialog dlg(&r, &d);
            dlg.show();
            Ui::DeviceSettingsDialog* f = dlg.Form();
            QCOMPARE(f->swControllerStack->currentWidget(), f->pgDSP);
            QVERIFY(Shown(f->sbNetTimeout));
            QVERIFY(Shown(f->tbIPAddress));
            QVERIFY(!Shown(f->pbBridgeScan));
            QVERIFY(Shown(f->grpZControl));
            QVERIFY(Shown(f->cbUstrelArcton));
            QVERIFY(f->cbOverwriteFileByDefault->isEnabled());
            QVERIFY(!Shown(f->cbAlternateMachineID));
            // DSP devices have no G-code page while the dialog lives.
            QCOMPARE(f->twTabs->indexOf(f->tpGCode), -1);
            QCOMPARE(f->twTabs->indexOf(f->tpCustomGCode), -1);
            // Three pages remain once the G-code and custom G-code pages are both gone.
            QCOMPARE(f->twTabs->count(), 3);
            // One laser: the laser-2 keys stay unwritten.
            dlg.accept();
            QVERIFY(!r.settings.contains(QStringLiteral("Laser2Enabled")));
            QVERIFY(!r.settings.contains(QStringLiteral("Laser2_OnlyOneAtOnce")));
            QVERIFY(!f->cbEnableLaser2->isEnabled());
            // The record held no timeout, so the 5000 is the dialog's starting value, written by
            // OK.
            QCOMPARE(r.settings.value(QStringLiteral("NetworkTimeout")).toInt(), 5000);
        }
        {
            // The same driver on the TCP_R kind shows the bridge scan button, which stayed hidden
            // for UDP above. The connection kind decides this and not the driver.
            FakeDriver d;
            MakeRuida(d);
            DeviceRecord r = MakeRecord(QStringLiteral("Ruida"), DeviceRecord::Connection_TCP_R);
            DeviceSettingsDialog dlg(&r, &d);
            dlg.show();
            QVERIFY(Shown(dlg.Form()->pbBridgeScan));
        }
        {
            // Not a Ruida: the overwrite box is disabled with its reason.
            FakeDriver d;
            MakeRuida(d);
            // The abilities stay those of the Ruida setup and only the name differs, so the
            // changes checked below come from the name.
            d.name = QStringLiteral("TopWisdom");
            DeviceRecord r = MakeRecord(QStringLiteral("TopWisdom"));
            // A stored 5 is enough to tick the box, and OK writes the ticked state back as 1.
            r.SetSettingInt(QLatin1StringView("MachineSignature"), 5);
            DeviceSettingsDialog dlg(&r, &d);
            dlg.show();
            Ui::DeviceSettingsDialog* f = dlg.Form();
            QVERIFY(Shown(f->cbAlternateMachineID));
            QVERIFY(f->cbAlternateMachineID->isChecked());
            QVERIFY(!f->cbOverwriteFileByDefault->isEnabled());
            QVERIFY(!Shown(f->cbUstrelArcton));
            dlg.accept();
            QCOMPARE(r.settings.value(QStringLiteral("MachineSignature")).toInt(), 1);
        }
        {
            // G-code on a network: no baud rate, the port shown.
            FakeDriver d;
            // The driver still says it uses a baud rate, so it is the TCP connection that hides
            // the box.
            DeviceRecord r = MakeRecord(QStringLiteral("GRBL"), DeviceRecord::Connection_TCP);
            DeviceSettingsDialog dlg(&r, &d);
            dlg.show();
            Ui::DeviceSettingsDialog* f = dlg.Form();
            QCOMPARE(f->swControllerStack->currentWidget(), f->pgGCode);
            QVERIFY(!Shown(f->cbBaudRate));
            QVERIFY(Shown(f->sbNetworkPort));
            // Nothing is stored for the port; 23 is the starting value, and OK writes it to the
            // record.
            QCOMPARE(f->sbNetworkPort->value(), 23);
            QVERIFY(f->twTabs->indexOf(f->tpGCode) >= 0);
            QCOMPARE(f->twTabs->indexOf(f->tpCustomGCode), -1);
            dlg.accept();
            QCOMPARE(r.settings.value(QStringLiteral("NetworkPort")).toInt(), 23);
        }
        {
            // A fixed bed: shown, disabled, never written.
            FakeDriver d;
            // The bed is fixed because of this device name; no flag of the driver is set for it.
            d.name = QStringLiteral("Corvane 1 A4");
            DeviceRecord r = MakeRecord(QStringLiteral("Corvane 1 A4"));
            r.width = 300.0f;
            r.height = 210.0f;
            DeviceSettingsDialog dlg(&r, &d);
            dlg.show();
            QVERIFY(Shown(dlg.Form()->sbPageWidth));
            QVERIFY(!dlg.Form()->sbPageWidth->isEnabled());
            QVERIFY(!dlg.Form()->sbPageHeight->isEnabled());
            // setValue() also works on a disabled box. The box really holds 500 at OK, and the
            // record keeps 300 only because the dialog does not write the size.
            dlg.Form()->sbPageWidth->setValue(500.0);
            dlg.accept();
            QCOMPARE(r.width, 300.0f);
            QCOMPARE(r.height, 210.0f);
        }
        {
            // Custom G-code: its own page instead of the G-code page.
            FakeDriver d;
            d.name = QStringLiteral("Custom GCode");
            d.customGCode = true;
            DeviceRecord r = MakeRecord(QStringLiteral("Custom GCode"));
            int saves = 0;
            // The first callback makes the page and the second saves it. They are process-wide and
            // the second one refers to a local counter, so they are removed again before this
            // block ends.
            DeviceSettingsRunners::SetCustomGCodePage(
                [](QWidget* parent, DeviceRecord*, Protocol*) { return new QWidget(parent); },
                [&saves](QWidget*, DeviceRecord*, Protocol*) { ++saves; });
            {
                // The inner scope destroys the dialog and its page while both callbacks are still
                // installed.
                DeviceSettingsDialog dlg(&r, &d);
                dlg.show();
                Ui::DeviceSettingsDialog* f = dlg.Form();
                QCOMPARE(f->twTabs->indexOf(f->tpGCode), -1);
                QVERIFY(f->twTabs->indexOf(f->tpCustomGCode) >= 0);
                QVERIFY(f->tpCustomGCode->findChild<QWidget*>(QStringLiteral("customCustomConfig")));
                dlg.accept();
            }
            DeviceSettingsRunners::SetCustomGCodePage(nullptr, nullptr);
            // One OK must save exactly once; a second call from closing or destroying the dialog
            // would show here.
            QCOMPARE(saves, 1);
        }
    }

    // Removed pages are handed back to the tab widget before the form dies.
    void removedPagesReturn()
    {
        FakeDriver d;
            MakeRuida(d);
        DeviceRecord r = MakeRecord(QStringLiteral("Ruida"));
        // A QPointer turns null when its widget is deleted, which makes it the probe for whether
        // the removed page leaks.
        QPointer<QWidget> page;
        {
            DeviceSettingsDialog dlg(&r, &d);
            dlg.show();
            page = dlg.Form()->tpGCode;
            // Taking a page out of a tab widget does not delete it, so the page must still have a
            // parent that will; the next check asks for one.
            QCOMPARE(dlg.Form()->twTabs->indexOf(page), -1);
            QVERIFY(page->parent());
        }
        QVERIFY(page.isNull());
    }

    // Follows stored values through the widgets and back. Some come back in another form than they
    // went in, so both the display and the written settings are checked.
    void values()
    {
        FakeDriver d;
        d.clustering = true;
        d.baudRate = 14400;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        // Only this key is stored, yet the clustering box opens ticked, and OK then writes both
        // GCodeClustering and SmoothieClustering.
        r.SetSettingBool(QLatin1StringView("SmoothieClustering"), true);
        // A stored 2 is shown as "Synchronous" and written back as 1.
        r.SetSettingInt(QLatin1StringView("TransferMode"), 2);
        // The box shows a percentage: 0.9 appears as 90. Untouched, it must be written back as the
        // same float widened to double, so the expected value is double(0.9f) and not 0.9.
        r.SetSettingFloat(QLatin1StringView("Sim_SpeedFactor"), 0.9f);
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        Ui::DeviceSettingsDialog* f = dlg.Form();
        QVERIFY(f->cbEnableGCodeClustering->isChecked());
        QCOMPARE(f->cbTransferMode->currentText(), QStringLiteral("Synchronous"));
        QCOMPARE(f->sbCutSpeedScale->value(), 90.0);
        // The rate comes from the driver, as the record has none. The text carries a group
        // separator, while the stored number is a plain 14400.
        QCOMPARE(f->cbBaudRate->currentText(), QStringLiteral("14,400"));
        dlg.accept();
        QCOMPARE(r.settings.value(QStringLiteral("GCodeClustering")).toBool(), true);
        QCOMPARE(r.settings.value(QStringLiteral("SmoothieClustering")).toBool(), true);
        QCOMPARE(r.settings.value(QStringLiteral("TransferMode")).toInt(), 1);
        QCOMPARE(r.settings.value(QStringLiteral("Sim_SpeedFactor")).toDouble(), double(0.9f));
        QCOMPARE(r.settings.value(QStringLiteral("BaudRate")).toInt(), 14400);
    }

    // Three dialogs run in turn on one record: one rejected after unit switches, one accepted in
    // inches without edits, and one edited in inches. The third depends on the units the second
    // one leaves behind.
    void units()
    {
        FakeDriver d;
        d.userFinish = true;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        SetCurrentDevice(&r);
        {
            DeviceSettingsDialog dlg(&r, &d);
            dlg.show();
            Ui::DeviceSettingsDialog* f = dlg.Form();
            f->rbInSec->click();
            QCOMPARE(f->sbPageWidth->decimals(), 3);
            // 300 mm divided by 25.4 is 11.81102, which is 11.811 at three decimals.
            QCOMPARE(f->sbPageWidth->value(), 11.811);
            f->rbMmMin->click();
            f->rbInMin->click();
            dlg.reject();
        }
        // Cancelling must bring back the old units in both places, the globals and the
        // preferences, after three switches.
        QCOMPARE(GetAppGlobals().units.system, 0);
        QCOMPARE(prefs.GetUnits(), 0);
        const QJsonObject before = r.settings;
        {
            DeviceSettingsDialog dlg(&r, &d);
            dlg.show();
            dlg.Form()->rbInSec->click();
            dlg.accept();
        }
        // Untouched in inches: the stored millimetres stay.
        QCOMPARE(r.width, 300.0f);
        QCOMPARE(r.height, 200.0f);
        // Number 2 is inches per second. OK puts it in the globals, the preferences and the
        // record, so all three are checked.
        QCOMPARE(GetAppGlobals().units.system, 2);
        QCOMPARE(prefs.GetUnits(), 2);
        QCOMPARE(r.settings.value(QStringLiteral("Units")).toInt(), 2);
        // The finish position was not changed: not written.
        QVERIFY(!r.settings.contains(QStringLiteral("EnableUserFinish")));
        QVERIFY(!r.settings.contains(QStringLiteral("UserFinishX")));
        {
            DeviceSettingsDialog dlg(&r, &d);
            dlg.show();
            // The units are still inches from the dialog accepted before, so 10 here means 254 mm.
            dlg.Form()->sbPageWidth->setValue(10.0); // inches
            dlg.Form()->sbFinishPosX->setValue(1.0);
            dlg.accept();
        }
        QCOMPARE(r.width, 254.0f);
        QVERIFY(std::fabs(r.settings.value(QStringLiteral("UserFinishX")).toDouble() - 25.4) < 1e-4);
        // Changing X alone writes Y as well, with its unchanged 0, but leaves the enable key
        // unwritten.
        QCOMPARE(r.settings.value(QStringLiteral("UserFinishY")).toDouble(), 0.0);
        QVERIFY(!r.settings.contains(QStringLiteral("EnableUserFinish")));
        Q_UNUSED(before);
        // The record is a local variable, so the global pointer to it is cleared before it goes
        // away.
        SetCurrentDevice(nullptr);
    }

    // Corners are grid points: x is 0 at the left and 2 at the right, y is 0 at the top and 2 at
    // the bottom. A turn of 1 is clockwise, -1 counter-clockwise and 0 keeps the original.
    void origin_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<int>("turn");
        QTest::addColumn<QPoint>("corner"); // after the swap
        QTest::addColumn<int>("stored");    // "PortraitDeviceOrigin"
        // Bottom left is (0, 2). Turned clockwise it lands at the top left, (0, 0); the next row
        // turns the other way and lands at the bottom right, (2, 2). Both store 0, so the stored
        // number stands for the corner before the turn.
        QTest::newRow("bottom left, clockwise") << false << false << 1 << QPoint(0, 0) << 0;
        QTest::newRow("bottom left, counter-clockwise") << false << false << -1 << QPoint(2, 2) << 0;
        QTest::newRow("top right, clockwise") << true << true << 1 << QPoint(2, 2) << 2;
        QTest::newRow("original") << false << false << 0 << QPoint(0, 2) << -1;
    }
    void origin()
    {
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(int, turn);
        QFETCH(QPoint, corner);
        QFETCH(int, stored);
        FakeDriver d;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        r.mirrorX = mirrorX;
        r.mirrorY = mirrorY;
        // Answers the orientation question with the row's turn; returning true means that a choice
        // was made. It must be in place before the swap box is clicked.
        DeviceSettingsRunners::SetOrientationChooser(
            [turn](QWidget*, int& answer)
            {
                answer = turn;
                return true;
            });
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        Ui::DeviceSettingsDialog* f = dlg.Form();
        // With no mirroring the origin is at the bottom left. mirrorX moves it to the right and
        // mirrorY to the top, so the top right row starts at (2, 0).
        QCOMPARE(f->cwOrigin->GetOrigin(), QPoint(mirrorX ? 2 : 0, mirrorY ? 0 : 2));
        f->cbSwapXYOutput->click();
        DeviceSettingsRunners::SetOrientationChooser(nullptr);
        QCOMPARE(f->cwOrigin->GetOrigin(), corner);
        // With the original orientation chosen, the swap is taken back: the box is unticked, no
        // corner is stored and the width stays 300.
        if (stored < 0)
        {
            QVERIFY(!f->cbSwapXYOutput->isChecked());
            QVERIFY(!r.settings.contains(QStringLiteral("PortraitDeviceOrigin")));
            QCOMPARE(f->sbPageWidth->value(), 300.0);
            return;
        }
        QVERIFY(f->cbSwapXYOutput->isChecked());
        QCOMPARE(r.settings.value(QStringLiteral("PortraitDeviceOrigin")).toInt(), stored);
        QCOMPARE(f->sbPageWidth->value(), 200.0);
        QCOMPARE(f->sbPageHeight->value(), 300.0);
        // The chooser is already cleared, so switching the swap off has to work without an answer.
        // It brings back the first corner and the first side lengths.
        f->cbSwapXYOutput->click();
        QCOMPARE(f->cwOrigin->GetOrigin(), QPoint(mirrorX ? 2 : 0, mirrorY ? 0 : 2));
        QCOMPARE(f->sbPageWidth->value(), 300.0);
        // Swapped on and off again, the device must be saved with the mirroring and width it
        // started with.
        dlg.accept();
        QCOMPARE(r.mirrorX, mirrorX);
        QCOMPARE(r.mirrorY, mirrorY);
        QCOMPARE(r.width, 300.0f);
    }

    void storedCornerOutOfRange()
    {
        FakeDriver d;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        r.SetSettingBool(QLatin1StringView("SwapXYOutput"), true);
        // 7 is no valid corner number. Switching the swap off must then fall back to the bottom
        // left.
        r.SetSettingInt(QLatin1StringView("PortraitDeviceOrigin"), 7);
        r.mirrorX = true; // shown at the bottom right
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        QVERIFY(dlg.Form()->cbSwapXYOutput->isChecked());
        dlg.Form()->cbSwapXYOutput->click();
        // With mirrorX set the origin was shown at the bottom right, (2, 2), so (0, 2) can only be
        // the fallback and not the shown corner left in place.
        QCOMPARE(dlg.Form()->cwOrigin->GetOrigin(), QPoint(0, 2));
    }

    // A refused OK must leave the dialog open and the record as it was. The second half shows that
    // the check applies only when the address is in use.
    void addressOnAccept()
    {
        Boxes boxes;
        FakeDriver d;
            MakeRuida(d);
        DeviceRecord r = MakeRecord(QStringLiteral("Ruida"), DeviceRecord::Connection_UDP);
        r.info = QStringLiteral("10.0.0.2");
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        Ui::DeviceSettingsDialog* f = dlg.Form();
        QVERIFY(!Shown(f->addressStatWidget));
        f->tbIPAddress->setFocus();
        // Selecting the old text first makes the typed keys replace it and not add to it.
        f->tbIPAddress->selectAll();
        // Typed key by key, so the status beside the field has to appear from editing alone. 300
        // is above 255 and cannot be part of an IPv4 address.
        QTest::keyClicks(f->tbIPAddress, QStringLiteral("192.168.1.300"));
        QVERIFY(Shown(f->addressStatWidget));
        // A second, valid change. It shows below that a refused OK writes nothing at all, and not
        // merely that it skips the address.
        f->sbNetTimeout->setValue(7000);
        QSignalSpy accepted(&dlg, &QDialog::accepted);
        dlg.accept();
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Invalid IP Address/Hostname")});
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("Device Settings")});
        // The refused OK also brings the page with index 1 to the front.
        QCOMPARE(f->twTabs->currentIndex(), 1);
        QCOMPARE(r.info, QStringLiteral("10.0.0.2"));
        QVERIFY(!r.settings.contains(QStringLiteral("NetworkTimeout")));

        // A DSP device on serial: the hidden text is not checked.
        FakeDriver serial;
        MakeRuida(serial, false);
        DeviceRecord s = MakeRecord(QStringLiteral("Ruida"), DeviceRecord::Connection_Serial);
        // On a serial connection this field holds text that would fail the address check, and OK
        // has to go through anyway.
        s.info = QStringLiteral("COM3 not an address");
        DeviceSettingsDialog other(&s, &serial);
        other.show();
        QSignalSpy ok(&other, &QDialog::accepted);
        other.accept();
        QCOMPARE(ok.count(), 1);
    }

    void questions()
    {
        Boxes boxes;
        FakeDriver d;
        d.airChoice = true;
        d.clustering = true;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        Ui::DeviceSettingsDialog* f = dlg.Form();
        // 0 is "no": the click on M7 must be undone, and M8 is ticked again.
        boxes.answers = {0};
        f->cbAirAssistM7->click();
        QCOMPARE(boxes.titles.value(0), QStringLiteral("Are you sure?"));
        QVERIFY(f->cbAirAssistM8->isChecked());
        QVERIFY(!f->cbAirAssistM7->isChecked());
        boxes.answers = {1};
        f->cbAirAssistM7->click();
        QVERIFY(f->cbAirAssistM7->isChecked());
        // The queue of answers is empty by now, so a yes/no question would be answered "no". The
        // box stays ticked, as the user is only told about the firmware.
        f->cbEnableGCodeClustering->click();
        QCOMPARE(boxes.titles.last(), QStringLiteral("Requires supported firmware"));
        QVERIFY(f->cbEnableGCodeClustering->isChecked());
        dlg.accept();
        QCOMPARE(r.settings.value(QStringLiteral("AirAssistM7")).toBool(), true);
    }

    void simulationRead()
    {
        FakeDriver d;
        d.limits = true;
        d.limitsAnswer.MaxSpeedX = 800.0f;
        // The driver gives a factor and the box shows a percentage, so 1.1 appears as 110.
        d.limitsAnswer.SpeedFactor = 1.1f;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        Ui::DeviceSettingsDialog* f = dlg.Form();
        QVERIFY(Shown(f->pbReadSimParams));
        f->pbReadSimParams->click();
        QCOMPARE(f->sbMaxSpeedX->value(), 800.0);
        QCOMPARE(f->sbCutSpeedScale->value(), 110.0);
        // A record with a value that is not a number is a failed read.
        d.limitsAnswer.MaxSpeedX = std::nanf("");
        // This value is fine by itself but arrives with a bad one. It must not show up, because a
        // read is either taken whole or not at all.
        d.limitsAnswer.MaxSpeedY = 123.0f;
        f->pbReadSimParams->click();
        QCOMPARE(f->sbMaxSpeedX->value(), 800.0);
        QCOMPARE(f->sbMaxSpeedY->value(), 400.0);
    }

    // ---- scanning offsets

    void offsetOrder()
    {
        // Declared before the dialog so that it is destroyed after it, with the runner still in
        // place for each click.
        EntryScript script;
        FakeDriver d;
        d.scanOffsets = true;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        Ui::DeviceSettingsDialog* f = dlg.Form();
        // Entered as 200, 100, 150 and 150 again. The list is kept sorted by speed, and a repeated
        // speed replaces the earlier row, so three rows remain and 150 has the shift 0.4.
        script.entries = {{200, 0.1f, 0}, {100, 0.2f, 0}, {150, 0.3f, 0}, {150, 0.4f, 0.1f}};
        for (int i = 0; i < 4; ++i)
            f->pbAddOffset->click();
        const QList<ScanOffset>& list = dlg.OffsetList(0);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).speed, 100.0f);
        QCOMPARE(list.at(1).speed, 150.0f);
        QCOMPARE(list.at(1).lineShift, 0.4f);
        QCOMPARE(list.at(2).speed, 200.0f);
        QCOMPARE(f->twScanOffset->topLevelItemCount(), 3);
        QCOMPARE(f->twScanOffset->topLevelItem(1)->text(1), QStringLiteral("0.400"));
        // Delete the selected row.
        f->twScanOffset->topLevelItem(0)->setSelected(true);
        // The delete button depends on a selection, and a click on a disabled button would do
        // nothing.
        QVERIFY(f->pbDeleteOffset->isEnabled());
        f->pbDeleteOffset->click();
        QCOMPARE(dlg.OffsetList(0).size(), 2);
        QCOMPARE(dlg.OffsetList(0).at(0).speed, 150.0f);
        // Write always sends laser 1.
        f->rbLaser2Offsets->setChecked(true);
        f->pbWriteOffsets->click();
        QCOMPARE(d.writes, 1);
        // Laser 1 has two rows left and laser 2 has none, so a size of 2 shows which list was sent
        // although laser 2 is selected.
        QCOMPARE(d.written.size(), 2);
        // Cancel keeps the record as it was.
        dlg.reject();
        QVERIFY(r.reverseIntervals.isEmpty());
    }

    // The three rows enclose the limit at speed 100: a shift of 0.5 is questioned in inches, 0.4
    // is not, and the same 0.5 passes in millimetres.
    void largeOffset_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<float>("shift");
        QTest::addColumn<bool>("warned");
        QTest::newRow("inches, 0.5 at 100") << 2 << 0.5f << true;
        QTest::newRow("inches, 0.4 at 100") << 2 << 0.4f << false;
        QTest::newRow("mm, 0.5 at 100") << 0 << 0.5f << false;
    }
    void largeOffset()
    {
        QFETCH(int, units);
        QFETCH(float, shift);
        QFETCH(bool, warned);
        Boxes boxes;
        EntryScript script;
        FakeDriver d;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        // Set before the dialog is built, so that it opens in these units.
        GetAppGlobals().units.SetUnits(units);
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        // In the rows without a warning this answer stays unused.
        boxes.answers = {1}; // "No, cancel"
        script.entries = {{100, shift, 0}};
        dlg.Form()->pbAddOffset->click();
        QCOMPARE(boxes.titles.contains(QStringLiteral("Large offset entered")), warned);
        // Answering "No, cancel" drops the entry. Without a warning it goes straight into the
        // list.
        QCOMPARE(dlg.OffsetList(0).size(), warned ? 0 : 1);
    }

    // The third choice accepts the entry and silences the warning beyond the dialog it was given
    // in.
    void largeOffsetSwitchedOff()
    {
        Boxes boxes;
        EntryScript script;
        FakeDriver d;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        GetAppGlobals().units.SetUnits(2);
        {
            DeviceSettingsDialog dlg(&r, &d);
            dlg.show();
            boxes.answers = {2}; // "Don't show this again."
            script.entries = {{100, 0.5f, 0}};
            dlg.Form()->pbAddOffset->click();
            QCOMPARE(dlg.OffsetList(0).size(), 1);
            dlg.reject();
        }
        // Forgets the warning from the first dialog, so the check at the end sees only boxes from
        // the second.
        boxes.titles.clear();
        DeviceRecord other = MakeRecord(QStringLiteral("GRBL"));
        DeviceSettingsDialog dlg(&other, &d);
        dlg.show();
        // An even larger shift, on another record and in a new dialog: the choice holds for later
        // dialogs and other devices.
        script.entries = {{100, 0.9f, 0}};
        dlg.Form()->pbAddOffset->click();
        QVERIFY(boxes.titles.isEmpty());
        QCOMPARE(dlg.OffsetList(0).size(), 1);
    }

    void offsetDisplay()
    {
        FakeDriver d;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        r.reverseIntervals = {{100.0f, 0.1f, 0.0f}};
        GetAppGlobals().units.SetUnits(3); // inches / min
        // The expected texts have a decimal point, so the locale is fixed before the dialog
        // formats its rows.
        QLocale::setDefault(QLocale::c());
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        QTreeWidgetItem* row = dlg.Form()->twScanOffset->topLevelItem(0);
        QVERIFY(row);
        // 100 mm/s times 60 is 6000 mm/min, and divided by 25.4 that is 236.22, shown with one
        // decimal.
        QCOMPARE(row->text(0), QStringLiteral("236.2"));
        // 0.1 mm divided by 25.4 is 0.003937 inches, shown with five decimals.
        QCOMPARE(row->text(1), QStringLiteral("0.00394"));
        QCOMPARE(dlg.Form()->twScanOffset->headerItem()->text(2), QStringLiteral("Initial Offset"));
    }

    void offsetRead()
    {
        FakeDriver d;
        d.scanOffsets = true;
        // The second 300 replaces the first one in its place, giving 300 with shift 0.3 and then
        // 100. The device's order is kept here, unlike the sorting done for entries added by hand.
        d.offsetsAnswer = {{300, 0.2f, 0}, {100, 0.1f, 0}, {300, 0.3f, 0}};
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        // Starts on laser 2 so that the switch to laser 1 made by the read can be seen.
        dlg.Form()->rbLaser2Offsets->setChecked(true);
        dlg.Form()->pbReadOffsets->click();
        QVERIFY(dlg.Form()->rbLaser1Offsets->isChecked());
        QVERIFY(dlg.Form()->cbEnableReverseInterval->isChecked());
        QCOMPARE(dlg.OffsetList(0).size(), 2);
        QCOMPARE(dlg.OffsetList(0).at(0).speed, 300.0f);
        QCOMPARE(dlg.OffsetList(0).at(0).lineShift, 0.3f);
        // A table with a row out of range is a failed read.
        d.offsetsAnswer = {{100, 0.1f, 0}, {6000, 0.1f, 0}};
        // A speed of 6000 is out of range, so the whole table is refused and the two rows of the
        // first read stay. A file import, by contrast, skips only the bad rows.
        dlg.Form()->pbReadOffsets->click();
        QCOMPARE(dlg.OffsetList(0).size(), 2);
        dlg.accept();
        QCOMPARE(r.reverseIntervals.size(), 2);
        QVERIFY(r.reverseIntervalCompensation);
    }

    // The dialog starts with one row of speed 50. A row that expects {50} therefore describes a
    // file that was refused and left the list alone.
    void offsetFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<float>>("speeds"); // the list after the import
        QTest::addColumn<bool>("warned");
        QTest::newRow("descending order kept")
            << QByteArray(R"({"ScanOffsets":[{"Speed":300,"LineShift":0.3},{"Speed":100,"LineShift":0.1}]})")
            << QList<float>{300, 100} << false;
        QTest::newRow("object, not an array") << QByteArray(R"({"ScanOffsets":{"Speed":100}})")
                                              << QList<float>{50} << false;
        QTest::newRow("duplicates merge")
            << QByteArray(R"({"ScanOffsets":[{"Speed":100,"LineShift":0.1},{"Speed":200,"LineShift":0.2},)"
                          R"({"Speed":100,"LineShift":0.4}]})")
            << QList<float>{100, 200} << false;
        // Dropped here are a speed of 9000, a shift of 80, a missing shift, a start adjustment of
        // -51 and an element that is no object. Speeds 100 and 150 remain, with one warning for
        // the five.
        QTest::newRow("out of range skipped")
            << QByteArray(R"({"ScanOffsets":[{"Speed":100,"LineShift":0.1},{"Speed":9000,"LineShift":0.1},)"
                          R"({"Speed":120,"LineShift":80},{"Speed":130},{"Speed":140,"LineShift":0.1,"StartAdjust":-51},)"
                          R"(7,{"Speed":150,"LineShift":0.2}]})")
            << QList<float>{100, 150} << true;
        QTest::newRow("not JSON") << QByteArray("{\"ScanOffsets\":[") << QList<float>{50} << false;
        QTest::newRow("no member") << QByteArray(R"({"Offsets":[]})") << QList<float>{50} << false;
    }
    void offsetFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<float>, speeds);
        QFETCH(bool, warned);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("in.kwso"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        Boxes boxes;
        boxes.answers = {1}; // overwrite: yes
        // Together with the runner below, this keeps the system's own file dialog from opening and
        // waiting for a user.
        prefs.BypassSystemDialogs = true;
        SetQtFileDialogRunner(
            [&](const FileDialogRequest& request, QStringList& files, int& filter)
            {
                // Answers only the import dialog, recognised by its caption; any other request is
                // turned down.
                if (request.caption != QStringLiteral("Import Scanning Offsets"))
                    return false;
                files = {path};
                filter = 0;
                return true;
            });
        FakeDriver d;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        r.reverseIntervals = {{50, 0.05f, 0}};
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        dlg.Form()->pbImportOffsets->click();
        // The runner captures locals by reference, so it is removed as soon as the click is over.
        SetQtFileDialogRunner(nullptr);
        QList<float> got;
        for (const ScanOffset& o : dlg.OffsetList(0))
            got << o.speed;
        QCOMPARE(got, speeds);
        const QString warning = QStringLiteral("Some scanning offsets were outside the allowed range and were skipped.");
        QCOMPARE(boxes.texts.count(warning), warned ? 1 : 0);
        // Importing a file does not switch the compensation on, unlike reading the offsets from
        // the device in offsetRead().
        QVERIFY(!dlg.Form()->cbEnableReverseInterval->isChecked());
    }

    void tooLargeFile()
    {
        QByteArray big = "{\"ScanOffsets\":[";
        // Adds whole rows until the text is just past the size limit.
        while (big.size() <= ScanOffsetFile::kMaxFileBytes)
            big += "{\"Speed\":100,\"LineShift\":0.1},";
        // Closes the array properly, so the text is valid JSON and only its size can make the
        // parser refuse it.
        big += "{\"Speed\":100,\"LineShift\":0.1}]}";
        QList<ScanOffset> rows;
        bool skipped = false;
        QString error;
        QCOMPARE(ScanOffsetFile::Parse(big, rows, skipped, error), ScanOffsetFile::Read_TooLarge);
        // 1,001 elements: the first 1,000 are taken.
        QByteArray many = "{\"ScanOffsets\":[";
        // The last element, number 1000, gets no comma, which keeps the array valid. The one
        // element over the limit is reported through the skipped flag and not as an error.
        for (int i = 0; i < 1001; ++i)
            many += QByteArray("{\"Speed\":") + QByteArray::number(i) +
                    ",\"LineShift\":0.1}" + (i < 1000 ? "," : "");
        many += "]}";
        QCOMPARE(ScanOffsetFile::Parse(many, rows, skipped, error), ScanOffsetFile::Read_Ok);
        QCOMPARE(rows.size(), 1000);
        QVERIFY(skipped);
    }

    void exportFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.kwso"));
        prefs.BypassSystemDialogs = true;
        // The runner reads this variable by reference, so a later assignment sends the second
        // export to another path without a new runner.
        QString target = path;
        SetQtFileDialogRunner(
            [&](const FileDialogRequest& request, QStringList& files, int& filter)
            {
                if (request.caption != QStringLiteral("Export Scanning Offsets"))
                    return false;
                files = {target};
                filter = 0;
                return true;
            });
        Boxes boxes;
        FakeDriver d;
        d.lasers = 2;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        r.reverseIntervals = {{100.0f, 0.05f, 0.0f}};
        // The speeds are in descending order, and the exported file must keep that order.
        r.reverseIntervals2 = {{200.0f, 0.05f, 0.25f}, {100.0f, 0.0f, 0.0f}};
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        // Export writes the list being shown, so the file must hold the two rows of laser 2 and
        // not the single row of laser 1.
        dlg.Form()->rbLaser2Offsets->setChecked(true);
        dlg.Form()->pbExportOffsets->click();
        QVERIFY(QFile::exists(path));
        // jq reads the numbers back as they were written.
        QProcess jq;
        // A separate program reads the file, so the check does not lean on the parser under test.
        // Its -c option prints the result on one line, which makes it easy to compare.
        jq.start(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral("[.ScanOffsets[] | [.Speed, .LineShift, .StartAdjust]]"), path});
        if (!jq.waitForStarted(10000))
            QSKIP("jq is not installed");
        QVERIFY(jq.waitForFinished(10000));
        // The float 0.05 widened to double is 0.05000000074505806, so the file must carry these
        // digits. 0.25 is exact in binary and stays short.
        QCOMPARE(jq.readAllStandardOutput().trimmed(),
                 QByteArray("[[200,0.05000000074505806,0.25],[100,0,0]]"));
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // Looks at the raw text as well, since jq prints numbers in its own way.
        QVERIFY(raw.readAll().contains("\"LineShift\": 0.05000000074505806"));
        QVERIFY(boxes.texts.isEmpty());

        // A folder that cannot be written.
        target = dir.filePath(QStringLiteral("missing/folder/out.kwso"));
        // The parent folder does not exist, so opening the file fails with ENOENT. The box must
        // name the path and give the reason on the next line.
        dlg.Form()->pbExportOffsets->click();
        SetQtFileDialogRunner(nullptr);
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("Save failed")});
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Save failed: %1\n%2").arg(target, SystemReason(ENOENT))});
    }

    // A disk that fails a step of the write: the box says why on a line of
    // its own, and neither the file nor a temporary one is left.
    void exportFailureSaysWhy_data()
    {
        // Each row names the system call that fails and the error it reports, so writing, renaming
        // and syncing are each covered by one reason.
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("error");
        QTest::newRow("disk full") << int(FailingCalls::Write) << ENOSPC;
        QTest::newRow("rename refused") << int(FailingCalls::Rename) << EACCES;
        QTest::newRow("sync fails") << int(FailingCalls::Sync) << EIO;
    }
    void exportFailureSaysWhy()
    {
        QFETCH(int, call);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.kwso"));
        prefs.BypassSystemDialogs = true;
        SetQtFileDialogRunner(
            [&](const FileDialogRequest& request, QStringList& files, int& filter)
            {
                if (request.caption != QStringLiteral("Export Scanning Offsets"))
                    return false;
                files = {path};
                filter = 0;
                return true;
            });
        Boxes boxes;
        FakeDriver d;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        r.reverseIntervals = {{100.0f, 0.05f, 0.0f}};
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        {
            // Lives in a scope of its own around the click, after the dialog has been set up and
            // before the results are read.
            FailingCalls disk;
            QVERIFY2(disk.Arm(call, dir.path(), error), "the failing-calls library is not preloaded");
            dlg.Form()->pbExportOffsets->click();
            // Without this check the test could pass through some other failure, or find an export
            // that no longer makes the call at all.
            QVERIFY2(FailingCalls::Failed() > 0, "the export never made the call that fails");
        }
        SetQtFileDialogRunner(nullptr);
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("Save failed")});
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Save failed: %1\n%2").arg(path, SystemReason(error))});
        // Hidden files are listed as well, because a leftover temporary file may have a name that
        // begins with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The checklist is written to the record as soon as its own dialog is accepted. Cancelling the
    // settings dialog afterwards does not take it back.
    void checklistEditsAtOnce()
    {
        FakeDriver d;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        r.checklist = QStringLiteral("old");
        SetDialogRunner(
            [](QDialog& dialog)
            {
                // Only the checklist dialog is filled in and accepted; any other dialog is
                // cancelled.
                auto* edit = qobject_cast<ChecklistEditDialog*>(&dialog);
                if (!edit)
                    return int(QDialog::Rejected);
                auto* text = edit->findChild<QPlainTextEdit*>();
                if (text)
                    text->setPlainText(QStringLiteral("Check the water"));
                return int(QDialog::Accepted);
            });
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        dlg.Form()->pbChecklist->click();
        SetDialogRunner(nullptr);
        QCOMPARE(r.checklist, QStringLiteral("Check the water"));
        dlg.reject();
        QCOMPARE(r.checklist, QStringLiteral("Check the water"));
    }
    void helpKey()
    {
        FakeDriver d;
        DeviceRecord r = MakeRecord(QStringLiteral("GRBL"));
        DeviceSettingsDialog dlg(&r, &d);
        dlg.show();
        // Waits until the window system has really put the dialog on screen before the key is sent
        // to it.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(PressHelp(dlg), QList<QUrl>{QUrl(QStringLiteral("https://docs.test/device"))});
        // The help key must open the page and leave the dialog open.
        QVERIFY(dlg.isVisible());
    }
};

// The generated main creates the QApplication. The moc output below covers both Q_OBJECT classes
// defined here, the test and the address catcher.
QTEST_MAIN(TestDeviceSettingsDialog)
#include "tst_devicesettingsdialog.moc"
