/*
 * Builds a two-page dialog, keeps the cut settings of the alignment pattern in step with its
 * controls, and leads the user through pages and steps. Page 0 sets up and runs the pattern job;
 * page 1 shows the live picture and walks a step counter whose range depends on the mode. Next and
 * Back use up the steps before they change the page, and OnPageChanged then starts or stops the
 * stream and loads a new lens record. The constructor builds the form first and connects the slots
 * by name last, so its own writes to the controls do not run the on_ slots. Frame jobs share the
 * markers layer and the lens record with the wizard, so the destructor ends the stream and the
 * queue before it frees anything.
 */
#include "camera/wizards/HeadCameraAlignmentWizard.h"
#include "camera/wizards/WizardJog.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/LayerHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/cutsettings/CutSettingEdit.h"
#include "dialogs/cutsettings/CutSettingEditGalvo.h"
#include "widgets/BitmapInteractionWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{
QPushButton* IconButton(QWidget* parent, const char* name, const QString& text, const QString& tip,
                        const char* icon)
{
    auto* b = new QPushButton(text, parent);
    // The object name is what connectSlotsByName matches: a button named pbStart gets
    // on_pbStart_clicked. With a different name here the slot is no longer called, and the code
    // still compiles.
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    if (icon != nullptr)
        b->setIcon(QIcon(QString::fromLatin1(icon)));
    // Push buttons in a QDialog are auto-default, so Enter pressed in a spin box would click one
    // of them. With this off, confirming a typed power cannot start a job.
    b->setAutoDefault(false);
    return b;
}

QDoubleSpinBox* Box(QWidget* parent, const char* name, double min, double max, double step, int decimals,
                    double value)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(decimals);
    // The range goes in before the value because a new QDoubleSpinBox ends at 99.99 and would
    // clamp a larger value.
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setValue(value);
    return box;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    // A null name is for plain captions that no slot or lookup refers to.
    if (name != nullptr)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Needs a setting that already has a sub-layer 0 and writes only to that one. Minimum and maximum
// power are equal because the form has a single power box for both. The constructor puts the same
// 10 and 100 into the boxes without running their slots, so the numbers in both places must change
// together.
void SetupPatternSetting(CutSetting* setting, CutType type)
{
    CutSubLayer& sub = setting->SubLayers()[0];
    sub.type = type;
    sub.minPower = 10.0f;
    sub.maxPower = 10.0f;
    sub.speed = 100.0f;
    sub.runBlower = false;
    sub.autoBlower = false;
}

// What the frame pipeline logs.
const TagBoardWizard::PipelineLog kPipelineLog{nullptr, "container went away!", "  capture stream closed",
                                               "processCapturedFrame cancelled, !dialog_exists"};

// A millimetre value shown in `units` with the given range.
void SetLength(const Units& units, QDoubleSpinBox* box, float mm, float min, float max, float step,
               int decimals)
{
    // Range and value are replaced one after the other; the blocker keeps these in-between states
    // from being announced as user input.
    const QSignalBlocker block(box);
    box->setRange(double(min), double(max));
    box->setValue(double(mm));
    UnitSpinBox::SetLengthValue(units, box, min, max, step, decimals);
}
} // namespace

