#include "dialogs/shapeops/OffsetDialog.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeOffsetter.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/QNumEntry.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

OffsetDialog::OffsetDialog(QWidget* parent) : QDialog(parent), offsetter(std::make_unique<ShapeOffsetter>())
{
    setObjectName(QStringLiteral("OffsetDialog"));
    setWindowTitle(tr("Offset"));
    RegisterBuiltInResources(); // the window icon
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/offset.png")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(473, 201);

    auto* layout = new QVBoxLayout(this);
    auto* distanceRow = new QHBoxLayout();
    auto* label = new QLabel(tr("Offset Distance"), this);
    label->setObjectName(QStringLiteral("label"));
    sbDistance = new QNumEntry(this);
    sbDistance->setObjectName(QStringLiteral("sbDistance"));
    sbDistance->setToolTip(tr("How far the generated offset curve will be from the source shapes"));
    label->setBuddy(sbDistance);
    distanceRow->addWidget(label);
    distanceRow->addWidget(sbDistance, 1);
    layout->addLayout(distanceRow);

    auto* groups = new QHBoxLayout();
    auto group = [this, groups](const char* name, const QString& title)
    {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(QLatin1String(name));
        box->setLayout(new QVBoxLayout());
        groups->addWidget(box);
        return box;
    };
    auto radio = [](QGroupBox* box, const char* name, const QString& text)
    {
        auto* button = new QRadioButton(text, box);
        button->setObjectName(QLatin1String(name));
        box->layout()->addWidget(button);
        return button;
    };
    auto check = [](QGroupBox* box, const char* name, const QString& text, const QString& tip)
    {
        auto* button = new QCheckBox(text, box);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(tip);
        box->layout()->addWidget(button);
        return button;
    };
    QGroupBox* direction = group("gbDirection", tr("Direction"));
    rbOutward = radio(direction, "rbOutward", tr("Outward"));
    rbInward = radio(direction, "rbInward", tr("Inward"));
    rbBoth = radio(direction, "rbBoth", tr("Both"));
    QGroupBox* corners = group("gb_Corners", tr("Corner Style"));
    rbRoundCorner = radio(corners, "rbRoundCorner", tr("Round"));
    rbSquareCorner = radio(corners, "rbSquareCorner", tr("Bevel"));
    rbMiteredCorner = radio(corners, "rbMiteredCorner", tr("Corner"));
    QGroupBox* options = group("groupBox", tr("Options"));
    cbOuterOnly = check(options, "cbOuterOnly", tr("Outer Shapes Only"),
                        tr("Only offset the outer shapes - useful when you just want an outline"));
    cbSelectResult = check(options, "cbSelectResult", tr("Select Resulting Objects"),
                           tr("After offsetting, the resulting shapes will replace the current selection"));
    cbDeleteOriginal = check(options, "cbDeleteOriginal", tr("Delete Original Objects"),
                             tr("After offsetting, the original shapes will be deleted"));
    cbOptimize =
        check(options, "cbOptimize", tr("Optimize / Simplify Results"),
              tr("After offsetting, the resulting curves will be processed with a curve fitter to reduce "
                 "the complexity of the output"));
    layout->addLayout(groups);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    QWidget::setTabOrder(rbOutward, rbInward);
    QWidget::setTabOrder(rbInward, rbBoth);
    QWidget::setTabOrder(rbBoth, rbRoundCorner);
    QWidget::setTabOrder(rbRoundCorner, rbSquareCorner);
    QWidget::setTabOrder(rbSquareCorner, rbMiteredCorner);
    QWidget::setTabOrder(rbMiteredCorner, cbOuterOnly);
    QWidget::setTabOrder(cbOuterOnly, cbSelectResult);
    QWidget::setTabOrder(cbSelectResult, cbDeleteOriginal);
    QWidget::setTabOrder(cbDeleteOriginal, cbOptimize);

    sbDistance->setRange(0.0f, 1000.0f, 1.0f, 2, QNumEntry::Millimetres);
    sbDistance->setRange(0.0f, 40.0f, 0.0625f, 4, QNumEntry::Inches);
    const AppPrefs* prefs = GetAppPrefs();
    const int directionPref = prefs ? prefs->OffsetDirection : 0;
    const int cornerPref = prefs ? prefs->OffsetCorners : 0;
    rbOutward->setChecked(directionPref == 0);
    rbInward->setChecked(directionPref == 1);
    rbBoth->setChecked(directionPref == 2);
    rbRoundCorner->setChecked(cornerPref == 0);
    rbSquareCorner->setChecked(cornerPref == 1);
    rbMiteredCorner->setChecked(cornerPref == 2);
    if (prefs)
    {
        cbOuterOnly->setChecked(prefs->OffsetOuterOnly);
        cbSelectResult->setChecked(prefs->OffsetSelectOutput);
        cbDeleteOriginal->setChecked(prefs->OffsetDeleteOriginals);
        cbOptimize->setChecked(prefs->OffsetOptimizeOutput);
    }
    const bool inches = GetAppGlobals().units.IsInches();
    sbDistance->setUnits(inches ? QNumEntry::Inches : QNumEntry::Millimetres);
    const float distance = prefs ? prefs->OffsetDistance : 5.0f;
    sbDistance->setValue(inches ? distance / 25.4f : distance);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(sbDistance, &QNumEntry::textChanged, this, &OffsetDialog::on_sbDistance_textChanged);
    connect(sbDistance, &QNumEntry::editingFinished, this, &OffsetDialog::on_sbDistance_editingFinished);
    connect(rbOutward, &QRadioButton::clicked, this, &OffsetDialog::on_rbOutward_clicked);
    connect(rbInward, &QRadioButton::clicked, this, &OffsetDialog::on_rbInward_clicked);
    connect(rbBoth, &QRadioButton::clicked, this, &OffsetDialog::on_rbBoth_clicked);
    connect(rbRoundCorner, &QRadioButton::clicked, this, &OffsetDialog::on_rbRoundCorner_clicked);
    connect(rbSquareCorner, &QRadioButton::clicked, this, &OffsetDialog::on_rbSquareCorner_clicked);
    connect(rbMiteredCorner, &QRadioButton::clicked, this, &OffsetDialog::on_rbMiteredCorner_clicked);
    connect(cbOuterOnly, &QCheckBox::clicked, this, &OffsetDialog::on_cbOuterOnly_clicked);
    initialising = false;
    QTimer::singleShot(10, this, &OffsetDialog::Preview);
}

