/*
 * Works out corrected step values for machine axes from a requested and a measured distance. The
 * constructor builds the controls and connects them by name; Populate then seeds the per-axis maps
 * and selects a starting axis. A change of axis or distance leads to Recalculate, which stores the
 * result in m_new and redraws through UpdateDisplay. HasChange alone decides what is listed,
 * whether Write is enabled and what Changes returns, so display and write agree. Corrections for
 * several axes collect while the dialog is open, and no setting is written before Write is
 * clicked.
 */
#include "dialogs/devicesetup/CalibrateAxis.h"

#include "CoreGui/settings/AppPrefs.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTimer>

#include <cmath>

namespace
{
// Six significant digits, for display only: 80.1234567 shows as 80.1235, while the full double is
// what gets written.
QString Shown(double value)
{
    return QString::number(value, 'g', 6);
}

QDoubleSpinBox* DistanceBox(QWidget* parent, const QString& name, const QString& tip)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(4);
    // The lower limit keeps the measured distance above zero, which Recalculate divides by.
    box->setRange(0.1, 5000.0);
    box->setSingleStep(0.1);
    box->setValue(100.0);
    box->setToolTip(tip);
    return box;
}

QLabel* Caption(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}
} // namespace

CalibrateAxis::CalibrateAxis(const MachineSettingValues& values, const QMap<QString, qint32>& axes,
                             const QMap<QString, QString>& descriptions, Protocol* driver, QWidget* parent)
    : QDialog(parent), m_values(values), m_axes(axes), m_descriptions(descriptions), m_driver(driver)
{
    setObjectName(QStringLiteral("CalibrateAxis"));
    setWindowTitle(tr("Calibrate Axis"));
    resize(325, 260);
    auto* outer = new QGridLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid, 0, 0);

    grid->addWidget(Caption(this, QStringLiteral("label"), tr("Calibration Axis")), 0, 0);
    cbAxis = new QComboBox(this);
    cbAxis->setObjectName(QStringLiteral("cbAxis"));
    cbAxis->setToolTip(tr("Axis to be calibrated (Axes other than X, Y, and Z may be called something "
                          "different on your machine)"));
    grid->addWidget(cbAxis, 0, 1);

    lblCurStepsHeader = Caption(this, QStringLiteral("lblCurStepsHeader"), tr("Current steps/mm"));
    grid->addWidget(lblCurStepsHeader, 1, 0);
    lblCurSteps = Caption(this, QStringLiteral("lblCurSteps"), QStringLiteral("100"));
    lblCurSteps->setToolTip(tr("Current step value from your controller"));
    grid->addWidget(lblCurSteps, 1, 1);

    grid->addWidget(Caption(this, QStringLiteral("label_4"), tr("Requested Distance")), 2, 0);
    dsReqDist = DistanceBox(this, QStringLiteral("dsReqDist"),
                            tr("Distance you told the machine to move (units do not matter)"));
    grid->addWidget(dsReqDist, 2, 1);
    grid->addWidget(Caption(this, QStringLiteral("label_5"), tr("Actual Distance")), 3, 0);
    dsActDist = DistanceBox(this, QStringLiteral("dsActDist"),
                            tr("Actual distance the axis moved (units do not matter)"));
    grid->addWidget(dsActDist, 3, 1);

    lblNewStepsHeader = Caption(this, QStringLiteral("lblNewStepsHeader"), tr("New steps/mm"));
    grid->addWidget(lblNewStepsHeader, 4, 0);
    lblNewSteps = Caption(this, QStringLiteral("lblNewSteps"), QStringLiteral("101"));
    lblNewSteps->setToolTip(tr("Step value to be written to your controller"));
    grid->addWidget(lblNewSteps, 4, 1);

    lblQueued = Caption(this, QStringLiteral("lblQueued"), tr("Queued Changes"));
    lblQueued->setAlignment(Qt::AlignCenter);
    grid->addWidget(lblQueued, 5, 0, 1, 2);
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 0, 1, 2);
    listChanges = new QListWidget(this);
    listChanges->setObjectName(QStringLiteral("listChanges"));
    QFont listFont = listChanges->font();
    listFont.setPointSize(12);
    listChanges->setFont(listFont);
    grid->addWidget(listChanges, 7, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    pbWrite = new QPushButton(tr("Write"), this);
    pbWrite->setObjectName(QStringLiteral("pbWrite"));
    pbWrite->setToolTip(tr("Write new step value to your controller"));
    pbCancel = new QPushButton(tr("Cancel"), this);
    pbCancel->setObjectName(QStringLiteral("pbCancel"));
    pbCancel->setToolTip(tr("Exit without making changes"));
    buttons->addWidget(pbWrite);
    buttons->addWidget(pbCancel);
    grid->addLayout(buttons, 8, 0, 1, 2);

    // Matches slots to children by object name, so it has to follow the creation and naming of the
    // controls. Renaming a control without its on_..._ slot breaks the connection.
    QMetaObject::connectSlotsByName(this);
    if (!m_driver)
    {
        // Rejected before it runs: exec() of a dialog already done returns at
        // once only when the rejection is queued.
        QTimer::singleShot(0, this, &QDialog::reject);
        setResult(QDialog::Rejected);
        return;
    }
    Populate();
}