HeadCameraAlignmentWizard::HeadCameraAlignmentWizard(QWidget* parent)
    : TagBoardWizard(parent, kPipelineLog), calibration(std::make_shared<CameraReproject>())
{
    streamToken = Cancellable();
    qDebug() << "HeadCameraAlignmentWizard";
    BuildForm();
    markersLayer = std::make_shared<VisionMarkersInteractionLayer>();
    // The preview gets raw pointers and does not share ownership, so the destructor has to empty
    // this list.
    bmPreview->Overlays().append(markersLayer.get());
    crossLayer.visible = true;
    bmPreview->Overlays().append(&crossLayer);
    // No lock is taken here, unlike in on_cbSamples_currentIndexChanged, because no stream has
    // been started yet.
    markersLayer->historyFrames = cbSamples->currentText().toInt();

    if (LayerHooks* layers = GetLayerHooks())
    {
        pbEditLineMat->setIcon(layers->LayerIcon(0));
        pbEditFillMat->setIcon(layers->LayerIcon(1));
    }
    pbEditLineMat->setIconSize(QSize(24, 24));
    pbEditFillMat->setIconSize(QSize(24, 24));

    const Units& units = GetAppGlobals().units;
    // Both settings are owned through raw pointers and freed in the destructor. They must exist
    // before the slots are connected, since the power and speed slots use them without a null
    // check.
    lineSetting = new CutSetting();
    SetupPatternSetting(lineSetting, CutType_Line);
    fillSetting = new CutSetting();
    SetupPatternSetting(fillSetting, CutType_Fill);
    // Only the speeds go through the unit helper and get a unit label. Power is a percentage,
    // which is the same in every unit system.
    for (auto [power, speed, speedUnits] : {std::tuple{sbLinePower, sbLineSpeed, lbLineSpeedUnits},
                                            std::tuple{sbFillPower, sbFillSpeed, lbFillSpeedUnits}})
    {
        const QSignalBlocker blockPower(power);
        const QSignalBlocker blockSpeed(speed);
        power->setValue(10.0);
        speed->setRange(1.0, 10000.0);
        speed->setValue(100.0);
        UnitSpinBox::SetSpeedValue(units, speed, 1.0f, 10000.0f, 10.0f, 0);
        speedUnits->setText(units.speedName);
    }

    // Pattern sizes are shown in the design units, while speeds and heights use the separate set
    // in GetAppGlobals().units. Code that reads these boxes has to convert with the matching set.
    const Units& design = GetAppGlobals().designUnits;
    SetLength(design, sbTagSize, 4.0f, 2.0f, 100.0f, 1.0f, 1);
    SetLength(design, sbTextSize, 5.0f, 2.0f, 100.0f, 1.0f, 1);
    lbTagSizeUnits->setText(design.lengthName);
    lbTextSizeUnits->setText(design.lengthName);
    SetUpJogDistances();

    pbAutoCenter->setEnabled(false);
    UpdateHeightControls();

    readySeen = false;
    // currentPage is kept by hand beside the index of swPages. A page change has to set both and
    // then call OnPageChanged, because nothing listens to the stack itself.
    currentPage = 0;
    hasPerspective = false;
    cameraRotation = 0.0f;
    swPreviewStack->setCurrentIndex(0);
    swTagProperties->setCurrentIndex(0);
    swPages->setCurrentIndex(0);
    OnPageChanged(0);

    // Connected by hand because the slot name does not follow the on_object_signal pattern that
    // connectSlotsByName looks for.
    connect(bmPreview, &BitmapInteractionWidget::imageDoubleClicked, this,
            &HeadCameraAlignmentWizard::do_image_doubleClicked);
    zoom = new GraphicsViewZoom(gvWorkspace);
    gvWorkspace->setScene(&schematicScene);
    // imageSaved and readyForCapture stay unconnected: deleting whatever
    // file is named to the first would be a hazard.
    QMetaObject::connectSlotsByName(this);
}

HeadCameraAlignmentWizard::~HeadCameraAlignmentWizard()
{
    qDebug() << "~HeadCameraAlignmentWizard";
    // The stream ends first, so that no new frames arrive while the queue is being shut down
    // below.
    StopStream();
    // A running job still reads its lens record and the markers: wait for it
    // before anything it holds goes away.
    taskQueue.reset();
    ClearAlignmentJob();
    // The scene is a member and is destroyed before the base class deletes the child widgets, so
    // the view has to let go of it while both still exist.
    gvWorkspace->setScene(nullptr);
    delete zoom;
    delete lineSetting;
    delete fillSetting;
    // bmPreview is a child widget and outlives the members of this class. Without this it would
    // still hold a pointer to crossLayer after that member is gone.
    bmPreview->Overlays().clear();
}

