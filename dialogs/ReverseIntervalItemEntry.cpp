/*
 * Converts the three entered values from display units to stored units when the button box is
 * accepted, by dividing by the unit factors.
 */
#include "dialogs/ReverseIntervalItemEntry.h"

#include "ui_ReverseIntervalItemEntry.h"

#include "CoreGui/foundation/AppGlobals.h"

ReverseIntervalItemEntry::ReverseIntervalItemEntry(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ReverseIntervalItemEntry>())
{
    // setupUi connects on_buttonBox_accepted by its name, ahead of accept below, so the values are
    // stored before the dialog closes.
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ReverseIntervalItemEntry::~ReverseIntervalItemEntry() = default;

void ReverseIntervalItemEntry::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
}

void ReverseIntervalItemEntry::on_buttonBox_accepted()
{
    const Units& units = GetAppGlobals().units;
    // With a speedFactor of 60, a box showing 600 is stored as 10.
    m_speed = float(ui->sbSpeed->value()) / units.speedFactor;
    m_lineShift = float(ui->sbLineShift->value()) / units.lengthFactor;
    m_startOffset = float(ui->sbStartOffset->value()) / units.lengthFactor;
}
