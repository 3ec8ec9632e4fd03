/*
 * Leads the user from the lens field size through a test marking to a correction that is written
 * to the device. The pages fill shared members: field and box size shape the test job, the chosen
 * orientation turns the guide pictures, and the twelve measured distances go into grid, which is
 * solved on entering the last page. The test job is loaded anew for each Start or Frame and lives
 * in project, testCut and testShapes. Nothing reaches the device record until the wizard finishes
 * with a usable result, and the destructor makes the driver load its settings again in any case.
 */
#include "camera/tools/GalvoCorrectionWizard.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "camera/wizards/JobRunScope.h"
#include "dialogs/jobrun/framing/FrameAdvanced.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWizardPage>

#include <cmath>
#include <limits>

namespace
{
// With no name given the label has no object name, which is enough for plain captions.
QLabel* Label(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

QWizardPage* Page(const char* name, const QString& title)
{
    auto* page = new QWizardPage;
    page->setObjectName(QLatin1String(name));
    page->setTitle(title);
    return page;
}

// Undoes what reading a project does to the program's layer settings: the
// calibration pattern is a file of its own, not the user's design.
class LayerSettingsGuard
{
public:
    // Copies the contents of the settings in both lists, with the image flag off and on. The
    // pointers are kept as well, because the destructor writes the contents back into the same
    // objects; they have to stay alive as long as the guard.
    LayerSettingsGuard()
    {
        for (bool image : {false, true})
            for (CutSetting* setting : CopyCutSettingList(image))
                if (setting)
                    m_saved.append({setting, *setting});
    }
    ~LayerSettingsGuard()
    {
        for (auto& [setting, copy] : m_saved)
            *setting = copy;
    }

private:
    QList<std::pair<CutSetting*, CutSetting>> m_saved;
};

// The bed of the 100-unit calibration field for one Start, put back after.
class BedSizeScope
{
public:
    explicit BedSizeScope(const Point2& size) : m_saved(GetAppGlobals().workspace.bedSize)
    {
        GetAppGlobals().workspace.bedSize = size;
    }
    ~BedSizeScope() { GetAppGlobals().workspace.bedSize = m_saved; }

private:
    Point2 m_saved;
};
} // namespace

// Takes 85% of the field and moves up to a multiple of ten. The added 0.5 keeps the result from
// falling below 85%: a field of 300 gives 25.5 + 0.5 = 26 and so 260, and 110 gives 9.85, rounded
// to 10 and so 100. Values that would not fit an int give 0.
int GalvoCorrectionWizard::ProposedBoxSize(float field)
{
    const float v = field * 0.85f / 10.0f + 0.5f;
    if (!std::isfinite(v) || std::fabs(v) > 1.0e8f)
        return 0;
    return 10 * int(std::round(v));
}

GalvoCorrectionWizard::GalvoCorrectionWizard(QWidget* parent) : QWizard(parent)
{
    setObjectName(QStringLiteral("GalvoCorrectionWizard"));
    setWindowTitle(tr("Galvo Lens Calibration"));
    resize(927, 670);
    setWizardStyle(QWizard::MacStyle);
    RegisterBuiltInResources();
    setPixmap(QWizard::BackgroundPixmap, QPixmap(QStringLiteral(":/res/icons/logo-blur.png")));
    setButtonText(QWizard::NextButton, tr("Next", "go to the next page"));
    // The pages come before connectSlotsByName, which finds the widgets by object name. It also
    // means that the values set while building do not run the slots.
    BuildPages();
    QMetaObject::connectSlotsByName(this);

    Protocol* current = GetCurrentProtocol();
    // Only a galvo driver is kept. Without one the wizard still runs, but it neither resets nor
    // reloads any driver settings through this member.
    driver = current && current->IsGalvo() ? current : nullptr;
    fieldSize = 300.0f;
    if (driver && driver->device)
        fieldSize = driver->device->width;
    // A NaN would pass through std::clamp unchanged and could not be converted to an int below, so
    // it is replaced first. The clamp limits match the range of the field box.
    if (!std::isfinite(fieldSize))
        fieldSize = 300.0f;
    fieldSize = std::round(std::clamp(fieldSize, 10.0f, 2000.0f));
    boxSize = float(ProposedBoxSize(fieldSize));
    sbFieldSize->setValue(int(fieldSize));
    // The field slot sets the box only when the value changed.
    on_sbFieldSize_valueChanged(sbFieldSize->value());
    // The test marking has to show the lens without an earlier correction, or the measurements
    // would describe the remaining error only. The destructor's LoadSettings is the counterpart.
    if (driver)
        driver->ResetGalvoSettings();
    SetupOrientationButtons();
}

// testShapes holds plain pointers into project, so it is emptied first. The project goes before
// testCut because its shapes point to that setting as their layer.
GalvoCorrectionWizard::~GalvoCorrectionWizard()
{
    testShapes.clear();
    project.reset();
    testCut.reset();
    if (driver)
        driver->LoadSettings();
}

// Creates the six pages and stores the widgets that the other methods use. The page numbers are
// fixed: on_GalvoCorrectionWizard_currentIdChanged acts on them, so a page put in between means
// changing the cases there too. The object names also matter, since the slots are connected by
// them.
void GalvoCorrectionWizard::BuildPages()
{
    // 0: field and box.
    QWizardPage* p0 = Page("Pg1_Size", tr("Field Size & Test Area"));
    {
        auto* v = new QVBoxLayout(p0);
        QLabel* intro =
            Label(tr("<html><head/><body><p>Before you start, make sure you have chosen the correct laser "
                     "source in the "
                     "Device Settings window.</p><p>You will need material that you can mark with "
                     "high-contrast, large "
                     "enough to cover the working area of your laser.</p><p>For fiber lasers, black "
                     "construction paper "
                     "works well.<br/>For CO2 lasers, you can use white paper.</p></body></html>"),
                  p0, "label");
        intro->setWordWrap(true);
        v->addWidget(intro);
        auto* group = new QGroupBox(tr("Size information:"), p0);
        group->setObjectName(QStringLiteral("groupBox"));
        auto* g = new QGridLayout(group);
        sbFieldSize = new QSpinBox(group);
        sbFieldSize->setObjectName(QStringLiteral("sbFieldSize"));
        // The lower limit of 10 also keeps the percentage in on_sbBoxSize_valueChanged from
        // dividing by zero.
        sbFieldSize->setRange(10, 2000);
        sbFieldSize->setSingleStep(10);
        sbFieldSize->setValue(300);
        sbFieldSize->setSuffix(tr("mm"));
        sbBoxSize = new QSpinBox(group);
        sbBoxSize->setObjectName(QStringLiteral("sbBoxSize"));
        sbBoxSize->setRange(5, 2000);
        sbBoxSize->setSingleStep(10);
        sbBoxSize->setValue(280);
        sbBoxSize->setSuffix(tr("mm"));
        lblBoxPercent = Label(tr("80% of field    (about 85% to 90% is ideal)"), group, "lblBoxPercent");
        g->addWidget(Label(tr("Enter the working area of this lens:"), group, "label_17"), 0, 0);
        g->addWidget(sbFieldSize, 0, 1);
        g->addWidget(Label(tr("Enter the size of the box to output:"), group, "label_18"), 1, 0);
        g->addWidget(sbBoxSize, 1, 1);
        g->addWidget(lblBoxPercent, 2, 0, 1, 2);
        v->addWidget(group);
        v->addStretch(1);
    }
    setPage(0, p0);

    // 1: output settings and the test marking.
    QWizardPage* p1 = Page("Pg2_Settings", tr("Laser Output Settings"));
    {
        auto* v = new QVBoxLayout(p1);
        auto* step1 = new QGroupBox(tr("Step 1 - Set output parameters"), p1);
        step1->setObjectName(QStringLiteral("groupBox_2"));
        auto* g = new QGridLayout(step1);
        sbSpeed = new QSpinBox(step1);
        sbSpeed->setObjectName(QStringLiteral("sbSpeed"));
        sbSpeed->setRange(10, 5000);
        sbSpeed->setValue(300);
        sbSpeed->setSuffix(tr("mm/sec"));
        sbPower = new QDoubleSpinBox(step1);
        sbPower->setObjectName(QStringLiteral("sbPower"));
        sbPower->setRange(0.5, 100.0);
        sbPower->setValue(20.0);
        sbPower->setSuffix(QStringLiteral("%"));
        sbFreq = new QDoubleSpinBox(step1);
        sbFreq->setObjectName(QStringLiteral("sbFreq"));
        sbFreq->setRange(0.5, 2000.0);
        sbFreq->setSingleStep(10.0);
        sbFreq->setDecimals(2);
        sbFreq->setValue(30.0);
        sbFreq->setSuffix(tr("kHz"));
        sbQPulse = new QSpinBox(step1);
        sbQPulse->setObjectName(QStringLiteral("sbQPulse"));
        sbQPulse->setRange(1, 1000);
        sbQPulse->setValue(200);
        sbQPulse->setSuffix(tr("ns"));
        const std::pair<QString, QWidget*> rows[] = {{tr("Speed"), sbSpeed},
                                                     {tr("Power"), sbPower},
                                                     {tr("Frequency"), sbFreq},
                                                     {tr("Q-Pulse"), sbQPulse}};
        int r = 0;
        for (const auto& [text, box] : rows)
        {
            g->addWidget(Label(text, step1), r, 0);
            g->addWidget(box, r++, 1);
        }
        v->addWidget(step1);
        auto* step2 = new QGroupBox(tr("Step 2 - Test the scale, then mark the output"), p1);
        step2->setObjectName(QStringLiteral("groupBox_3"));
        auto* h = new QHBoxLayout(step2);
        auto button = [step2](const char* name, const QString& text, const char* icon)
        {
            auto* b = new QPushButton(QIcon(QLatin1String(icon)), text, step2);
            b->setObjectName(QLatin1String(name));
            // Inside a dialog a push button is an auto-default button unless told otherwise.
            // Turning that off keeps the Enter key in one of the number boxes from pressing Start.
            b->setAutoDefault(false);
            return b;
        };
        pbStart = button("pbStart", tr("Start"), ":/res/icons/play-128.png");
        pbFrame = button("pbFrame", tr("Frame"), ":/res/icons/square-dashed-rounded-128.png");
        pbStop = button("pbStop", tr("Stop"), ":/res/icons/stop-128.png");
        h->addWidget(pbStart);
        h->addWidget(pbFrame);
        h->addWidget(pbStop);
        v->addWidget(step2);
        v->addStretch(1);
    }
    setPage(1, p1);

    // 2: orientation.
    QWizardPage* p2 = Page("Pg3_Orientation", tr("Orientation"));
    {
        auto* v = new QVBoxLayout(p2);
        v->addWidget(
            Label(tr("Select the image below that matches the result from your laser."), p2, "label_3"));
        v->addWidget(Label(tr("Note that only one of these will be an exact match, so choose carefully."), p2,
                           "label_7"));
        auto* g = new QGridLayout;
        auto* exclusive = new QButtonGroup(p2);
        // One button per combination of the three orientation flags. The code is both the button's
        // index and, as three binary digits, the end of its name, so code 5 is pb_Orient_101.
        for (int code = 0; code < 8; ++code)
        {
            auto* b = new QPushButton(p2);
            const QString bits = QString::number(code, 2).rightJustified(3, QLatin1Char('0'));
            b->setObjectName(QStringLiteral("pb_Orient_") + bits);
            b->setCheckable(true);
            b->setAutoExclusive(true);
            b->setAutoDefault(false);
            b->setDefault(false);
            b->setIconSize(QSize(96, 96));
            exclusive->addButton(b, code);
            orientButtons[code] = b;
            g->addWidget(b, code / 4, code % 4);
        }
        // One button is checked from the start, so GetOrientation has an answer even if the user
        // just clicks Next.
        orientButtons[0]->setChecked(true);
        v->addLayout(g);
        v->addWidget(Label(tr("Click Next when ready."), p2, "label_8"));
        v->addStretch(1);
    }
    setPage(2, p2);

    // 3 and 4: the measurements.
    auto measurePage = [this](const char* name, const QString& title, const char* textName,
                              const QString& text, const char* pictureName, QLabel*& picture,
                              const char* groupName, QDoubleSpinBox** boxes, const char* boxPrefix)
    {
        QWizardPage* page = Page(name, title);
        auto* h = new QHBoxLayout(page);
        auto* left = new QVBoxLayout;
        QLabel* info = Label(text, page, textName);
        info->setWordWrap(true);
        left->addWidget(info);
        picture = Label(QString(), page, pictureName);
        left->addWidget(picture, 1);
        h->addLayout(left, 2);
        auto* group = new QGroupBox(tr("Measurements"), page);
        group->setObjectName(QLatin1String(groupName));
        auto* g = new QGridLayout(group);
        for (int i = 0; i < 6; ++i)
        {
            auto* box = new QDoubleSpinBox(group);
            box->setObjectName(QLatin1String(boxPrefix) + QString::number(i + 1));
            // These limits hold for the preset too: a value outside them is clamped by the box.
            box->setRange(10.0, 2000.0);
            box->setDecimals(3);
            box->setSuffix(tr("mm"));
            boxes[i] = box;
            g->addWidget(Label(tr("Distance %1:").arg(i + 1), group), i, 0);
            g->addWidget(box, i, 1);
        }
        g->setRowStretch(6, 1);
        h->addWidget(group, 1);
        return page;
    };
    setPage(3, measurePage(
                   "Pg4_Horizontal", tr("Horizontal Measurements"), "label_9",
                   tr("<html><head/><body><p>Carefully measure the distance from each indicated point to the "
                      "vertical center line.</p><p>Enter the measurements in the corresponding boxes on the "
                      "right.</p></body></html>"),
                   "lblMeasure_H", lblMeasure_H, "groupBox_4", sbH, "sb_HPoint"));
    setPage(4,
            measurePage(
                "Pg5_Vertical", tr("Vertical Measurements"), "label_26",
                tr("<html><head/><body><p>Carefully measure the distance from each indicated point to the "
                   "horizontal center line.</p><p>Enter the measurements in the corresponding boxes on the "
                   "right.</p></body></html>"),
                "lblMeasure_V", lblMeasure_V, "groupBox_5", sbV, "sb_VPoint"));

    // 5: results.
    QWizardPage* p5 = Page("Pg6_Complete", tr("Results"));
    {
        auto* v = new QVBoxLayout(p5);
        auto* h = new QHBoxLayout;
        // Builds the result group for one galvo. n goes into the object names, and the label
        // pointers come back through the references for ShowResults to fill.
        auto galvoGroup = [p5](const char* name, const QString& title, QLabel*& axis, QLabel*& scale,
                               QLabel*& bulge, QLabel*& skew, QLabel*& trapezoid, int n)
        {
            auto* group = new QGroupBox(title, p5);
            group->setObjectName(QLatin1String(name));
            auto* g = new QGridLayout(group);
            const QString prefix = QStringLiteral("lblG%1").arg(n);
            axis = Label(QString(), group);
            axis->setObjectName(prefix + QStringLiteral("Axis"));
            scale = Label(QStringLiteral("100%"), group);
            scale->setObjectName(prefix + QStringLiteral("Scale"));
            bulge = Label(QStringLiteral("1.000"), group);
            bulge->setObjectName(prefix + QStringLiteral("Bulge"));
            skew = Label(QStringLiteral("1.000"), group);
            skew->setObjectName(prefix + QStringLiteral("Skew"));
            trapezoid = Label(QStringLiteral("1.000"), group);
            trapezoid->setObjectName(prefix + QStringLiteral("Trapezoid"));
            const std::pair<QString, QLabel*> rows[] = {{tr("Axis:"), axis},
                                                        {tr("Scale:"), scale},
                                                        {tr("Bulge:"), bulge},
                                                        {tr("Skew:"), skew},
                                                        {tr("Trapezoid:"), trapezoid}};
            int r = 0;
            for (const auto& [text, label] : rows)
            {
                g->addWidget(Label(text, group), r, 0);
                g->addWidget(label, r++, 1);
            }
            return group;
        };
        h->addWidget(galvoGroup("groupBox_7", tr("Galvo 1:"), lblG1Axis, lblG1Scale, lblG1Bulge, lblG1Skew,
                                lblG1Trapezoid, 1));
        h->addWidget(galvoGroup("groupBox_9", tr("Galvo 2:"), lblG2Axis, lblG2Scale, lblG2Bulge, lblG2Skew,
                                lblG2Trapezoid, 2));
        auto* field = new QGroupBox(tr("Field:"), p5);
        field->setObjectName(QStringLiteral("groupBox_8"));
        auto* g = new QGridLayout(field);
        lblRecommended = Label(QStringLiteral("175mm"), field, "lblRecommended");
        lblMaxField = Label(QStringLiteral("175mm"), field, "lblMaxField");
        cbMaximizeArea = new QCheckBox(tr("Maximize working area"), field);
        cbMaximizeArea->setObjectName(QStringLiteral("cbMaximizeArea"));
        g->addWidget(Label(tr("Recommended:"), field), 0, 0);
        g->addWidget(lblRecommended, 0, 1);
        g->addWidget(Label(tr("Maximum size:"), field), 1, 0);
        g->addWidget(lblMaxField, 1, 1);
        g->addWidget(cbMaximizeArea, 2, 0, 1, 2);
        h->addWidget(field);
        v->addLayout(h);
        lblWarning = Label(QString(), p5, "lblWarning");
        lblWarning->setWordWrap(true);
        lblWarning->setStyleSheet(QStringLiteral("color: #c0392b; font-weight: bold;"));
        // Hidden until UpdateFieldResults finds a result that cannot be used.
        lblWarning->setVisible(false);
        v->addWidget(lblWarning);
        v->addWidget(
            Label(tr("Click 'Done' to apply these results to your device settings."), p5, "label_22"));
        QLabel* done = Label(tr("<html><head/><body><p>Calibration is complete.  The field size has been "
                                "adjusted to give you the "
                                "largest usable area.</p><p>Note that outside the specified field for the "
                                "lens, power may decrease "
                                "slightly due to increased spot size and reduced focus.</p></body></html>"),
                             p5, "label_35");
        done->setWordWrap(true);
        v->addWidget(done);
        v->addStretch(1);
    }
    setPage(5, p5);
}

// --- field and box

void GalvoCorrectionWizard::on_sbFieldSize_valueChanged(int value)
{
    fieldSize = float(value);
    sbBoxSize->setValue(ProposedBoxSize(fieldSize));
    // Called directly because the box sends no signal when the proposal stays the same, yet the
    // percentage still changes. Going from 300 to 305 leaves the box at 260, but the share falls
    // from 86.7% to 85.2%.
    on_sbBoxSize_valueChanged(sbBoxSize->value());
}

// Also runs when the user picks a box size by hand, so the proposal is only a starting value. A
// later change of the field size replaces it again.
void GalvoCorrectionWizard::on_sbBoxSize_valueChanged(int value)
{
    boxSize = float(value);
    lblBoxPercent->setText(tr("%1% of field.  (About 85% to 90% is ideal)")
                               .arg(double(boxSize / fieldSize * 100.0f), 0, 'f', 1));
}

// --- orientation

int GalvoCorrectionWizard::GetOrientation() const
{
    for (int code = 0; code < 8; ++code)
        if (orientButtons[code] && orientButtons[code]->isChecked())
            return code;
    return 0;
}

// Shows a picture as a laser with the given axis setup would mark it. QTransform puts each new
// step in front of the earlier ones, so the reversal written last is applied to the picture first
// and the swap after it.
QPixmap GalvoCorrectionWizard::OrientImage(const QPixmap& picture, bool swapped, bool xReversed,
                                           bool yReversed)
{
    QTransform t;
    if (swapped)
    {
        // The turn and the flip together exchange x and y, with y taken as pointing up. The top
        // right corner stays where it is and the top left one moves to the bottom right.
        t.rotate(-90.0);
        t.scale(1.0, -1.0);
    }
    t.scale(xReversed ? -1.0 : 1.0, yReversed ? -1.0 : 1.0);
    return picture.transformed(t, Qt::FastTransformation);
}

// The user compares these pictures with the real marking. They come from the same OrientImage call
// that later turns the guide, so the chosen button and the guide agree.
void GalvoCorrectionWizard::SetupOrientationButtons()
{
    const QPixmap figure(QStringLiteral(":/res/graphics/OrientationDragon.png"));
    for (int code = 0; code < 8; ++code)
    {
        const QPixmap p = code == 0 ? figure
                                    : OrientImage(figure, (code & AxesSwappedMask) != 0,
                                                  (code & XReversedMask) != 0, (code & YReversedMask) != 0);
        orientButtons[code]->setIcon(QIcon(p));
    }
}

// Draws a line with a head at both ends and the number beside its middle. The ends must differ, as
// the direction is taken from their difference.
void GalvoCorrectionWizard::DrawMeasureArrow(QPainter& painter, const Point2& p1, const Point2& p2,
                                             int number)
{
    const Point2 u = (p2 - p1).Normalized();
    // At right angles to the arrow. For an arrow to the right this points up the screen, so the
    // first horizontal arrow, from (39, 35) to (234, 35), gets its number at (136.5, 31).
    const Point2 v(u.y, -u.x);
    auto q = [](const Point2& p) { return QPointF(double(p.x), double(p.y)); };
    const QColor colour(128, 0, 0, 255);
    painter.setPen(QPen(colour, 2));
    painter.drawLine(q(p1), q(p2));
    painter.drawLine(q(p1), q(p1 + u * 8.0f + v * 8.0f));
    painter.drawLine(q(p1), q(p1 + u * 8.0f - v * 8.0f));
    painter.drawLine(q(p2), q(p2 - u * 8.0f + v * 8.0f));
    painter.drawLine(q(p2), q(p2 - u * 8.0f - v * 8.0f));
    painter.setPen(QPen(colour, 1));
    painter.drawText(q((p1 + p2) / 2.0f + v * 4.0f), QString::number(number));
}

// Turns the guide first and draws the arrows afterwards. That way the arrows and their numbers
// stay in the same places for every orientation, and arrow n always belongs to box n.
QPixmap GalvoCorrectionWizard::GuidePicture(bool vertical) const
{
    QPixmap guide(QStringLiteral(":/res/graphics/CalibrationGuide.png"), nullptr, Qt::ColorOnly);
    const int o = GetOrientation();
    guide =
        OrientImage(guide, (o & AxesSwappedMask) != 0, (o & XReversedMask) != 0, (o & YReversedMask) != 0);
    static const Point2 horizontal[6][2] = {{{39, 35}, {234, 35}},   {{244, 35}, {439, 35}},
                                            {{39, 239}, {234, 239}}, {{244, 239}, {439, 239}},
                                            {{39, 444}, {234, 444}}, {{244, 444}, {444, 444}}};
    // The order is left, middle, right along the top and then the same along the bottom.
    // ComputeCorrection relies on this order when it gives the distances to grid points.
    static const Point2 verticals[6][2] = {{{34, 44}, {34, 234}},    {{239, 44}, {239, 234}},
                                           {{444, 44}, {444, 234}},  {{34, 244}, {34, 434}},
                                           {{239, 244}, {239, 434}}, {{444, 244}, {444, 434}}};
    QPainter painter(&guide);
    for (int n = 0; n < 6; ++n)
    {
        const auto& arrow = vertical ? verticals[n] : horizontal[n];
        DrawMeasureArrow(painter, arrow[0], arrow[1], n + 1);
    }
    painter.end();
    return guide;
}

// --- the test job

void GalvoCorrectionWizard::AssignCutSetting(Shape* shape, CutSetting* setting)
{
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            AssignCutSetting(child, setting);
        return;
    }
    shape->layer = setting;
}

