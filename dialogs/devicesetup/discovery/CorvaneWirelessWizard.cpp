#include "dialogs/devicesetup/discovery/CorvaneWirelessWizard.h"

#include "CoreGui/foundation/DebugLog.h"
#include "dialogs/devicesetup/discovery/DiscoveredDevice.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <QWizardPage>

namespace
{
constexpr int kMaxPendingPings = 50;
} // namespace

WirelessModuleWizard::WirelessModuleWizard(const Texts& texts, QWidget* parent)
    : QWizard(parent), m_texts(texts), m_backend(NetworkScanBackend::Make())
{
    setObjectName(QLatin1String(texts.objectName));
    resize(666, 522);
    setWindowTitle(T(texts.title));
    setPixmap(QWizard::BackgroundPixmap, QPixmap(QLatin1String(texts.pixmap)));

    auto* first = new QWizardPage();
    first->setObjectName(QStringLiteral("wizardPage1"));
    auto* firstLayout = new QVBoxLayout(first);
    label = new QLabel(first);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignCenter);
    label->setText(T(texts.intro));
    firstLayout->addStretch(1);
    firstLayout->addWidget(label);
    firstLayout->addStretch(1);
    setPage(0, first);

    auto* second = new QWizardPage();
    second->setObjectName(QStringLiteral("wizardPage2"));
    auto* layout = new QVBoxLayout(second);
    lblScanning = new QLabel(second);
    lblScanning->setObjectName(QStringLiteral("lblScanning"));
    lblScanning->setAlignment(Qt::AlignCenter);
    lblScanning->setText(T(texts.found));
    lwList = new QListWidget(second);
    lwList->setObjectName(QStringLiteral("lwList"));
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(lwList, 3);
    row->addStretch(1);
    pbProgress = new QProgressBar(second);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setMaximum(256);
    pbProgress->setValue(0);
    pbUpdate = new QPushButton(second);
    pbUpdate->setObjectName(QStringLiteral("pbUpdate"));
    pbUpdate->setText(T(texts.update));
    pbRescan = new QPushButton(second);
    pbRescan->setObjectName(QStringLiteral("pbRescan"));
    pbRescan->setText(T("Scan again"));
    layout->addWidget(lblScanning);
    layout->addLayout(row, 1);
    layout->addWidget(pbProgress);
    layout->addWidget(pbUpdate, 0, Qt::AlignHCenter);
    layout->addWidget(pbRescan, 0, Qt::AlignHCenter);
    setPage(1, second);

    const DiscoveryTiming& timing = DiscoveryTiming::Current();
    m_sweep = std::make_unique<SubnetSweep>(m_backend.get(),
                                            SubnetSweep::Parameters{kMaxPendingPings, timing.modulePingWait});
    m_base = m_backend ? m_backend->LocalAddress() : 0;
    connect(this, &QWizard::currentIdChanged, this, &WirelessModuleWizard::PageEntered);
    QMetaObject::connectSlotsByName(this);
}

WirelessModuleWizard::~WirelessModuleWizard()
{
    if (m_timerId != 0)
        killTimer(m_timerId);
    m_sweep->Clear();
}

QString WirelessModuleWizard::T(const char* text, const char* comment) const
{
    return QCoreApplication::translate(m_texts.objectName, text, comment);
}

void WirelessModuleWizard::PageEntered(int id)
{
    if (id == 1)
        StartSweep();
}

void WirelessModuleWizard::StartSweep()
{
    m_sweep->Restart(m_base);
    if (m_timerId == 0)
        m_timerId = startTimer(DiscoveryTiming::Current().scanTick, Qt::CoarseTimer);
}

void WirelessModuleWizard::on_pbRescan_clicked()
{
    StartSweep();
}

void WirelessModuleWizard::on_pbUpdate_clicked()
{
    const QList<QListWidgetItem*> selected = lwList->selectedItems();
    if (selected.isEmpty())
        return;
    // The "(none found)" row carries no address.
    const QVariant address = selected.first()->data(Qt::UserRole);
    if (!address.isValid() || address.toString().isEmpty())
        return;
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + address.toString() + QStringLiteral("/firmware")));
}

