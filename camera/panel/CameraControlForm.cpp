/*
 * Builds the widget tree of the camera panel on a dock and then fills in its texts. setupUi
 * creates a column with a camera row, a tab widget and a preview stack, hangs it on the dock, and
 * ends by calling retranslateUi, which writes captions, suffixes and tool tips. Because building
 * and wording are separate, a language change can run retranslateUi again without touching the
 * widgets' values. setupUi has to come first, since retranslateUi uses the stored pointers without
 * a null check. The widgets end up owned by their Qt parents, so nothing is deleted here.
 */
#include "camera/panel/CameraControlForm.h"

#include "widgets/QDynamicComboBox.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
// The form is a plain struct with no tr() of its own, so texts are looked up under a fixed context
// name. Qt returns the source text when it finds no translation.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CameraControlWidget", text);
}

QLabel* RightLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The box runs from -range to range around a neutral 0. With range 50.0 it accepts -50.00 to
// 50.00, and 100 steps of 0.5 lead from 0 to the top. setValue clamps what lies outside, so a
// stored 60 would show as 50.00.
QDoubleSpinBox* AdjustBox(QWidget* parent, const char* name, double range)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setDecimals(2);
    box->setRange(-range, range);
    box->setSingleStep(0.5);
    box->setValue(0.0);
    return box;
}
} // namespace

void CameraControlForm::setupUi(QDockWidget* dock)
{
    // The dock's own name matters too: connectSlotsByName matches
    // on_CameraControlWidget_customContextMenuRequested against it. With another name, a right
    // click would open no menu.
    dock->setObjectName(QStringLiteral("CameraControlWidget"));
    dock->resize(371, 394);
    dock->setContextMenuPolicy(Qt::CustomContextMenu);

    // The two actions are children of the dock and get no place in the layout; they appear when
    // the panel adds them to its context menu.
    actionExport_Camera_Settings = new QAction(dock);
    actionExport_Camera_Settings->setObjectName(QStringLiteral("actionExport_Camera_Settings"));
    actionExport_Camera_Settings->setIcon(QIcon(QStringLiteral(":/res/icons/export-icon.png")));
    actionImport_Camera_Settings = new QAction(dock);
    actionImport_Camera_Settings->setObjectName(QStringLiteral("actionImport_Camera_Settings"));
    actionImport_Camera_Settings->setIcon(QIcon(QStringLiteral(":/res/icons/import-icon.png")));

    dockWidgetContents = new QWidget;
    dockWidgetContents->setObjectName(QStringLiteral("dockWidgetContents"));
    auto* column = new QVBoxLayout(dockWidgetContents);

    auto* cameraRow = new QHBoxLayout;
    lblCamera = RightLabel(dockWidgetContents, "lblCamera");
    cbCamera = new QDynamicComboBox(dockWidgetContents);
    cbCamera->setObjectName(QStringLiteral("cbCamera"));
    cbCameraFPS = new QComboBox(dockWidgetContents);
    cbCameraFPS->setObjectName(QStringLiteral("cbCameraFPS"));
    // The stretch factors 1, 4 and 1 share the row: out of 360 free pixels the camera box would
    // get about 240 and its neighbours 60 each, unless a minimum size demands more.
    cameraRow->addWidget(lblCamera, 1);
    cameraRow->addWidget(cbCamera, 4);
    cameraRow->addWidget(cbCameraFPS, 1);
    column->addLayout(cameraRow);

    twCameraOptions = new QTabWidget(dockWidgetContents);
    twCameraOptions->setObjectName(QStringLiteral("twCameraOptions"));
    QFont tabFont = twCameraOptions->font();
    tabFont.setWeight(QFont::Normal);
    twCameraOptions->setFont(tabFont);
    twCameraOptions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    tbCapture = new QWidget;
    tbCapture->setObjectName(QStringLiteral("tbCapture"));
    auto* captureGrid = new QGridLayout(tbCapture);
    cbFade = new QCheckBox(tbCapture);
    cbFade->setObjectName(QStringLiteral("cbFade"));
    cbFade->setChecked(true);
    pbUpdateOverlay = new QPushButton(tbCapture);
    pbUpdateOverlay->setObjectName(QStringLiteral("pbUpdateOverlay"));
    cbShowBackground = new QCheckBox(tbCapture);
    cbShowBackground->setObjectName(QStringLiteral("cbShowBackground"));
    cbShowBackground->setChecked(true);
    pbTrace = new QPushButton(tbCapture);
    pbTrace->setObjectName(QStringLiteral("pbTrace"));
    captureGrid->addWidget(cbFade, 0, 0);
    captureGrid->addWidget(pbUpdateOverlay, 0, 1);
    captureGrid->addWidget(cbShowBackground, 1, 0);
    captureGrid->addWidget(pbTrace, 1, 1);
    // The title is empty for now because retranslateUi sets it. addTab also makes the tab widget
    // the owner of the page.
    twCameraOptions->addTab(tbCapture, QString());

    tbAdjust = new QWidget;
    tbAdjust->setObjectName(QStringLiteral("tbAdjust"));
    auto* adjustGrid = new QGridLayout(tbAdjust);
    lbWidth = RightLabel(tbAdjust, "lbWidth");
    sbWidth = AdjustBox(tbAdjust, "sbWidth", 50.0);
    lbXShift = RightLabel(tbAdjust, "lbXShift");
    sbXShift = AdjustBox(tbAdjust, "sbXShift", 500.0);
    lbHeight = RightLabel(tbAdjust, "lbHeight");
    sbHeight = AdjustBox(tbAdjust, "sbHeight", 50.0);
    lbYShift = RightLabel(tbAdjust, "lbYShift");
    sbYShift = AdjustBox(tbAdjust, "sbYShift", 500.0);
    pbSave = new QPushButton(tbAdjust);
    pbSave->setObjectName(QStringLiteral("pbSave"));
    adjustGrid->addWidget(lbWidth, 0, 0);
    adjustGrid->addWidget(sbWidth, 0, 1);
    adjustGrid->addWidget(lbXShift, 0, 2);
    adjustGrid->addWidget(sbXShift, 0, 3);
    adjustGrid->addWidget(lbHeight, 1, 0);
    adjustGrid->addWidget(sbHeight, 1, 1);
    adjustGrid->addWidget(lbYShift, 1, 2);
    adjustGrid->addWidget(sbYShift, 1, 3);
    adjustGrid->addWidget(pbSave, 1, 4);
    twCameraOptions->addTab(tbAdjust, QString());

    tbStatus = new QWidget;
    tbStatus->setObjectName(QStringLiteral("tbStatus"));
    auto* statusColumn = new QVBoxLayout(tbStatus);
    lblStatus = new QLabel(tbStatus);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    statusColumn->addWidget(lblStatus);
    twCameraOptions->addTab(tbStatus, QString());
    column->addWidget(twCameraOptions);

    swPreviewStack = new QStackedWidget(dockWidgetContents);
    swPreviewStack->setObjectName(QStringLiteral("swPreviewStack"));
    swPreviewStack->setFrameShadow(QFrame::Plain);
    pg1_CamView = new QWidget;
    pg1_CamView->setObjectName(QStringLiteral("pg1_CamView"));
    new QVBoxLayout(pg1_CamView);
    swPreviewStack->addWidget(pg1_CamView);
    pg2_Label = new QWidget;
    pg2_Label->setObjectName(QStringLiteral("pg2_Label"));
    auto* labelColumn = new QVBoxLayout(pg2_Label);
    lblImg = new QLabel(pg2_Label);
    lblImg->setObjectName(QStringLiteral("lblImg"));
    lblImg->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    lblImg->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    labelColumn->addWidget(lblImg);
    swPreviewStack->addWidget(pg2_Label);
    // Stretch 1 against the tab widget's 0 gives the preview the spare height when the dock grows.
    column->addWidget(swPreviewStack, 1);

    dock->setWidget(dockWidgetContents);
    twCameraOptions->setCurrentIndex(0);
    // Runs last because it needs the widgets to exist and the pages to be in the tab widget, where
    // it looks up their index.
    retranslateUi(dock);
}

