// The new device wizard on device types of the test's own: the page paths,
// the address page, the name page's units and sizes, the custom G-code
// options, the summary, the GUID rule and the built record.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesetup/NewDeviceWizard.h"
#include "dialogs/devicesetup/NewDeviceWizardForm.h"
#include "support/DeviceListFakes.h"
#include "support/WidgetFakes.h"
#include "widgets/DeviceAddress.h"
#include "widgets/StatusWidget.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

using namespace DeviceListFakes;

namespace
{
// Matches on the data under Qt::UserRole, not on the shown text, so a test passes a type name or a
// connection kind. "SnapMaker" finds the row labelled "SnapMaker (Marlin)". Returns false when no
// row matches, which is why callers wrap it in QVERIFY.
bool Select(QListWidget* list, const QVariant& data)
{
    for (int i = 0; i < list->count(); ++i)
    {
        if (list->item(i)->data(Qt::UserRole) == data)
        {
            // In Qt the current row and the selection are two separate states with their own
            // signals. Setting both covers code that listens to either one.
            list->setCurrentRow(i);
            list->item(i)->setSelected(true);
            return true;
        }
    }
    return false;
}

QStringList Texts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Reads the button itself, so a test sees what the user would see after the page has reported
// whether it is complete.
bool NextEnabled(NewDeviceWizard& wizard)
{
    return wizard.button(QWizard::NextButton)->isEnabled();
}

// A shown wizard on page 0 with `type` chosen.
void Start(NewDeviceWizard& wizard, const QString& type)
{
    // QWizard enters its start page when it is first shown; before that currentId() is -1 and
    // next() has no page to leave. A changed start page must therefore be set before this call.
    wizard.show();
    if (!type.isEmpty())
        QVERIFY(Select(wizard.Form()->lwDevices, type));
}

// Walks Next from the current page until `stop` or the end.
QList<int> Walk(NewDeviceWizard& wizard, int stop = -1)
{
    // The result begins with the page the walk starts on, so a caller that has already noted that
    // page has to drop the first entry.
    QList<int> pages{wizard.currentId()};
    // The guard ends a walk that loops. Twelve steps are more than the nine pages need. With the
    // default stop of -1 the second condition holds for as long as the wizard is on a page.
    for (int guard = 0; guard < 12 && wizard.currentId() != stop; ++guard)
    {
        const int before = wizard.currentId();
        if (wizard.nextId() == -1)
            break;
        // next() asks the page to validate but does not look at whether the Next button is
        // enabled. Walks can thus pass the address page with no address, and the name page with no
        // name, although a user could not.
        wizard.next();
        // An unchanged id means the page refused to be left; without this check the same page
        // would be tried until the guard runs out.
        if (wizard.currentId() == before)
            break;
        pages << wizard.currentId();
    }
    return pages;
}
} // namespace

