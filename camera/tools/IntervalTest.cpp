/*
 * Builds a row-by-row grid of small test tiles whose line interval climbs evenly from a minimum to
 * a maximum, each with its interval written beside it, so the best spacing can be read off the
 * material. The constructor makes the boxes and buttons, and the first show replaces the starting
 * values with those kept for the device. Generate reads the boxes as they stand, converts them out
 * of display units and creates the settings and shapes. Accepting the dialog writes the values
 * back, using the same table that loaded them.
 */
#include "camera/tools/IntervalTest.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// Keys of the values kept in the device settings. Changing a text orphans whatever was stored
// under the old one.
const QLatin1StringView kMinInterval("IntervalTest_MinInterval");
const QLatin1StringView kMaxInterval("IntervalTest_MaxInterval");
const QLatin1StringView kSpeed("IntervalTest_Speed");
const QLatin1StringView kPower("IntervalTest_Power");
const QLatin1StringView kSteps("IntervalTest_Steps");
const QLatin1StringView kSize("IntervalTest_Size");

QDoubleSpinBox* Box(const char* name, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1StringView(name));
    return box;
}

QLabel* UnitLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1StringView(name));
    return label;
}
} // namespace

// The numbers set here are only starting values, since showEvent loads others over them the first
// time the dialog appears. The power and steps boxes get fixed ranges, while the length and speed
// boxes go through UnitSpinBox because they are shown in the user's units.
IntervalTest::IntervalTest(QWidget* parent) : TestPatternDialog(parent, false)
{
    setObjectName(QStringLiteral("IntervalTest"));
    setWindowTitle(tr("Interval Test"));
    resize(440, 240);

    sbMinInterval = Box("sbMinInterval", this);
    sbMaxInterval = Box("sbMaxInterval", this);
    sbSpeed = Box("sbSpeed", this);
    sbPower = Box("sbPower", this);
    sbPower->setRange(1.0, 100.0);
    sbPower->setDecimals(1);
    sbPower->setValue(15.0);
    sbSteps = new QSpinBox(this);
    sbSteps->setObjectName(QStringLiteral("sbSteps"));
    // The lower limit of 5 also protects Generate, which divides by steps - 1.
    sbSteps->setRange(5, 25);
    sbSteps->setValue(5);
    sbSize = Box("sbSize", this);
    sbMinInterval->setValue(0.05);
    sbMaxInterval->setValue(0.13);
    sbSpeed->setValue(100.0);
    sbSize->setValue(10.0);
    UnitSpinBox::SetLengthValue(sbMinInterval, 0.01f, 2.0f, 0.01f, 2);
    UnitSpinBox::SetLengthValue(sbMaxInterval, 0.01f, 2.0f, 0.01f, 2);
    UnitSpinBox::SetSpeedValue(sbSpeed, 1.0f, 1000.0f, 10.0f, 1);
    UnitSpinBox::SetLengthValue(sbSize, 1.0f, 25.4f, 1.0f, 0);

    const Units& units = GetAppGlobals().units;
    lblSpacingUnitMin = UnitLabel(units.lengthAbbrev, "lblSpacingUnitMin", this);
    lblSpacingUnitMax = UnitLabel(units.lengthAbbrev, "lblSpacingUnitMax", this);
    lblSpeedUnit = UnitLabel(units.speedName, "lblSpeedUnit", this);
    lblSizeUnit = UnitLabel(units.lengthAbbrev, "lblSizeUnit", this);
    rbFill = new QRadioButton(tr("Simple Fill"), this);
    rbFill->setObjectName(QStringLiteral("rbFill"));
    // Radio buttons with the same parent exclude each other, so one of the two is always checked
    // and Generate needs to ask only rbDither. The choice is not among the values kept on accept.
    rbFill->setChecked(true);
    rbDither = new QRadioButton(tr("Dithered Image"), this);
    rbDither->setObjectName(QStringLiteral("rbDither"));
    pbPreview = ActionButton(tr("Preview"), ":/res/icons/desktop-2-128.png", "pbPreview");
    pbFrame = ActionButton(tr("Frame"), ":/res/icons/square-dashed-rounded-128.png", "pbFrame");
    pbStart = ActionButton(tr("Start"), ":/res/icons/play-128.png", "pbStart");
    pbSend = ActionButton(tr("Send"), ":/res/icons/arrow-up-6-128.png", "pbSend");
    pbSave = ActionButton(tr("Save"), ":/res/icons/save-128.png", "pbSave");
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));

    auto* grid = new QGridLayout;
    int row = 0;
    // Captures row by reference, so each call fills the next grid line. A null unit leaves the
    // third column empty, as for the step count.
    auto addRow = [&](const QString& caption, QWidget* box, QWidget* unit)
    {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(box, row, 1);
        if (unit)
            grid->addWidget(unit, row, 2);
        ++row;
    };
    addRow(tr("Min Interval:"), sbMinInterval, lblSpacingUnitMin);
    addRow(tr("Max Interval:"), sbMaxInterval, lblSpacingUnitMax);
    addRow(tr("Speed:"), sbSpeed, lblSpeedUnit);
    addRow(tr("Power:"), sbPower, new QLabel(QStringLiteral("%"), this));
    addRow(tr("Steps:"), sbSteps, nullptr);
    addRow(tr("Size:"), sbSize, lblSizeUnit);
    grid->addWidget(rbFill, 0, 3);
    grid->addWidget(rbDither, 1, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {pbPreview, pbFrame, pbStart, pbSend, pbSave})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(buttonBox);

    ConnectButtons(buttonBox, pbFrame, pbStart, pbSave);
    connect(pbPreview, &QPushButton::clicked, this, &IntervalTest::on_pbPreview_clicked);
    connect(pbSend, &QPushButton::clicked, this, &IntervalTest::on_pbSend_clicked);
    connect(this, &QDialog::accepted, this, &IntervalTest::on_IntervalTest_accepted);
}

