#include "dialogs/devicesetup/NewDeviceWizard.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/gcode/GCodeBlocks.h"
#include "CoreGui/laser/gcode/GCodeFlavor.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceListJson.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesetup/NewDeviceWizardForm.h"
#include "laser/galvo/GalvoConfigImport.h"
#include "widgets/DeviceAddress.h"
#include "widgets/FileDialog.h"
#include "widgets/StatusWidget.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QIcon>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBrowser>

#include <cmath>

namespace
{
const QString kJcz = QStringLiteral("JCZFiber");
const QString kBsl = QStringLiteral("BSLFiber");
const QString kCustom = QStringLiteral("Custom GCode");
const QString kNoMachine = QStringLiteral("No Machine");

// The flavour table and its defaults, read once.
const GCodeBlocks& Flavors()
{
    static const GCodeBlocks blocks(nullptr);
    return blocks;
}

bool IsNetworkKindId(qint32 id)
{
    return id == 2 || id == 3 || id == 4 || id == 7;
}

QPixmap Scaled32(const QPixmap& pixmap)
{
    return pixmap.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A header picture at 32 x 32; without one the label is emptied, so neither
// the form's placeholder word nor an earlier choice's picture stays.
void ShowPicture(QLabel* label, const QPixmap& picture)
{
    if (picture.isNull())
        label->clear();
    else
        label->setPixmap(Scaled32(picture));
}

bool SettingBool(const QJsonObject& settings, const QString& key, bool fallback)
{
    const QJsonValue v = settings.value(key);
    return v.isBool() ? v.toBool() : fallback;
}

int SettingInt(const QJsonObject& settings, const QString& key, int fallback)
{
    const QJsonValue v = settings.value(key);
    return v.isDouble() ? int(v.toDouble()) : fallback;
}

const char* const kFlavorKeys[] = {
    "GCodeFlavor",      "DwellIsMilliseconds", "S_Scale",     "VariableLaserPower", "ToolStateIsAutomatic",
    "UseHardwareFlow",  "EnableDTR",           "IsTextBased", "BaudRate",           "TransferMode",
    "TargetBufferSize", "NetworkPort",         "AllowComms"};
} // namespace

NewDeviceWizard::NewDeviceWizard(QWidget* parent)
    : QWizard(parent), ui(std::make_unique<NewDeviceWizardForm>())
{
    ui->setupUi(this);
    ui->tbAddress->SetValidator(IsValidDeviceAddress);
    ui->addressStatWidget->SetStatus(QObject::tr("Invalid IP Address/Hostname"), 2);
    units = GetAppGlobals().designUnits;
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/kerfwerks-square-256.png")));
    SetNextEnabled(false);
}

NewDeviceWizard::~NewDeviceWizard() = default;

void NewDeviceWizard::SetNextEnabled(bool enabled)
{
    if (QAbstractButton* next = button(QWizard::NextButton))
        next->setEnabled(enabled);
}

ProtocolDescriptor* NewDeviceWizard::SpecType() const
{
    return catalogue.FindDeviceType(spec.profilePath, QString());
}

// --- prefill ---

void NewDeviceWizard::SetFromDevice(DeviceRecord record)
{
    prefilled = true;
    spec.FillFromDevice(&record);
    catalogue.MatchProfile(spec);
    // A system outside 0 to 5 would leave the factors of another system.
    int system = 0;
    const QJsonValue stored = spec.settings.value(QStringLiteral("Units"));
    if (stored.isDouble())
    {
        const double v = std::trunc(stored.toDouble());
        if (v >= 0 && v <= 5)
            system = int(v);
    }
    units.SetUnits(system);
    typedName = spec.displayName;
}

void NewDeviceWizard::SetWizardStartPage(int id)
{
    if (page(id))
        setStartId(id);
}

DeviceRecord* NewDeviceWizard::BuildDevice(DeviceRecord* storage) const
{
    if (!storage)
        return nullptr;
    *storage = DeviceRecord();
    catalogue.ApplySpec(spec, storage, true);
    return storage;
}

// --- showing and moving between pages ---

void NewDeviceWizard::showEvent(QShowEvent* event)
{
    const QSize hint = sizeHint();
    resize(qMax(hint.width(), 640), qMax(hint.height(), 480));
    profileAtShow = spec.profilePath;
    if (currentId() == Page_Device)
    {
        const QList<QListWidgetItem*> selected = ui->lwDevices->selectedItems();
        if (!selected.isEmpty())
        {
            selected.first()->setSelected(true);
            ui->lwDevices->scrollToItem(selected.first(), QAbstractItemView::PositionAtCenter);
        }
        SetNextEnabled(!selected.isEmpty());
    }
    QWizard::showEvent(event);
}

void NewDeviceWizard::on_NewDeviceWizard_currentIdChanged(int id)
{
    switch (id)
    {
    case Page_Device:
        FillDeviceTypes();
        break;
    case Page_Model:
        FillModels();
        break;
    case Page_Connection:
        FillConnections();
        break;
    case Page_Address:
        SetupAddressPage();
        break;
    case Page_ConfigImport:
        SetupConfigImportPage();
        break;
    case Page_Name:
        SetupNamePage();
        break;
    case Page_Origin:
        SetupOriginPage();
        break;
    case Page_Flavor:
        SetupFlavorPage();
        break;
    case Page_Summary:
        SetupSummaryPage();
        break;
    default:
        break;
    }
}

bool NewDeviceWizard::IsGalvo() const
{
    return spec.name == kJcz || spec.name == kBsl;
}

bool NewDeviceWizard::IsNetwork() const
{
    const ConnectionKind* kind = ConnectionRegistry::FindKind(spec.connectionKind);
    return kind && IsNetworkKindId(kind->type);
}

int NewDeviceWizard::ConnectionRule() const
{
    if (IsNetwork())
        return Page_Address;
    if (!IsGalvo())
        return Page_Name;
    return skipConfigImport ? Page_Name : Page_ConfigImport;
}

int NewDeviceWizard::nextId() const
{
    const int id = currentId();
    const QList<QListWidgetItem*> devices = ui->lwDevices->selectedItems();
    switch (id)
    {
    case Page_Device:
    case Page_Model:
    {
        if (devices.isEmpty())
            return id + 1;
        const QString deviceKey = devices.first()->data(Qt::UserRole).toString();
        if (id == Page_Device)
        {
            bool found = false;
            const ProfileCatalogVendor vendor = catalogue.GetVendor(deviceKey, &found);
            if (found && !vendor.models.isEmpty())
                return Page_Model;
        }
        QString key = deviceKey;
        if (id == Page_Model)
        {
            const QList<QListWidgetItem*> models = ui->lwSubDevices->selectedItems();
            key = models.isEmpty() ? QString() : models.first()->data(Qt::UserRole).toString();
        }
        const ProtocolDescriptor* type = catalogue.FindDeviceType(key, QString());
        if (type && type->connectionKinds.size() == 1)
            return ConnectionRule();
        return Page_Connection;
    }
    case Page_Connection:
    {
        const bool noKind = !ConnectionRegistry::FindKind(spec.connectionKind);
        if (IsGalvo() && !skipConfigImport)
            return Page_ConfigImport;
        return noKind || IsNetwork() ? Page_Address : Page_Name;
    }
    case Page_Address:
        if (IsGalvo())
            return skipConfigImport ? Page_Name : Page_ConfigImport;
        return Page_Name;
    case Page_ConfigImport:
        return Page_Name;
    case Page_Name:
        return IsGalvo() ? Page_Summary : Page_Origin;
    case Page_Origin:
    {
        const ProtocolDescriptor* type =
            devices.isEmpty()
                ? nullptr
                : ProtocolDescriptor::FindByName(devices.first()->data(Qt::UserRole).toString());
        return type && type->name == kCustom ? Page_Flavor : Page_Summary;
    }
    case Page_Flavor:
        return Page_Summary;
    default:
        return -1;
    }
}

bool NewDeviceWizard::validateCurrentPage()
{
    switch (currentId())
    {
    case Page_Device:
    {
        const QList<QListWidgetItem*> selected = ui->lwDevices->selectedItems();
        if (selected.size() != 1)
            return false;
        SelectProfile(selected.first()->data(Qt::UserRole).toString());
        return true;
    }
    case Page_Model:
    {
        const QList<QListWidgetItem*> selected = ui->lwSubDevices->selectedItems();
        if (selected.isEmpty())
            return false;
        SelectProfile(selected.first()->data(Qt::UserRole).toString());
        return true;
    }
    case Page_Name:
    {
        // A size still shown as it was stored keeps its stored value, so a
        // round trip through another unit does not drift (600 mm shown as
        // 23.62 in would come back as 599.95 mm).
        const auto stored = [&](QDoubleSpinBox* box, float mm)
        {
            const double shown = double(mm) * double(units.lengthFactor);
            const double step = std::pow(10.0, -box->decimals());
            if (std::abs(shown - box->value()) < step / 2)
                return mm;
            return float(box->value() / double(units.lengthFactor));
        };
        spec.width = stored(ui->sbSizeX, spec.width);
        spec.height = stored(ui->sbSizeY, spec.height);
        spec.displayName = ui->leDevName->text();
        typedName = spec.displayName;
        int system = 1;
        if (ui->rbMixedUnitsMin->isChecked())
            system = 5;
        else if (ui->rbMixedUnitsSec->isChecked())
            system = 4;
        else if (ui->rbInMin->isChecked())
            system = 3;
        else if (ui->rbInSec->isChecked())
            system = 2;
        else if (ui->rbMmSec->isChecked())
            system = 0;
        spec.SetSettingInt(QStringLiteral("Units"), system);
        units.SetUnits(system);
        return true;
    }
    case Page_Flavor:
        StoreFlavorSettings();
        return true;
    default:
        return true;
    }
}

void NewDeviceWizard::SelectProfile(const QString& key)
{
    catalogue.Lookup(key, currentVendor, currentModel);
    const ProtocolDescriptor* type = catalogue.FindDeviceType(key, QString());
    if (type && type->connectionKinds.size() == 1)
        spec.connectionKind = type->connectionKinds.first();
    if (currentVendor.valid)
    {
        spec.profilePath = key;
        catalogue.ResolveSpec(spec, currentVendor, currentModel, prefilled);
    }
    else
    {
        spec.name = key;
        spec.profilePath = key;
    }
    spec.SplitProfilePath();
}

void NewDeviceWizard::on_NewDeviceWizard_accepted()
{
    if (spec.profilePath != profileAtShow)
    {
        const AppPrefs* prefs = GetAppPrefs();
        spec.guid = prefs ? prefs->NewDeviceGuid() : ::NewDeviceGuid({});
    }
}

QPixmap NewDeviceWizard::DeviceIcon() const
{
    if (currentVendor.valid)
    {
        if (currentModel.valid && !currentModel.icon.isNull())
            return currentModel.icon.pixmap(128, 128);
        if (!currentVendor.icon.isNull())
            return currentVendor.icon.pixmap(128, 128);
    }
    const ProtocolDescriptor* type = SpecType();
    if (type && !type->icon.isEmpty())
        return QPixmap(type->icon);
    return QPixmap();
}

QString NewDeviceWizard::ProfileLabel() const
{
    if (!currentVendor.valid)
        return spec.profilePath;
    if (currentModel.valid)
        return currentModel.displayName.isEmpty() ? currentModel.key : currentModel.displayName;
    return currentVendor.basicLabel.isEmpty() ? currentVendor.key : currentVendor.basicLabel;
}

// --- page 0: device types ---

void NewDeviceWizard::FillDeviceTypes()
{
    updatingLists = true;
    QListWidget* list = ui->lwDevices;
    list->clear();
    list->setDragDropMode(QAbstractItemView::NoDragDrop);

    if (spec.connectionKind == DeviceRecord::Connection_None)
        connectionName.clear();
    else if (const ConnectionKind* kind = ConnectionRegistry::FindKind(spec.connectionKind))
        connectionName = kind->label;

    QStringList names;
    for (ProtocolDescriptor* type = ProtocolDescriptor::First(); type; type = type->Next())
    {
        if (type->listed)
            names.append(type->name);
    }
    for (auto it = catalogue.vendors.constBegin(); it != catalogue.vendors.constEnd(); ++it)
    {
        if (!it.value().hideFromDeviceList)
            names.append(it.key());
    }

    QListWidgetItem* noMachine = nullptr;
    QListWidgetItem* custom = nullptr;
    QListWidgetItem* remembered = nullptr;
    for (const QString& name : std::as_const(names))
    {
        bool isVendor = false;
        const ProfileCatalogVendor vendor = catalogue.GetVendor(name, &isVendor);
        const ProtocolDescriptor* type = catalogue.FindDeviceType(name, QString());
        bool offered = false;
        if (isVendor)
        {
            for (const QString& typeName : vendor.deviceTypes)
                offered = offered || ProtocolDescriptor::FindByName(typeName);
        }
        else
            offered = type != nullptr;
        if (!offered)
            continue;

        auto* item =
            new QListWidgetItem(name == QLatin1String("SnapMaker") ? tr("SnapMaker (Marlin)") : name);
        item->setData(Qt::UserRole, name);
        if (isVendor && !vendor.tip.isEmpty())
            item->setToolTip(vendor.tip);
        else if (type && !type->description.isEmpty())
            item->setToolTip(type->description);
        if (isVendor && !vendor.icon.isNull())
            item->setIcon(vendor.icon);
        else if (type && !type->icon.isEmpty())
            item->setIcon(QIcon(type->icon));

        if (name == kNoMachine)
            noMachine = item;
        else if (name == kCustom)
            custom = item;
        else
            list->addItem(item);
        if (name == spec.vendor)
            remembered = item;
    }
    list->sortItems(Qt::AscendingOrder);
    if (custom)
        list->insertItem(0, custom);
    if (noMachine)
        list->insertItem(0, noMachine);
    if (remembered)
    {
        remembered->setSelected(true);
        list->setCurrentItem(remembered);
        list->scrollToItem(remembered, QAbstractItemView::PositionAtCenter);
    }
    updatingLists = false;
    SetNextEnabled(list->selectedItems().size() == 1);
}

void NewDeviceWizard::on_lwDevices_itemSelectionChanged()
{
    if (updatingLists)
        return;
    unitsChosen = false;
    const QList<QListWidgetItem*> selected = ui->lwDevices->selectedItems();
    if (selected.size() == 1)
    {
        spec.profilePath = selected.first()->data(Qt::UserRole).toString();
        ui->lblTip->setText(selected.first()->toolTip());
    }
    else
    {
        spec.profilePath.clear();
        ui->lblTip->clear();
    }
    SetNextEnabled(selected.size() == 1);
}

void NewDeviceWizard::on_lwDevices_doubleClicked(const QModelIndex&)
{
    if (QAbstractButton* next = button(QWizard::NextButton))
        next->click();
}

// --- page 1: models ---

void NewDeviceWizard::FillModels()
{
    updatingLists = true;
    QListWidget* list = ui->lwSubDevices;
    list->clear();
    list->setDragDropMode(QAbstractItemView::NoDragDrop);
    bool found = false;
    const ProfileCatalogVendor vendor = catalogue.GetVendor(spec.vendor, &found);
    if (!found)
    {
        updatingLists = false;
        return;
    }
    const QString vendorTypeName = vendor.config.value(QStringLiteral("Name")).toString();
    const ProtocolDescriptor* vendorType = ProtocolDescriptor::FindByName(vendorTypeName);

    QListWidgetItem* basic = nullptr;
    if (vendor.showBasic && vendorType)
    {
        basic = new QListWidgetItem(vendor.basicLabel.isEmpty() ? vendor.key : vendor.basicLabel);
        basic->setData(Qt::UserRole, vendor.key);
        basic->setToolTip(!vendor.tip.isEmpty() ? vendor.tip : vendorType->description);
        if (!vendor.icon.isNull())
            basic->setIcon(vendor.icon);
        else if (!vendorType->icon.isEmpty())
            basic->setIcon(QIcon(vendorType->icon));
    }
    QListWidgetItem* remembered = nullptr;
    for (auto it = vendor.models.constBegin(); it != vendor.models.constEnd(); ++it)
    {
        const ProfileCatalogNode& model = it.value();
        const QJsonValue own = model.config.value(QStringLiteral("Name"));
        const QString typeName = own.isUndefined() ? vendorTypeName : own.toString();
        const ProtocolDescriptor* type = ProtocolDescriptor::FindByName(typeName);
        if (!type)
            continue;
        auto* item = new QListWidgetItem(model.displayName.isEmpty() ? it.key() : model.displayName);
        item->setData(Qt::UserRole, vendor.key + QLatin1Char('/') + it.key());
        QString tip = model.tip;
        if (tip.isEmpty())
            tip = type->description;
        if (tip.isEmpty() && vendorType)
            tip = vendorType->description;
        item->setToolTip(tip);
        if (!model.icon.isNull())
            item->setIcon(model.icon);
        else if (!type->icon.isEmpty())
            item->setIcon(QIcon(type->icon));
        else if (vendorType && !vendorType->icon.isEmpty())
            item->setIcon(QIcon(vendorType->icon));
        list->addItem(item);
        if (it.key() == spec.model)
            remembered = item;
    }
    list->sortItems(Qt::AscendingOrder);
    if (basic)
        list->insertItem(0, basic);
    if (remembered)
    {
        remembered->setSelected(true);
        list->scrollToItem(remembered, QAbstractItemView::PositionAtCenter);
    }
    updatingLists = false;
    SetNextEnabled(list->selectedItems().size() == 1);
}

void NewDeviceWizard::on_lwSubDevices_itemSelectionChanged()
{
    if (updatingLists)
        return;
    const QList<QListWidgetItem*> selected = ui->lwSubDevices->selectedItems();
    spec.profilePath = selected.size() == 1 ? selected.first()->data(Qt::UserRole).toString() : QString();
    SetNextEnabled(selected.size() == 1);
}

void NewDeviceWizard::on_lwSubDevices_doubleClicked(const QModelIndex&)
{
    if (QAbstractButton* next = button(QWizard::NextButton))
        next->click();
}

// --- page 2: connection kinds ---

void NewDeviceWizard::FillConnections()
{
    updatingLists = true;
    QListWidget* list = ui->lw_Comms;
    list->clear();
    const ProtocolDescriptor* type = catalogue.FindDeviceType(spec.profilePath, QString());
    if (!type)
    {
        updatingLists = false;
        return;
    }
    if (type->hasFixedOrigin && applyTypeDefaults)
    {
        spec.mirrorX = type->defaultOriginRight;
        spec.mirrorY = type->defaultOriginRear;
    }
    const QList<QListWidgetItem*> devices = ui->lwDevices->selectedItems();
    const QString header =
        tr("%1 device").arg(devices.isEmpty() ? QString() : devices.first()->data(Qt::UserRole).toString());
    ui->lblDeviceName->setText(header);
    ui->lblDeviceName_2->setText(header);
    const QPixmap icon = DeviceIcon();
    for (QLabel* label : {ui->lblIcon, ui->lblIcon_2, ui->lblIcon_3})
        ShowPicture(label, icon);
    QListWidgetItem* chosen = nullptr;
    for (const qint32 id : type->connectionKinds)
    {
        const ConnectionKind* kind = ConnectionRegistry::FindKind(id);
        if (!kind)
            continue;
        auto* item = new QListWidgetItem(kind->label);
        item->setData(Qt::UserRole, id);
        if (!kind->icon.isEmpty())
            item->setIcon(QIcon(kind->icon));
        list->addItem(item);
        if (!chosen && (connectionName.isEmpty() || kind->label == connectionName))
            chosen = item;
    }
    if (chosen)
    {
        chosen->setSelected(true);
        spec.connectionKind = chosen->data(Qt::UserRole).toInt();
        SetNextEnabled(true);
    }
    updatingLists = false;
}

void NewDeviceWizard::on_lw_Comms_itemSelectionChanged()
{
    if (updatingLists)
        return;
    const QList<QListWidgetItem*> selected = ui->lw_Comms->selectedItems();
    if (selected.size() == 1)
    {
        spec.connectionKind = selected.first()->data(Qt::UserRole).toInt();
        const ConnectionKind* kind = ConnectionRegistry::FindKind(spec.connectionKind);
        connectionName = kind ? kind->label : QString();
    }
    else
        connectionName.clear();
    SetNextEnabled(selected.size() == 1);
}

void NewDeviceWizard::on_lw_Comms_doubleClicked(const QModelIndex&)
{
    if (QAbstractButton* next = button(QWizard::NextButton))
        next->click();
}

// --- page 3: address ---

void NewDeviceWizard::SetupAddressPage()
{
    ShowPicture(ui->lblIcon_2, DeviceIcon());
    ui->lblDeviceName_2->setText(ProfileLabel());
    const ConnectionKind* kind = ConnectionRegistry::FindKind(spec.connectionKind);
    if (kind && IsNetworkKindId(kind->type))
    {
        ui->tbAddress->setText(spec.info);
        if (ui->tbAddress->text().isEmpty())
        {
            SetNextEnabled(false);
            ui->addressStatWidget->hide();
        }
    }
}

void NewDeviceWizard::on_tbAddress_lineEditChanged(bool isValid, KWLineEdit::Event event)
{
    if (!isValid)
    {
        ui->addressStatWidget->show();
        SetNextEnabled(false);
        return;
    }
    ui->addressStatWidget->hide();
    SetNextEnabled(true);
    if (event == KWLineEdit::Finished)
        spec.info = ui->tbAddress->text();
}

// --- page 4: galvo configuration import ---

void NewDeviceWizard::SetupConfigImportPage()
{
    if (spec.name == kJcz)
    {
        ui->pbImportConfig->setText(tr("Import EZCad Config"));
        ui->textEZCadSummary->setHtml(NewDeviceWizardEzCadHtml());
    }
    else if (spec.name == kBsl)
    {
        ui->pbImportConfig->setText(tr("Import SEACad Config"));
        ui->textEZCadSummary->setHtml(NewDeviceWizardSeaCadHtml());
    }
    else
    {
        ui->pbImportConfig->setText(QString());
        ui->textEZCadSummary->clear();
    }
    ui->lblStrongRecommend->show();
}

void NewDeviceWizard::on_pbImportConfig_clicked()
{
    const bool jcz = spec.name == kJcz;
    if (!jcz && spec.name != kBsl)
        return;
    const QString title = jcz ? tr("Import EZCad Device Config") : tr("Import SEACad Device Config");
    const QString filter = jcz ? tr("EZCad markcfg (markcfg*)") : tr("SEACad config (*.cfg)");
    const AppPrefs* prefs = GetAppPrefs();
    int selected = 0;
    const QStringList files = RunFileDialog(this, title, {filter}, selected,
                                            prefs ? prefs->LastImportPath : QString(), FileDialog_Open);
    if (files.isEmpty())
        return;
    SetNextEnabled(true);
    std::unique_ptr<GalvoConfigImport> importer;
    if (jcz)
        importer = std::make_unique<EZCadConfig>(files.first());
    else
        importer = std::make_unique<SeaCadConfig>(files.first());
    if (!importer->Read())
        return;
    importer->ImportCorrectionFile();
    ui->textEZCadSummary->setHtml(importer->BuildSummary());
    ui->lblStrongRecommend->hide();
    if (!importer->ErrorText().isEmpty())
    {
        SetNextEnabled(false);
        return;
    }
    // The importer writes a record: it works on a scratch one whose
    // settings and work area then become the wizard's choices.
    DeviceRecord scratch;
    scratch.typeName = spec.name;
    scratch.width = spec.width;
    scratch.height = spec.height;
    importer->ApplyToDevice(scratch);
    spec.settings = scratch.settings;
    spec.width = scratch.width;
    spec.height = scratch.height;
}

// --- page 5: name, units, work area ---

bool NewDeviceWizard::IsNamePageComplete() const
{
    if (ui->leDevName->text().isEmpty())
        return false;
    return (ui->sbSizeX->value() > 0 && ui->sbSizeY->value() > 0) || !ui->lwSizes->selectedItems().isEmpty();
}

void NewDeviceWizard::SetupNamePage()
{
    const ProtocolDescriptor* type = SpecType();
    if (!type)
        return;
    if (!prefilled)
        spec.displayName = ProfileLabel();
    if (!typedName.isEmpty())
        spec.displayName = typedName;
    {
        const QSignalBlocker block(ui->leDevName);
        ui->leDevName->setText(spec.displayName);
    }
    if (!unitsChosen)
    {
        units.SetUnits(type->isDSP || type->isGalvo ? 0 : 1);
        unitsChosen = true;
    }
    settingUnits = true;
    QRadioButton* const buttons[] = {ui->rbMmSec, ui->rbMmMin,         ui->rbInSec,
                                     ui->rbInMin, ui->rbMixedUnitsSec, ui->rbMixedUnitsMin};
    if (units.system >= 0 && units.system <= 5)
        buttons[units.system]->setChecked(true);
    settingUnits = false;

    ui->lblSizeDesc->setText(QObject::tr("(The lengths, in %1, of the X and Y axis of your laser)",
                                         "%1 will be millimeters or inches")
                                 .arg(units.lengthName));
    ui->pg_NumericArea->setEnabled(!type->fixedBedSize);

    const QSignalBlocker blockSizes(ui->lwSizes);
    if (!type->models.isEmpty())
    {
        ui->stackedWidget->setCurrentWidget(ui->pg_SelectArea);
        ui->lwSizes->clear();
        for (const DeviceModel& preset : type->models)
        {
            const int w = int(preset.width);
            const int h = int(preset.height);
            QString text;
            if (units.system == 0 || units.system == 1)
                text = QString::asprintf("%s : %d x %d mm", preset.name.toUtf8().constData(), w, h);
            else
                text = QString::asprintf("%s : %1.2f x %1.2f in", preset.name.toUtf8().constData(),
                                         double(preset.width * units.lengthFactor),
                                         double(preset.height * units.lengthFactor));
            auto* item = new QListWidgetItem(text);
            item->setData(Qt::UserRole, (w << 16) | (h & 0xFFFF));
            ui->lwSizes->addItem(item);
        }
    }
    else
    {
        ui->stackedWidget->setCurrentWidget(ui->pg_NumericArea);
        if (type->defaultWidth != 0.0f && spec.width == 0.0f)
            spec.width = type->defaultWidth;
        if (type->defaultHeight != 0.0f && spec.height == 0.0f)
            spec.height = type->defaultHeight;
        ui->lblXUnit->setText(units.lengthAbbrev);
        ui->lblYUnit->setText(units.lengthAbbrev);
        const bool fixed = type->defaultWidth != 0.0f && type->defaultHeight != 0.0f && type->fixedBedSize;
        const auto show = [&](QDoubleSpinBox* box, float mm)
        {
            const QSignalBlocker block(box);
            box->setDecimals(6);
            box->setRange(0, 15000);
            box->setValue(double(mm));
            UnitSpinBox::SetLengthValue(units, box, 0, 15000, 10, 0);
        };
        show(ui->sbSizeX, fixed ? type->defaultWidth : spec.width);
        show(ui->sbSizeY, fixed ? type->defaultHeight : spec.height);
        if (fixed)
            ui->pg_NumericArea->setEnabled(false);
    }
    SetNextEnabled(IsNamePageComplete());
}

void NewDeviceWizard::on_leDevName_textChanged(const QString&)
{
    SetNextEnabled(IsNamePageComplete());
}

void NewDeviceWizard::on_sbSizeX_valueChanged(double)
{
    SetNextEnabled(IsNamePageComplete());
}

void NewDeviceWizard::on_sbSizeY_valueChanged(double)
{
    SetNextEnabled(IsNamePageComplete());
}

void NewDeviceWizard::on_lwSizes_itemSelectionChanged()
{
    const QList<QListWidgetItem*> selected = ui->lwSizes->selectedItems();
    if (!selected.isEmpty())
    {
        const int data = selected.first()->data(Qt::UserRole).toInt();
        const float w = float(data >> 16);
        const float h = float(qint16(data & 0xFFFF));
        for (auto [box, mm] : {std::pair{ui->sbSizeX, w}, std::pair{ui->sbSizeY, h}})
        {
            const QSignalBlocker block(box);
            box->setDecimals(6);
            box->setRange(0, 15000);
            box->setValue(double(mm));
            UnitSpinBox::SetLengthValue(units, box, 0, 15000, 10, 0);
        }
    }
    SetNextEnabled(IsNamePageComplete());
}

void NewDeviceWizard::UnitButtonClicked()
{
    if (settingUnits)
        return;
    validateCurrentPage();
    SetupNamePage();
}

void NewDeviceWizard::on_rbMmMin_clicked()
{
    UnitButtonClicked();
}

void NewDeviceWizard::on_rbMmSec_clicked()
{
    UnitButtonClicked();
}

void NewDeviceWizard::on_rbInSec_clicked()
{
    UnitButtonClicked();
}

void NewDeviceWizard::on_rbInMin_clicked()
{
    UnitButtonClicked();
}

void NewDeviceWizard::on_rbMixedUnitsSec_clicked()
{
    UnitButtonClicked();
}

void NewDeviceWizard::on_rbMixedUnitsMin_clicked()
{
    UnitButtonClicked();
}

void NewDeviceWizard::UpdateUnits(int)
{
    UnitButtonClicked();
}

// --- page 6: origin ---

void NewDeviceWizard::SetupOriginPage()
{
    const ProtocolDescriptor* type = SpecType();
    if (!type)
        return;
    if (type->hasFixedOrigin && !type->originChangeable)
    {
        for (QRadioButton* corner : {ui->pbRL, ui->pbRR, ui->pbFL, ui->pbFR})
            corner->setEnabled(false);
    }
    updatingLists = true;
    if (!spec.mirrorX && !spec.mirrorY)
        ui->pbFL->setChecked(true);
    else if (!spec.mirrorX && spec.mirrorY)
        ui->pbRL->setChecked(true);
    else if (spec.mirrorX && !spec.mirrorY)
        ui->pbFR->setChecked(true);
    else
        ui->pbRR->setChecked(true);
    updatingLists = false;
    if (!type->autoHomeSelectable)
    {
        ui->cbAutoHome->setChecked(type->autoHomeDefault);
        spec.homeOnStartup = type->autoHomeDefault;
        ui->cbAutoHome->hide();
    }
    updatingLists = true;
    ui->cbAutoHome->setChecked(spec.homeOnStartup);
    updatingLists = false;
    SetNextEnabled(true);
}

void NewDeviceWizard::SetOrigin(bool rear, bool right)
{
    if (updatingLists)
        return;
    spec.mirrorY = rear;
    spec.mirrorX = right;
}

void NewDeviceWizard::on_pbRL_clicked(bool)
{
    SetOrigin(true, false);
}

void NewDeviceWizard::on_pbRR_clicked(bool)
{
    SetOrigin(true, true);
}

void NewDeviceWizard::on_pbFL_clicked(bool)
{
    SetOrigin(false, false);
}

void NewDeviceWizard::on_pbFR_clicked(bool)
{
    SetOrigin(false, true);
}

void NewDeviceWizard::on_cbAutoHome_clicked(bool checked)
{
    if (!updatingLists)
        spec.homeOnStartup = checked;
}

// --- page 7: custom G-code options ---

void NewDeviceWizard::SetupFlavorPage()
{
    if (spec.name != kCustom)
        return;
    const bool network = networkKinds.contains(spec.connectionKind);
    const QJsonValue flavorValue = spec.settings.value(QStringLiteral("GCodeFlavor"));
    const QString key = flavorValue.isString() ? flavorValue.toString() : QStringLiteral("grbl");
    const qint32 index = GCodeFlavorFromKey(key);
    const GCodeFlavorConfig defaults = Flavors().FlavorConfig(index);

    {
        const QSignalBlocker block(ui->cmbFlavor);
        if (ui->cmbFlavor->count() == 0)
        {
            for (qint32 id = 1; id <= 10; ++id)
                ui->cmbFlavor->addItem(GCodeBlocks::FlavorName(id), id);
        }
        ui->cmbFlavor->setCurrentIndex(index - 1);
    }
    if (ui->cmbDwellUnits->count() == 0)
    {
        ui->cmbDwellUnits->addItem(tr("seconds"));
        ui->cmbDwellUnits->addItem(tr("milliseconds"));
    }
    const QJsonObject& s = spec.settings;
    ui->cmbDwellUnits->setCurrentIndex(
        SettingBool(s, QStringLiteral("DwellIsMilliseconds"), defaults.dwellIsMilliseconds) ? 1 : 0);
    ui->sbSValueMax->setValue(SettingInt(s, QStringLiteral("S_Scale"), defaults.sScale));
    ui->cbVarLaserPower->setChecked(
        SettingBool(s, QStringLiteral("VariableLaserPower"), GCodeBlocks::DefaultVariablePower(index)));
    ui->cbToolStateAuto->setChecked(SettingBool(s, QStringLiteral("ToolStateIsAutomatic"), true));
    ui->cbHardwareFlow->setChecked(
        SettingBool(s, QStringLiteral("UseHardwareFlow"), defaults.useHardwareFlow));
    ui->cbEnableDTR->setChecked(SettingBool(s, QStringLiteral("EnableDTR"), defaults.enableDTR));
    ui->cbEnableDTR->setEnabled(!network);
    ui->cbTextBased->setChecked(SettingBool(s, QStringLiteral("IsTextBased"), defaults.isTextBased));
    const int baud = SettingInt(s, QStringLiteral("BaudRate"), defaults.baudRate);
    for (int i = 0; i < ui->cbBaudRate->count(); ++i)
    {
        if (DigitsToInt(ui->cbBaudRate->itemText(i)) == baud)
        {
            ui->cbBaudRate->setCurrentIndex(i);
            break;
        }
    }
    ui->cbBaudRate->setEnabled(!network);
    ui->cbTransferMode->setCurrentIndex(
        SettingInt(s, QStringLiteral("TransferMode"), defaults.transferMode) != 0 ? 1 : 0);
    ui->sbTargetBuffer->setValue(
        SettingInt(s, QStringLiteral("TargetBufferSize"), defaults.targetBufferSize));
    ui->sbNetworkPort->setValue(SettingInt(s, QStringLiteral("NetworkPort"), 23));
    ui->sbNetworkPort->setEnabled(network);
    ui->grpComms->setChecked(SettingBool(s, QStringLiteral("AllowComms"), defaults.allowComms));
}

void NewDeviceWizard::on_cmbFlavor_currentIndexChanged(int)
{
    spec.settings.insert(QStringLiteral("GCodeFlavor"),
                         GCodeBlocks::FlavorKey(ui->cmbFlavor->currentData().toInt()));
    SetupFlavorPage();
}

void NewDeviceWizard::on_pbResetFlavorValues_clicked()
{
    for (const char* key : kFlavorKeys)
        spec.settings.remove(QLatin1String(key));
    on_cmbFlavor_currentIndexChanged(ui->cmbFlavor->currentIndex());
}

void NewDeviceWizard::StoreFlavorSettings()
{
    if (spec.name != kCustom)
        return;
    spec.settings.insert(QStringLiteral("GCodeFlavor"),
                         GCodeBlocks::FlavorKey(ui->cmbFlavor->currentData().toInt()));
    spec.SetSettingBool(QStringLiteral("DwellIsMilliseconds"), ui->cmbDwellUnits->currentIndex() == 1);
    spec.SetSettingInt(QStringLiteral("S_Scale"), ui->sbSValueMax->value());
    spec.SetSettingBool(QStringLiteral("VariableLaserPower"), ui->cbVarLaserPower->isChecked());
    spec.SetSettingBool(QStringLiteral("ToolStateIsAutomatic"), ui->cbToolStateAuto->isChecked());
    spec.SetSettingBool(QStringLiteral("UseHardwareFlow"), ui->cbHardwareFlow->isChecked());
    spec.SetSettingBool(QStringLiteral("EnableDTR"), ui->cbEnableDTR->isChecked());
    spec.SetSettingBool(QStringLiteral("IsTextBased"), ui->cbTextBased->isChecked());
    spec.SetSettingInt(QStringLiteral("BaudRate"), DigitsToInt(ui->cbBaudRate->currentText()));
    spec.SetSettingInt(QStringLiteral("TransferMode"), ui->cbTransferMode->currentIndex());
    spec.SetSettingInt(QStringLiteral("TargetBufferSize"), ui->sbTargetBuffer->value());
    spec.SetSettingInt(QStringLiteral("NetworkPort"), ui->sbNetworkPort->value());
    spec.SetSettingBool(QStringLiteral("AllowComms"), ui->grpComms->isChecked());
}

// --- page 8: summary ---

void NewDeviceWizard::SetupSummaryPage()
{
    ShowPicture(ui->lblIcon_3, DeviceIcon());
    ui->lblDeviceName_3->setText(ProfileLabel());
    if (const ConnectionKind* kind = ConnectionRegistry::FindKind(spec.connectionKind))
    {
        ui->lblConnName_3->setText(kind->label);
        ShowPicture(ui->lblConnIcon_3, kind->icon.isEmpty() ? QPixmap() : QPixmap(kind->icon));
    }
    else
    {
        ui->lblConnName_3->setText(QString());
        ui->lblConnIcon_3->clear();
    }
    ui->lblGivenName->setText(spec.displayName);
    const QByteArray abbrev = units.lengthAbbrev.toUtf8();
    const QString size =
        QString::asprintf("%1.0f%s x %1.0f%s", double(spec.width * units.lengthFactor), abbrev.constData(),
                          double(spec.height * units.lengthFactor), abbrev.constData());
    ui->lblSummary->setText(
        tr("%1, origin at %2 %3")
            .arg(size, spec.mirrorY ? tr("rear") : tr("front"), spec.mirrorX ? tr("right") : tr("left")));
    ui->lblSummary2->setText(spec.info);
}