// Creates the widgets in code and gives them the object names that the slots are matched by. The
// order of the addWidget calls on the two stacks is part of the logic, since other methods select
// pages by number: in swPages, 0 is the setup and 1 the camera.
void HeadCameraAlignmentWizard::BuildForm()
{
    setObjectName(QStringLiteral("HeadCameraAlignmentWizard"));
    setWindowTitle(tr("Head-Mounted Camera Alignment"));
    resize(1100, 760);
    auto* outer = new QVBoxLayout(this);
    swPages = new QStackedWidget(this);
    swPages->setObjectName(QStringLiteral("swPages"));
    outer->addWidget(swPages, 1);

    // --- page 0: the pattern ---
    auto* setup = new QWidget;
    setup->setObjectName(QStringLiteral("pg_TargetSetup"));
    auto* sv = new QGridLayout(setup);
    label_3 = Label(
        setup, "label_3",
        tr("First, we're going to engrave a small pattern to find the offset between the camera and the "
           "laser."));
    label_3->setWordWrap(true);
    cbMode = new QComboBox(setup);
    cbMode->setObjectName(QStringLiteral("cbMode"));
    // The order of the entries must match AlignmentMode, because on_cbMode_currentIndexChanged
    // tells the modes apart by index.
    cbMode->addItem(tr("Manual Alignment"));
    cbMode->addItem(tr("Automated Alignment"));
    // Agrees with the initial value of mode. No slot is connected at this point, so this call
    // changes neither mode nor the picture; showEvent catches up on that.
    cbMode->setCurrentIndex(1);
    lbPatternPreview = Label(setup, "lbPatternPreview", QString());
    lbPatternPreview->setFixedSize(200, 200);
    lbPatternPreview->setScaledContents(true);

    gbPattern = new QGroupBox(tr("Pattern"), setup);
    gbPattern->setObjectName(QStringLiteral("gbPattern"));
    auto* gp = new QGridLayout(gbPattern);
    sbTagSize = Box(gbPattern, "sbTagSize", 2, 100, 1, 1, 4);
    sbTextSize = Box(gbPattern, "sbTextSize", 2, 100, 1, 1, 5);
    lbTagSizeUnits = Label(gbPattern, "lbTagSizeUnits", QString());
    lbTextSizeUnits = Label(gbPattern, "lbTextSizeUnits", QString());
    cbEnableText = new QCheckBox(tr("Enable Text"), gbPattern);
    cbEnableText->setObjectName(QStringLiteral("cbEnableText"));
    cbEnableText->setChecked(true);
    gp->addWidget(Label(gbPattern, nullptr, tr("Tag Size:")), 0, 0);
    gp->addWidget(sbTagSize, 0, 1);
    gp->addWidget(lbTagSizeUnits, 0, 2);
    gp->addWidget(Label(gbPattern, nullptr, tr("Text Size:")), 1, 0);
    gp->addWidget(sbTextSize, 1, 1);
    gp->addWidget(lbTextSizeUnits, 1, 2);
    gp->addWidget(cbEnableText, 2, 0, 1, 3);

    // One lambda builds both groups and hands the new widgets back through references to the
    // member pointers. The names passed in must equal the middle part of the slot names, such as
    // sbLineSpeed for on_sbLineSpeed_valueChanged.
    auto settingsGroup = [&](const char* name, const QString& title, QDoubleSpinBox*& speed, QLabel*& units,
                             QDoubleSpinBox*& power, QPushButton*& edit, const char* speedName,
                             const char* unitName, const char* powerName, const char* editName)
    {
        auto* group = new QGroupBox(title, setup);
        group->setObjectName(QString::fromLatin1(name));
        auto* g = new QGridLayout(group);
        // The 50 here and the 20 for power last only until the constructor sets 100 and 10. The
        // power range of 0.5 to 100 stays in force.
        speed = Box(group, speedName, 1, 10000, 10, 0, 50);
        units = Label(group, unitName, QStringLiteral("mm/sec"));
        power = Box(group, powerName, 0.5, 100, 5, 1, 20);
        edit = IconButton(group, editName, tr(" Settings"), QString(), nullptr);
        g->addWidget(Label(group, nullptr, tr("Speed:")), 0, 0);
        g->addWidget(speed, 0, 1);
        g->addWidget(units, 0, 2);
        g->addWidget(Label(group, nullptr, tr("Power:")), 1, 0);
        g->addWidget(power, 1, 1);
        g->addWidget(Label(group, nullptr, QStringLiteral("%")), 1, 2);
        g->addWidget(edit, 2, 0, 1, 3);
        return group;
    };
    QGroupBox* lines =
        settingsGroup("groupBox", tr("Grid lines"), sbLineSpeed, lbLineSpeedUnits, sbLinePower, pbEditLineMat,
                      "sbLineSpeed", "lbLineSpeedUnits", "sbLinePower", "pbEditLineMat");
    QGroupBox* fills =
        settingsGroup("groupBox_2", tr("Filled labels"), sbFillSpeed, lbFillSpeedUnits, sbFillPower,
                      pbEditFillMat, "sbFillSpeed", "lbFillSpeedUnits", "sbFillPower", "pbEditFillMat");

    grpHeightControl = new QGroupBox(tr("Height Control"), setup);
    grpHeightControl->setObjectName(QStringLiteral("grpHeightControl"));
    auto* gh = new QGridLayout(grpHeightControl);
    lbSupport = Label(grpHeightControl, "lbSupport", tr("Support Height:"));
    sbSupportHeight = Box(grpHeightControl, "sbSupportHeight", 0, 100, 1, 1, 0);
    lbSupportUnits = Label(grpHeightControl, "lbSupportUnits", QString());
    lbMaterial = Label(grpHeightControl, "lbMaterial", tr("Material Thickness:"));
    sbMaterialHeight = Box(grpHeightControl, "sbMaterialHeight", 0, 200, 1, 2, 0);
    lbMaterialUnits = Label(grpHeightControl, "lbMaterialUnits", QString());
    gh->addWidget(lbSupport, 0, 0);
    gh->addWidget(sbSupportHeight, 0, 1);
    gh->addWidget(lbSupportUnits, 0, 2);
    gh->addWidget(lbMaterial, 1, 0);
    gh->addWidget(sbMaterialHeight, 1, 1);
    gh->addWidget(lbMaterialUnits, 1, 2);

    auto* laser = new QGroupBox(tr("Laser"), setup);
    laser->setObjectName(QStringLiteral("groupBox_3"));
    auto* gl = new QGridLayout(laser);
    pbPreview = IconButton(laser, "pbPreview", tr("Preview"), QString(), ":/res/icons/desktop-2-128.png");
    pbFrame =
        IconButton(laser, "pbFrame", tr("Frame"), QString(), ":/res/icons/square-dashed-rounded-128.png");
    pbStart = IconButton(laser, "pbStart", tr("Start"), QString(), ":/res/icons/play-128.png");
    pbPause = IconButton(laser, "pbPause", tr("Pause"), QString(), ":/res/icons/pause-128.png");
    pbSave = IconButton(laser, "pbSave", tr("Save"), QString(), ":/res/icons/save-128.png");
    pbSend = IconButton(laser, "pbSend", tr("Send"), QString(), ":/res/icons/arrow-up-6-128.png");
    pbStop = IconButton(laser, "pbStop", tr("Stop"), QString(), ":/res/icons/stop-128.png");
    gl->addWidget(pbPreview, 0, 0);
    gl->addWidget(pbFrame, 0, 1);
    gl->addWidget(pbStart, 1, 0);
    gl->addWidget(pbPause, 1, 1);
    gl->addWidget(pbSave, 2, 0);
    gl->addWidget(pbSend, 2, 1);
    gl->addWidget(pbStop, 3, 0, 1, 2);

    sv->addWidget(label_3, 0, 0, 1, 3);
    sv->addWidget(cbMode, 1, 0);
    sv->addWidget(lbPatternPreview, 2, 0, 3, 1);
    sv->addWidget(gbPattern, 2, 1);
    sv->addWidget(lines, 3, 1);
    sv->addWidget(fills, 4, 1);
    sv->addWidget(grpHeightControl, 2, 2);
    sv->addWidget(laser, 3, 2, 2, 1);
    // Row 5 is empty and takes up the spare height, so the groups stay together at the top when
    // the dialog grows.
    sv->setRowStretch(5, 1);
    swPages->addWidget(setup);

    // --- page 1: the camera ---
    auto* cameraPage = new QWidget;
    cameraPage->setObjectName(QStringLiteral("page_2"));
    auto* ch = new QHBoxLayout(cameraPage);
    auto* left = new QVBoxLayout;
    bmPreview = new BitmapInteractionWidget(cameraPage);
    bmPreview->setObjectName(QStringLiteral("bmPreview"));
    bmPreview->setMinimumSize(560, 420);
    left->addWidget(bmPreview, 1);
    lblInstructions = Label(cameraPage, "lblInstructions", tr("Instructions:"));
    lblInstructions->setWordWrap(true);
    left->addWidget(lblInstructions);
    ch->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    AddWorkspaceStack(cameraPage)->setFixedSize(300, 220);
    right->addWidget(swPreviewStack);

    auto* jog = new QGridLayout;
    // The pad gets its buttons through IconButton, so they too are not auto-default. They carry an
    // icon and a tip but no text.
    const JogPadButtons pad =
        AddJogPad(jog, [cameraPage](const char* name, const QString& tip, const char* icon)
                  { return IconButton(cameraPage, name, QString(), tip, icon); });
    UseJogPad(pad);
    sbDistance = Box(cameraPage, "sbDistance", 0.1, 100, 1, 1, 10);
    sbZDistance = Box(cameraPage, "sbZDistance", 0.1, 30, 1, 1, 1);
    lbDistUnits = Label(cameraPage, "lbDistUnits", QString());
    lbZDistUnits = Label(cameraPage, "lbZDistUnits", QString());
    jog->addWidget(Label(cameraPage, "lbDist", tr("Distance")), 3, 0, 1, 2);
    jog->addWidget(sbDistance, 3, 2);
    jog->addWidget(lbDistUnits, 3, 3);
    jog->addWidget(Label(cameraPage, "lbZDist", tr("Z-Distance")), 4, 0, 1, 2);
    jog->addWidget(sbZDistance, 4, 2);
    jog->addWidget(lbZDistUnits, 4, 3);
    right->addLayout(jog);
    cbSaveZPosition = new QCheckBox(tr("Save Z Position"), cameraPage);
    cbSaveZPosition->setObjectName(QStringLiteral("cbSaveZPosition"));
    // Stays off until UpdateHeightControls finds a driver with Z and a device that has Z enabled
    // and is not limited to relative moves.
    cbSaveZPosition->setEnabled(false);
    right->addWidget(cbSaveZPosition);

    swTagProperties = new QStackedWidget(cameraPage);
    swTagProperties->setObjectName(QStringLiteral("swTagProperties"));
    auto* tp0 = new QWidget;
    tp0->setObjectName(QStringLiteral("page"));
    auto* tp1 = new QWidget;
    tp1->setObjectName(QStringLiteral("page_3"));
    auto* g1 = new QGridLayout(tp1);
    AddSampleBox(tp1);
    pbAutoCenter = IconButton(tp1, "pbAutoCenter", tr("Auto Center"), QString(), nullptr);
    lbPosX = Label(tp1, "lbPosX", QString());
    lbPosY = Label(tp1, "lbPosY", QString());
    g1->addWidget(Label(tp1, nullptr, tr("Samples:")), 0, 0);
    g1->addWidget(cbSamples, 0, 1);
    g1->addWidget(Label(tp1, nullptr, tr("frames")), 0, 2);
    g1->addWidget(pbAutoCenter, 1, 0, 1, 3);
    g1->addWidget(Label(tp1, nullptr, tr("Position:")), 2, 0);
    g1->addWidget(lbPosX, 2, 1);
    g1->addWidget(lbPosY, 2, 2);
    auto* tp2 = new QWidget;
    tp2->setObjectName(QStringLiteral("page_4"));
    auto* g2 = new QGridLayout(tp2);
    sbPixelsPerMM = Box(tp2, "sbPixelsPerMM", 0, 1000, 1, 1, 50);
    g2->addWidget(Label(tp2, nullptr, tr("Scale:")), 0, 0);
    g2->addWidget(sbPixelsPerMM, 0, 1);
    g2->addWidget(Label(tp2, nullptr, tr("pixels per mm")), 0, 2);
    // Page 0 has no widgets and is the one selected at start and on the setup page. Page 1 holds
    // the tag sampling and position, page 2 the scale.
    swTagProperties->addWidget(tp0);
    swTagProperties->addWidget(tp1);
    swTagProperties->addWidget(tp2);
    right->addWidget(swTagProperties);
    lbStatus = Label(cameraPage, "lbStatus", QStringLiteral("status"));
    right->addWidget(lbStatus);
    right->addStretch(1);
    ch->addLayout(right);
    swPages->addWidget(cameraPage);

    auto* buttons = new QHBoxLayout;
    // Back and Next belong to the dialog and not to a page, so they stay visible on both pages.
    pbBack = IconButton(this, "pbBack", tr("Back"), QString(), nullptr);
    pbNext = IconButton(this, "pbNext", tr("Next"), QString(), nullptr);
    buttons->addStretch(1);
    buttons->addWidget(pbBack);
    buttons->addWidget(pbNext);
    outer->addLayout(buttons);
}

