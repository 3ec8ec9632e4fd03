#include "dialogs/devicesetup/discovery/Corvane3WifiWizard.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesetup/discovery/DiscoveredDevice.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWizardPage>

namespace
{
QString T(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("Corvane3WifiWizard", text, comment);
}

QLabel* CentredLabel(QWidget* page, const char* name)
{
    auto* label = new QLabel(page);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* FixedButton(QWidget* page, const char* name)
{
    auto* button = new QPushButton(page);
    button->setObjectName(QLatin1String(name));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QWizardPage* Page(const char* name, QVBoxLayout*& layout)
{
    auto* page = new QWizardPage();
    page->setObjectName(QLatin1String(name));
    layout = new QVBoxLayout(page);
    layout->addStretch(1);
    return page;
}

// Bytes that would end or break the command line on the machine's side.
bool Sendable(const QString& text)
{
    for (const QChar c : text)
    {
        if (c.unicode() > 0xFF || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            return false;
    }
    return true;
}
} // namespace

void Corvane3WifiWizardForm::setupUi(QWizard* wizard)
{
    wizard->setObjectName(QStringLiteral("Corvane3WifiWizard"));
    wizard->resize(647, 393);
    QVBoxLayout* layout = nullptr;

    pg1_Scan = Page("pg1_Scan", layout);
    label = CentredLabel(pg1_Scan, "label");
    lblScanProgress = CentredLabel(pg1_Scan, "lblScanProgress");
    pbRetryScan = FixedButton(pg1_Scan, "pbRetryScan");
    layout->addWidget(label);
    layout->addWidget(lblScanProgress);
    layout->addWidget(pbRetryScan, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    wizard->setPage(0, pg1_Scan);

    pg2_Select = Page("pg2_Select", layout);
    label_2 = CentredLabel(pg2_Select, "label_2");
    lwNetworkList = new QListWidget(pg2_Select);
    lwNetworkList->setObjectName(QStringLiteral("lwNetworkList"));
    auto* row = new QHBoxLayout();
    row->addSpacing(80);
    row->addWidget(lwNetworkList);
    row->addSpacing(80);
    layout->addWidget(label_2);
    layout->addLayout(row, 4);
    layout->addStretch(1);
    wizard->setPage(1, pg2_Select);

    pg3_Password = Page("pg3_Password", layout);
    lblEnterPw = CentredLabel(pg3_Password, "lblEnterPw");
    lePassword = new QLineEdit(pg3_Password);
    lePassword->setObjectName(QStringLiteral("lePassword"));
    lePassword->setEchoMode(QLineEdit::Password);
    layout->addWidget(lblEnterPw);
    layout->addWidget(lePassword, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    wizard->setPage(2, pg3_Password);

    pg4_Connect = Page("pg4_Connect", layout);
    lblConnectMsg = CentredLabel(pg4_Connect, "lblConnectMsg");
    lblConnectStatus = CentredLabel(pg4_Connect, "lblConnectStatus");
    pbRetryPassword = FixedButton(pg4_Connect, "pbRetryPassword");
    layout->addWidget(lblConnectMsg);
    layout->addWidget(lblConnectStatus);
    layout->addWidget(pbRetryPassword, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    wizard->setPage(3, pg4_Connect);

    retranslateUi(wizard);
}

void Corvane3WifiWizardForm::retranslateUi(QWizard* wizard)
{
    wizard->setWindowTitle(T("Corvane Pro WIFI Wizard"));
    label->setText(T("Your Corvane Pro is scanning for WIFI networks..."));
    lblScanProgress->setText(QStringLiteral("..."));
    pbRetryScan->setText(T("Retry"));
    label_2->setText(T("Please select your WIFI network and click 'Next':"));
    lblEnterPw->setText(T("Enter the network password for %1 and click 'Next':"));
    lblConnectMsg->setText(T("Attempting connection..."));
    lblConnectStatus->setText(T("Status"));
    pbRetryPassword->setText(T("Retry"));
}

Corvane3WifiWizard::Corvane3WifiWizard(QWidget* parent)
    : QWizard(parent), ui(std::make_unique<Corvane3WifiWizardForm>())
{
    ui->setupUi(this);
    QMetaObject::connectSlotsByName(this);
}

Corvane3WifiWizard::~Corvane3WifiWizard()
{
    StopPolling();
}

Protocol* Corvane3WifiWizard::Driver() const
{
    Protocol* driver = GetCurrentProtocol();
    return driver && driver->GetPartnerMachine() == PartnerMachine::CorvanePro ? driver : nullptr;
}

void Corvane3WifiWizard::SetNavButtons(bool backEnabled, bool nextEnabled)
{
    if (QAbstractButton* back = button(QWizard::BackButton))
        back->setEnabled(backEnabled);
    if (QAbstractButton* next = button(QWizard::NextButton))
        next->setEnabled(nextEnabled);
}

QByteArray Corvane3WifiWizard::JoinCommand(const QString& network, const QString& password)
{
    if (!Sendable(network) || !Sendable(password))
        return QByteArray();
    return "WIFI-JOIN:" + network.toLatin1() + ',' + password.toLatin1();
}

void Corvane3WifiWizard::StartPolling()
{
    if (m_timerId == 0)
        m_timerId = startTimer(DiscoveryTiming::Current().wifiPoll, Qt::CoarseTimer);
}

void Corvane3WifiWizard::StopPolling()
{
    if (m_timerId != 0)
    {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void Corvane3WifiWizard::on_Corvane3WifiWizard_currentIdChanged(int id)
{
    switch (id)
    {
    case 0:
        StartScan();
        break;
    case 1:
        // Next waits for a network: a join without a name is no join.
        SetNavButtons(false, !ui->lwNetworkList->selectedItems().isEmpty());
        ui->lwNetworkList->setFocus();
        break;
    case 2:
        ui->lblEnterPw->setText(T("Enter the network password for %1 and click 'Next':").arg(m_networkName));
        SetNavButtons(false, false);
        ui->lePassword->setFocus();
        break;
    case 3:
        StartJoin();
        break;
    default:
        break;
    }
}

void Corvane3WifiWizard::StartScan()
{
    SetNavButtons(false, false);
    ui->pbRetryScan->setEnabled(false);
    if (Protocol* driver = Driver())
    {
        driver->ClearNetworkReply();
        driver->SendGCode(QByteArrayLiteral("WIFI-SCAN"), false);
    }
    StartPolling();
    m_request.start();
    m_dots = 0;
}

void Corvane3WifiWizard::StartJoin()
{
    ui->pbRetryPassword->setEnabled(false);
    const QByteArray command = JoinCommand(m_networkName, m_password);
    if (command.isEmpty())
    {
        ui->lblConnectMsg->setText(T("The password contains characters that cannot be sent to this device."));
        ui->lblConnectStatus->clear();
        ui->pbRetryPassword->setEnabled(true);
        return;
    }
    ui->lblConnectMsg->setText(T("Attempting connection..."));
    if (Protocol* driver = Driver())
    {
        driver->ClearNetworkReply();
        driver->SendGCode(command, false);
    }
    StartPolling();
    m_dots = 0;
}

void Corvane3WifiWizard::on_pbRetryScan_clicked()
{
    // Entering the scan page is what asks the machine again.
    if (currentId() == 0)
        StartScan();
    else
        back();
}

void Corvane3WifiWizard::on_lwNetworkList_itemSelectionChanged()
{
    const QList<QListWidgetItem*> selected = ui->lwNetworkList->selectedItems();
    if (selected.isEmpty())
        return;
    m_networkName = selected.first()->text();
    SetNavButtons(false, true);
}

void Corvane3WifiWizard::on_lePassword_textEdited(const QString& text)
{
    m_password = text;
    SetNavButtons(false, !text.isEmpty());
}

void Corvane3WifiWizard::on_pbRetryPassword_clicked()
{
    back();
}

void Corvane3WifiWizard::AdvanceDots(QLabel* label)
{
    ++m_dots;
    label->setText(QString(m_dots, QLatin1Char('.')));
    if (m_dots >= 3)
        m_dots = 0;
}

void Corvane3WifiWizard::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
    {
        QWizard::timerEvent(event);
        return;
    }
    Protocol* driver = Driver();
    const QByteArray reply = driver ? driver->GetNetworkReply() : QByteArray();
    if (currentId() == 0)
        PollScan(reply);
    else if (currentId() == 3)
        PollJoin(reply);
}

void Corvane3WifiWizard::PollScan(const QByteArray& reply)
{
    if (!reply.isEmpty() && reply.startsWith("NETSCAN:"))
    {
        m_request.invalidate();
        const QList<QByteArray> names = reply.mid(8).split(',');
        ui->lwNetworkList->clear();
        for (const QByteArray& name : names)
            ui->lwNetworkList->addItem(QString::fromLatin1(name));
        StopPolling();
        next();
        return;
    }
    if (reply.isEmpty())
        AdvanceDots(ui->lblScanProgress);
    if (m_request.isValid() && m_request.elapsed() >= DiscoveryTiming::Current().wifiRetryAfter)
        ui->pbRetryScan->setEnabled(true);
}

void Corvane3WifiWizard::PollJoin(const QByteArray& reply)
{
    if (reply.isEmpty())
    {
        AdvanceDots(ui->lblConnectStatus);
        return;
    }
    // Only the join's own answer counts: a late network list naming a
    // network "...Success..." must not move the device.
    if (!reply.startsWith("NETJOIN:"))
        return;
    if (reply.toLower().contains("success"))
    {
        const qsizetype first = reply.indexOf(',');
        const qsizetype second = first < 0 ? -1 : reply.indexOf(',', first + 1);
        if (second < 0)
            return;
        const QString address = QString::fromLatin1(reply.mid(first + 1, second - first - 1)).trimmed();
        QHostAddress parsed;
        if (!parsed.setAddress(address) || parsed.protocol() != QAbstractSocket::IPv4Protocol)
            return;
        if (DebugLogEnabled)
            qDebug() << "Corvane Pro joined Wi-Fi at" << address;
        StopPolling();
        ui->lblConnectMsg->setText(T("Connection successful", "wifi connection message"));
        ui->lblConnectStatus->clear();
        SetNavButtons(false, true);
        if (DeviceRecord* device = GetCurrentDevice())
        {
            device->connectionKind = DeviceRecord::Connection_TCP;
            device->info = parsed.toString();
        }
        LaserEvent::Send(LaserEvent_DeviceIndexChanged);
        return;
    }
    if (reply.contains("Fail"))
    {
        ui->lblConnectMsg->setText(T("Connection failed - Password likely incorrect", "wifi connection message"));
        ui->lblConnectStatus->clear();
        ui->pbRetryPassword->setEnabled(true);
        StopPolling();
    }
}