// An axis counts as changed only when its old value is finite and positive and the new one differs
// from it. An unknown axis reads as 0 and so has no change.
bool CalibrateAxis::HasChange(const QString& axis) const
{
    const double before = m_old.value(axis);
    // A value that did not convert, or no step value at all, is nothing a
    // correction can start from.
    if (!std::isfinite(before) || !(before > 0.0))
        return false;
    // Exact comparison is enough: with equal distances the ratio is exactly 1 and the old value
    // comes back unaltered, so just selecting an axis does not queue it.
    return m_new.value(axis) != before;
}

MachineSettingValues CalibrateAxis::Changes() const
{
    MachineSettingValues changes;
    for (auto it = m_axes.constBegin(); it != m_axes.constEnd(); ++it)
        if (HasChange(it.key()))
            changes.insert(qint32(quint16(it.value())), QVariant(m_new.value(it.key())));
    // The quint16 cast keeps the low 16 bits of the setting number as the key: 0x10064 becomes
    // 0x64, which is 100.
    return changes;
}

void CalibrateAxis::Populate()
{
    m_populating = true;
    {
        // The first addItem on an empty combo box makes that item current and would signal
        // SelectAxis before m_old and m_new are filled.
        const QSignalBlocker block(cbAxis);
        for (auto it = m_axes.constBegin(); it != m_axes.constEnd(); ++it)
            cbAxis->addItem(it.key());
    }
    const AppPrefs* prefs = GetAppPrefs();
    QString start = m_axes.isEmpty() ? QString() : m_axes.firstKey();
    // The remembered axis is used only if this machine has it; otherwise the first key in map
    // order is shown.
    if (prefs && m_axes.contains(prefs->LastCalibrationAxis))
        start = prefs->LastCalibrationAxis;
    for (auto it = m_axes.constBegin(); it != m_axes.constEnd(); ++it)
    {
        const double value = m_values.value(it.value()).toDouble();
        m_old.insert(it.key(), value);
        m_new.insert(it.key(), value);
        // Zero marks an axis as not measured yet. It cannot clash with a real entry, as the
        // distance boxes start at 0.1.
        m_measured.insert(it.key(), 0.0);
    }
    m_populating = false;
    SelectAxis(start);
}

