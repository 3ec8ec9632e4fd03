/*
 * Lets the user choose a new field size for a galvo device and rescales both galvo factors by the
 * same ratio. The opener fills the members and calls UpdateDisplay to show them; the maximum box
 * is not filled there and has to be set separately. Each edit of the new size runs through one
 * slot, which limits the value, computes the adjusted scales from the untouched originals and
 * refreshes the boxes. The opener reads the results from the members, which hold more digits than
 * the boxes show.
 */
#include "camera/tools/CalibrateGalvoFieldDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

namespace
{
// The lower limit lifts the spin box's initial 0 to 10, so a new field box starts at 10 mm.
QDoubleSpinBox* FieldBox(const char* name, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1StringView(name));
    box->setDecimals(3);
    box->setRange(10.0, 1000.0);
    box->setSuffix(QStringLiteral("mm"));
    return box;
}

QDoubleSpinBox* ScaleBox(const char* name, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1StringView(name));
    box->setDecimals(4);
    // Has to come before setValue: the default maximum of a QDoubleSpinBox is 99.99 and would cut
    // 100 down to it. A factor above 5 shows as 500 %, while the member keeps the real value.
    box->setMaximum(500.0);
    box->setValue(100.0);
    box->setSuffix(QStringLiteral("%"));
    box->setEnabled(false);
    box->setReadOnly(true);
    return box;
}

QLabel* Label(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1StringView(name));
    return label;
}
} // namespace

CalibrateGalvoFieldDialog::CalibrateGalvoFieldDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CalibrateGalvoFieldDialog"));
    setWindowTitle(tr("Adjust Galvo Field Size"));
    resize(364, 238);

    sbNewField = FieldBox("sbNewField", this);
    sbCurrentField = FieldBox("sbCurrentField", this);
    sbCurrentField->setEnabled(false);
    sbCurrentField->setReadOnly(true);
    sbMaximumField = FieldBox("sbMaximumField", this);
    sbMaximumField->setEnabled(false);
    sbMaximumField->setReadOnly(true);
    sbG1Scale = ScaleBox("sbG1Scale", this);
    sbG2Scale = ScaleBox("sbG2Scale", this);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));

    QLabel* newLabel = Label(tr("New Field Size:"), "label_5", this);
    const QString newTip = tr("Enter the size you would like to use, up to the maximum field size shown below");
    newLabel->setToolTip(newTip);
    sbNewField->setToolTip(newTip);
    QLabel* maximumLabel = Label(tr("Maximum Field Size:"), "label_2", this);
    const QString maximumTip = tr("The maximum usable field size, based on your current field and scale factors");
    maximumLabel->setToolTip(maximumTip);
    sbMaximumField->setToolTip(maximumTip);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* grid = new QGridLayout(this);
    grid->addWidget(newLabel, 0, 0);
    grid->addWidget(sbNewField, 0, 1);
    grid->addWidget(Label(tr("Current Field Size:"), "label", this), 1, 0);
    grid->addWidget(sbCurrentField, 1, 1);
    grid->addWidget(maximumLabel, 2, 0);
    grid->addWidget(sbMaximumField, 2, 1);
    grid->addWidget(line, 3, 0, 1, 3);
    grid->addWidget(Label(tr("Adjusted Galvo 1 Scale:"), "label_3", this), 4, 0);
    grid->addWidget(sbG1Scale, 4, 1);
    grid->addWidget(Label(tr("Adjusted Galvo 2 Scale:"), "label_4", this), 5, 0);
    grid->addWidget(sbG2Scale, 5, 1);
    grid->addWidget(Label(QString(), "label_6", this), 0, 2);
    grid->addWidget(Label(QString(), "label_7", this), 4, 2);
    grid->addWidget(Label(QString(), "label_8", this), 6, 0);
    grid->addWidget(buttonBox, 7, 0, 1, 3);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected once all boxes exist, because the slot ends in UpdateDisplay, which writes to the
    // others.
    connect(sbNewField, &QDoubleSpinBox::valueChanged, this, &CalibrateGalvoFieldDialog::on_sbNewField_valueChanged);
}

CalibrateGalvoFieldDialog::~CalibrateGalvoFieldDialog() = default;

// Works from the original scales each time, so several edits in a row do not compound. With a
// current field of 100, a new field of 110 and a galvo 1 scale of 0.95, the ratio is 1.1 and the
// adjusted scale 1.045, shown as 104.5 %.
void CalibrateGalvoFieldDialog::on_sbNewField_valueChanged(double)
{
    newField = float(sbNewField->value());
    // The box holds the maximum rounded to its decimals: at its top the
    // field is the maximum itself, so the larger scale is exactly 100 %.
    if (newField > maximumField || sbNewField->value() >= sbNewField->maximum())
        newField = maximumField;
    // Applied after the upper limit, so it wins if the maximum itself is below 1, and the ratio
    // stays above zero.
    if (newField < 1.0f)
        newField = 1.0f;
    // A current field of 0 would scale by infinity: the scales stay.
    const float ratio = currentField > 0.0f ? newField / currentField : 1.0f;
    adjustedGalvo1Scale = ratio * galvo1Scale;
    adjustedGalvo2Scale = ratio * galvo2Scale;
    UpdateDisplay();
}

void CalibrateGalvoFieldDialog::UpdateDisplay()
{
    {
        // Without the blocker, setValue could call the slot again, and the value rounded to three
        // decimals would replace the exact newField.
        const QSignalBlocker block(sbNewField);
        sbNewField->setValue(double(newField));
    }
    sbCurrentField->setValue(double(currentField));
    sbG1Scale->setValue(double(adjustedGalvo1Scale * 100.0f));
    sbG2Scale->setValue(double(adjustedGalvo2Scale * 100.0f));
}