// Loads the built-in pattern and puts all of its shapes on one line setting of its own. On failure
// it returns false with project, testCut and testShapes empty, so no half-loaded pattern is left
// behind.
bool GalvoCorrectionWizard::LoadCalibrationProject()
{
    // The same order as in the destructor: first the pointers, then the shapes, then the setting
    // they refer to.
    testShapes.clear();
    project.reset();
    testCut.reset();
    QFile file(QStringLiteral(":/res/misc/GalvoCalibration.kwrk2"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    auto loaded = std::make_unique<Project>();
    {
        // The guard lives only for this block, so the program's layer settings are back before the
        // shapes get the test setting, also when loading fails.
        const LayerSettingsGuard keepLayers;
        if (!ProjectFileIO(*loaded).Load(&file))
            return false;
    }
    testCut = std::make_unique<CutSetting>();
    testCut->SubLayers()[0].type = CutType_Line;
    for (Shape* shape = loaded->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
    {
        AssignCutSetting(shape, testCut.get());
        testShapes.append(shape);
    }
    // PrepareJob uses the entries 0 to 5 by position, so fewer than six shapes cannot be used. The
    // order of the shapes in the file matters for the same reason.
    if (testShapes.size() < 6)
    {
        testShapes.clear();
        testCut.reset();
        return false;
    }
    project = std::move(loaded);
    return true;
}

// Fits the pattern to the chosen box size and fills in the output settings. It loads the pattern
// again each time, because the moves and the scaling below change the shapes and would otherwise
// add up from one click to the next.
bool GalvoCorrectionWizard::PrepareJob()
{
    if (!LoadCalibrationProject())
        return false;
    const float r = boxSize / fieldSize;
    const float e = 50.0f - 50.0f * r;
    const Point2 moves[4] = {Point2(0.0f, e), Point2(e, 0.0f), Point2(0.0f, -e), Point2(-e, 0.0f)};
    for (int i = 0; i < 4; ++i)
    {
        // Entries 2 to 5 are the four edges, each moved toward the middle along one axis, in the
        // order of the moves above.
        Shape* edge = testShapes.at(2 + i);
        XForm m = edge->transform;
        m.Translate(moves[i]);
        edge->SetTransform(m);
    }
    Shape* figure = testShapes.at(1);
    XForm m = figure->transform;
    m.Scale(r, r);
    figure->SetTransform(m);

    CutSubLayer& sub = testCut->SubLayers()[0];
    // The speed is converted to the 100-unit field as well. In a 300 mm field, 300 mm/sec becomes
    // 100 units per second, which gives the asked speed once the pattern is spread over the whole
    // lens.
    sub.speed = 100.0f / fieldSize * float(sbSpeed->value());
    // Minimum and maximum are equal, so the marking does not vary its power.
    sub.minPower = float(sbPower->value());
    sub.maxPower = float(sbPower->value());
    // The box shows kHz and the setting takes Hz: 30 becomes 30000.
    sub.frequency = qint32(std::trunc(sbFreq->value() * 1000.0));
    sub.QPulseWidth = float(sbQPulse->value());
    return true;
}

// Builds the pattern from the current boxes and starts it. It quietly does nothing if the pattern
// cannot be loaded or no job hooks are installed.
void GalvoCorrectionWizard::on_pbStart_clicked()
{
    if (!PrepareJob())
        return;
    JobRoadHooks* hooks = GetJobRoadHooks();
    if (!hooks)
        return;
    JobRunScope scope;
    scope.SetCutSelected(false);
    scope.SetCutOptimization(false);
    scope.SetPref(&AppPrefs::SimpleMode, false);
    // The bed has to match the 100-unit pattern while the job is built. The old size comes back
    // when this function returns, on whichever path.
    const BedSizeScope bed(Point2(100.0f, 100.0f));
    // Shape 0 is neither moved nor scaled in PrepareJob, so the bounds passed here are the same
    // for every box size.
    hooks->BuildJobWithStartFrom(testShapes, testShapes.at(0)->GetBounds(), JobAction::Start, nullptr, this);
}

void GalvoCorrectionWizard::on_pbFrame_clicked()
{
    if (!PrepareJob())
        return;
    // Copied out of the dialog, because the dialog is gone by the time the value is used.
    bool startRequested = false;
    {
        FrameAdvanced dialog(this);
        dialog.driver = GetCurrentProtocol();
        dialog.SetJob(testShapes);
        // The pattern is not the user's design: nothing in it is moved,
        // scaled or written back, and no repeat or counter is offered.
        dialog.SetOptions(false, false, false, false, false);
        dialog.SetMode(2);
        dialog.StartFraming();
        dialog.UpdateModeStatus();
        // When runFrameDialog is set it is called in place of the modal exec, and startRequested
        // is read in the same way afterwards.
        if (runFrameDialog)
            runFrameDialog(dialog);
        else
            dialog.exec();
        startRequested = dialog.startRequested;
    }
    if (startRequested)
        QTimer::singleShot(1, this, &GalvoCorrectionWizard::on_pbStart_clicked);
}

// Asks for the current protocol at the time of the click and not for the driver kept by the
// constructor, so it also works when that one was not a galvo.
void GalvoCorrectionWizard::on_pbStop_clicked()
{
    if (Protocol* current = GetCurrentProtocol())
        current->Stop();
}

// --- pages

void GalvoCorrectionWizard::on_GalvoCorrectionWizard_currentIdChanged(int id)
{
    switch (id)
    {
    case 0:
        sbFieldSize->setFocus();
        break;
    case 1:
        sbSpeed->setFocus();
        // Presets the distances to what a perfect lens would give, half the box: 130 for a box of
        // 260. This happens each time the output page is shown, so going back to it discards
        // measurements already entered.
        for (QDoubleSpinBox* box : sbH)
            box->setValue(double(boxSize / 2.0f));
        for (QDoubleSpinBox* box : sbV)
            box->setValue(double(boxSize / 2.0f));
        break;
    case 3:
        sbH[0]->setFocus();
        sbH[0]->selectAll();
        // Drawn on entry and not when the page is built, since the orientation may have changed in
        // the meantime.
        lblMeasure_H->setPixmap(GuidePicture(false));
        break;
    case 4:
        sbV[0]->setFocus();
        sbV[0]->selectAll();
        lblMeasure_V->setPixmap(GuidePicture(true));
        break;
    case 5:
        // Solved again on every visit, so measurements corrected after going back are taken in.
        // ShowResults reads the grid and has to come second.
        ComputeCorrection();
        ShowResults();
        break;
    default:
        break;
    }
}

// Turns the measured lengths into the positions of nine points around the centre. The user enters
// plain distances from the centre lines; the sign comes from where the point lies, with x to the
// right and y up.
void GalvoCorrectionWizard::ComputeCorrection()
{
    float H[6];
    float V[6];
    for (int i = 0; i < 6; ++i)
    {
        H[i] = float(sbH[i]->value());
        V[i] = float(sbV[i]->value());
    }
    grid.Init(fieldSize, boxSize / fieldSize);
    // The first index is the column from the left, the second the row from the top. With a perfect
    // box of 260 this point is (-130, 130).
    grid.SetPoint(0, 0, Point2(-H[0], V[0]));
    grid.SetPoint(1, 0, Point2(0.0f, V[1]));
    grid.SetPoint(2, 0, Point2(H[1], V[2]));
    grid.SetPoint(0, 1, Point2(-H[2], 0.0f));
    // The centre and the points on a centre line have a zero coordinate by definition, so they
    // need no measurement for it.
    grid.SetPoint(1, 1, Point2(0.0f, 0.0f));
    grid.SetPoint(2, 1, Point2(H[3], 0.0f));
    grid.SetPoint(0, 2, Point2(-H[4], -V[3]));
    grid.SetPoint(1, 2, Point2(0.0f, -V[4]));
    grid.SetPoint(2, 2, Point2(H[5], -V[5]));
    grid.Solve();
}

// Decides whether the solved values may be shown as valid and written to the device. The scales
// must also be above zero, since UpdateFieldResults divides by the larger one.
bool GalvoCorrectionWizard::ResultsUsable() const
{
    for (float v : {grid.scaleX, grid.scaleY, grid.bulgeX, grid.bulgeY, grid.trapezoidX, grid.trapezoidY})
        if (!std::isfinite(v))
            return false;
    return grid.scaleX > 0.0f && grid.scaleY > 0.0f;
}

// The grid knows only X and Y, while the device settings are per galvo. When the axes are swapped,
// galvo 1 gets the Y values and galvo 2 the X values.
void GalvoCorrectionWizard::ShowResults()
{
    const int o = GetOrientation();
    const bool s = (o & AxesSwappedMask) != 0;
    QString a = tr("X axis");
    if (o & XReversedMask)
        a += QLatin1Char(' ') + tr("(reversed)", "laser axis is reversed");
    QString b = tr("Y axis");
    if (o & YReversedMask)
        b += QLatin1Char(' ') + tr("(reversed)", "laser axis is reversed");
    // Swapped after the texts are complete, so a reversed mark stays with its axis.
    if (s)
        std::swap(a, b);
    lblG1Axis->setText(a);
    lblG2Axis->setText(b);
    auto four = [](float v) { return QString::number(double(v), 'f', 4); };
    lblG1Bulge->setText(four(s ? grid.bulgeY : grid.bulgeX));
    lblG1Trapezoid->setText(four(s ? grid.trapezoidY : grid.trapezoidX));
    lblG2Bulge->setText(four(s ? grid.bulgeX : grid.bulgeY));
    lblG2Trapezoid->setText(four(s ? grid.trapezoidX : grid.trapezoidY));
    UpdateFieldResults();
}

// Works out the field and scales that will be written, and shows them. It starts from the grid
// each time and leaves the grid unchanged, so switching the check box on and off does not enlarge
// the field twice.
void GalvoCorrectionWizard::UpdateFieldResults()
{
    const float F = grid.fieldSize;
    float kx = grid.scaleX;
    float ky = grid.scaleY;
    float field = F;
    const bool usable = ResultsUsable();
    if (usable && cbMaximizeArea->isChecked())
    {
        // The larger scale sets the limit. Below 1 both axes have range to spare, and the field
        // can grow until the larger one reaches 1.
        const float m = std::max(kx, ky);
        if (m < 1.0f)
        {
            const double whole = std::trunc(double(F) / double(m));
            // An enormous enlargement is no field a lens has.
            if (whole < 1.0e6)
            {
                // Rounds down to an even number of millimetres, which keeps the scales from
                // passing 1. With F = 300 and scales of 0.9 and 0.8, 333.3 becomes 332, and the
                // scales become 0.996 and 0.885.
                field = float(2.0 * std::trunc(std::trunc(whole) / 2.0));
                kx *= field / F;
                ky *= field / F;
            }
        }
    }
    // on_GalvoCorrectionWizard_finished writes these members. They are plain factors; only the
    // labels below show percent.
    resultField = field;
    resultScaleX = kx;
    resultScaleY = ky;
    const bool s = (GetOrientation() & AxesSwappedMask) != 0;
    auto four = [](float v) { return QString::number(double(v), 'f', 4); };
    lblG1Scale->setText(four(100.0f * (s ? ky : kx)));
    lblG2Scale->setText(four(100.0f * (s ? kx : ky)));
    lblMaxField->setText(QString::number(double(field), 'g', 6));
    lblRecommended->setText(QString::number(double(F), 'g', 6));
    lblWarning->setVisible(!usable);
    lblWarning->setText(
        usable ? QString()
               : tr("These measurements give no usable correction (the test box may be too small "
                    "for this field). Nothing will be written to the device; go back and check the "
                    "box size and the distances."));
}

// The measurements are unaffected, so nothing is solved again; only the field and the scales are
// worked out anew.
void GalvoCorrectionWizard::on_cbMaximizeArea_stateChanged(int)
{
    UpdateFieldResults();
}

// Writes the result to the device, unless the wizard was cancelled, there is no device or the
// result is not usable. In those cases the record stays as it was.
void GalvoCorrectionWizard::on_GalvoCorrectionWizard_finished(int result)
{
    DeviceRecord* device = GetCurrentDevice();
    if (result == 0 || !device)
        return;
    // Brings the result members in line with the check box and orientation as they are now, before
    // anything is written.
    UpdateFieldResults();
    // Infinite or negative factors would leave the marker unusable.
    if (!ResultsUsable())
        return;
    const int o = GetOrientation();
    const bool s = (o & AxesSwappedMask) != 0;
    // Field and scales belong together: the scales were adjusted to this field size, so one must
    // not be written without the other.
    device->width = resultField;
    device->height = resultField;
    device->SetSettingBool(QLatin1StringView("Galvo_1_is_X"), !s);
    device->SetSettingFloat(QLatin1StringView("Galvo_1_Sign"), (o & XReversedMask) ? -1.0f : 1.0f);
    device->SetSettingFloat(QLatin1StringView("Galvo_2_Sign"), (o & YReversedMask) ? -1.0f : 1.0f);
    // The same exchange for swapped axes as in ShowResults, so the device gets the values the user
    // saw for each galvo.
    device->SetSettingFloat(QLatin1StringView("Galvo_1_Scale"), s ? resultScaleY : resultScaleX);
    device->SetSettingFloat(QLatin1StringView("Galvo_1_Bulge"), s ? grid.bulgeY : grid.bulgeX);
    device->SetSettingFloat(QLatin1StringView("Galvo_1_Trapezoid"), s ? grid.trapezoidY : grid.trapezoidX);
    device->SetSettingFloat(QLatin1StringView("Galvo_2_Scale"), s ? resultScaleX : resultScaleY);
    device->SetSettingFloat(QLatin1StringView("Galvo_2_Bulge"), s ? grid.bulgeX : grid.bulgeY);
    device->SetSettingFloat(QLatin1StringView("Galvo_2_Trapezoid"), s ? grid.trapezoidX : grid.trapezoidY);
    // Comes after all the values are stored, so that the driver loads the new ones.
    if (Protocol* current = GetCurrentProtocol())
        current->LoadSettings();
}
