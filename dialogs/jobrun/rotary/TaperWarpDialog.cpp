#include "dialogs/jobrun/rotary/TaperWarpDialog.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/raster/WarpGrid.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoNode.h"
#include "CoreGui/undo/UndoShapeListSteps.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QShowEvent>
#include <QVBoxLayout>

float TaperWarpDialog::lastTop = 100.0f;
float TaperWarpDialog::lastBottom = 90.0f;
float TaperWarpDialog::lastLength = 150.0f;
int TaperWarpDialog::lastOrientation = 0;
bool TaperWarpDialog::remembered = false;

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("TaperWarpDialog", text);
}

template <typename T> T* Named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QDoubleSpinBox* Box(QWidget* parent, const char* name, double minimum, double maximum, double value)
{
    auto* box = Named<QDoubleSpinBox>(parent, name);
    box->setDecimals(2);
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}
} // namespace

struct TaperWarpDialogForm
{
    QLabel* lblImage = nullptr;
    QComboBox* cbOrientation = nullptr;
    QDoubleSpinBox* sbTopDiam = nullptr;
    QLabel* lblTopUnit = nullptr;
    QDoubleSpinBox* sbBotDiam = nullptr;
    QLabel* lblBotUnit = nullptr;
    QDoubleSpinBox* sbLength = nullptr;
    QLabel* lblLengthUnit = nullptr;
    QLabel* lblCorrection = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void Build(QDialog* d)
    {
        d->setWindowTitle(Tr("Taper Warp"));
        d->resize(465, 247);
        auto* outer = new QVBoxLayout(d);
        auto* grid = new QGridLayout;
        auto* picture = new QGridLayout;
        lblImage = Named<QLabel>(d, "lblImage");
        lblImage->setPixmap(QPixmap(QStringLiteral(":/res/icons/TaperWarp-Icon.png")));
        lblImage->setAlignment(Qt::AlignCenter);
        auto* topLabel = Named<QLabel>(d, "label_T");
        topLabel->setText(Tr("Top (T)"));
        auto* bottomLabel = Named<QLabel>(d, "label_B");
        bottomLabel->setText(Tr("Bottom (B)"));
        auto* lengthLabel = Named<QLabel>(d, "label_L");
        lengthLabel->setText(Tr("Length (L)"));
        picture->addWidget(topLabel, 0, 1, Qt::AlignCenter);
        picture->addWidget(lengthLabel, 1, 0, Qt::AlignRight);
        picture->addWidget(lblImage, 1, 1);
        picture->addWidget(bottomLabel, 2, 1, Qt::AlignCenter);
        auto* row = new QHBoxLayout;
        row->addLayout(picture);

        cbOrientation = Named<QComboBox>(d, "cbOrientation");
        cbOrientation->addItems({Tr("Top"), Tr("Left"), Tr("Right")});
        sbTopDiam = Box(d, "sbTopDiam", 0.25, 300.0, 100.0);
        sbBotDiam = Box(d, "sbBotDiam", 0.25, 300.0, 90.0);
        sbLength = Box(d, "sbLength", 0.25, 1000.0, 150.0);
        lblTopUnit = Named<QLabel>(d, "lblTopUnit");
        lblBotUnit = Named<QLabel>(d, "lblBotUnit");
        lblLengthUnit = Named<QLabel>(d, "lblLengthUnit");
        for (QLabel* unit : {lblTopUnit, lblBotUnit, lblLengthUnit})
            unit->setText(QStringLiteral("mm"));
        const struct
        {
            const char* text;
            QWidget* field;
            QLabel* unit;
        } rows[] = {{"Object Top is:", cbOrientation, nullptr},
                    {"Top Diameter  (T):", sbTopDiam, lblTopUnit},
                    {"Bottom Diameter (B):", sbBotDiam, lblBotUnit},
                    {"Length (L):", sbLength, lblLengthUnit}};
        int r = 0;
        for (const auto& entry : rows)
        {
            auto* label = new QLabel(Tr(entry.text), d);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(label, r, 0);
            grid->addWidget(entry.field, r, 1);
            if (entry.unit)
                grid->addWidget(entry.unit, r, 2);
            ++r;
        }
        lblCorrection = Named<QLabel>(d, "lblCorrection");
        grid->addWidget(lblCorrection, r, 0, 1, 3);
        row->addLayout(grid);
        outer->addLayout(row);
        buttonBox = Named<QDialogButtonBox>(d, "buttonBox");
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        outer->addWidget(buttonBox);
    }
};