// Runs the mode slot by hand, because the index was set before the slots were connected. This
// brings mode, the pattern group and the picture in line with the combo box; repeating it on a
// later show does no harm, as it sets the same state again.
void HeadCameraAlignmentWizard::showEvent(QShowEvent* ev)
{
    QDialog::showEvent(ev);
    on_cbMode_currentIndexChanged(cbMode->currentIndex());
}

// The mode decides the step range: 0 to 7 for manual, 8 to 10 for automated. The step itself is
// left alone, since entering page 1 sets it to the first one of the mode. An index other than 0 or
// 1, such as -1 for no selection, keeps the current mode.
void HeadCameraAlignmentWizard::on_cbMode_currentIndexChanged(int index)
{
    if (index == 0)
    {
        mode = Mode_Manual;
        gbPattern->hide();
        lbPatternPreview->setPixmap(QPixmap(QStringLiteral(":/res/graphics/alignment-headmount.png")));
    }
    else if (index == 1)
    {
        mode = Mode_Automated;
        gbPattern->show();
        lbPatternPreview->setPixmap(QPixmap(QStringLiteral(":/res/graphics/alignment-headtags.png")));
    }
}

void HeadCameraAlignmentWizard::on_pbNext_clicked()
{
    if (currentPage == 1)
    {
        // Moves on until UpdateStep returns true; a step for which it returns false is passed
        // over. In automated mode a click at step 8 tries 9, then 10 if 9 is refused. At step 10
        // the loop does not run and control falls through to the page change.
        while (step < LastStep())
        {
            ++step;
            if (UpdateStep())
                return;
        }
    }
    // With two pages, Next on page 1 compares 2 with 2 and goes on to Finish.
    if (currentPage + 1 < swPages->count())
    {
        ++currentPage;
        swPages->setCurrentIndex(currentPage);
        OnPageChanged(currentPage);
        return;
    }
    Finish();
}