void CalibrateAxis::SelectAxis(const QString& axis)
{
    m_axis = axis;
    // True when Populate picks an axis other than the one the combo box shows. The signal is
    // blocked so that moving the selection does not enter SelectAxis again.
    if (cbAxis->currentText() != axis)
    {
        const QSignalBlocker block(cbAxis);
        const int index = cbAxis->findText(axis, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            cbAxis->setCurrentIndex(index);
    }
    // Set before the distance boxes below, because their signals run Recalculate, which scales
    // m_current.
    m_current = m_values.value(m_axes.value(axis)).toDouble();
    UpdateDisplay();

    AppPrefs* prefs = GetAppPrefs();
    double requested = 0.0;
    if (prefs && prefs->AxisCalibrationValues.contains(axis))
        requested = prefs->AxisCalibrationValues.value(axis);
    else
    {
        const qint32 units = prefs ? prefs->GetUnits() : 0;
        const bool z = axis == QLatin1String("Z");
        if (units == 0 || units == 1)
            requested = z ? 25.0 : 200.0;
        else
            requested = z ? 1.0 : 8.0;
    }
    // Must be read before dsReqDist is set. That setValue can trigger Recalculate, which
    // overwrites this axis's m_measured with the distance still showing from the previous axis.
    const double stored = m_measured.value(axis);
    const double measured = stored != 0.0 ? stored : requested;
    dsReqDist->setValue(requested);
    dsActDist->setValue(measured);
    const QString description = m_descriptions.value(axis);
    lblCurStepsHeader->setText(tr("Current ") + description);
    lblNewStepsHeader->setText(tr("New ") + description);
    // Needed even though the boxes signal changes: if both already held these values, no signal
    // came and m_new was not refreshed.
    Recalculate();
}

void CalibrateAxis::Recalculate()
{
    if (m_populating || m_axis.isEmpty() || !m_driver)
        return;
    const double requested = dsReqDist->value();
    const double measured = dsActDist->value();
    m_measured.insert(m_axis, measured);
    const double ratio = requested / measured;
    // With 80 steps, 100 requested and 80 measured, the ratio is 1.25 and the new value 100; an
    // inverse scale gives 64. Starting from m_current, not the last result, keeps repeated edits
    // from compounding.
    const double value = m_driver->AxisScaleIsInverse() ? m_current / ratio : m_current * ratio;
    m_new.insert(m_axis, value);
    // Stored at once, so the requested distance is remembered for this axis even if the dialog is
    // cancelled.
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->AxisCalibrationValues.insert(m_axis, requested);
    UpdateDisplay();
}

// Rebuilds the whole list on each call, since it covers the queued changes of all axes and not
// just the selected one.
void CalibrateAxis::UpdateDisplay()
{
    lblCurSteps->setText(Shown(m_old.value(m_axis)));
    lblNewSteps->setText(Shown(m_new.value(m_axis)));
    listChanges->clear();
    bool any = false;
    for (auto it = m_axes.constBegin(); it != m_axes.constEnd(); ++it)
    {
        if (!HasChange(it.key()))
            continue;
        any = true;
        // The three-argument arg() substitutes in one pass, so a percent sign in an axis name is
        // not taken for a placeholder.
        listChanges->addItem(QStringLiteral("%1: %2 -> %3")
                                 .arg(it.key(), Shown(m_old.value(it.key())), Shown(m_new.value(it.key()))));
    }
    pbWrite->setEnabled(any);
    if (!any)
        listChanges->addItem(tr("No Current Calibration Changes"));
}

void CalibrateAxis::on_cbAxis_currentIndexChanged(int index)
{
    SelectAxis(cbAxis->itemText(index));
}

void CalibrateAxis::on_dsReqDist_valueChanged(double)
{
    Recalculate();
}

void CalibrateAxis::on_dsActDist_valueChanged(double)
{
    Recalculate();
}

void CalibrateAxis::on_pbWrite_clicked()
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->LastCalibrationAxis = m_axis;
    // Takes in every changed axis, including those calibrated before the current one was selected,
    // and sends them in a single call.
    const MachineSettingValues changes = Changes();
    if (!changes.isEmpty() && m_driver)
        m_driver->WriteMachineSettings(changes);
    accept();
}

// Drops the queued step values but still remembers the axis, so the next calibration opens on it.
void CalibrateAxis::on_pbCancel_clicked()
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->LastCalibrationAxis = m_axis;
    reject();
}