void CameraControlForm::retranslateUi(QDockWidget* dock)
{
    dock->setWindowTitle(Tr("Camera Control"));
    actionExport_Camera_Settings->setText(Tr("Export Camera Settings"));
    actionImport_Camera_Settings->setText(Tr("Import Camera Settings"));
    lblCamera->setText(Tr("Camera:"));
    cbFade->setText(Tr("Fade"));
    // The language joins the two literals into one string, line break included, and that whole
    // string is the translation key. Editing either half loses the existing translation.
    cbFade->setToolTip(Tr("Fade the background camera image, making it easier to see your project.\n"
                          "Turn this off to get a clearer camera image"));
    pbUpdateOverlay->setText(Tr("Update Overlay"));
    pbUpdateOverlay->setToolTip(Tr("Update the background camera capture"));
    cbShowBackground->setText(Tr("Show"));
    cbShowBackground->setToolTip(Tr("Toggle to show or hide the background camera capture image."));
    pbTrace->setText(Tr("Trace"));
    pbTrace->setToolTip(Tr("Capture then trace the captured camera image"));
    lbWidth->setText(Tr("Width"));
    lbHeight->setText(Tr("Height"));
    lbXShift->setText(Tr("X Shift"));
    lbYShift->setText(Tr("Y Shift"));
    // A suffix is for display: value() still returns the bare number, so 1.5 shows as 1.50% and is
    // read back as 1.5.
    sbWidth->setSuffix(Tr("%"));
    sbHeight->setSuffix(Tr("%"));
    sbXShift->setSuffix(Tr("mm"));
    sbYShift->setSuffix(Tr("mm"));
    sbWidth->setToolTip(Tr("Scale the camera capture horizontally to fine tune placement, if necessary"));
    sbHeight->setToolTip(Tr("Scale the camera capture vertically to fine tune placement, if necessary"));
    sbXShift->setToolTip(Tr("Shift the camera capture horizontally to fine tune placement, if necessary"));
    sbYShift->setToolTip(Tr("Shift the camera capture vertically to fine tune placement, if necessary"));
    pbSave->setText(Tr("Save"));
    pbSave->setToolTip(Tr("Save the Shift and Size adjustments"));
    twCameraOptions->setTabText(twCameraOptions->indexOf(tbCapture), Tr("Capture"));
    twCameraOptions->setTabText(twCameraOptions->indexOf(tbAdjust), Tr("Adjust"));
    twCameraOptions->setTabText(twCameraOptions->indexOf(tbStatus), QString(QChar(0x26A0)));
}