void HeadCameraAlignmentWizard::on_pbBack_clicked()
{
    if (currentPage == 1)
    {
        // Mirror image of the loop in on_pbNext_clicked. At the first step, or when the earlier
        // steps are all passed over, control falls through and leaves the page.
        while (step > FirstStep())
        {
            --step;
            if (UpdateStep())
                return;
        }
    }
    if (currentPage - 1 < 0)
        return;
    --currentPage;
    swPages->setCurrentIndex(currentPage);
    OnPageChanged(currentPage);
}

// Applies what a page needs on entry, after the caller has set currentPage. Each entry to page 1
// begins again at the first step with a newly read lens record, so going back to the setup page
// gives up the progress made.
void HeadCameraAlignmentWizard::OnPageChanged(int page)
{
    if (page == 0)
    {
        pbBack->setEnabled(false);
        pbNext->setEnabled(true);
        swPreviewStack->setCurrentIndex(0);
        swTagProperties->setCurrentIndex(0);
        StopStream();
    }
    else if (page == 1)
    {
        pbBack->setEnabled(true);
        pbNext->setEnabled(true);
        // A job of an earlier visit keeps the record it was made with.
        auto fresh = std::make_shared<CameraReproject>();
        // Without a device the new record keeps its default values.
        if (device != nullptr)
            fresh->ReadJson(*device);
        fresh->ClearSamples();
        calibration = fresh;
        step = FirstStep();
        UpdateStep();
        // The stream starts last, so that its first frames already meet the new record and the
        // first step.
        StartStream();
    }
}