IntervalTest::~IntervalTest() = default;

// The one table used for both loading and storing, so a box cannot be read under one key or unit
// and written under another. The step count is an integer in a QSpinBox and is handled separately
// in showEvent and on_IntervalTest_accepted.
QList<TestPatternDialog::KeptBox> IntervalTest::KeptBoxes() const
{
    return {{kMinInterval, sbMinInterval, KeptUnit::Length, 0.07f},
            {kMaxInterval, sbMaxInterval, KeptUnit::Length, 0.15f},
            {kSize, sbSize, KeptUnit::Length, 15.0f},
            {kSpeed, sbSpeed, KeptUnit::Speed, 70.0f},
            {kPower, sbPower, KeptUnit::Plain, 20.0f}};
}

void IntervalTest::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later shows stop here, so edits made before the dialog was hidden survive.
    if (!FirstShow())
        return;
    LoadKept(KeptBoxes());
    // Stays at 10 when there is no device. The box clamps what it is given to 5..25, so a stored
    // 40 would show as 25.
    int steps = 10;
    if (device)
        device->GetSettingInt(kSteps, steps);
    sbSteps->setValue(steps);
}

Rect2 IntervalTest::Generate()
{
    Clear();
    const Units& units = GetAppGlobals().units;
    const int steps = sbSteps->value();
    // Box values are in display units; dividing by the factor gives the internal ones, and the
    // label text below multiplies by it again.
    const float minimum = float(sbMinInterval->value()) / units.lengthFactor;
    const float maximum = float(sbMaxInterval->value()) / units.lengthFactor;
    const float s = float(sbSize->value()) / units.lengthFactor;
    const float speed = float(sbSpeed->value()) / units.speedFactor;
    const float power = float(sbPower->value());
    const bool dithered = rbDither->isChecked();
    // The local variable hides QWidget::font() already within its own initializer, hence the
    // explicit this.
    const KWFont font = GetFontRegistry().Find(this->font().family());

    // Five tiles to a row, rounded up: 5 steps give 1 row, 6 give 2, 25 give 5.
    const int rows = (steps + 4) / 5;
    const Point2 bed = GetAppGlobals().workspace.bedSize;
    const float cx = bed.x * 0.5f;
    const float cy = bed.y * 0.5f;
    const QImage gradient(QStringLiteral(":/res/icons/HorizontalGradient.png"));

    Rect2 bounds;
    int priority = 0;
    // Equal minimum and maximum power keep the interval as the only thing that varies between
    // tiles. The priority counter is shared by all calls, so simple fill uses i for step i, while
    // dithered mode uses 2i for the fill and 2i + 1 for the image.
    auto newSetting = [&](int layerIndex, CutType type, float interval)
    {
        CutSetting* setting = NewSetting(layerIndex, priority++);
        CutSubLayer& sub = setting->SubLayers()[0];
        sub.type = type;
        sub.minPower = power;
        sub.maxPower = power;
        sub.speed = speed;
        sub.interval = interval;
        return setting;
    };

    for (int i = 0; i < steps; ++i)
    {
        // Tiles are s wide on a pitch of 2s, leaving a gap of s for the label. With s = 15 the
        // columns sit at -60, -30, 0, 30 and 60 from the bed centre.
        const float x = cx - 4.0f * s + 2.0f * s * float(i % 5);
        const float y = cy - float(rows) * s + 2.0f * s * float(i / 5);
        // Both ends are included: 0.05 to 0.13 in 5 steps gives 0.05, 0.07, 0.09, 0.11, 0.13. A
        // minimum above the maximum simply runs the series downwards.
        const float interval = minimum + float(i) * (maximum - minimum) / float(steps - 1);

        // Needed in dithered mode too, because the label is always drawn with this fill setting.
        CutSetting* fill = newSetting(i, CutType_Fill, interval);
        fill->SubLayers()[0].scanOpt = 2; // merge all
        Shape* tile = nullptr;
        if (!dithered)
        {
            auto* rect = new RectShape;
            rect->HalfWidth = s * 0.5f;
            rect->HalfHeight = s * 0.5f;
            rect->layer = fill;
            XForm xf;
            xf.SetTranslation(Point2(x, y));
            rect->SetTransform(xf);
            tile = rect;
        }
        else
        {
            CutSetting* image = newSetting(i, CutType_Image, interval);
            image->ditherMode = DitherMode_Ordered;
            // Dots per inch from an interval in millimetres, so that the image's resolution
            // matches its line spacing: 0.1 gives 254.
            image->dpi = float(25.4 / double(interval));
            auto* bitmap = new BitmapShape;
            bitmap->layer = image;
            // A set half size is the size the image takes.
            bitmap->HalfWidth = s * 0.5f;
            bitmap->HalfHeight = s * 0.5f;
            bitmap->SetImage(gradient, false, false, false);
            XForm xf;
            xf.SetTranslation(Point2(x, y));
            bitmap->SetTransform(xf);
            tile = bitmap;
        }
        AddShape(tile, bounds);

        auto* text = new TextShape;
        text->layer = fill;
        text->font = font;
        text->H = 0.6f * s;
        text->Ah = 1;
        text->Av = 1;
        XForm xf;
        xf.SetRotation(float(M_PI / 2.0));
        // Midway between this tile and its left neighbour, half a tile from either edge.
        xf.SetTranslation(Point2(x - s, y));
        text->SetTransform(xf);
        // The label is rounded but the setting is not. In millimetres, 0.07 to 0.15 in 10 steps
        // gives 0.1056 and 0.1144 for the fifth and sixth tiles, and both read 0.11.
        text->SetText(QString::asprintf(units.IsInches() ? "%1.4f" : "%1.2f", double(interval * units.lengthFactor)));
        AddShape(text, bounds);
    }
    return bounds;
}

void IntervalTest::on_pbPreview_clicked()
{
    Run(JobAction::Preview);
}

void IntervalTest::on_pbSend_clicked()
{
    Run(JobAction::SendToMemory);
}

// Runs on OK only, so cancelling leaves the stored values as they were. Without a device there is
// nowhere to keep them.
void IntervalTest::on_IntervalTest_accepted()
{
    if (device == nullptr)
        return;
    StoreKept(KeptBoxes());
    device->SetSettingInt(kSteps, sbSteps->value());
}