void WirelessModuleWizard::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
    {
        QWizard::timerEvent(event);
        return;
    }
    const DiscoveryTiming& timing = DiscoveryTiming::Current();
    lblScanning->setText(T("Scanning subnet of %1").arg(DottedAddress(m_base)));
    QElapsedTimer clock;
    clock.start();
    for (int cycle = 0; cycle < 10; ++cycle)
    {
        if (m_sweep->Done())
            break;
        m_sweep->Reap();
        pbProgress->setValue(qBound(0, m_sweep->NextHost() - m_sweep->Pending() / 2, 256));
        if (m_sweep->NextHost() >= 256 || m_sweep->Pending() >= m_sweep->MaxPending())
            break;
        m_sweep->StartNext();
        pbProgress->setValue(qBound(0, m_sweep->NextHost() - m_sweep->Pending() / 2, 256));
        if (clock.elapsed() > timing.moduleArpEvery)
        {
            ArpPass(false);
            clock.restart();
        }
    }
    if (m_sweep->Done())
    {
        ArpPass(true);
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

QStringList WirelessModuleWizard::ModuleAddresses(const QList<ArpEntry>& entries, QStringList* log)
{
    QStringList addresses;
    for (const ArpEntry& entry : entries)
    {
        if (log)
            log->append(entry.address + QLatin1Char(' ') + entry.mac);
        for (const QString& prefix : EspMacPrefixes())
        {
            if (entry.mac.startsWith(prefix))
            {
                if (log)
                    log->append(QStringLiteral(" ^-- Found ESP32 --^ "));
                addresses.append(entry.address);
            }
        }
    }
    return addresses;
}

void WirelessModuleWizard::ArpPass(bool final)
{
    QStringList log;
    const QStringList addresses =
        ModuleAddresses(ParseArpTable(m_backend ? m_backend->ArpTable() : QString()), DebugLogEnabled ? &log : nullptr);
    for (const QString& line : std::as_const(log))
        qDebug().noquote() << line;
    lwList->clear();
    for (const QString& address : addresses)
    {
        auto* item = new QListWidgetItem(address, lwList);
        item->setData(Qt::UserRole, address);
    }
    if (!final)
        return;
    if (lwList->count() == 0)
        lwList->addItem(T("(none found)", m_texts.noneComment));
    lblScanning->setText(T(m_texts.found));
}

CorvaneWirelessWizard::CorvaneWirelessWizard(QWidget* parent)
    : WirelessModuleWizard({"CorvaneWirelessWizard", "Corvane WiFi scanner",
                            "Make sure your Corvane 2 is powered on, then click Next", "Possible Corvane devices found:",
                            "Update WiFi Firmware", "No devices found when scanning",
                            ":/res/corvane/vellor_bulb_blur.png"},
                           parent)
{
}

Tessivo2WirelessWizard::Tessivo2WirelessWizard(QWidget* parent)
    : WirelessModuleWizard({"Tessivo2WirelessWizard", "Tessivo 2 WiFi scanner",
                            "Make sure your Tessivo 2 is powered on, then click Next",
                            "Possible Tessivo2 devices found:", "Update Firmware", "No devices found",
                            ":/res/icons/Tessivo-Blur.png"},
                           parent)
{
}

// --- quick set-up chooser ---

CorvaneChooserDialog::CorvaneChooserDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CorvaneChooserDialog"));
    resize(655, 216);
    const auto tr = [](const char* text) { return QCoreApplication::translate("CorvaneChooserDialog", text); };
    setWindowTitle(tr("Corvane Quick Setup"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(this);
    intro->setObjectName(QStringLiteral("label"));
    intro->setTextFormat(Qt::RichText);
    intro->setAlignment(Qt::AlignCenter);
    intro->setText(QStringLiteral("<p style=\"font-size:10pt\">%1</p><p style=\"font-size:10pt\">%2</p>"
                                  "<p style=\"font-size:10pt\">%3</p>")
                       .arg(tr("Welcome to Kerfwerks!"),
                            tr("Since this appears to be your first time here, let's get your machine configured."),
                            tr("Please press the button that corresponds to the type of Corvane you have:")));
    layout->addWidget(intro);
    auto* row = new QHBoxLayout();
    const auto makeButton = [&](const char* name, const char* text)
    {
        auto* button = new QPushButton(tr(text), this);
        button->setObjectName(QLatin1String(name));
        button->setMinimumHeight(60);
        button->setStyleSheet(QStringLiteral(
            "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 #d8d8d8);"
            " border: 1px solid grey; border-radius: 4px; }"
            "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 "
            "#bfdcff); }"
            "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #bfdcff, stop:1 "
            "white); }"));
        row->addWidget(button);
        return button;
    };
    pbCorvanePro = makeButton("pbCorvanePro", "Corvane Pro");
    pbCorvane2 = makeButton("pbCorvane2", "Corvane 2");
    pbCorvaneA4 = makeButton("pbCorvaneA4", "Corvane 1 - A4");
    pbCorvaneA3 = makeButton("pbCorvaneA3", "Corvane 1 - A3");
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    QMetaObject::connectSlotsByName(this);
}

void CorvaneChooserDialog::Choose(const char* name)
{
    model = QString::fromLatin1(name);
    accept();
}

void CorvaneChooserDialog::on_pbCorvanePro_clicked()
{
    Choose("Corvane Pro");
}

void CorvaneChooserDialog::on_pbCorvane2_clicked()
{
    Choose("Corvane 2 / Core");
}

void CorvaneChooserDialog::on_pbCorvaneA4_clicked()
{
    Choose("Corvane 1 A4");
}

void CorvaneChooserDialog::on_pbCorvaneA3_clicked()
{
    Choose("Corvane 1 A3");
}