// Belongs before a head move: samples taken at the old position would otherwise mix with those
// from the new one. lastJob is kept, so switching the button off also prevents the same old offset
// from being jogged twice.
void HeadCameraAlignmentWizard::ResetTagReadout()
{
    markersLayer->ClearSamples();
    pbAutoCenter->setEnabled(false);
    lbPosX->clear();
    lbPosY->clear();
}

void HeadCameraAlignmentWizard::UpdateHeightControls()
{
    // Cleared before the early return, so that without a driver or without Z both flags read false
    // and not the state of an earlier device.
    enableZ = false;
    relativeZOnly = false;
    Protocol* driver = GetCurrentProtocol();
    if (driver == nullptr || !driver->SupportsZ())
        return;
    if (DeviceRecord* current = GetCurrentDevice())
    {
        current->GetSettingBool(QLatin1StringView("EnableZ"), enableZ);
        current->GetSettingBool(QLatin1StringView("RelativeZOnly"), relativeZOnly);
    }
    // The heights and the saved Z position need absolute Z. A device with EnableZ and
    // RelativeZOnly both on gives false here, so its height group is hidden.
    const bool z = enableZ && !relativeZOnly;
    cbSaveZPosition->setEnabled(z);
    cbSaveZPosition->setChecked(z);
    const Units& units = GetAppGlobals().units;
    // The slots of these boxes write to the preferences and the project. Unblocked, once they are
    // connected, the zeros in the last branch would overwrite the stored heights.
    const QSignalBlocker blockSupport(sbSupportHeight);
    const QSignalBlocker blockMaterial(sbMaterialHeight);
    UnitSpinBox::SetLengthValue(units, sbSupportHeight, 0.0f, 50.0f, 0.1f, 1);
    UnitSpinBox::SetLengthValue(units, sbMaterialHeight, 0.0f, 300.0f, 0.1f, 1);
    lbSupportUnits->setText(units.lengthName);
    lbMaterialUnits->setText(units.lengthName);
    if (z)
    {
        grpHeightControl->setEnabled(true);
        grpHeightControl->show();
        const bool support = driver->SupportsSupportHeight();
        if (support)
        {
            AppPrefs* prefs = GetAppPrefs();
            // Stored heights are multiplied by lengthFactor for display, and the slots divide by
            // it again. With a factor of 0.1, a stored 30 is shown as 3.0, and typing 4.0 stores
            // 40.
            sbSupportHeight->setValue(
                double((prefs ? prefs->GetSupportHeight() : 0.0f) * units.lengthFactor));
        }
        // Support and material are separate abilities of the driver, so the group can show just
        // one of the two rows.
        lbSupport->setVisible(support);
        sbSupportHeight->setVisible(support);
        lbSupportUnits->setVisible(support);
        const bool material = driver->SupportsMaterialHeight();
        if (material)
        {
            const Project* project = GetCurrentProject();
            sbMaterialHeight->setValue(
                double((project ? project->materialHeight : 0.0f) * units.lengthFactor));
        }
        lbMaterial->setVisible(material);
        sbMaterialHeight->setVisible(material);
        lbMaterialUnits->setVisible(material);
    }
    else
    {
        sbSupportHeight->setValue(0.0);
        sbMaterialHeight->setValue(0.0);
        grpHeightControl->setEnabled(false);
        grpHeightControl->hide();
    }
}

