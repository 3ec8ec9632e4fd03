#pragma once

#include <QDockWidget>

#include <memory>

namespace Ui
{
class ConsoleWidget;
}

// The machine console dock: the lines the drivers report, and a command
// line whose text goes to the current driver as it is typed.
class ConsoleWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit ConsoleWidget(QWidget* parent = nullptr);
    ~ConsoleWidget() override;

    // An error line shows dark red; no line is ever read as markup.
    void AppendLine(const QString& text, bool error);
    // Re-applies the form's texts; the shown lines stay.
    void Retranslate();

public slots:
    // Return in the command line: echoes the text through the window's
    // message queue and sends it with a line feed to the current driver.
    void SendLine();

private slots:
    void on_cbVerbose_stateChanged(int state);
    void on_teConsole_customContextMenuRequested(const QPoint& point);

private:
    std::unique_ptr<Ui::ConsoleWidget> ui;
};
