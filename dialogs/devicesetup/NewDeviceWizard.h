#pragma once

#include "CoreGui/foundation/Units.h"
#include "dialogs/devicesetup/ProfileCatalog.h"
#include "widgets/KWLineEdit.h"

#include <QList>
#include <QModelIndex>
#include <QPixmap>
#include <QWizard>

#include <functional>
#include <memory>

class NewDeviceWizardForm;
class ProtocolDescriptor;
struct DeviceRecord;

// The modal wizard in which the user describes one device: type (or a
// catalogue profile), model, connection, address, galvo configuration,
// name, units, work area, origin, custom G-code options and a summary. The
// choices collect in a `NewDeviceSpec`; after Accepted the owner builds the record with
// BuildDevice.
class NewDeviceWizard : public QWizard
{
    Q_OBJECT

public:
    enum PageId
    {
        Page_Device = 0,
        Page_Model = 1,
        Page_Connection = 2,
        Page_Address = 3,
        Page_ConfigImport = 4,
        Page_Name = 5,
        Page_Origin = 6,
        Page_Flavor = 7,
        Page_Summary = 8,
    };

    explicit NewDeviceWizard(QWidget* parent = nullptr);
    ~NewDeviceWizard() override;

    // Pre-fills from a record the wizard takes over (pass a copy).
    void SetFromDevice(DeviceRecord record);
    // Starts on that page when the wizard has it; otherwise no change.
    void SetWizardStartPage(int id);
    // Resets `storage` to a new record's defaults and fills it from the
    // wizard's choices (catalogue configurations included); returns it.
    DeviceRecord* BuildDevice(DeviceRecord* storage) const;

    int nextId() const override;
    bool validateCurrentPage() override;

    NewDeviceWizardForm* Form() const { return ui.get(); }
    bool IsNamePageComplete() const;
    void StoreFlavorSettings();
    QPixmap DeviceIcon() const;
    QString ProfileLabel() const;

    ProfileCatalog catalogue;
    ProfileCatalogVendor currentVendor;
    ProfileCatalogNode currentModel;
    NewDeviceSpec spec;
    QString typedName;
    QString profileAtShow;
    QString connectionName;
    bool applyTypeDefaults = true;
    bool skipConfigImport = false;
    bool prefilled = false;
    bool updatingLists = false;
    Units units;
    bool unitsChosen = false;
    bool settingUnits = false;
    QList<qint32> networkKinds{3, 2, 7, 4};

public slots:
    void on_NewDeviceWizard_currentIdChanged(int id);
    void on_lwDevices_itemSelectionChanged();
    void on_lwDevices_doubleClicked(const QModelIndex& index);
    void on_lwSubDevices_itemSelectionChanged();
    void on_lwSubDevices_doubleClicked(const QModelIndex& index);
    void on_lw_Comms_itemSelectionChanged();
    void on_lw_Comms_doubleClicked(const QModelIndex& index);
    void on_tbAddress_lineEditChanged(bool isValid, KWLineEdit::Event event);
    void on_leDevName_textChanged(const QString& arg1);
    void on_sbSizeX_valueChanged(double arg1);
    void on_sbSizeY_valueChanged(double arg1);
    void on_pbRL_clicked(bool checked);
    void on_pbRR_clicked(bool checked);
    void on_pbFL_clicked(bool checked);
    void on_pbFR_clicked(bool checked);
    void on_NewDeviceWizard_accepted();
    void on_cbAutoHome_clicked(bool checked);
    void on_lwSizes_itemSelectionChanged();
    void on_pbImportConfig_clicked();
    void on_cmbFlavor_currentIndexChanged(int index);
    void on_pbResetFlavorValues_clicked();
    void on_rbMmMin_clicked();
    void on_rbMmSec_clicked();
    void on_rbInSec_clicked();
    void on_rbInMin_clicked();
    void on_rbMixedUnitsSec_clicked();
    void on_rbMixedUnitsMin_clicked();
    void UpdateUnits(int unitSystem);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillDeviceTypes();
    void FillModels();
    void FillConnections();
    void SetupAddressPage();
    void SetupConfigImportPage();
    void SetupNamePage();
    void SetupOriginPage();
    void SetupFlavorPage();
    void SetupSummaryPage();
    void SelectProfile(const QString& key);
    void SetNextEnabled(bool enabled);
    void UnitButtonClicked();
    void SetOrigin(bool rear, bool right);
    bool IsGalvo() const;
    bool IsNetwork() const;
    int ConnectionRule() const;
    ProtocolDescriptor* SpecType() const;

    std::unique_ptr<NewDeviceWizardForm> ui;
};
