// The window fills the device settings dialogs' runners with the controller
// tools: a custom G-code device gets the real G-code page, and OK stores
// what that page holds.

#include "app/device/DeviceController.h"

#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesettings/CustomGCodeConfig.h"
#include "dialogs/devicesettings/DeviceSettingsDialog.h"
#include "dialogs/devicesettings/DeviceSettingsForms.h"

#include "support/RecordingProtocol.h"

#include <QComboBox>
#include <QTabWidget>
#include <QtTest>

namespace
{
// The driver's answer to IsCustomGCode and the type name, which matches the record's, mark the
// device as a custom G-code one.
class CustomDriver : public RecordingProtocol
{
public:
    CustomDriver() { name = QStringLiteral("Custom GCode"); }
    bool IsCustomGCode() override { return true; }
};
} // namespace

class TestDeviceSettingsRunners : public QObject
{
    Q_OBJECT

private slots:
    void customGCodePageIsTheRealPanel()
    {
        CustomDriver driver;
        DeviceRecord record;
        record.typeName = QStringLiteral("Custom GCode");
        record.displayName = QStringLiteral("Bench");
        record.width = 300.0f;
        record.height = 200.0f;
        // Comes before the dialog is built, so that the runners are in place when it fills its
        // pages.
        RegisterDeviceSettingsRunners(&record);
        QString expected;
        {
            // The inner scope destroys the dialog before the record is read, so the flavour
            // checked below can come only from what OK stored.
            DeviceSettingsDialog dialog(&record, &driver);
            dialog.show();
            Ui::DeviceSettingsDialog* form = dialog.Form();
            // indexOf gives -1 for a page that is not among the tabs.
            QVERIFY(form->twTabs->indexOf(form->tpCustomGCode) >= 0);
            auto* panel = form->tpCustomGCode->findChild<CustomGCodeConfig*>();
            QVERIFY2(panel, "the custom G-code page holds no G-code panel");
            auto* flavours = panel->findChild<QComboBox*>(QStringLiteral("cmbFlavor"));
            // More than one entry is needed, as the next step selects index 1.
            QVERIFY(flavours && flavours->count() > 1);
            flavours->setCurrentIndex(1);
            // The key is derived from the entry's data, not its visible text, and is copied before
            // the dialog goes away.
            expected = Protocol_GCode_Custom::FlavorKey(flavours->itemData(1).toInt());
            dialog.accept();
        }
        QString flavour;
        QVERIFY(record.GetSettingString(QLatin1StringView("GCodeFlavor"), flavour));
        // Without this, an empty key would match an empty stored setting and the comparison would
        // prove nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(flavour, expected);
    }
};

QTEST_MAIN(TestDeviceSettingsRunners)
#include "tst_devicesettingsrunners.moc"
