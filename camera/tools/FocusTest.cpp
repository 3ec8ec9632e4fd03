/*
 * Lays out a row of vertical lines across the middle of the bed, one setting per line so that each
 * can carry its own Z offset, and puts a rotated label at the end of each. The constructor builds
 * the boxes, and the first showEvent fits them to the driver and device and then loads the kept
 * values, so both have to be set before the dialog is shown. Generate reads the boxes afresh on
 * each call and returns the bounds of what it added. Values go back to the device only when the
 * dialog is accepted.
 */
#include "camera/tools/FocusTest.h"

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/KWFont.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// The device record keeps the values under these keys, so renaming one loses the value a user has
// already stored.
const QLatin1StringView kStartZ("FocusTest_StartZ");
const QLatin1StringView kEndZ("FocusTest_EndZ");
const QLatin1StringView kSpeed("FocusTest_Speed");
const QLatin1StringView kMinPower("FocusTest_MinPower");
const QLatin1StringView kMaxPower("FocusTest_MaxPower");
const QLatin1StringView kSteps("FocusTest_Steps");
const QLatin1StringView kHighPower("FocusTest_HPLaser");

// Halves away from zero, as the labels round.
int RoundHalfAway(float value)
{
    return int(std::lround(double(value)));
}
} // namespace

FocusTest::FocusTest(QWidget* parent) : TestPatternDialog(parent, true)
{
    setObjectName(QStringLiteral("FocusTest"));
    setWindowTitle(tr("Focus Test"));
    setWindowIcon(QIcon(QStringLiteral(":/res/corvane/calibration.png")));
    resize(419, 192);

    sbStart = new QDoubleSpinBox(this);
    sbStart->setObjectName(QStringLiteral("sbStart"));
    sbEnd = new QDoubleSpinBox(this);
    sbEnd->setObjectName(QStringLiteral("sbEnd"));
    sbSpeed = new QDoubleSpinBox(this);
    sbSpeed->setObjectName(QStringLiteral("sbSpeed"));
    sbMaxPower = new QDoubleSpinBox(this);
    sbMaxPower->setObjectName(QStringLiteral("sbMaxPower"));
    sbMaxPower->setRange(1.0, 99.99);
    sbMaxPower->setValue(50.0);
    sbMinPower = new QDoubleSpinBox(this);
    sbMinPower->setObjectName(QStringLiteral("sbMinPower"));
    sbMinPower->setRange(0.0, 99.99);
    sbMinPower->setValue(5.0);
    lblMaxPower = new QLabel(tr("Max Power"), this);
    lblMaxPower->setObjectName(QStringLiteral("lblMaxPower"));
    lblMinPower = new QLabel(tr("Min Power"), this);
    lblMinPower->setObjectName(QStringLiteral("lblMinPower"));
    sbSteps = new QSpinBox(this);
    sbSteps->setObjectName(QStringLiteral("sbSteps"));
    // Two steps give three lines and thirty give thirty-one, because Generate draws both ends of
    // the Z range. High power mode lowers the upper limit to 15.
    sbSteps->setRange(2, 30);
    sbSteps->setValue(20);
    cbHighPowerLaser = new QCheckBox(tr("High Power Laser Mode"), this);
    cbHighPowerLaser->setObjectName(QStringLiteral("cbHighPowerLaser"));
    cbHighPowerLaser->setToolTip(tr("Enable if you have a high power laser and the text is being over burned."));
    pbPreview = ActionButton(tr("Preview"), ":/res/icons/desktop-2-128.png", "pbPreview");
    pbFrame = ActionButton(tr("Frame"), ":/res/icons/square-dashed-rounded-128.png", "pbFrame");
    pbSave = ActionButton(tr("Save"), ":/res/icons/save-128.png", "pbSave");
    pbStart = ActionButton(tr("Start"), ":/res/icons/play-128.png", "pbStart");
    for (QPushButton* b : {pbPreview, pbFrame, pbSave, pbStart})
        b->setMinimumHeight(30);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Start Z"), this), 0, 0);
    grid->addWidget(sbStart, 0, 1);
    grid->addWidget(new QLabel(tr("End Z"), this), 1, 0);
    grid->addWidget(sbEnd, 1, 1);
    grid->addWidget(new QLabel(tr("Speed"), this), 2, 0);
    grid->addWidget(sbSpeed, 2, 1);
    grid->addWidget(lblMaxPower, 0, 2);
    grid->addWidget(sbMaxPower, 0, 3);
    grid->addWidget(lblMinPower, 1, 2);
    grid->addWidget(sbMinPower, 1, 3);
    grid->addWidget(new QLabel(tr("Steps"), this), 2, 2);
    grid->addWidget(sbSteps, 2, 3);
    grid->addWidget(cbHighPowerLaser, 3, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {pbPreview, pbFrame, pbSave, pbStart})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(buttonBox);

    const Units& units = GetAppGlobals().units;
    sbStart->setValue(0.0);
    sbEnd->setValue(20.0);
    sbSpeed->setValue(50.0);
    ApplyZRange(0.0f, 100.0f);
    UnitSpinBox::SetSpeedValue(sbSpeed, 0.0f, 500.0f, 10.0f, 2);
    sbStart->setSuffix(QLatin1Char(' ') + units.lengthAbbrev);
    sbEnd->setSuffix(QLatin1Char(' ') + units.lengthAbbrev);
    sbSpeed->setSuffix(QLatin1Char(' ') + units.shortSpeedName);

    ConnectButtons(buttonBox, pbFrame, pbStart, pbSave);
    connect(pbPreview, &QPushButton::clicked, this, &FocusTest::on_pbPreview_clicked);
    connect(this, &QDialog::accepted, this, &FocusTest::on_FocusTest_accepted);
    connect(cbHighPowerLaser, &QCheckBox::stateChanged, this, &FocusTest::on_cbHighPowerLaser_stateChanged);
}

