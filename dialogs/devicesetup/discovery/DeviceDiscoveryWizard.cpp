#include "dialogs/devicesetup/discovery/DeviceDiscoveryWizard.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/laser/transport/Connection_CDM.h"
#include "CoreGui/laser/transport/Connection_Serial.h"
#include "CoreGui/laser/transport/SerialPortList.h"
#include "CoreGui/laser/transport/UsbBulkBackend.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QSpacerItem>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWizardPage>

#include <algorithm>
#include <memory>

namespace
{
QString T(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("DeviceDiscoveryWizard", text, comment);
}

constexpr quint32 Pair(quint16 vendor, quint16 product)
{
    return (quint32(vendor) << 16) | product;
}
} // namespace

// --- timing and sources ---

DiscoveryTiming DiscoveryTiming::DividedBy(int divisor) const
{
    DiscoveryTiming t = *this;
    if (divisor <= 1)
        return t;
    for (int* v : {&t.openWait, &t.bannerPhase, &t.bannerLine, &t.pause, &t.grblFirstReply, &t.grblLine,
                   &t.grblVersionPhase, &t.grblCQueryPhase, &t.xtoolPhase, &t.beforeSettings, &t.settingsFrom,
                   &t.settingsUntil, &t.smoothieStatusPhase, &t.smoothieConfigPhase, &t.smoothieConfigLine,
                   &t.topWisdomPause, &t.galvoWait, &t.galvoPoll, &t.progressSettle, &t.scanTick,
                   &t.bridgePingWait, &t.modulePingWait, &t.bridgeTestLimit, &t.bridgeTestOpened,
                   &t.bridgePingStart, &t.modulePingStart, &t.moduleArpEvery, &t.processKillWait, &t.wifiPoll,
                   &t.wifiRetryAfter, &t.usbPoll})
        *v = std::max(1, *v / divisor);
    return t;
}

DiscoveryTiming& DiscoveryTiming::Current()
{
    static DiscoveryTiming timing;
    return timing;
}

