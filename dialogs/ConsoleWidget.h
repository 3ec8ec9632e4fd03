#pragma once

#include <QDockWidget>

#include <memory>

namespace Ui
{
class ConsoleWidget;
}

// The machine console dock: the lines the drivers report.
class ConsoleWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit ConsoleWidget(QWidget* parent = nullptr);
    ~ConsoleWidget() override;

    // An error line shows dark red; no line is ever read as markup.
    void AppendLine(const QString& text, bool error);

private:
    std::unique_ptr<Ui::ConsoleWidget> ui;
};
