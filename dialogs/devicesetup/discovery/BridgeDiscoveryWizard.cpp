#include "dialogs/devicesetup/discovery/BridgeDiscoveryWizard.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/laser/transport/Connection_TCP_Relay.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesetup/discovery/DeviceDiscoveryWizard.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWizardPage>

namespace
{
QString T(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("BridgeDiscoveryWizard", text, comment);
}

// The address the bridge's own access point serves its set-up page on.
const char kBridgeSetupAddress[] = "http://192.168.42.1";

QLabel* BigLabel(QWidget* page, const char* name, bool big = true)
{
    auto* label = new QLabel(page);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    if (big)
    {
        QFont font = label->font();
        font.setPointSize(12);
        label->setFont(font);
        label->setTextFormat(Qt::PlainText);
    }
    return label;
}

QWizardPage* Page(const char* name, QVBoxLayout*& layout)
{
    auto* page = new QWizardPage();
    page->setObjectName(QLatin1String(name));
    layout = new QVBoxLayout(page);
    layout->addStretch(1);
    return page;
}
} // namespace

void BridgeDiscoveryWizardForm::setupUi(QWizard* wizard)
{
    wizard->setObjectName(QStringLiteral("BridgeDiscoveryWizard"));
    wizard->resize(792, 396);
    wizard->setWizardStyle(QWizard::ModernStyle);
    QVBoxLayout* layout = nullptr;

    wizardPage1 = Page("wizardPage1", layout);
    label = BigLabel(wizardPage1, "label");
    label_3 = BigLabel(wizardPage1, "label_3", false);
    layout->addWidget(label);
    layout->addSpacing(12);
    layout->addWidget(label_3);
    layout->addStretch(1);
    wizard->setPage(0, wizardPage1);

    wizardPage2 = Page("wizardPage2", layout);
    label_7 = BigLabel(wizardPage2, "label_7");
    pbLaunchConfig = new QPushButton(wizardPage2);
    pbLaunchConfig->setObjectName(QStringLiteral("pbLaunchConfig"));
    QFont font = pbLaunchConfig->font();
    font.setPointSize(12);
    pbLaunchConfig->setFont(font);
    label_2 = BigLabel(wizardPage2, "label_2");
    label_4 = BigLabel(wizardPage2, "label_4");
    layout->addWidget(label_7);
    layout->addSpacing(6);
    layout->addWidget(pbLaunchConfig, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addWidget(label_2);
    layout->addSpacing(6);
    layout->addWidget(label_4);
    layout->addStretch(1);
    wizard->setPage(1, wizardPage2);

    wizardPage_Devs = Page("wizardPage_Devs", layout);
    lblScanStatus = BigLabel(wizardPage_Devs, "lblScanStatus");
    pbProgress = new QProgressBar(wizardPage_Devs);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setValue(24);
    label_6 = BigLabel(wizardPage_Devs, "label_6");
    tvDevices = new QTreeWidget(wizardPage_Devs);
    tvDevices->setObjectName(QStringLiteral("tvDevices"));
    tvDevices->setRootIsDecorated(false);
    tvDevices->header()->setStretchLastSection(true);
    layout->addWidget(lblScanStatus);
    layout->addWidget(pbProgress);
    layout->addWidget(label_6);
    layout->addWidget(tvDevices, 4);
    layout->addStretch(1);
    wizard->setPage(2, wizardPage_Devs);

    wizardPage5 = Page("wizardPage5", layout);
    label_5 = BigLabel(wizardPage5, "label_5");
    layout->addWidget(label_5);
    layout->addStretch(1);
    wizard->setPage(3, wizardPage5);

    retranslateUi(wizard);
}

void BridgeDiscoveryWizardForm::retranslateUi(QWizard* wizard)
{
    wizard->setWindowTitle(T("Bridge Discovery Wizard"));
    label->setText(T("Find the Kerfwerks Bridge device using the\nWIFI connection on your computer or phone,\nand "
                     "select it as your network."));
    label_3->setText(T("(If you have already connected the bridge to your\nnetwork, skip ahead to the scanning "
                       "page)"));
    label_7->setText(T("If using a mobile device to configure the bridge,\nbrowse to ") +
                     QLatin1String(kBridgeSetupAddress));
    pbLaunchConfig->setText(T("To open the Kerfwerks Bridge page\non this computer, click here"));
    label_2->setText(T("In the browser, choose your WIFI network and enter\nyour password to connect the Kerfwerks "
                       "Bridge to your WIFI."));
    label_4->setText(T("Re-connect your computer or mobile device\nto your WIFI network if necessary"));
    lblScanStatus->setText(T("Scanning your network for Kerfwerks Bridge devices..."));
    label_6->setText(T("Select your device, if found, from the list below:"));
    label_5->setText(T("Your device does not appear to be connected to a laser.\n\nPlease verify that the laser is "
                       "set to the ip address specified\nin the bridge config file, the laser is powered and\n"
                       "connected to the bridge device."));
}

BridgeDiscoveryWizard::BridgeDiscoveryWizard(QWidget* parent)
    : QWizard(parent), ui(std::make_unique<BridgeDiscoveryWizardForm>()), m_backend(NetworkScanBackend::Make())
{
    ui->setupUi(this);
    setPixmap(QWizard::BackgroundPixmap, QPixmap(QStringLiteral(":/res/icons/logo-blur.png")));
    setButtonText(QWizard::NextButton, T("Next", "go to the next page"));
    result.connectionKind = ConnectionType_TCP_Relay;
    const DiscoveryTiming& timing = DiscoveryTiming::Current();
    m_sweep = std::make_unique<SubnetSweep>(m_backend.get(), SubnetSweep::Parameters{40, timing.bridgePingWait});
    QMetaObject::connectSlotsByName(this);
}

BridgeDiscoveryWizard::~BridgeDiscoveryWizard()
{
    StopTimer();
    ClearTests();
    ClearProcesses();
}

void BridgeDiscoveryWizard::Log(const QString& line)
{
    scanLog.append(line);
    if (DebugLogEnabled)
        qDebug().noquote() << line;
}

void BridgeDiscoveryWizard::SetSelectMode(bool on)
{
    m_selectMode = on;
    setStartId(on ? 2 : 0);
}

void BridgeDiscoveryWizard::StopTimer()
{
    if (m_timerId != 0)
    {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void BridgeDiscoveryWizard::on_BridgeDiscoveryWizard_currentIdChanged(int id)
{
    switch (id)
    {
    case 1:
        if (QAbstractButton* next = button(QWizard::NextButton))
            next->setEnabled(true);
        StopTimer();
        break;
    case 2:
        StopTimer();
        SetupResultTree();
        StartScan();
        break;
    case 3:
    {
        StopTimer();
        ui->wizardPage_Devs->setFinalPage(true);
        ClearTests();
        ClearProcesses();
        const int row = SelectedRow();
        if (row >= 0 && (m_found.at(row).width > 0.0f || m_selectMode))
        {
            result = m_found.at(row);
            emit finished(1);
        }
        break;
    }
    default:
        break;
    }
}

int BridgeDiscoveryWizard::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = ui->tvDevices->selectedItems();
    if (selected.isEmpty() || m_placeholder)
        return -1;
    const int row = ui->tvDevices->indexOfTopLevelItem(selected.first());
    return row >= 0 && row < m_found.size() ? row : -1;
}

void BridgeDiscoveryWizard::on_tvDevices_itemSelectionChanged()
{
    QAbstractButton* finish = button(QWizard::FinishButton);
    QAbstractButton* next = button(QWizard::NextButton);
    const int row = SelectedRow();
    if (row < 0)
    {
        finish->setVisible(false);
        next->setVisible(true);
        setButtonText(QWizard::NextButton, T("Add Device"));
        next->setEnabled(false);
        return;
    }
    if (m_selectMode || m_found.at(row).width > 0.0f)
    {
        setButtonText(QWizard::FinishButton, m_selectMode ? T("Select Device") : T("Add Device"));
        finish->setVisible(true);
        finish->setEnabled(true);
        // Enter in the list takes the bridge, as Next would on other pages.
        if (auto* push = qobject_cast<QPushButton*>(finish))
            push->setDefault(true);
        next->setVisible(false);
        return;
    }
    finish->setVisible(false);
    setButtonText(QWizard::NextButton, T("Continue"));
    next->setVisible(true);
    next->setEnabled(true);
}

void BridgeDiscoveryWizard::on_BridgeDiscoveryWizard_accepted()
{
    const int row = SelectedRow();
    if (row >= 0)
        result = m_found.at(row);
}

void BridgeDiscoveryWizard::on_pbLaunchConfig_clicked()
{
    QDesktopServices::openUrl(QUrl(QLatin1String(kBridgeSetupAddress)));
}

void BridgeDiscoveryWizard::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
    {
        QWizard::timerEvent(event);
        return;
    }
    if (currentId() == 2)
        ScanTick();
}

void BridgeDiscoveryWizard::SetupResultTree()
{
    QTreeWidget* tree = ui->tvDevices;
    tree->setColumnCount(3);
    tree->setHeaderLabels({T("Device info"), T("Type", "device type"), T("Address", "IP address")});
    tree->setColumnWidth(0, 200);
    tree->setColumnWidth(1, 120);
    tree->setColumnWidth(2, 120);
}

void BridgeDiscoveryWizard::StartScan()
{
    QTreeWidget* tree = ui->tvDevices;
    {
        const QSignalBlocker block(tree);
        tree->clear();
        new QTreeWidgetItem(tree, {T("Checking found devices...")});
    }
    m_placeholder = true;
    on_tvDevices_itemSelectionChanged();
    if (QAbstractButton* next = button(QWizard::NextButton))
        next->setEnabled(false);
    m_known.clear();
    m_found.clear();
    ClearTests();

    QStringList interfaces;
    m_base = m_backend ? m_backend->LocalAddress(&interfaces) : 0;
    for (const QString& line : std::as_const(interfaces))
        Log(line);
    FindGateway();

    ui->pbProgress->setMaximum(512);
    ui->pbProgress->setValue(0);
    m_sweep->Restart(m_base);
    m_progress = 0;
    m_scanDone = false;
    if (m_timerId == 0)
        m_timerId = startTimer(DiscoveryTiming::Current().scanTick, Qt::CoarseTimer);
}

void BridgeDiscoveryWizard::FindGateway()
{
    if (!m_backend)
        return;
    const quint32 gateway = m_backend->Gateway();
    if (gateway == 0 || gateway == 0xFFFFFFFFu)
        return;
    m_base = gateway;
    Log(QStringLiteral("Found gateway: ") + DottedAddress(gateway));
}

void BridgeDiscoveryWizard::ScanTick()
{
    Log(QStringLiteral("timerEvent %1").arg(m_progress));
    for (int cycle = 0; cycle < 10; ++cycle)
    {
        if (m_sweep->NextHost() >= 256 && m_sweep->Pending() == 0)
            break;
        m_progress += m_sweep->Reap();
        ui->pbProgress->setValue(m_progress);
        if (m_sweep->NextHost() == 256 || m_sweep->Pending() >= m_sweep->MaxPending())
            break;
        if (m_sweep->StartNext())
        {
            ++m_progress;
            ui->pbProgress->setValue(m_progress);
        }
    }
    m_scanDone = false;
    ArpPass();
    UpdateFoundList();
    if (m_sweep->NextHost() > 255 && m_sweep->Pending() == 0)
    {
        if (m_scanDone)
        {
            StopTimer();
            Log(QStringLiteral("All found"));
            ui->lblScanStatus->setText(T("Network scan complete."));
            if (m_found.isEmpty())
            {
                const QSignalBlocker block(ui->tvDevices);
                ui->tvDevices->clear();
                new QTreeWidgetItem(ui->tvDevices, {T("No Kerfwerks Bridge devices found.")});
            }
        }
        else
            m_sweep->SetNextHost(m_sweep->NextHost() + 1);
    }
}

void BridgeDiscoveryWizard::ArpPass()
{
    const QList<ArpEntry> entries = ParseArpTable(m_backend ? m_backend->ArpTable() : QString());
    bool nothingNew = true;
    for (const ArpEntry& entry : entries)
    {
        if (m_known.contains(entry.address))
            continue;
        nothingNew = false;
        Log(QStringLiteral("Found new device - ") + entry.address);
        if (m_tests.size() >= MaxTests)
            continue;
        Log(QStringLiteral("Added to tests - ") + entry.address);
        m_known.append(entry.address);
        std::unique_ptr<Connection> link(
            DiscoverySources::Current().MakeConnection(ConnectionType_TCP_Relay, false));
        if (!link)
            continue;
        if (auto* relay = dynamic_cast<Connection_TCP_Relay*>(link.get()))
        {
            relay->SetPorts(BridgePort, BridgePort);
            relay->SetAddress(entry.address);
        }
        link->Open();
        auto test = std::make_shared<ScanTest>();
        test->link = std::move(link);
        test->address = entry.address;
        test->timer.start();
        m_tests.append(test);
        DiscoveryPause(DiscoveryTiming::Current().bridgeTestOpened);
    }

    const DiscoveryTiming& timing = DiscoveryTiming::Current();
    for (qsizetype i = m_tests.size() - 1; i >= 0; --i)
    {
        const std::shared_ptr<ScanTest> test = m_tests.at(i);
        if (test->link->IsOpen())
        {
            std::unique_ptr<Protocol> driver(DiscoverySources::Current().MakeDriver(QStringLiteral("Ruida")));
            DeviceRecord record;
            record.connectionKind = test->link->GetType();
            record.typeName = QStringLiteral("Ruida");
            bool identified = false;
            if (driver)
            {
                driver->SetConnection(test->link.get());
                driver->SetDevice(&record);
                // The identification opens the link again for itself.
                test->link->Close();
                identified = driver->Init();
            }
            FoundDevice device;
            device.address = test->address;
            device.connectionKind = ConnectionType_TCP_Relay;
            float width = 0.0f;
            float height = 0.0f;
            if (identified && driver && driver->ReadControllerWorkArea(width, height))
            {
                Log(QStringLiteral("Found laser: ") + test->address);
                device.type = QStringLiteral("Ruida");
                device.width = width;
                device.height = height;
                device.description = QStringLiteral("Ruida ") + driver->GetControllerModelCode();
            }
            else
            {
                Log(QStringLiteral("Found bridge: ") + test->address);
                device.description = QStringLiteral("No Laser Connected");
            }
            m_found.append(device);
            driver.reset();
            m_tests.removeAt(i);
            continue;
        }
        auto* relay = dynamic_cast<Connection_TCP_Relay*>(test->link.get());
        if (test->timer.elapsed() > timing.bridgeTestLimit || (relay && relay->HasFailed()))
        {
            Log(QStringLiteral("test purged - ") + test->address);
            m_tests.removeAt(i);
        }
    }
    if (nothingNew && m_tests.isEmpty())
        m_scanDone = true;
}

void BridgeDiscoveryWizard::UpdateFoundList()
{
    QTreeWidget* tree = ui->tvDevices;
    if (!m_found.isEmpty() && m_placeholder)
    {
        const QSignalBlocker block(tree);
        tree->clear();
        m_placeholder = false;
    }
    for (const FoundDevice& device : std::as_const(m_found))
    {
        bool listed = false;
        for (int i = 0; i < tree->topLevelItemCount() && !listed; ++i)
            listed = tree->topLevelItem(i)->text(2) == device.address;
        if (listed)
            continue;
        QString info = device.description;
        if (device.width > 0.0f)
            info += QStringLiteral(" (%1mm x %2mm)").arg(qint64(device.width)).arg(qint64(device.height));
        const ConnectionKind* kind = ConnectionRegistry::FindKind(device.connectionKind);
        new QTreeWidgetItem(tree, {info, kind ? kind->label : QString(), device.address});
        if (tree->topLevelItemCount() > 0 && !m_placeholder)
        {
            tree->setCurrentItem(tree->topLevelItem(0));
            tree->topLevelItem(0)->setSelected(true);
            on_tvDevices_itemSelectionChanged();
        }
    }
}

void BridgeDiscoveryWizard::ClearTests()
{
    if (!m_tests.isEmpty())
        Log(QStringLiteral("Clearing tests"));
    m_tests.clear();
}

void BridgeDiscoveryWizard::ClearProcesses()
{
    if (m_sweep && m_sweep->Pending() > 0)
        Log(QStringLiteral("Clearing processes"));
    if (m_sweep)
        m_sweep->Clear();
}
