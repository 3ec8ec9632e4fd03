#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class RadialArrayDialog;
}

// The circular array dialog ("Circular Array"). This holds its form and its
// show handling: every show refreshes it from the current selection and the
// stored array settings (LoadSettings, which the array code provides).
class RadialArrayDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RadialArrayDialog(QWidget* parent = nullptr);
    ~RadialArrayDialog() override;

protected:
    void showEvent(QShowEvent* event) override;
    // Refresh from the selection and the stored settings; run after the base
    // show handling on every show.
    virtual void LoadSettings();

private:
    std::unique_ptr<Ui::RadialArrayDialog> ui;
};