void DiscoveryPause(int ms)
{
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

DiscoverySources& DiscoverySources::Current()
{
    static DiscoverySources sources;
    return sources;
}

Connection* DiscoverySources::MakeConnection(qint32 kind, bool asynchronous) const
{
    if (createConnection)
        return createConnection(kind, asynchronous);
    return ConnectionRegistry::CreateConnection(kind, asynchronous);
}

Protocol* DiscoverySources::MakeDriver(const QString& typeName) const
{
    if (createDriver)
        return createDriver(typeName);
    return ProtocolDescriptor::CreateByName(typeName);
}

QStringList DiscoverySources::FtdiSerialNumbers() const
{
    if (ftdiSerialNumbers)
        return ftdiSerialNumbers();
    std::unique_ptr<Connection> link(ConnectionRegistry::CreateConnection(ConnectionType_CDM, false));
    auto* cdm = dynamic_cast<Connection_CDM*>(link.get());
    return cdm ? cdm->ListSerialNumbers() : QStringList();
}

std::shared_ptr<UsbBulkBackend> DiscoverySources::Usb() const
{
    return usb ? usb : UsbBulkBackend::System();
}

// --- form ---

void DeviceDiscoveryWizardForm::setupUi(QWizard* wizard)
{
    wizard->setObjectName(QStringLiteral("DeviceDiscoveryWizard"));
    wizard->resize(792, 396);
    wizard->setWizardStyle(QWizard::ModernStyle);

    wizardPage1 = new QWizardPage();
    wizardPage1->setObjectName(QStringLiteral("wizardPage1"));
    verticalLayout = new QVBoxLayout(wizardPage1);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    label = new QLabel(wizardPage1);
    label->setObjectName(QStringLiteral("label"));
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(label);
    wizard->setPage(0, wizardPage1);

    wizardPage2 = new QWizardPage();
    wizardPage2->setObjectName(QStringLiteral("wizardPage2"));
    gridLayout = new QGridLayout(wizardPage2);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->addItem(new QSpacerItem(20, 13, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    gridLayout->addItem(new QSpacerItem(87, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    tvDevices = new QTreeWidget(wizardPage2);
    tvDevices->setObjectName(QStringLiteral("tvDevices"));
    tvDevices->setColumnCount(3);
    tvDevices->setRootIsDecorated(false);
    tvDevices->header()->setStretchLastSection(true);
    gridLayout->addWidget(tvDevices, 1, 1);
    lblStatus = new QLabel(wizardPage2);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    gridLayout->addWidget(lblStatus, 2, 1);
    gridLayout->addItem(new QSpacerItem(20, 18, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 1);
    gridLayout->setRowStretch(1, 1);
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 7);
    wizard->setPage(1, wizardPage2);

    retranslateUi(wizard);
}

void DeviceDiscoveryWizardForm::retranslateUi(QWizard* wizard)
{
    wizard->setWindowTitle(T("Device Discovery Wizard"));
    label->setText(T("Be sure your device is connected via USB, and click Next\n\nWe will scan for connected "
                     "devices\nand attempt to find ones we recognize."));
}

// --- wizard ---

DeviceDiscoveryWizard::DeviceDiscoveryWizard(QWidget* parent)
    : QWizard(parent), ui(std::make_unique<DeviceDiscoveryWizardForm>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setPixmap(QWizard::BackgroundPixmap, QPixmap(QStringLiteral(":/res/icons/logo-blur.png")));
    setButtonText(QWizard::NextButton, QCoreApplication::translate("DeviceDiscoveryWizard", "Next",
                                                                   "go to the next page"));
    QMetaObject::connectSlotsByName(this);
}

DeviceDiscoveryWizard::~DeviceDiscoveryWizard() = default;

void DeviceDiscoveryWizard::Log(const QString& line)
{
    scanLog.append(line);
    if (DebugLogEnabled)
        qDebug().noquote() << line;
}

void DeviceDiscoveryWizard::on_DeviceDiscoveryWizard_currentIdChanged(int id)
{
    if (id != 1)
        return;
    SetupResultColumns();
    ScanForDevices();
    FillResultList();
}

void DeviceDiscoveryWizard::SetupResultColumns()
{
    QTreeWidget* tree = ui->tvDevices;
    tree->setColumnCount(3);
    tree->setHeaderLabels({T("Device info"), T("Type", "device type"), T("Connection", "connection type")});
    tree->setColumnWidth(0, 300);
    tree->setColumnWidth(1, 60);
    tree->setColumnWidth(2, 90);
}

void DeviceDiscoveryWizard::ScanForDevices()
{
    const DiscoveryTiming& timing = DiscoveryTiming::Current();
    found.clear();
    scanLog.clear();
    const int ports = int(SerialPortList::AvailablePorts().size());
    const int maximum = ports * 2 + 4;
    progressMaximum = maximum;

    QProgressDialog progress(this);
    progress.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    progress.setLabelText(T("Scanning for connected devices..."));
    progress.setCancelButton(nullptr);
    progress.setMinimumWidth(300);
    progress.setRange(0, maximum);
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::WindowModal);
    progress.setValue(0);
    DiscoveryPause(timing.progressSettle);
    progress.setValue(0);
    m_progress = &progress;

    for (const QString& serial : DiscoverySources::Current().FtdiSerialNumbers())
        ProbeRuida(serial, true);
    progress.setValue(1);
    ScanComPorts();
    ScanUsb();

    m_progress = nullptr;
    progress.close();
}

void DeviceDiscoveryWizard::ScanComPorts()
{
    int counter = 1;
    for (const SerialPortInfo& port : SerialPortList::AvailablePorts())
    {
        if (!Connection_Serial::PortMatchesId(port, 0))
            continue;
        Log(QStringLiteral("Found port: PID %1 VID %2").arg(port.productId).arg(port.vendorId));
        Log(QStringLiteral("Manufacturer: %1").arg(port.manufacturer));
        Log(QStringLiteral("Product: %1 on %2").arg(port.description, port.portName));
        const QString& name = port.portName;
        switch (Pair(port.vendorId, port.productId))
        {
        case Pair(0x1D50, 0x6015):
            Log(QStringLiteral("Smoothieware / Corvane 2"));
            ProbeSerialPort(name, 2, m_progress, counter);
            break;
        case Pair(0x0483, 0x5740):
            Log(QStringLiteral("STM32: Probably Gerbil-STM"));
            ProbeSerialPort(name, 3, m_progress, counter);
            break;
        case Pair(0x1FC9, 0x81D9):
            Log(QStringLiteral("Corvane 2 / Core"));
            break;
        case Pair(0x1A86, 0x7523):
            if (!ProbeSerialPort(name, 1, m_progress, counter))
                ProbeSerialPort(name, 5, m_progress, counter);
            break;
        case Pair(0xFFFF, 0x0005):
            Log(QStringLiteral("Atmega: Probably GRBL, could be LPC"));
            ProbeSerialPort(name, 0, m_progress, counter);
            break;
        case Pair(0x2341, 0x0043):
            Log(QStringLiteral("Uno: Probably GRBL"));
            ProbeSerialPort(name, 0, m_progress, counter);
            break;
        case Pair(0x0525, 0xA4A7):
            Log(QStringLiteral("FTDI: Probable Ruida 8 series"));
            ProbeRuida(name, false);
            break;
        case Pair(0x0403, 0x6001):
            Log(QStringLiteral("FTDI: Probable Ruida / TopWisdom (possibly GRBL)"));
            if (!ProbeRuida(name, false))
            {
                DiscoveryPause(DiscoveryTiming::Current().topWisdomPause);
                if (!ProbeTopWisdom(name, QString(), false))
                    ProbeSerialPort(name, 0, m_progress, counter);
            }
            break;
        default:
            ProbeSerialPort(name, 0, m_progress, counter);
            break;
        }
        ++counter;
        if (m_progress)
            m_progress->setValue(counter);
    }
}

void DeviceDiscoveryWizard::ScanUsb()
{
    const std::shared_ptr<UsbBulkBackend> usb = DiscoverySources::Current().Usb();
    if (!usb)
        return;
    // The library is shared with the USB transports: only the first user
    // starts it and only the last one shuts it down.
    bool started = false;
    if (usb->instances == 0 && !usb->initialised)
    {
        if (usb->Init() < 0)
            return;
        usb->initialised = true;
        started = true;
    }
    ++usb->instances;
    try
    {
        int error = 0;
        std::unique_ptr<UsbDeviceListing> listing = usb->ListDevices(error);
        if (listing)
        {
            for (const UsbDeviceEntry& device : std::as_const(listing->devices))
            {
                if (!device.descriptorRead)
                    continue;
                Log(QString::asprintf("Vend: 0x%04x  Prod: 0x%04x", device.vendorId, device.productId));
                const quint32 ids = Pair(device.vendorId, device.productId);
                if (ids == Pair(0x04B4, 0x1004) && ProbeBSL())
                    continue;
                int openError = 0;
                std::unique_ptr<UsbDeviceHandle> handle = listing->Open(device.index, openError);
                if (!handle)
                    continue;
                const QString idText = QStringLiteral("<%1|%2>").arg(device.index).arg(device.address);
                QString product;
                if (ids == Pair(0x1FC9, 0x201E) && device.productIndex != 0)
                {
                    QByteArray text;
                    if (handle->StringDescriptor(device.productIndex, text) > 0)
                        product = QString::fromLatin1(text.left(255));
                }
                handle.reset();
                if (ids == Pair(0x1FC9, 0x0083) || ids == Pair(0x1FC9, 0x0085))
                    ProbeTrocen(idText);
                else if (ids == Pair(0x1FC9, 0x201E))
                    ProbeTopWisdom(idText, product, true);
                else if (ids == Pair(0x9588, 0x9899))
                    ProbeJCZ(idText);
                else if (ids == Pair(0x1A86, 0x5512))
                {
                    DiscoveredDevice entry;
                    entry.deviceType = QStringLiteral("M2 Nano");
                    entry.description = QStringLiteral("LihuiyuLabs (Not Supported)");
                    entry.connectionKind = ConnectionType_LibUSB;
                    entry.baudRate = 0;
                    entry.isDSP = true;
                    entry.supported = false;
                    found.append(entry);
                }
            }
        }
    }
    catch (...)
    {
        Log(QStringLiteral("DeviceDiscover: Exception thrown during LibUSB scan"));
    }
    --usb->instances;
    if (started && usb->instances == 0 && usb->initialised)
    {
        usb->Exit();
        usb->initialised = false;
    }
}

void DeviceDiscoveryWizard::FillResultList()
{
    setButtonText(QWizard::FinishButton, T("Add Device"));
    QTreeWidget* tree = ui->tvDevices;
    tree->clear();
    for (const DiscoveredDevice& device : std::as_const(found))
    {
        QString info = device.description +
                       QStringLiteral(" (%1mm x %2mm)").arg(qint64(device.width)).arg(qint64(device.height));
        if (!device.port.isEmpty())
            info += QStringLiteral(" at ") + device.port;
        if (device.baudRate != 0)
            info += QStringLiteral(" %1 baud").arg(device.baudRate);
        QString kind;
        if (!device.supported)
            kind = T("(Not Supported)", "unsupported controller type");
        else if (device.isDSP)
            kind = T("(DSP)", "dsp controller type");
        else if (!device.isGalvo)
            kind = T("(GCode)", "gcode controller type");
        else
            kind = T("(Galvo)", "galvo controller type");
        const ConnectionKind* connection = ConnectionRegistry::FindKind(device.connectionKind);
        auto* row = new QTreeWidgetItem(tree, {info, kind, connection ? connection->label : QString()});
        Q_UNUSED(row);
    }
    if (tree->topLevelItemCount() == 0)
    {
        if (QAbstractButton* finish = button(QWizard::FinishButton))
            finish->setEnabled(false);
        return;
    }
    tree->setCurrentItem(tree->topLevelItem(0));
    tree->topLevelItem(0)->setSelected(true);
    on_tvDevices_itemSelectionChanged();
}

void DeviceDiscoveryWizard::on_tvDevices_itemSelectionChanged()
{
    ui->lblStatus->clear();
    QAbstractButton* finish = button(QWizard::FinishButton);
    const QList<QTreeWidgetItem*> selected = ui->tvDevices->selectedItems();
    const int row = selected.isEmpty() ? -1 : ui->tvDevices->indexOfTopLevelItem(selected.first());
    if (row < 0 || row >= found.size())
    {
        if (finish)
            finish->setEnabled(false);
        return;
    }
    if (!found.at(row).supported)
    {
        ui->lblStatus->setText(
            T("The selected device is not currently supported by %1.").arg(QStringLiteral("Kerfwerks")));
        if (finish)
            finish->setEnabled(false);
        return;
    }
    if (finish)
        finish->setEnabled(true);
}

void DeviceDiscoveryWizard::on_DeviceDiscoveryWizard_accepted()
{
    const QList<QTreeWidgetItem*> selected = ui->tvDevices->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = ui->tvDevices->indexOfTopLevelItem(selected.first());
    if (row >= 0 && row < found.size())
        chosen = found.at(row);
}

QString DeviceDiscoveryWizard::JczBoardName(qint32 code)
{
    static const char* const names[] = {"Unknown", "LMC2-Lite",    "LMC2-Lite-Digital", "USB-Lite",
                                        "LMC4",    "LMC4-Digital", "LMC-Dynamic",       "USB-Lite (dual source)"};
    if (code < 0 || code > 7)
        return QStringLiteral("Unknown");
    return QString::fromLatin1(names[code]);
}
