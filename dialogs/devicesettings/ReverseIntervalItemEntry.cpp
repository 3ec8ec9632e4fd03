/*
 * Edits one scan offset row in display units and writes it back in internal units. The constructor
 * sets ranges and unit labels, showEvent fills the boxes from `entry`, and accepting converts them
 * back through ReadBack. The m_shown and m_exact arrays carry the state between those two steps,
 * indexed speed, line shift, start offset.
 */
#include "dialogs/devicesettings/ReverseIntervalItemEntry.h"

#include "ui_ReverseIntervalItemEntry.h"

#include "CoreGui/foundation/AppGlobals.h"

ReverseIntervalItemEntry::ReverseIntervalItemEntry(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ReverseIntervalItemEntry>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // setupUi has already connected on_buttonBox_accepted by name, and slots run in connection
    // order, so `entry` is updated before accept() closes the dialog.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The limits hold in millimetres whatever the display units.
    UnitSpinBox::SetSpeedValue(ui->sbSpeed, 0.0f, 5000.0f, 10.0f, 1);
    UnitSpinBox::SetLengthValue(ui->sbLineShift, -50.0f, 50.0f, 0.25f, 3);
    UnitSpinBox::SetLengthValue(ui->sbStartOffset, -50.0f, 50.0f, 0.25f, 3);
    const Units& units = GetAppGlobals().units;
    ui->lblSpeedUnits->setText(units.speedName);
    ui->lblShiftUnits->setText(units.lengthAbbrev);
    ui->lblStartOffsetUnits->setText(units.lengthAbbrev);
}

ReverseIntervalItemEntry::~ReverseIntervalItemEntry() = default;

namespace
{
// The box's value in internal units: the entry's own value while the box
// still shows what it was given for it.
float ReadBack(const QDoubleSpinBox* box, float factor, float original, double shown, bool exact)
{
    // Exact comparison works because `shown` was read from this same box. For an entry outside the
    // range `exact` is false, so the clamped value on display is taken instead.
    if (exact && box->value() == shown)
        return original;
    return float(box->value()) / factor;
}
} // namespace

void ReverseIntervalItemEntry::showEvent(QShowEvent* event)
{
    const Units& units = GetAppGlobals().units;
    QDoubleSpinBox* const boxes[3] = {ui->sbSpeed, ui->sbLineShift, ui->sbStartOffset};
    const float values[3] = {entry.speed * units.speedFactor, entry.lineShift * units.lengthFactor,
                             entry.startAdjust * units.lengthFactor};
    for (int i = 0; i < 3; ++i)
    {
        boxes[i]->setValue(double(values[i]));
        // Read back rather than kept from values[i], because setValue rounds: with three decimals
        // 1.23456 becomes 1.235.
        m_shown[i] = boxes[i]->value();
        // Rounded to the box's decimals, but not clamped into its range.
        m_exact[i] = double(values[i]) >= boxes[i]->minimum() && double(values[i]) <= boxes[i]->maximum();
    }
    QDialog::showEvent(event);
}

void ReverseIntervalItemEntry::on_buttonBox_accepted()
{
    const Units& units = GetAppGlobals().units;
    entry.speed = ReadBack(ui->sbSpeed, units.speedFactor, entry.speed, m_shown[0], m_exact[0]);
    entry.lineShift = ReadBack(ui->sbLineShift, units.lengthFactor, entry.lineShift, m_shown[1], m_exact[1]);
    entry.startAdjust =
        ReadBack(ui->sbStartOffset, units.lengthFactor, entry.startAdjust, m_shown[2], m_exact[2]);
}