FocusTest::~FocusTest() = default;

// LoadKept and StoreKept both work from this one list, so a box added here is loaded and stored
// alike. The step count and the check box are not part of it; showEvent and on_FocusTest_accepted
// handle those two themselves.
QList<TestPatternDialog::KeptBox> FocusTest::KeptBoxes() const
{
    return {{kStartZ, sbStart, KeptUnit::Length, 0.0f},
            {kEndZ, sbEnd, KeptUnit::Length, 10.0f},
            {kSpeed, sbSpeed, KeptUnit::Speed, 50.0f},
            {kMinPower, sbMinPower, KeptUnit::Plain, 10.0f},
            {kMaxPower, sbMaxPower, KeptUnit::Plain, 20.0f}};
}

// Start and end share one range, and nothing here orders them: an end below the start simply gives
// Generate a negative step.
void FocusTest::ApplyZRange(float minimum, float maximum)
{
    UnitSpinBox::SetLengthValue(sbStart, minimum, maximum, 1.0f, 2);
    UnitSpinBox::SetLengthValue(sbEnd, minimum, maximum, 1.0f, 2);
}

// Runs its setup once, when FirstShow allows it; showing the dialog again leaves the user's
// entries alone. The order matters: ranges first, then the kept values, since a spin box clamps
// whatever it is given to its current range.
void FocusTest::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!FirstShow())
        return;
    if (driver)
    {
        pbSave->setText(tr("Save %1", "Save <laser file format name>").arg(driver->GetMachineFileType()));
        if (driver->CanSendGCode())
        {
            // Only the widgets are hidden. Generate still reads sbMinPower, so the kept minimum
            // power goes into the settings for these drivers too.
            lblMinPower->hide();
            sbMinPower->hide();
            if (IsCorvaneNet(driver->GetPartnerMachine()))
                ApplyZRange(-15.0f, 50.0f);
        }
    }
    const AppPrefs* prefs = GetAppPrefs();
    pbSave->setVisible(!(prefs && prefs->SimpleMode));

    LoadKept(KeptBoxes());
    int steps = 20;
    bool highPower = false;
    bool enableZ = false;
    if (device)
    {
        device->GetSettingInt(kSteps, steps);
        device->GetSettingBool(kHighPower, highPower);
        device->GetSettingBool(QLatin1StringView("EnableZ"), enableZ);
    }
    // The value is set while the limit is still 30. If high power mode then lowers the limit to
    // 15, Qt pulls a larger value down with it, so a kept 20 becomes 15.
    sbSteps->setValue(steps);
    {
        // The box's own signal would set the maximum again below.
        const QSignalBlocker block(cbHighPowerLaser);
        cbHighPowerLaser->setChecked(highPower);
    }
    if (highPower && driver && !driver->CanSendGCode())
        sbSteps->setMaximum(15);

    // enableZ stays false when there is no device, so that case ends here as well.
    if (!enableZ)
    {
        ShowWarningMessage(tr("Z axis is not enabled"),
                           tr("For the focus test to work, Z axis must be enabled in Edit > Device Settings."), false,
                           false, this);
        // The zero timer lets the show event finish before the dialog closes; reject then runs
        // from the event loop.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

// The same rule as in showEvent: the limit of 15 applies only with the box checked and a driver
// that does not send G-code. Raising the limit again does not bring back a step count that was cut
// to 15.
void FocusTest::on_cbHighPowerLaser_stateChanged(int state)
{
    const bool limited = state != Qt::Unchecked && driver && !driver->CanSendGCode();
    sbSteps->setMaximum(limited ? 15 : 30);
}

// Converts the boxes from display units by dividing by the unit factors, then builds one line and
// one label per Z height. Clear comes first, so calling it repeatedly does not pile up shapes from
// an earlier run.
Rect2 FocusTest::Generate()
{
    Clear();
    const Units& units = GetAppGlobals().units;
    const float startZ = float(sbStart->value()) / units.lengthFactor;
    const float endZ = float(sbEnd->value()) / units.lengthFactor;
    const float speed = float(sbSpeed->value()) / units.speedFactor;
    const int steps = sbSteps->value();
    const bool highPower = cbHighPowerLaser->isChecked();
    // The range is split into steps intervals, so the loop runs steps + 1 times. From 0 to 20 with
    // 20 steps the heights are 0, 1, 2 and so on up to 20.
    const float zStep = (endZ - startZ) / float(steps);
    const Point2 bed = GetAppGlobals().workspace.bedSize;
    const float cx = bed.x * 0.5f;
    const float cy = bed.y * 0.5f;

    KWFont font;
    float height = 2.5f;
    bool loaded = false;
    {
        // The built-in single-line font is the first choice. A missing or unparsable resource is
        // not an error; it only leads to the fallback below.
        QFile file(QStringLiteral(":/res/fonts/SingleLine.SHX"));
        if (file.open(QIODevice::ReadOnly))
        {
            const QByteArray bytes = file.readAll();
            file.close();
            font.flags = KWFont::Shx;
            font.basename = QStringLiteral("SingleLine");
            loaded = font.shx.Parse(bytes);
            if (loaded)
            {
                font.shx.FinishLoad();
                font.family = font.shx.name;
            }
        }
    }
    if (!loaded)
    {
        // The this-> is needed because the local variable font hides QWidget::font().
        font = GetFontRegistry().Find(this->font().family());
        height = 3.0f;
    }
    const bool metric = !units.IsInches();
    // Metric labels shrink to 1.75 with the built-in font, or 2.1 with the fallback.
    if (metric)
        height *= 0.7f;

    bool mirrorX = false;
    bool mirrorY = false;
    if (const AppPrefs* prefs = GetAppPrefs())
    {
        mirrorX = prefs->DeviceMirrorX;
        mirrorY = prefs->DeviceMirrorY;
    }
    const QString point = QLocale().decimalPoint();

    Rect2 bounds;

    // The integer part of the last full label; the first label is full.
    int remembered = -5000;
    for (int i = 0; i <= steps; ++i)
    {
        const float z = startZ + float(i) * zStep;
        // Lines stand 3 apart and the row is centred on the bed: with 20 steps x runs from cx - 30
        // to cx + 30.
        const float x = cx + 3.0f * float(i) - 1.5f * float(steps);

        // Each line needs a setting of its own, since the Z offset belongs to the setting's
        // sublayer and not to the shape.
        CutSetting* line = NewSetting(i, i);
        CutSubLayer& sub = line->SubLayers()[0];
        sub.type = CutType_Line;
        sub.minPower = float(sbMinPower->value());
        sub.maxPower = float(sbMaxPower->value());
        sub.speed = speed;
        // The offset is the negated height, while the label shows the height as the user entered
        // it.
        sub.zOffset = -z;

        auto* path = new PathShape;
        path->layer = line;
        path->verts.Append(PathVertex(Point2(x, cy - 10.0f)));
        path->verts.Append(PathVertex(Point2(x, cy + 10.0f)));
        path->prims.Append(PathPrim(PrimType_Line, 0, 1));
        AddShape(path, bounds);

        CutSetting* labelSetting = line;
        if (highPower)
        {
            // Label settings are numbered after the line settings so the two never collide. With
            // 15 steps the lines use 0 to 15 and the labels 16 to 31. Making it from the line's
            // setting and changing only the perforation leaves the line itself solid.
            labelSetting = NewSetting(steps + 1 + i, steps + 1 + i, line);
            CutSubLayer& perforated = labelSetting->SubLayers()[0];
            perforated.perforate = true;
            perforated.perfLen = 0.1f;
            perforated.perfSkip = 0.1f;
        }

        const float v = units.lengthFactor * -z;
        // The cast cuts toward zero, so heights between -1 and 1 share the integer part 0.
        const int k = int(v);
        QString label;
        // Only the first label of each whole unit is written in full; the ones after it show just
        // the fraction. From 0 to 2 in 20 steps the labels read 0.0, .1, .2 and so on, and the
        // line at 1 is written in full again as 1.0.
        if (k != remembered)
        {
            label = QLocale().toString(double(z * units.lengthFactor), 'f', metric ? 1 : 2);
            remembered = k;
        }
        else if (metric)
        {
            // The magnitude, so labels below zero read ".6", never ".-6".
            label = point + QString::number(RoundHalfAway(std::fabs(v - float(remembered)) * 10.0f));
        }
        else
        {
            // Inches get two digits, padded with a zero, so a fraction of 0.05 reads .05 and not
            // .5.
            label = point + QString::asprintf("%02d", RoundHalfAway(std::fabs(v - float(remembered)) * 100.0f));
        }

        auto* text = new TextShape;
        text->layer = labelSetting;
        text->font = font;
        text->H = height;
        // The alignment and the anchor point below are chosen together from the mirror
        // preferences. A mirrored Y axis moves the label to the other end of the line and to the
        // other side of x, and changing one without the other would let the text run into the
        // line.
        text->Ah = mirrorX == mirrorY ? 0 : 2;
        text->Av = 1;
        XForm xf;
        xf.SetRotation(float(M_PI / 2.0));
        xf.SetTranslation(mirrorY ? Point2(x - 0.75f, cy + 10.5f) : Point2(x + 0.75f, cy - 10.5f));
        text->SetTransform(xf);
        text->SetText(label);
        AddShape(text, bounds);
    }
    return bounds;
}

// Preview needs a device, so the user is told when there is none instead of the job being run.
void FocusTest::on_pbPreview_clicked()
{
    if (device == nullptr)
    {
        ShowWarningMessage(tr("No device selected"),
                           tr("In order to perform this operation, you need to set up and select a device."), false,
                           false, this);
        return;
    }
    Run(JobAction::Preview);
}

// Runs on OK only, so cancelling leaves the device's kept values untouched. The values are stored
// as the boxes hold them, including a step count that the high power limit has cut down.
void FocusTest::on_FocusTest_accepted()
{
    if (device == nullptr)
        return;
    StoreKept(KeptBoxes());
    device->SetSettingInt(kSteps, sbSteps->value());
    device->SetSettingBool(kHighPower, cbHighPowerLaser->isChecked());
}