OffsetDialog::~OffsetDialog()
{
    RemovePreview();
}

float OffsetDialog::DistanceMm()
{
    const float shown = sbDistance->value();
    return sbDistance->units() == QNumEntry::Inches ? shown * 25.4f : shown;
}

void OffsetDialog::RemovePreview()
{
    Project* doc = GetCurrentProject();
    for (Shape** preview : {&firstPreview, &secondPreview})
    {
        if (!*preview)
            continue;
        if (doc && doc->IsLinkedAtTopLevel(*preview))
            doc->RemoveShape(*preview, true);
        delete *preview;
        *preview = nullptr;
    }
}

void OffsetDialog::Preview()
{
    if (busy)
        return;
    busy = true;
    RemovePreview();
    float distance = DistanceMm();
    previewedDistance = distance;
    if (rbInward->isChecked())
        distance = -distance;
    offsetter->distance = distance;
    bothPreview = rbBoth->isChecked();
    if (rbRoundCorner->isChecked())
        offsetter->cornerStyle = ShapeOffsetter::CornerRound;
    else if (rbSquareCorner->isChecked())
        offsetter->cornerStyle = ShapeOffsetter::CornerSquare;
    else if (rbMiteredCorner->isChecked())
        offsetter->cornerStyle = ShapeOffsetter::CornerMiter;
    if (offsetter->inputs.isEmpty())
        offsetter->inputs = CurrentSelection();
    offsetter->outerOnly = cbOuterOnly->isChecked();
    Project* doc = GetCurrentProject();
    offsetter->Compute(true, false);
    firstPreview = offsetter->result;
    offsetter->result = nullptr;
    if (firstPreview && doc)
        doc->AppendShape(firstPreview, true);
    if (bothPreview)
    {
        offsetter->distance = -offsetter->distance;
        offsetter->Compute(true, false);
        secondPreview = offsetter->result;
        offsetter->result = nullptr;
        if (secondPreview && doc)
            doc->AppendShape(secondPreview, true);
    }
    ++previewCount;
    busy = false;
    LaserEvent::Send(LaserEvent_Repaint);
}

void OffsetDialog::on_sbDistance_textChanged(const QString&)
{
    // The entry rewrites its text when an edit ends ("12" to "12.00"): the
    // same value needs no new preview.
    if (!initialising && !(std::fabs(DistanceMm() - previewedDistance) < 0.0001f))
        Preview();
}

void OffsetDialog::on_sbDistance_editingFinished()
{
    if (initialising)
        return;
    if (std::fabs(DistanceMm() - offsetter->distance) > 0.0001f)
        Preview();
}

void OffsetDialog::on_rbOutward_clicked()
{
    if (!initialising)
        Preview();
}

void OffsetDialog::on_rbInward_clicked()
{
    if (!initialising)
        Preview();
}

void OffsetDialog::on_rbBoth_clicked()
{
    if (!initialising)
        Preview();
}

void OffsetDialog::on_rbRoundCorner_clicked()
{
    if (!initialising)
        Preview();
}

void OffsetDialog::on_rbSquareCorner_clicked()
{
    if (!initialising)
        Preview();
}

void OffsetDialog::on_rbMiteredCorner_clicked()
{
    if (!initialising)
        Preview();
}

void OffsetDialog::on_cbOuterOnly_clicked()
{
    if (!initialising)
        Preview();
}

void OffsetDialog::StoreSettings()
{
    RemovePreview();
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    prefs->OffsetDistance = DistanceMm();
    if (rbOutward->isChecked())
        prefs->OffsetDirection = 0;
    else if (rbInward->isChecked())
        prefs->OffsetDirection = 1;
    else if (rbBoth->isChecked())
        prefs->OffsetDirection = 2;
    if (rbRoundCorner->isChecked())
        prefs->OffsetCorners = 0;
    else if (rbSquareCorner->isChecked())
        prefs->OffsetCorners = 1;
    else if (rbMiteredCorner->isChecked())
        prefs->OffsetCorners = 2;
    prefs->OffsetOuterOnly = cbOuterOnly->isChecked();
    prefs->OffsetOptimizeOutput = cbOptimize->isChecked();
    prefs->OffsetDeleteOriginals = cbDeleteOriginal->isChecked();
    prefs->OffsetSelectOutput = cbSelectResult->isChecked();
}
