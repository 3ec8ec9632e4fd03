#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class TraceImageDialog;
}

// The image trace dialog ("Trace Image"). This holds its form and its keys:
// F1 opens the "Trace" documentation page, every other key (Escape cancels)
// is the dialog's. The tracing itself comes with the image dialogs.
class TraceImageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TraceImageDialog(QWidget* parent = nullptr);
    ~TraceImageDialog() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TraceImageDialog> ui;
};
