/*
 * Appends console lines as plain text, or as a dark red HTML paragraph for errors.
 */
#include "dialogs/ConsoleWidget.h"

#include "ui_ConsoleWidget.h"

ConsoleWidget::ConsoleWidget(QWidget* parent) : QDockWidget(parent), ui(std::make_unique<Ui::ConsoleWidget>())
{
    ui->setupUi(this);
}

ConsoleWidget::~ConsoleWidget() = default;

void ConsoleWidget::AppendLine(const QString& text, bool error)
{
    if (!error)
    {
        ui->teConsole->appendPlainText(text);
        return;
    }
    // Escaping makes an error containing "<b>" show those characters instead of turning bold.
    ui->teConsole->appendHtml(QStringLiteral("<p style=\"color:darkred\">") + text.toHtmlEscaped() +
                              QStringLiteral("</p>"));
}