// Each test builds its own wizard, so choices do not carry over from one to the next. What they
// share is the set of registered types and the application's design units, both prepared in
// initTestCase, which Qt Test runs first.
class TestNewDeviceWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RegisterTypes();
        GetAppGlobals().designUnits.SetUnits(0);
    }

    void deviceTypeList()
    {
        NewDeviceWizard wizard;
        wizard.show();
        // "No Machine" and "Custom GCode" come first, out of order; the ten types after them are
        // sorted by their shown text.
        QCOMPARE(Texts(wizard.Form()->lwDevices),
                 (QStringList{"No Machine", "Custom GCode", "Alpha", "DspType", "Fixed", "HomeChoice",
                              "JCZFiber", "Locked", "NetOnly", "Presets", "SnapMaker (Marlin)", "Zeta"}));
        // Nothing is chosen when the wizard opens, so the first page is incomplete until a row is
        // selected.
        QVERIFY(!NextEnabled(wizard));
        QVERIFY(Select(wizard.Form()->lwDevices, "SnapMaker"));
        QVERIFY(NextEnabled(wizard));
        // The profile path takes the row's stored name, not the label with "(Marlin)" in it.
        QCOMPARE(wizard.spec.profilePath, QStringLiteral("SnapMaker"));
    }

    void pagePaths_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("skipImport");
        QTest::addColumn<int>("kind"); // -1: the first offered
        QTest::addColumn<QList<int>>("pages");
        // The galvo rows go from the name page straight to the summary, without the origin page 6
        // that the other types pass.
        QTest::newRow("galvo") << "JCZFiber" << false << -1 << QList<int>{0, 4, 5, 8};
        QTest::newRow("galvo without import") << "JCZFiber" << true << -1 << QList<int>{0, 5, 8};
        QTest::newRow("network only") << "NetOnly" << false << -1 << QList<int>{0, 3, 5, 6, 8};
        // Alpha offers two kinds, so the connection page 2 appears. Choosing serial skips the
        // address page 3, which the TCP row below includes. A type with a single kind, such as
        // Zeta or NetOnly, never shows page 2.
        QTest::newRow("serial of two") << "Alpha" << false << int(kSerial) << QList<int>{0, 2, 5, 6, 8};
        QTest::newRow("TCP of two") << "Alpha" << false << int(kTcp) << QList<int>{0, 2, 3, 5, 6, 8};
        QTest::newRow("one serial kind") << "Zeta" << false << -1 << QList<int>{0, 5, 6, 8};
        // No kind is picked by the test, yet page 2 leads to page 5 without an address: the first
        // offered kind needs none. Page 7 comes up for this type alone among the rows.
        QTest::newRow("custom G-code") << "Custom GCode" << false << -1 << QList<int>{0, 2, 5, 6, 7, 8};
    }
    void pagePaths()
    {
        QFETCH(QString, type);
        QFETCH(bool, skipImport);
        QFETCH(int, kind);
        QFETCH(QList<int>, pages);
        NewDeviceWizard wizard;
        wizard.skipConfigImport = skipImport;
        Start(wizard, type);
        QList<int> walked{0};
        // The first step is taken by hand, because a connection kind has to be selected while page
        // 2 is current and before the walk leaves it.
        wizard.next();
        walked << wizard.currentId();
        if (wizard.currentId() == NewDeviceWizard::Page_Connection && kind >= 0)
            QVERIFY(Select(wizard.Form()->lw_Comms, kind));
        // Walk() lists the current page again as its first entry, and mid(1) removes that
        // duplicate. For Zeta, walked is {0, 5} and Walk() returns {5, 6, 8}, which gives {0, 5,
        // 6, 8}.
        if (wizard.currentId() != NewDeviceWizard::Page_Summary)
            walked << Walk(wizard).mid(1);
        QCOMPARE(walked, pages);
    }

    void startedOnNamePageWithoutSelection()
    {
        NewDeviceWizard wizard;
        DeviceRecord device;
        device.typeName = QStringLiteral("Custom GCode");
        device.displayName = QStringLiteral("Mine");
        device.width = 100;
        device.height = 100;
        // The order matters: the record is filled in and the start page set before show() enters
        // that page.
        wizard.SetFromDevice(device);
        wizard.SetWizardStartPage(NewDeviceWizard::Page_Name);
        wizard.show();
        // The record names Custom GCode, but no row was chosen on page 0, so the path lacks the
        // flavor page 7 that the same type gets in pagePaths.
        QCOMPARE(Walk(wizard), (QList<int>{5, 6, 8}));
    }

    void doubleClickIsNext()
    {
        NewDeviceWizard wizard;
        Start(wizard, "Zeta");
        QListWidget* list = wizard.Form()->lwDevices;
        // The signal is emitted directly, with no mouse events, so it needs the current index that
        // Select() set in Start().
        emit list->doubleClicked(list->currentIndex());
        QCOMPARE(wizard.currentId(), int(NewDeviceWizard::Page_Name));
    }

    void addressValidity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QString label63(63, QLatin1Char('a'));
        // Three labels of 63, three dots and a last label of 61 make 189 + 3 + 61 = 253
        // characters. One more "b" gives 254 while the last label is still a legal 62, so that row
        // fails on the total length alone.
        const QString host253 = label63 + "." + label63 + "." + label63 + "." + QString(61, QLatin1Char('b'));
        QTest::newRow("host name") << "laser.local" << true;
        QTest::newRow("IPv4") << "192.168.1.20" << true;
        // Made of characters that a host name may also contain, so four numeric parts have to be
        // judged as an IPv4 address and not fall through to the host name rule.
        QTest::newRow("IPv4 out of range") << "192.168.1.256" << false;
        QTest::newRow("eight groups") << "fe80:0:0:0:0:0:0:1" << true;
        QTest::newRow("eight full groups") << "2001:0DB8:85a3:0000:0000:8A2E:0370:7334" << true;
        QTest::newRow("seven groups") << "1:2:3:4:5:6:7" << false;
        // Splitting at the colons gives eight parts, the second of them empty. Counting groups
        // would accept it; the shortened "::" form has to be refused for its empty group.
        QTest::newRow("empty group") << "1::3:4:5:6:7:8" << false;
        QTest::newRow("space") << "not valid" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("253 characters") << host253 << true;
        QTest::newRow("254 characters") << host253 + "b" << false;
    }
    void addressValidity()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidDeviceAddress(text), valid);
    }

    void digitsToInt()
    {
        // Grouping commas are skipped, as the baud rate list shows its values with them. Text
        // without digits gives 0, and so does 99999999999, which exceeds the largest 32-bit int,
        // 2147483647, and must not wrap round.
        QCOMPARE(DigitsToInt("115,200"), 115200);
        QCOMPARE(DigitsToInt("2,000,000"), 2000000);
        QCOMPARE(DigitsToInt("none"), 0);
        QCOMPARE(DigitsToInt("99999999999"), 0);
    }

    void addressPage()
    {
        NewDeviceWizard wizard;
        Start(wizard, "NetOnly");
        wizard.next();
        QCOMPARE(wizard.currentId(), int(NewDeviceWizard::Page_Address));
        NewDeviceWizardForm* ui = wizard.Form();
        // An empty address keeps Next off without an error message; the message appears once
        // something invalid has been typed.
        QVERIFY(!NextEnabled(wizard));
        QVERIFY(ui->addressStatWidget->isHidden());
        ui->tbAddress->setFocus();
        // Real key events go through the line edit's own editing signals, which setText() would
        // not all raise. The space is what makes this text invalid.
        QTest::keyClicks(ui->tbAddress, "bad address");
        QVERIFY(!ui->addressStatWidget->isHidden());
        QCOMPARE(ui->addressStatWidget->TextLabel()->text(), QStringLiteral("Invalid IP Address/Hostname"));
        QVERIFY(!NextEnabled(wizard));
        ui->tbAddress->clear();
        QTest::keyClicks(ui->tbAddress, "laser.local");
        QVERIFY(ui->addressStatWidget->isHidden());
        QVERIFY(NextEnabled(wizard));
        QCOMPARE(wizard.spec.info, QString()); // stored at the end of the edit only
        // Return ends the edit, and that is the moment the text is copied to the spec; until then
        // a valid text enables Next but is not stored.
        QTest::keyClick(ui->tbAddress, Qt::Key_Return);
        QCOMPARE(wizard.spec.info, QStringLiteral("laser.local"));
    }

    void unitsOfTheType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("prefill");
        QTest::addColumn<QString>("checked");
        QTest::newRow("DSP") << "DspType" << false << "rbMmSec";
        // The record asks for unit system 3, yet the type's own rule wins and mm/s is checked. For
        // such types a stored "Units" value must not decide the button.
        QTest::newRow("DSP pre-filled with Units 3") << "DspType" << true << "rbMmSec";
        QTest::newRow("galvo") << "JCZFiber" << false << "rbMmSec";
        QTest::newRow("other") << "Zeta" << false << "rbMmMin";
    }
    void unitsOfTheType()
    {
        QFETCH(QString, type);
        QFETCH(bool, prefill);
        QFETCH(QString, checked);
        NewDeviceWizard wizard;
        // Without the import page the galvo type reaches the name page in one step, as the other
        // types here do, so a single next() serves the rows that are not pre-filled.
        wizard.skipConfigImport = true;
        if (prefill)
        {
            DeviceRecord device;
            device.typeName = type;
            device.width = 300;
            device.height = 200;
            device.SetSettingInt(QLatin1StringView("Units"), 3);
            wizard.SetFromDevice(device);
            wizard.SetWizardStartPage(NewDeviceWizard::Page_Name);
            wizard.show();
        }
        else
        {
            Start(wizard, type);
            wizard.next();
        }
        QCOMPARE(wizard.currentId(), int(NewDeviceWizard::Page_Name));
        QVERIFY(wizard.findChild<QRadioButton*>(checked)->isChecked());
    }

    void switchingUnitsKeepsTheSize()
    {
        NewDeviceWizard wizard;
        Start(wizard, "Zeta");
        wizard.next();
        NewDeviceWizardForm* ui = wizard.Form();
        QVERIFY(ui->rbMmMin->isChecked());
        ui->leDevName->setText(QStringLiteral("Shop"));
        ui->sbSizeX->setValue(600);
        ui->sbSizeY->setValue(400);
        ui->rbInMin->click();
        // 600 / 25.4 = 23.622 and 400 / 25.4 = 15.748, shown with two decimals as 23.62 and 15.75.
        QCOMPARE(ui->sbSizeX->value(), 23.62);
        QCOMPARE(ui->sbSizeY->value(), 15.75);
        QCOMPARE(ui->sbSizeX->decimals(), 2);
        QCOMPARE(ui->lblXUnit->text(), QStringLiteral("in"));
        // The spec stays in millimetres and keeps the exact size. Converting the rounded display
        // back would give 23.62 * 25.4 = 599.948 and shrink the device with each change of units.
        QCOMPARE(wizard.spec.width, 600.0f);
        QCOMPARE(wizard.spec.height, 400.0f);
        // Leaving the page without a change keeps the stored millimetres.
        wizard.next();
        QCOMPARE(wizard.spec.width, 600.0f);
        QCOMPARE(wizard.spec.height, 400.0f);
        // The unit choice is stored among the settings as a JSON number; 3 belongs to the inches
        // per minute button clicked above.
        QCOMPARE(wizard.spec.settings.value("Units").toDouble(), 3.0);
        DeviceRecord built;
        wizard.BuildDevice(&built);
        // Starts at a value that is no unit system, so a read that succeeds without writing would
        // show up in the comparison.
        int units = -1;
        QVERIFY(built.GetSettingInt(QLatin1StringView("Units"), units));
        QCOMPARE(units, 3);
        QCOMPARE(built.displayName, QStringLiteral("Shop"));
        QCOMPARE(built.width, 600.0f);
    }

    void zeroSizeKeepsNextOff()
    {
        NewDeviceWizard wizard;
        Start(wizard, "Zeta");
        wizard.next();
        NewDeviceWizardForm* ui = wizard.Form();
        ui->leDevName->setText(QStringLiteral("Shop"));
        ui->sbSizeX->setValue(300);
        // One side of zero is enough to block the page, even with a name and a good width.
        // Clearing the name blocks it as well, so both conditions must hold at the same time.
        ui->sbSizeY->setValue(0);
        QVERIFY(!NextEnabled(wizard));
        ui->sbSizeY->setValue(200);
        QVERIFY(NextEnabled(wizard));
        ui->leDevName->clear();
        QVERIFY(!NextEnabled(wizard));
    }

    void presetSizes()
    {
        NewDeviceWizard wizard;
        Start(wizard, "Presets");
        wizard.next();
        NewDeviceWizardForm* ui = wizard.Form();
        // A type with preset sizes shows the list page of the stack, while a fixed or free size
        // uses the numeric page.
        QCOMPARE(ui->stackedWidget->currentWidget(), ui->pg_SelectArea);
        QCOMPARE(Texts(ui->lwSizes), QStringList{"Bed : 600 x 400 mm"});
        // Both sides travel in one int: the width in the upper 16 bits, the height in the lower.
        // 600 * 65536 + 400 = 39322000; shifting right by 16 gives back 600, and the low 16 bits
        // give 400.
        QCOMPARE(ui->lwSizes->item(0)->data(Qt::UserRole).toInt(), (600 << 16) | 400);
        ui->leDevName->setText(QStringLiteral("Shop"));
        // Selecting the row must fill the spin boxes even though their page is not the one shown,
        // since the size is read from them here.
        ui->lwSizes->item(0)->setSelected(true);
        QCOMPARE(ui->sbSizeX->value(), 600.0);
        QCOMPARE(ui->sbSizeY->value(), 400.0);
        QVERIFY(NextEnabled(wizard));
    }

    void fixedArea()
    {
        NewDeviceWizard wizard;
        Start(wizard, "Fixed");
        wizard.next();
        NewDeviceWizardForm* ui = wizard.Form();
        QCOMPARE(ui->stackedWidget->currentWidget(), ui->pg_NumericArea);
        // A fixed area is still displayed, but the whole numeric page is disabled so that the
        // type's 500 x 300 cannot be edited.
        QVERIFY(!ui->pg_NumericArea->isEnabled());
        QCOMPARE(ui->sbSizeX->value(), 500.0);
        QCOMPARE(ui->sbSizeY->value(), 300.0);
    }

    void flavorPage()
    {
        NewDeviceWizard wizard;
        Start(wizard, "Custom GCode");
        Walk(wizard, NewDeviceWizard::Page_Flavor);
        QCOMPARE(wizard.currentId(), int(NewDeviceWizard::Page_Flavor));
        NewDeviceWizardForm* ui = wizard.Form();
        QCOMPARE(ui->cmbFlavor->count(), 10);
        QCOMPARE(ui->cmbFlavor->currentText(), QStringLiteral("GRBL"));
        QVERIFY(ui->cbVarLaserPower->isChecked());
        QCOMPARE(ui->cbBaudRate->currentText(), QStringLiteral("115,200"));
        // The connection is the first offered kind, not TCP, so the serial options are open and
        // the network port is closed; flavorPageForTcp checks the reverse.
        QVERIFY(ui->cbEnableDTR->isEnabled());
        QVERIFY(!ui->sbNetworkPort->isEnabled());

        // Changing the flavor loads that flavor's own values into the controls, so the laser power
        // box, on for GRBL, goes off here.
        ui->cmbFlavor->setCurrentIndex(ui->cmbFlavor->findText("GRBL M3"));
        QVERIFY(!ui->cbVarLaserPower->isChecked());
        // GRBL-STM runs at 230,400 by its profile.
        ui->cmbFlavor->setCurrentIndex(ui->cmbFlavor->findText("GRBL-STM"));
        // A rate set by hand is dropped by the reset button, which returns to the chosen flavor's
        // 230,400 and not to the page's first default of 115,200.
        ui->cbBaudRate->setCurrentText(QStringLiteral("250,000"));
        ui->pbResetFlavorValues->click();
        QCOMPARE(ui->cbBaudRate->currentText(), QStringLiteral("230,400"));
        ui->cmbFlavor->setCurrentIndex(ui->cmbFlavor->findText("GRBL"));
        QCOMPARE(ui->cbBaudRate->currentText(), QStringLiteral("115,200"));

        wizard.next();
        QCOMPARE(wizard.currentId(), int(NewDeviceWizard::Page_Summary));
        // The settings are read after next(), once the page has been left. The loop below demands
        // each key, including those whose control was disabled for this connection.
        const QJsonObject& s = wizard.spec.settings;
        for (const char* key : {"GCodeFlavor", "DwellIsMilliseconds", "S_Scale", "VariableLaserPower",
                                "ToolStateIsAutomatic", "UseHardwareFlow", "EnableDTR", "IsTextBased",
                                "BaudRate", "TransferMode", "TargetBufferSize", "NetworkPort", "AllowComms"})
            QVERIFY2(s.contains(QLatin1String(key)), key);
        // The list shows "GRBL" but the stored value is the lower-case key "grbl".
        QCOMPARE(s.value("GCodeFlavor").toString(), QStringLiteral("grbl"));
        QCOMPARE(s.value("BaudRate").toDouble(), 115200.0);
        // The rate must be a JSON number; storing the displayed "115,200" as text would fail here.
        QVERIFY(s.value("BaudRate").isDouble());
        QCOMPARE(s.value("NetworkPort").toDouble(), 23.0);
    }

    void flavorPageForTcp()
    {
        NewDeviceWizard wizard;
        Start(wizard, "Custom GCode");
        wizard.next();
        QVERIFY(Select(wizard.Form()->lw_Comms, kTcp));
        // Starts on the connection page and passes the address page without an address on its way
        // to page 7.
        Walk(wizard, NewDeviceWizard::Page_Flavor);
        QCOMPARE(wizard.currentId(), int(NewDeviceWizard::Page_Flavor));
        NewDeviceWizardForm* ui = wizard.Form();
        QVERIFY(!ui->cbEnableDTR->isEnabled());
        QVERIFY(!ui->cbBaudRate->isEnabled());
        QVERIFY(ui->sbNetworkPort->isEnabled());
        QCOMPARE(ui->sbNetworkPort->value(), 23);
    }

    void summary()
    {
        NewDeviceWizard wizard;
        Start(wizard, "Zeta");
        wizard.next();
        NewDeviceWizardForm* ui = wizard.Form();
        ui->leDevName->setText(QStringLiteral("Shop"));
        ui->sbSizeX->setValue(600);
        ui->sbSizeY->setValue(400);
        wizard.next();
        // Front left is the origin before the user touches anything, and the summary line below
        // names it.
        QVERIFY(ui->pbFL->isChecked());
        wizard.next();
        QCOMPARE(wizard.currentId(), int(NewDeviceWizard::Page_Summary));
        QCOMPARE(ui->lblSummary->text(), QStringLiteral("600mm x 400mm, origin at front left"));
        QCOMPARE(ui->lblGivenName->text(), QStringLiteral("Shop"));
        // Zeta has one connection kind and never shows the connection page, so the summary has to
        // get the kind from the type.
        QCOMPARE(ui->lblConnName_3->text(), QStringLiteral("Serial/USB"));
    }

    void originButtons()
    {
        NewDeviceWizard wizard;
        Start(wizard, "Zeta");
        wizard.next();
        wizard.Form()->leDevName->setText(QStringLiteral("Shop"));
        wizard.Form()->sbSizeX->setValue(10);
        wizard.Form()->sbSizeY->setValue(10);
        wizard.next();
        wizard.Form()->pbRR->click();
        // The corner is stored as two flags: rear right sets both mirrors, front right below sets
        // mirrorX alone.
        QVERIFY(wizard.spec.mirrorX && wizard.spec.mirrorY);
        QVERIFY(wizard.Form()->cbAutoHome->isChecked());
        wizard.Form()->cbAutoHome->click();
        QVERIFY(!wizard.spec.homeOnStartup);
        wizard.Form()->pbFR->click();
        QVERIFY(wizard.spec.mirrorX && !wizard.spec.mirrorY);
        // Once the user has switched homing off, picking another corner must not switch it on
        // again.
        QVERIFY(!wizard.Form()->cbAutoHome->isChecked());
    }

    void guidRule()
    {
        // Declared before both wizards, so it is destroyed after them and covers both accept()
        // calls.
        ScopedPrefs scoped;
        DeviceRecord device;
        device.typeName = QStringLiteral("Zeta");
        device.guid = QStringLiteral("KeepMe");
        {
            NewDeviceWizard same;
            same.SetFromDevice(device);
            same.show();
            same.accept();
            // Accepting with the type unchanged keeps the device's identity. Only the change to
            // Alpha below calls for a new GUID.
            QCOMPARE(same.spec.guid, QStringLiteral("KeepMe"));
        }
        NewDeviceWizard other;
        other.SetFromDevice(device);
        other.show();
        QVERIFY(Select(other.Form()->lwDevices, "Alpha"));
        other.next();
        other.accept();
        QVERIFY(other.spec.guid != QStringLiteral("KeepMe"));
        // A new GUID is ten letters or digits, so the old six-character value could not pass this
        // pattern either.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{10}$")).match(other.spec.guid).hasMatch());
    }

    // The galvo configuration import replaces what the choices held.
    void galvoConfigImport()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("cfg")));
        const QString good = dir.filePath("cfg/markcfg7");
        const QString bad = dir.filePath("cfg/markcfg8");
        // Each QFile closes at the end of its turn, which flushes the text to disk before the
        // wizard reads it. The second file lacks the section header and stands for an invalid
        // configuration.
        for (const auto& [path, text] : {std::pair{good, QByteArray("[LMC_CFG]\nGALVOASPECT0=98.5\n")},
                                         std::pair{bad, QByteArray("no section header\n")}})
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        ScriptedFileDialog files;
        NewDeviceWizard wizard;
        // A marker set before the import: it survives a cancelled or failed import and disappears
        // after a good one, which shows that the settings are replaced and not merged.
        wizard.spec.settings.insert(QStringLiteral("Stale"), 1);
        Start(wizard, "JCZFiber");
        wizard.next();
        QCOMPARE(wizard.currentId(), int(NewDeviceWizard::Page_ConfigImport));
        NewDeviceWizardForm* ui = wizard.Form();
        QCOMPARE(ui->pbImportConfig->text(), QStringLiteral("Import EZCad Config"));
        QVERIFY(ui->textEZCadSummary->toPlainText().contains("Open \"plug\" directory"));

        ui->pbImportConfig->click(); // cancelled: nothing changes
        QCOMPARE(files.requests.size(), 1);
        QCOMPARE(files.requests.first().caption, QStringLiteral("Import EZCad Device Config"));
        QCOMPARE(files.requests.first().filters, QStringList{"EZCad markcfg (markcfg*)"});
        QVERIFY(wizard.spec.settings.contains("Stale"));

        files.Reply({bad});
        // Has to be registered before the click, and the test fails if the message never arrives.
        QTest::ignoreMessage(QtDebugMsg, "Invalid EZCad Config!");
        ui->pbImportConfig->click();
        QVERIFY(wizard.spec.settings.contains("Stale"));
        // The import is optional, so a rejected file leaves the user free to go on.
        QVERIFY(NextEnabled(wizard));

        files.Reply({good});
        ui->pbImportConfig->click();
        QVERIFY(!wizard.spec.settings.contains("Stale"));
        // 98.5 percent becomes the factor 0.985, which passes through a float. Comparing with
        // plain 0.985 would fail, because the float's rounding error is larger than QCOMPARE's
        // tolerance for doubles.
        QCOMPARE(wizard.spec.settings.value("Galvo_1_Scale").toDouble(), double(0.985f));
        QVERIFY(ui->lblStrongRecommend->isHidden());
        QVERIFY(NextEnabled(wizard));
    }

    void retranslateRestoresCombos()
    {
        NewDeviceWizard wizard;
        NewDeviceWizardForm* ui = wizard.Form();
        QCOMPARE(ui->cbBaudRate->count(), 12);
        QCOMPARE(ui->cbBaudRate->currentText(), QStringLiteral("115,200"));
        // Moves both lists off their present choice, so the checks after retranslateUi() can tell
        // a restored default from a value that was never touched.
        ui->cbBaudRate->setCurrentIndex(0);
        ui->cbTransferMode->setCurrentIndex(1);
        ui->retranslateUi(&wizard);
        // The list is refilled, not appended to: the count stays at 12 and does not grow to 24.
        QCOMPARE(ui->cbBaudRate->count(), 12);
        QCOMPARE(ui->cbBaudRate->currentText(), QStringLiteral("115,200"));
        QCOMPARE(ui->cbTransferMode->currentText(), QStringLiteral("Buffered"));
        QCOMPARE(wizard.windowTitle(), QStringLiteral("New Device Wizard"));
        // Page 1 is part of the wizard although none of the paths in pagePaths visits it.
        QCOMPARE(wizard.pageIds(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
        // Unchecking a checkable group box disables its children in Qt, whatever the connection
        // kind had enabled.
        ui->grpComms->setChecked(false);
        QVERIFY(!ui->cbHardwareFlow->isEnabled() && !ui->sbNetworkPort->isEnabled() &&
                !ui->cbBaudRate->isEnabled());
    }
};

// Creates the application object that widgets need and runs the private slots. The class is
// declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestNewDeviceWizard)
#include "tst_newdevicewizard.moc"