TaperWarpDialog::TaperWarpDialog(QWidget* parent) : QDialog(parent), form(std::make_unique<TaperWarpDialogForm>())
{
    setObjectName(QStringLiteral("TaperWarpDialog"));
    form->Build(this);
    loading = true;
    form->cbOrientation->setCurrentIndex(lastOrientation >= 0 && lastOrientation <= 2 ? lastOrientation : 0);
    const Units& units = GetAppGlobals().designUnits;
    const float f = units.lengthFactor;
    if (units.IsInches())
    {
        const float top = remembered ? f * lastTop : 4.0f;
        const float bottom = remembered ? f * lastBottom : 3.75f;
        const float length = remembered ? f * lastLength : 6.0f;
        form->sbTopDiam->setValue(double(top));
        form->sbBotDiam->setValue(double(bottom));
        form->sbLength->setValue(double(length));
        UnitSpinBox::SetValueRaw(form->sbTopDiam, 0.0625f, 20.0f, 0.0625f, 4);
        UnitSpinBox::SetValueRaw(form->sbBotDiam, 0.0625f, 20.0f, 0.0625f, 4);
        UnitSpinBox::SetValueRaw(form->sbLength, 0.0625f, 40.0f, 0.0625f, 4);
        // The form's ranges may have clipped the values before the inch
        // ranges were in place.
        UnitSpinBox::Apply(form->sbTopDiam, top, 0.0625f, 20.0f, 0.0625f, 4);
        UnitSpinBox::Apply(form->sbBotDiam, bottom, 0.0625f, 20.0f, 0.0625f, 4);
        UnitSpinBox::Apply(form->sbLength, length, 0.0625f, 40.0f, 0.0625f, 4);
        for (QLabel* unit : {form->lblTopUnit, form->lblBotUnit, form->lblLengthUnit})
            unit->setText(units.lengthAbbrev);
    }
    else
    {
        UnitSpinBox::SetLengthValue(units, form->sbTopDiam, 1.0f, 500.0f, 1.0f, 2);
        UnitSpinBox::SetLengthValue(units, form->sbBotDiam, 1.0f, 500.0f, 1.0f, 2);
        UnitSpinBox::SetLengthValue(units, form->sbLength, 1.0f, 1000.0f, 1.0f, 2);
        form->sbTopDiam->setValue(double(lastTop));
        form->sbBotDiam->setValue(double(lastBottom));
        form->sbLength->setValue(double(lastLength));
    }
    connect(form->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(form->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(form->cbOrientation, &QComboBox::currentIndexChanged, this,
            &TaperWarpDialog::on_cbOrientation_currentIndexChanged);
    connect(form->sbTopDiam, &QDoubleSpinBox::valueChanged, this, &TaperWarpDialog::on_sbTopDiam_valueChanged);
    connect(form->sbBotDiam, &QDoubleSpinBox::valueChanged, this, &TaperWarpDialog::on_sbBotDiam_valueChanged);
    connect(form->sbLength, &QDoubleSpinBox::valueChanged, this, &TaperWarpDialog::on_sbLength_valueChanged);
    loading = false;
}

TaperWarpDialog::~TaperWarpDialog()
{
    // A step nobody took would hold the source shapes out of the design.
    if (previewStep)
    {
        previewStep->Undo();
        delete previewStep;
    }
    remembered = true;
}

void TaperWarpDialog::SetShapes(const QList<Shape*>& list)
{
    shapes = list;
    haveBounds = false;
    for (Shape* shape : std::as_const(shapes))
    {
        const Rect2 b = shape->GetBounds();
        if (!haveBounds)
        {
            x = b.x;
            y = b.y;
            w = b.width;
            h = b.height;
            haveBounds = true;
            continue;
        }
        const float x1 = std::max(x + w, b.x + b.width);
        const float y1 = std::max(y + h, b.y + b.height);
        x = std::min(x, b.x);
        y = std::min(y, b.y);
        w = x1 - x;
        h = y1 - y;
    }
}

UndoGroup* TaperWarpDialog::TakePreviewStep()
{
    UndoGroup* step = previewStep;
    previewStep = nullptr;
    return step;
}

void TaperWarpDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ApplyWarp();
}

void TaperWarpDialog::on_cbOrientation_currentIndexChanged(int)
{
    if (!loading)
        ApplyWarp();
}

void TaperWarpDialog::on_sbTopDiam_valueChanged(double)
{
    if (!loading)
        ApplyWarp();
}

void TaperWarpDialog::on_sbLength_valueChanged(double)
{
    if (!loading)
        ApplyWarp();
}

void TaperWarpDialog::on_sbBotDiam_valueChanged(double)
{
    if (!loading)
        ApplyWarp();
}

void TaperWarpDialog::ApplyWarp()
{
    const float f = GetAppGlobals().designUnits.lengthFactor;
    lastOrientation = form->cbOrientation->currentIndex();
    lastTop = float(form->sbTopDiam->value()) / f;
    lastBottom = float(form->sbBotDiam->value()) / f;
    lastLength = float(form->sbLength->value()) / f;

    const bool across = lastOrientation == 1 || lastOrientation == 2;
    const double e = across ? double(w) : double(h);
    const double c0 = across ? double(h) : double(w);
    const double T = double(lastTop);
    const double B = double(lastBottom);
    const double L = double(lastLength);
    correction = (B > 0.0 && L > 0.0) ? (e / L) * (T / B - 1.0) + 1.0 : 1.0;
    form->lblCorrection->setText(Tr("Correction: %1").arg(QLocale().toString(correction * 100.0, 'g', 6)));

    if (previewStep)
    {
        previewStep->Undo();
        delete previewStep;
        previewStep = nullptr;
    }
    if (!haveBounds || shapes.isEmpty())
        return;

    const float n = float(correction * c0);
    Point2 q0(x, y);
    Point2 q1(x, y + h);
    Point2 q2(x + w, y);
    Point2 q3(x + w, y + h);
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    const float cx = x + w / 2.0f;
    const float cy = y + h / 2.0f;
    if (lastOrientation == 0)
    {
        // The canvas's bottom edge: the low y edge unless Y is mirrored.
        Point2& low = mirrorY ? q1 : q0;
        Point2& high = mirrorY ? q3 : q2;
        low.x = cx - n / 2.0f;
        high.x = cx + n / 2.0f;
    }
    else
    {
        // Left: the canvas's right edge is scaled; Right: its left edge.
        const bool highX = (lastOrientation == 1) != mirrorX;
        Point2& low = highX ? q2 : q0;
        Point2& high = highX ? q3 : q1;
        low.y = cy - n / 2.0f;
        high.y = cy + n / 2.0f;
    }

    WarpGrid grid;
    grid.originX = x;
    grid.originY = y;
    grid.width = w;
    grid.height = h;
    grid.c0 = q0;
    grid.c1 = q1;
    grid.c2 = q2;
    grid.c3 = q3;
    grid.sources = shapes;
    WarpShapesByGrid(grid, true);
    const QList<Shape*> warped = grid.results;

    auto* group = new UndoGroup(Tr("Warp shapes"));
    group->AddNewestChild(new UndoAddNewShapes(warped, nullptr, true));
    group->AddNewestChild(new UndoChangeSelection(warped));
    group->AddNewestChild(new UndoDeleteShapes(shapes, false, true));
    previewStep = group;
    LaserEvent::Send(LaserEvent_Repaint);
}