void HeadCameraAlignmentWizard::on_sbSupportHeight_valueChanged(double d)
{
    Protocol* driver = GetCurrentProtocol();
    // The driver is looked up on each change and not remembered, since another one may be current
    // by now.
    if (driver == nullptr || !driver->SupportsSupportHeight())
        return;
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->SetSupportHeight(float(d) / GetAppGlobals().units.lengthFactor);
    // Lets the height boxes elsewhere in the program follow the new value.
    if (RotaryHooks* hooks = GetRotaryHooks())
        hooks->UpdateHeightBoxes();
}

void HeadCameraAlignmentWizard::on_sbMaterialHeight_valueChanged(double d)
{
    Protocol* driver = GetCurrentProtocol();
    Project* project = GetCurrentProject();
    // Unlike the support height, which is kept in the preferences, this one is kept in the
    // project, so without an open project the input is dropped.
    if (driver == nullptr || !driver->SupportsMaterialHeight() || project == nullptr)
        return;
    project->materialHeight = float(d) / GetAppGlobals().units.lengthFactor;
    if (RotaryHooks* hooks = GetRotaryHooks())
        hooks->UpdateHeightBoxes();
}

void HeadCameraAlignmentWizard::on_sbLinePower_valueChanged(double d)
{
    // The one box stands for both limits, so a change here makes minimum and maximum power equal.
    CutSubLayer& sub = lineSetting->SubLayers()[0];
    sub.minPower = float(d);
    sub.maxPower = float(d);
}

void HeadCameraAlignmentWizard::on_sbLineSpeed_valueChanged(double d)
{
    // The box shows the speed in the user's unit and the setting keeps the base unit. With a
    // factor of 60, 6000 in the box is stored as 100.
    lineSetting->SubLayers()[0].speed = float(d) / GetAppGlobals().units.speedFactor;
}

void HeadCameraAlignmentWizard::on_sbFillPower_valueChanged(double d)
{
    CutSubLayer& sub = fillSetting->SubLayers()[0];
    sub.minPower = float(d);
    sub.maxPower = float(d);
}

void HeadCameraAlignmentWizard::on_sbFillSpeed_valueChanged(double d)
{
    fillSetting->SubLayers()[0].speed = float(d) / GetAppGlobals().units.speedFactor;
}

// Edits a copy in a modal dialog and writes back at the end, so the caller's setting keeps its
// values while the dialog is open. hideOutput is only passed on to SetLibraryEntry.
void HeadCameraAlignmentWizard::EditCutSetting(CutSetting* setting, bool hideOutput)
{
    const CutSetting copy(*setting);
    Protocol* driver = GetCurrentProtocol();
    CutSetting edited;
    bool accepted = false;
    // A generic lambda, because the two dialog classes are used through the same calls. The result
    // is copied out inside it, as the dialog is destroyed at the end of its branch.
    auto run = [&](auto& dialog)
    {
        dialog.SetLibraryEntry(hideOutput);
        CutSetting working(copy);
        dialog.SetCutSetting(working, driver);
        if (dialog.exec() == QDialog::Accepted)
        {
            edited = dialog.EditingCopy();
            accepted = true;
        }
    };
    // With no driver the choice falls on the standard dialog.
    if (driver != nullptr && driver->IsGalvo())
    {
        CutSettingEditGalvo dialog(this);
        run(dialog);
    }
    else
    {
        CutSettingEdit dialog(this);
        run(dialog);
    }
    // After a cancel, or an OK without a changed parameter, the setting is not assigned at all.
    if (accepted && !edited.DiffParams(copy).isEmpty())
        *setting = edited;
}

