#include "dialogs/RadialArrayDialog.h"

#include "ui_RadialArrayDialog.h"

#include "CoreGui/foundation/BuiltInResources.h"

RadialArrayDialog::RadialArrayDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::RadialArrayDialog>())
{
    RegisterBuiltInResources(); // the window icon
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

RadialArrayDialog::~RadialArrayDialog() = default;

void RadialArrayDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LoadSettings();
}

void RadialArrayDialog::LoadSettings() {}
