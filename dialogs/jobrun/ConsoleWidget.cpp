/*
 * Shows console lines and passes typed commands to the current driver; the verbose switch goes to
 * the device hooks.
 */
#include "dialogs/jobrun/ConsoleWidget.h"

#include "CoreGui/foundation/DeviceHooks.h"
#include "CoreGui/foundation/DocumentHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/laser/Protocol.h"
#include "ui_ConsoleWidget.h"

#include <QCursor>
#include <QMenu>

ConsoleWidget::ConsoleWidget(QWidget* parent) : QDockWidget(parent), ui(std::make_unique<Ui::ConsoleWidget>())
{
    ui->setupUi(this);
    connect(ui->leConsoleEntry, &QLineEdit::returnPressed, this, &ConsoleWidget::SendLine);
}

ConsoleWidget::~ConsoleWidget() = default;

void ConsoleWidget::AppendLine(const QString& text, bool error)
{
    if (!error)
    {
        ui->teConsole->appendPlainText(text);
        return;
    }
    // Escaping keeps a "<" in a message as text, since this path appends HTML.
    ui->teConsole->appendHtml(QStringLiteral("<p style=\"color:darkred\">") + text.toHtmlEscaped() +
                              QStringLiteral("</p>"));
}

void ConsoleWidget::Retranslate()
{
    ui->retranslateUi(this);
}

// The echo happens even without a driver, but then the text stays in the entry, ready for another
// try. Sending uses Latin-1, so characters outside it do not survive.
void ConsoleWidget::SendLine()
{
    const QString text = ui->leConsoleEntry->text();
    if (DocumentHooks* document = GetDocumentHooks())
        document->QueueMessage(text, 0);
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    driver->SendGCode(text.toLatin1() + '\n', false);
    ui->leConsoleEntry->clear();
}

void ConsoleWidget::on_cbVerbose_stateChanged(int state)
{
    if (DeviceHooks* hooks = GetDeviceHooks())
        hooks->SetVerboseComms(state != Qt::Unchecked);
}

void ConsoleWidget::on_teConsole_customContextMenuRequested(const QPoint& point)
{
    Q_UNUSED(point);
    auto* menu = new QMenu(this);
    QAction* copy = menu->addAction(tr("Copy"));
    copy->setEnabled(ui->teConsole->textCursor().hasSelection());
    QAction* all = menu->addAction(tr("Select All"));
    QAction* clear = menu->addAction(tr("Clear Console"));
    // Dismissing the menu returns null, which matches none of the actions.
    QAction* chosen = menu->exec(QCursor::pos());
    if (chosen == copy)
        ui->teConsole->copy();
    else if (chosen == all)
        ui->teConsole->selectAll();
    else if (chosen == clear)
        ui->teConsole->clear();
    // The menu is a child of the dock, so without this each right click would leave one behind
    // until the dock is destroyed.
    menu->deleteLater();
}