void HeadCameraAlignmentWizard::on_pbEditLineMat_clicked()
{
    EditCutSetting(lineSetting, true);
    const CutSubLayer& sub = lineSetting->SubLayersConst().at(0);
    // The boxes are refreshed without asking whether the dialog was accepted, since after a cancel
    // the setting still has its old values. The speed is multiplied by the factor that
    // on_sbLineSpeed_valueChanged divides by.
    sbLinePower->setValue(double(sub.maxPower));
    sbLineSpeed->setValue(double(sub.speed * GetAppGlobals().units.speedFactor));
}

void HeadCameraAlignmentWizard::on_pbEditFillMat_clicked()
{
    EditCutSetting(fillSetting, false);
    const CutSubLayer& sub = fillSetting->SubLayersConst().at(0);
    sbFillPower->setValue(double(sub.maxPower));
    sbFillSpeed->setValue(double(sub.speed * GetAppGlobals().units.speedFactor));
}

void HeadCameraAlignmentWizard::on_cbSamples_currentIndexChanged(int index)
{
    Q_UNUSED(index);
    // Frame jobs share this layer and may run on another thread, so the count is changed only
    // under the layer's mutex.
    QMutexLocker lock(&markersLayer->mutex);
    // The number comes from the text of the entry and not from its index, so an entry has to read
    // as a plain integer; toInt gives 0 for anything else.
    markersLayer->historyFrames = cbSamples->currentText().toInt();
}

void HeadCameraAlignmentWizard::on_cbEnableText_stateChanged(int arg1)
{
    Q_UNUSED(arg1);
}

// Start, Send, Save and Preview share one path and differ only in the action they pass on.
void HeadCameraAlignmentWizard::on_pbStart_clicked()
{
    RunAlignmentJob(JobAction::Start);
}

void HeadCameraAlignmentWizard::on_pbSend_clicked()
{
    RunAlignmentJob(JobAction::SendToMemory);
}

void HeadCameraAlignmentWizard::on_pbSave_clicked()
{
    RunAlignmentJob(JobAction::SaveFile);
}

void HeadCameraAlignmentWizard::on_pbPreview_clicked()
{
    RunAlignmentJob(JobAction::Preview);
}

void HeadCameraAlignmentWizard::on_pbFrame_clicked()
{
    // The job is built first because jobBounds has to match the current settings before it is
    // framed. Without the hooks the job is still built, but no framing takes place.
    BuildAlignmentJob();
    if (JobRoadHooks* hooks = GetJobRoadHooks())
        hooks->FrameWithOptions(jobBounds, jobBounds, 0.0f, false);
}

void HeadCameraAlignmentWizard::on_pbPause_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (driver == nullptr)
        return;
    if (driver->IsPaused())
    {
        driver->Resume();
        // The caption follows the state the driver reports after the call and not the click, so a
        // refused Resume leaves the button reading Resume. Pause below works the same way.
        if (!driver->IsPaused())
            pbPause->setText(tr("Pause"));
    }
    else
    {
        driver->Pause();
        if (driver->IsPaused())
            pbPause->setText(tr("Resume"));
    }
}

void HeadCameraAlignmentWizard::on_pbStop_clicked()
{
    if (Protocol* driver = GetCurrentProtocol())
        driver->Stop();
}

void HeadCameraAlignmentWizard::on_pbAutoCenter_clicked()
{
    if (!lastJob || GetCurrentProtocol() == nullptr)
        return;
    // The offset is negated so that the head moves back by what was measured: an offset of (3, -2)
    // asks for a move of (-3, 2) before the axis mirror is applied.
    const Point2 j = AppPrefs::ApplyAxisMirror(Point2(-lastJob->offset.x, -lastJob->offset.y));
    qDebug() << "jogging by: " << j;
    // Cleared before the move and even if JogRelative then refuses it, so the readout has to fill
    // up again from new frames.
    ResetTagReadout();
    JogRelative(j.x, j.y);
}

void HeadCameraAlignmentWizard::readyForCapture(bool ready)
{
    // Reacts to the first true only. A false, or a further true, changes nothing, since readySeen
    // stays set.
    if (ready && !readySeen)
    {
        pbNext->setEnabled(true);
        readySeen = true;
    }
}

void HeadCameraAlignmentWizard::imageSaved(int id, QString filename)
{
    // Never connected: a slot deleting whatever file is named to it is a
    // hazard, so it does nothing.
    Q_UNUSED(id);
    Q_UNUSED(filename);
}
