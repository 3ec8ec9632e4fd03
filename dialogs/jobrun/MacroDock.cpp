#include "dialogs/jobrun/MacroDock.h"

#include "dialogs/jobrun/MacroManageDialog.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

MacroWidget::MacroWidget(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("macroScroll"));
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* column = new QVBoxLayout(inner);
    m_grid = new QGridLayout;
    for (int c = 0; c < 3; ++c)
        m_grid->setColumnStretch(c, 1);
    column->addLayout(m_grid);
    column->addStretch();
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* manage = new QPushButton(tr("Manage"), this);
    manage->setObjectName(QStringLiteral("pbManage"));
    row->addWidget(manage);
    outer->addLayout(row);
    connect(manage, &QPushButton::clicked, this, &MacroWidget::onManageClicked);
    RefreshButtons();
}

MacroWidget::~MacroWidget()
{
    m_buttons.clear();
}

void MacroWidget::RefreshButtons()
{
    const DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    const qsizetype n = device->macros.size();
    while (m_buttons.size() > n)
    {
        QPushButton* button = m_buttons.takeLast();
        m_grid->removeWidget(button);
        button->disconnect();
        button->hide();
        button->deleteLater();
    }
    if (n > 0 && m_hint)
    {
        m_grid->removeWidget(m_hint);
        m_hint->hide();
        m_hint->deleteLater();
        m_hint = nullptr;
    }
    else if (n == 0 && m_buttons.isEmpty() && !m_hint)
    {
        m_hint = new QLabel(tr("Click \"Manage\" to add custom macros."), this);
        m_hint->setObjectName(QStringLiteral("lblMacroHint"));
        m_grid->addWidget(m_hint, 0, 0);
    }
    for (qsizetype i = m_buttons.size(); i < n; ++i)
    {
        auto* button = new QPushButton(device->macros[i].label, this);
        connect(button, &QPushButton::clicked, this, &MacroWidget::onMacroClicked);
        m_grid->addWidget(button, int(i / 3), int(i % 3));
        m_buttons.append(button);
    }
    for (qsizetype i = 0; i < n; ++i)
        m_buttons[i]->setText(device->macros[i].label);
}

void MacroWidget::onMacroClicked()
{
    auto* widget = qobject_cast<QWidget*>(sender());
    qint32 index = -1;
    if (widget)
    {
        const int at = m_grid->indexOf(widget);
        if (at >= 0)
        {
            int row = 0;
            int column = 0;
            int rowSpan = 0;
            int columnSpan = 0;
            m_grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
            index = row * 3 + column;
        }
    }
    SendMacro(index);
}

void MacroWidget::SendMacro(qint32 index)
{
    const DeviceRecord* device = GetCurrentDevice();
    Protocol* driver = GetCurrentProtocol();
    if (!device || !driver)
        return;
    if (index < 0 || index >= device->macros.size())
    {
        qDebug() << "Invalid macro index:" << index;
        return;
    }
    const MacroEntry& macro = device->macros[index];
    if (macro.content.isEmpty() || driver->IsBusy() || !driver->IsConnected())
    {
        qDebug() << "Cannot send macro" << macro.label;
        return;
    }
    const QByteArray bytes = macro.content.toLatin1();
    if (!bytes.contains('$'))
    {
        driver->SendJob(bytes, false, true);
        return;
    }
    // "$" commands (homing, settings) wait for each step's answer.
    if (!driver->CanSendGCode())
        return;
    driver->RunCommandSequence(bytes);
}

void MacroWidget::onManageClicked()
{
    DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    m_editedDevice = device;
    m_editedGuid = device->guid;
    auto* dialog = new MacroManageDialog(device->macros, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, &MacroWidget::onManageFinished);
    dialog->open();
}

void MacroWidget::onManageFinished(int result)
{
    auto* dialog = qobject_cast<MacroManageDialog*>(sender());
    DeviceRecord* device = m_editedDevice;
    m_editedDevice = nullptr;
    if (result != QDialog::Accepted || !dialog || !device)
        return;
    const AppPrefs* prefs = GetAppPrefs();
    const bool listed = device == GetCurrentDevice() ||
                        (prefs && prefs->DeviceList.contains(device) && device->guid == m_editedGuid);
    if (!listed)
    {
        qDebug() << "Macros dropped: their device is gone";
        return;
    }
    dialog->GetMacros(device->macros);
    RefreshButtons();
}

MacroDock::MacroDock(QWidget* parent) : QDockWidget(parent)
{
    m_widget = new MacroWidget(this);
    setWidget(m_widget);
    setObjectName(QStringLiteral("Macros"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    Retranslate();
}

void MacroDock::Refresh()
{
    m_widget->RefreshButtons();
}

void MacroDock::Retranslate()
{
    setWindowTitle(tr("Macros", "Shortcut buttons to run more complex device instructions"));
}
