/*
 * Lets the user jog the head, send it to typed or saved positions, test fire the laser and step
 * the speed and power overrides. Jog buttons go straight to the machine control service, while
 * number fields are converted from display units and written to the shared tool settings. Each of
 * those writes passes the panel as sender, so OnToolSettingsChanged can tell its own edits from
 * those made elsewhere; it also saves the settings to the device. ConnectMachineControl has to run
 * once the service exists, since it also applies the units and starts the timer behind the
 * position readout. ApplyDeviceRules fits the panel to a device.
 */
#include "dialogs/jobrun/MoveLaserWidget.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/jobrun/StoredCoordinatesEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// Keys of per-device settings. Values are looked up by these strings, so changing one would cut
// the panel off from what is already stored.
constexpr auto kLaserFirePower = QLatin1StringView("LaserFire_Power");
constexpr auto kLaserFireEnable = QLatin1StringView("LaserFire_Enable");
constexpr auto kEnableGrblJCommand = QLatin1StringView("EnableGrblJCommand");

// Uses the class name as a fixed translation context, so that free functions and the form struct
// share one set of texts with the widget.
QString Tr(const char* text)
{
    return QCoreApplication::translate("MoveLaserWidget", text);
}

// Turns an axis without a known value into 0, for callers that need a plain number. Code that must
// tell "unknown" from "at zero" has to test valid itself.
float Or0(const AxisPosition::Axis& a)
{
    return a.valid ? a.value : 0.0f;
}

ToolModel& Model()
{
    return GetAppGlobals().toolModel;
}

const Units& DisplayUnits()
{
    return GetAppGlobals().units;
}

// The name becomes the object name, which connectSlotsByName later uses to find the slot, so it is
// more than a label for debugging.
QPushButton* IconButton(QWidget* parent, const char* name, const char* icon)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(QIcon(QLatin1String(icon)));
    b->setIconSize(QSize(20, 18));
    b->setMinimumSize(28, 28);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return b;
}

QDoubleSpinBox* NumberBox(QWidget* parent, const char* name, double minimum, double maximum, int decimals,
                          double step, double value)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // Range and decimals come before the value, because a spin box clamps and rounds whatever it
    // is given. With Qt's default range of 0 to 99.99, a jog speed of 200 set first would end up
    // as 99.99.
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    box->setValue(value);
    return box;
}

QLabel* Label(QWidget* parent, const char* name, Qt::Alignment alignment = Qt::Alignment())
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    // No flags means the label keeps Qt's default alignment.
    if (alignment)
        l->setAlignment(alignment);
    return l;
}

QPushButton* OverrideButton(QWidget* parent, const char* name, const char* icon)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(100, 30);
    if (icon)
        b->setIcon(QIcon(QLatin1String(icon)));
    return b;
}

// Draws a check box as an on/off switch. The disabled rules come last because, between style rules
// of equal weight, the later one wins, so a disabled switch keeps its grey picture even where a
// hover rule matches too.
const char kSwitchStyle[] = "QCheckBox::indicator { width: 16px; height: 16px; }"
                            "QCheckBox::indicator:checked, QCheckBox::indicator:checked:hover,"
                            " QCheckBox::indicator:checked:pressed"
                            " { image: url(:/res/icons/switch-on-128-g.png); }"
                            "QCheckBox::indicator:unchecked, QCheckBox::indicator:unchecked:hover,"
                            " QCheckBox::indicator:unchecked:pressed"
                            " { image: url(:/res/icons/switch-off-128-r.png); }"
                            "QCheckBox::indicator:checked:disabled"
                            " { image: url(:/res/icons/switch-on-128-disabled.png); }"
                            "QCheckBox::indicator:unchecked:disabled"
                            " { image: url(:/res/icons/switch-off-128-disabled.png); }";
} // namespace

// The widgets of the panel, built in code with the object names the slots
// are bound by.
struct MoveLaserWidgetForm
{
    QStackedWidget* swPanes = nullptr;
    QWidget* pg_Move = nullptr;
    QWidget* pg_Adjust = nullptr;
    QFrame* gbGoToPosition = nullptr;
    QPushButton* pbQueryPos = nullptr;
    QLabel* lblXPos = nullptr;
    QLabel* lblYPos = nullptr;
    QLabel* lblZPos = nullptr;
    QLabel* lblUPos = nullptr;
    QLabel* lblMoveToPos = nullptr;
    QLabel* lblX = nullptr;
    QDoubleSpinBox* sbXCoord = nullptr;
    QLabel* lblY = nullptr;
    QDoubleSpinBox* sbYCoord = nullptr;
    QPushButton* pbGoToPos = nullptr;
    QLabel* lblMoveToPos_2 = nullptr;
    QComboBox* cbSavedPositions = nullptr;
    QPushButton* pbManagePositions = nullptr;
    QFrame* lnPosSeparator = nullptr;
    QPushButton* pbJogANeg = nullptr;
    QPushButton* pbJogYPos = nullptr;
    QPushButton* pbJogAPos = nullptr;
    QPushButton* pbJogXNeg = nullptr;
    QPushButton* pbHomeXY = nullptr;
    QPushButton* pbJogXPos = nullptr;
    QPushButton* pbJogZNeg = nullptr;
    QPushButton* pbJogYNeg = nullptr;
    QPushButton* pbJogZPos = nullptr;
    QCheckBox* cbJogContinuous = nullptr;
    QLabel* lbSpacer = nullptr;
    QLabel* lblDist = nullptr;
    QDoubleSpinBox* sbJogDistance = nullptr;
    QLabel* lbDistUnit = nullptr;
    QLabel* lblSpeed = nullptr;
    QDoubleSpinBox* sbJogSpeed = nullptr;
    QLabel* lbSpeedUnit = nullptr;
    QLabel* lblDist_2 = nullptr;
    QDoubleSpinBox* sbJogZDistance = nullptr;
    QLabel* lbDistUnit_2 = nullptr;
    QLabel* label_2 = nullptr;
    QDoubleSpinBox* sbJogZSpeed = nullptr;
    QLabel* lbZSpeedUnit = nullptr;
    QPushButton* pbSetOrigin = nullptr;
    QPushButton* pbClearOrigin = nullptr;
    QPushButton* pbSetFinishPos = nullptr;
    QPushButton* pbFocusZ = nullptr;
    QLabel* lblPower = nullptr;
    QDoubleSpinBox* sbFirePower = nullptr;
    QPushButton* pbFire = nullptr;
    QGroupBox* groupBox = nullptr;
    QLabel* lblSpeedPercent = nullptr;
    QPushButton* pbSpeedAdd10 = nullptr;
    QPushButton* pbSpeedAdd1 = nullptr;
    QPushButton* pbSpeedReset = nullptr;
    QPushButton* pbSpeedSub1 = nullptr;
    QPushButton* pbSpeedSub10 = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QLabel* lblPowerPercent = nullptr;
    QPushButton* pbPowerAdd10 = nullptr;
    QPushButton* pbPowerAdd1 = nullptr;
    QPushButton* pbPowerReset = nullptr;
    QPushButton* pbPowerSub1 = nullptr;
    QPushButton* pbPowerSub10 = nullptr;

    // The nine buttons of the 3 by 3 jog block, for changes that apply to all of them alike, such
    // as SetJogButtonIconSize. The order here does not matter; their places on screen come from
    // the cells table in setupUi.
    QList<QPushButton*> JogGrid() const
    {
        return {pbJogANeg, pbJogAPos, pbJogXNeg, pbJogXPos, pbJogYNeg,
                pbJogYPos, pbJogZNeg, pbJogZPos, pbHomeXY};
    }

    // Builds both pages, then the tab order, the texts and last the slot connections. That order
    // matters: while the widgets are being created and given start values no on_ slot is bound, so
    // none can run against a half-built form or write start values to the tool settings.
    void setupUi(QWidget* w)
    {
        // A name set by the owner is kept; the default is filled in only when there is none.
        if (w->objectName().isEmpty())
            w->setObjectName(QStringLiteral("MoveLaserWidget"));
        w->setMinimumSize(395, 270);
        w->resize(395, 270);
        auto* top = new QVBoxLayout(w);
        top->setContentsMargins(2, 2, 2, 2);
        swPanes = new QStackedWidget(w);
        swPanes->setObjectName(QStringLiteral("swPanes"));
        swPanes->setMinimumHeight(30);
        top->addWidget(swPanes);

        pg_Move = new QWidget;
        pg_Move->setObjectName(QStringLiteral("pg_Move"));
        auto* move = new QVBoxLayout(pg_Move);
        move->setContentsMargins(2, 2, 2, 2);
        move->setSpacing(4);

        gbGoToPosition = new QFrame(pg_Move);
        gbGoToPosition->setObjectName(QStringLiteral("gbGoToPosition"));
        auto* pos = new QGridLayout(gbGoToPosition);
        pos->setContentsMargins(0, 0, 0, 0);
        pbQueryPos = new QPushButton(gbGoToPosition);
        pbQueryPos->setObjectName(QStringLiteral("pbQueryPos"));
        // With this policy a right click emits customContextMenuRequested instead of opening a
        // menu, and on_pbQueryPos_customContextMenuRequested uses it as a second kind of click.
        pbQueryPos->setContextMenuPolicy(Qt::CustomContextMenu);
        pos->addWidget(pbQueryPos, 0, 0);
        auto* readout = new QHBoxLayout;
        lblXPos = Label(gbGoToPosition, "lblXPos");
        lblYPos = Label(gbGoToPosition, "lblYPos");
        lblZPos = Label(gbGoToPosition, "lblZPos");
        lblUPos = Label(gbGoToPosition, "lblUPos");
        for (QLabel* l : {lblXPos, lblYPos, lblZPos, lblUPos})
            readout->addWidget(l);
        pos->addLayout(readout, 0, 1, 1, 5);
        lblMoveToPos = Label(gbGoToPosition, "lblMoveToPos", Qt::AlignCenter);
        pos->addWidget(lblMoveToPos, 1, 0);
        lblX = Label(gbGoToPosition, "lblX", Qt::AlignRight | Qt::AlignVCenter);
        pos->addWidget(lblX, 1, 1);
        // Work coordinates left of or below a user origin are negative.
        sbXCoord = NumberBox(gbGoToPosition, "sbXCoord", -10000, 10000, 2, 1, 0);
        pos->addWidget(sbXCoord, 1, 2);
        lblY = Label(gbGoToPosition, "lblY", Qt::AlignRight | Qt::AlignVCenter);
        pos->addWidget(lblY, 1, 3);
        sbYCoord = NumberBox(gbGoToPosition, "sbYCoord", -10000, 10000, 2, 1, 0);
        pos->addWidget(sbYCoord, 1, 4);
        pbGoToPos = new QPushButton(gbGoToPosition);
        pbGoToPos->setObjectName(QStringLiteral("pbGoToPos"));
        pos->addWidget(pbGoToPos, 1, 5);
        lblMoveToPos_2 = Label(gbGoToPosition, "lblMoveToPos_2", Qt::AlignRight | Qt::AlignVCenter);
        pos->addWidget(lblMoveToPos_2, 2, 0, 1, 2);
        cbSavedPositions = new QComboBox(gbGoToPosition);
        cbSavedPositions->setObjectName(QStringLiteral("cbSavedPositions"));
        pos->addWidget(cbSavedPositions, 2, 2, 1, 3);
        pbManagePositions = new QPushButton(gbGoToPosition);
        pbManagePositions->setObjectName(QStringLiteral("pbManagePositions"));
        pos->addWidget(pbManagePositions, 2, 5);
        move->addWidget(gbGoToPosition);

        lnPosSeparator = new QFrame(pg_Move);
        lnPosSeparator->setObjectName(QStringLiteral("lnPosSeparator"));
        lnPosSeparator->setFrameShape(QFrame::HLine);
        lnPosSeparator->setFrameShadow(QFrame::Sunken);
        move->addWidget(lnPosSeparator);

        auto* jog = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        auto* grid = new QGridLayout;
        pbJogANeg = IconButton(pg_Move, "pbJogANeg", ":/res/icons/ccw-2-128.png");
        pbJogYPos = IconButton(pg_Move, "pbJogYPos", ":/res/icons/arrow-141-up-128.png");
        pbJogAPos = IconButton(pg_Move, "pbJogAPos", ":/res/icons/cw-2-128.png");
        pbJogXNeg = IconButton(pg_Move, "pbJogXNeg", ":/res/icons/arrow-88-left-128.png");
        pbHomeXY = IconButton(pg_Move, "pbHomeXY", ":/res/icons/home-3-128.png");
        pbJogXPos = IconButton(pg_Move, "pbJogXPos", ":/res/icons/arrow-24-right-128.png");
        pbJogZNeg = IconButton(pg_Move, "pbJogZNeg", ":/res/icons/arrow-down-6-128.png");
        pbJogYNeg = IconButton(pg_Move, "pbJogYNeg", ":/res/icons/arrow-203-down-128.png");
        pbJogZPos = IconButton(pg_Move, "pbJogZPos", ":/res/icons/arrow-up-6-128.png");
        // Lays the buttons out as they move the head: Y+ above the home button, Y- below it, X-
        // and X+ at its sides. The corners hold A in the top row and Z in the bottom row.
        const QPushButton* cells[3][3] = {{pbJogANeg, pbJogYPos, pbJogAPos},
                                          {pbJogXNeg, pbHomeXY, pbJogXPos},
                                          {pbJogZNeg, pbJogYNeg, pbJogZPos}};
        // One index serves rows and columns for the stretch because the block is square; a table
        // of another shape would need two loops.
        for (int r = 0; r < 3; ++r)
        {
            grid->setRowStretch(r, 1);
            grid->setColumnStretch(r, 1);
            for (int c = 0; c < 3; ++c)
                grid->addWidget(const_cast<QPushButton*>(cells[r][c]), r, c);
        }
        left->addLayout(grid);
        cbJogContinuous = new QCheckBox(pg_Move);
        cbJogContinuous->setObjectName(QStringLiteral("cbJogContinuous"));
        cbJogContinuous->setStyleSheet(QLatin1String(kSwitchStyle));
        left->addWidget(cbJogContinuous);
        lbSpacer = Label(pg_Move, "lbSpacer");
        left->addWidget(lbSpacer);
        jog->addLayout(left, 1);

        auto* right = new QGridLayout;
        lblDist = Label(pg_Move, "lblDist", Qt::AlignRight | Qt::AlignVCenter);
        sbJogDistance = NumberBox(pg_Move, "sbJogDistance", -5000, 5000, 1, 5, 10);
        lbDistUnit = Label(pg_Move, "lbDistUnit");
        lblSpeed = Label(pg_Move, "lblSpeed", Qt::AlignRight | Qt::AlignVCenter);
        sbJogSpeed = NumberBox(pg_Move, "sbJogSpeed", 0, 1000, 1, 5, 200);
        lbSpeedUnit = Label(pg_Move, "lbSpeedUnit");
        lblDist_2 = Label(pg_Move, "lblDist_2", Qt::AlignRight | Qt::AlignVCenter);
        sbJogZDistance = NumberBox(pg_Move, "sbJogZDistance", -5000, 5000, 1, 5, 10);
        lbDistUnit_2 = Label(pg_Move, "lbDistUnit_2");
        label_2 = Label(pg_Move, "label_2", Qt::AlignRight | Qt::AlignVCenter);
        sbJogZSpeed = NumberBox(pg_Move, "sbJogZSpeed", 0, 100, 1, 5, 5);
        lbZSpeedUnit = Label(pg_Move, "lbZSpeedUnit");
        // Each row is caption, field, unit. The inner loop below relies on exactly three entries
        // in each row.
        const QList<QList<QWidget*>> rows = {{lblDist, sbJogDistance, lbDistUnit},
                                             {lblSpeed, sbJogSpeed, lbSpeedUnit},
                                             {lblDist_2, sbJogZDistance, lbDistUnit_2},
                                             {label_2, sbJogZSpeed, lbZSpeedUnit}};
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 3; ++c)
                right->addWidget(rows[r][c], r, c);
        jog->addLayout(right, 2);
        move->addLayout(jog);

        auto* buttons = new QHBoxLayout;
        buttons->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
        pbSetOrigin = new QPushButton(pg_Move);
        pbSetOrigin->setObjectName(QStringLiteral("pbSetOrigin"));
        pbClearOrigin = new QPushButton(pg_Move);
        pbClearOrigin->setObjectName(QStringLiteral("pbClearOrigin"));
        pbSetFinishPos = new QPushButton(pg_Move);
        pbSetFinishPos->setObjectName(QStringLiteral("pbSetFinishPos"));
        pbFocusZ = new QPushButton(pg_Move);
        pbFocusZ->setObjectName(QStringLiteral("pbFocusZ"));
        pbFocusZ->setIcon(QIcon(QStringLiteral(":/res/icons/focus.png")));
        for (QPushButton* b : {pbSetOrigin, pbClearOrigin, pbSetFinishPos, pbFocusZ})
            buttons->addWidget(b);
        buttons->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
        move->addLayout(buttons);

        auto* fire = new QHBoxLayout;
        lblPower = Label(pg_Move, "lblPower", Qt::AlignRight | Qt::AlignVCenter);
        // The range caps the test fire power at 20 percent. It also limits values set by code: a
        // stored 35 would be shown as 20.
        sbFirePower = NumberBox(pg_Move, "sbFirePower", 0, 20, 2, 0.25, 0);
        sbFirePower->setAlignment(Qt::AlignRight);
        sbFirePower->setSuffix(QStringLiteral("%"));
        pbFire = new QPushButton(pg_Move);
        pbFire->setObjectName(QStringLiteral("pbFire"));
        // Checkable, so that clicked carries the new state: on_pbFire_clicked gets true for the
        // press that starts the fire and false for the one that ends it.
        pbFire->setCheckable(true);
        fire->addWidget(lblPower);
        fire->addWidget(sbFirePower);
        fire->addWidget(pbFire);
        move->addLayout(fire);
        // The move page is added first and so gets index 0, the adjust page index 1. ShowMovePage
        // and ShowAdjustPage use these numbers directly, so pages can't be reordered or inserted
        // before them without changing both.
        swPanes->addWidget(pg_Move);

        pg_Adjust = new QWidget;
        pg_Adjust->setObjectName(QStringLiteral("pg_Adjust"));
        auto* adjust = new QHBoxLayout(pg_Adjust);
        // Builds one group of the adjust page: a percent label on top and its buttons below in the
        // order given. The group and label pointers are references to the form's members, so the
        // call also fills those in.
        auto column = [&](QGroupBox*& group, const char* name, QLabel*& label, const char* labelName,
                          QList<QPushButton*> columnButtons)
        {
            group = new QGroupBox(pg_Adjust);
            group->setObjectName(QLatin1String(name));
            auto* v = new QVBoxLayout(group);
            label = Label(group, labelName, Qt::AlignCenter);
            v->addWidget(label);
            for (QPushButton* b : columnButtons)
            {
                // The buttons are created as children of the page and move into the group here,
                // since the group doesn't exist until this call.
                b->setParent(group);
                v->addWidget(b);
            }
            adjust->addWidget(group);
        };
        pbSpeedAdd10 = OverrideButton(pg_Adjust, "pbSpeedAdd10", ":/res/icons/arrow-141-up-128.png");
        pbSpeedAdd1 = OverrideButton(pg_Adjust, "pbSpeedAdd1", ":/res/icons/arrow-141-up-128.png");
        pbSpeedReset = OverrideButton(pg_Adjust, "pbSpeedReset", ":/res/icons/ccw-2-128.png");
        pbSpeedSub1 = OverrideButton(pg_Adjust, "pbSpeedSub1", ":/res/icons/arrow-203-down-128.png");
        pbSpeedSub10 = OverrideButton(pg_Adjust, "pbSpeedSub10", ":/res/icons/arrow-203-down-128.png");
        column(groupBox, "groupBox", lblSpeedPercent, "lblSpeedPercent",
               {pbSpeedAdd10, pbSpeedAdd1, pbSpeedReset, pbSpeedSub1, pbSpeedSub10});
        pbPowerAdd10 = OverrideButton(pg_Adjust, "pbPowerAdd10", ":/res/icons/arrow-141-up-128.png");
        pbPowerAdd1 = OverrideButton(pg_Adjust, "pbPowerAdd1", ":/res/icons/arrow-141-up-128.png");
        pbPowerReset = OverrideButton(pg_Adjust, "pbPowerReset", ":/res/icons/ccw-2-128.png");
        pbPowerSub1 = OverrideButton(pg_Adjust, "pbPowerSub1", ":/res/icons/arrow-203-down-128.png");
        pbPowerSub10 = OverrideButton(pg_Adjust, "pbPowerSub10", ":/res/icons/arrow-203-down-128.png");
        column(groupBox_2, "groupBox_2", lblPowerPercent, "lblPowerPercent",
               {pbPowerAdd10, pbPowerAdd1, pbPowerReset, pbPowerSub1, pbPowerSub10});
        swPanes->addWidget(pg_Adjust);
        swPanes->setCurrentIndex(0);

        // The keyboard order, pair by pair: each widget is linked to the one before it. It is set
        // only now because setTabOrder needs both widgets in the same window, and the two pages
        // have no parent until they are added to the stack.
        QWidget* order[] = {
            pbQueryPos,     sbXCoord,     sbYCoord,     pbGoToPos,       cbSavedPositions, pbManagePositions,
            pbJogANeg,      pbJogYPos,    pbJogAPos,    pbJogXNeg,       pbHomeXY,         pbJogXPos,
            pbJogZNeg,      pbJogYNeg,    pbJogZPos,    cbJogContinuous, sbJogDistance,    sbJogSpeed,
            sbJogZDistance, sbJogZSpeed,  pbSetOrigin,  pbClearOrigin,   pbSetFinishPos,   pbFocusZ,
            sbFirePower,    pbFire,       pbSpeedAdd10, pbSpeedAdd1,     pbSpeedReset,     pbSpeedSub1,
            pbSpeedSub10,   pbPowerAdd10, pbPowerAdd1,  pbPowerReset,    pbPowerSub1,      pbPowerSub10};
        for (size_t i = 1; i < std::size(order); ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);

        retranslateUi(w);
        // Binds each slot named on_<object name>_<signal> to the child with that object name.
        // Renaming a widget or a slot alone breaks the link at run time without a compile error,
        // and connecting such a slot by hand as well would run it twice per signal.
        QMetaObject::connectSlotsByName(w);
    }

    // Sets the fixed texts again and can run at any time after the widgets exist. It also puts the
    // percent labels back to 100% and the position labels back to their bare prefixes, so live
    // values have to be written again afterwards.
    void retranslateUi(QWidget* w)
    {
        w->setWindowTitle(Tr("Move"));
        pbQueryPos->setText(Tr("Get Position"));
        pbQueryPos->setToolTip(
            Tr("Get the current position of the laser (and set the 'Move to Position' values from it)"));
        lblXPos->setText(Tr("X: "));
        lblYPos->setText(Tr("Y:"));
        lblZPos->setText(Tr("Z: "));
        lblUPos->setText(Tr("U:"));
        lblMoveToPos->setText(Tr("Move to Position"));
        lblX->setText(Tr("X"));
        sbXCoord->setToolTip(Tr("input X coordinate"));
        lblY->setText(Tr("Y"));
        sbYCoord->setToolTip(Tr("input Y coordinate"));
        pbGoToPos->setText(Tr("Go"));
        lblMoveToPos_2->setText(Tr("Saved Positions:"));
        pbManagePositions->setText(Tr("Manage"));
        pbJogANeg->setToolTip(Tr("Move A axis negative"));
        pbJogYPos->setToolTip(Tr("Move Y+ (Ctrl = small steps, Shift = big steps) "));
        pbJogAPos->setToolTip(Tr("Move A axis positive"));
        pbJogXNeg->setToolTip(Tr("Move X- (Ctrl = small steps, Shift = big steps)"));
        pbHomeXY->setToolTip(Tr("Home X/Y"));
        pbJogXPos->setToolTip(Tr("Move X+ (Ctrl = small steps, Shift = big steps)"));
        pbJogZNeg->setToolTip(Tr("Move Z-"));
        pbJogYNeg->setToolTip(Tr("Move Y- (Ctrl = small steps, Shift = big steps)"));
        pbJogZPos->setToolTip(Tr("Move Z+"));
        cbJogContinuous->setText(Tr("Continuous Jog"));
        lblDist->setText(Tr("Distance"));
        lbDistUnit->setText(Tr("mm"));
        lblSpeed->setText(Tr("Speed"));
        lbSpeedUnit->setText(Tr("mm/s"));
        lblDist_2->setText(Tr("Z-Distance"));
        lbDistUnit_2->setText(Tr("mm"));
        label_2->setText(Tr("Z-Speed"));
        lbZSpeedUnit->setText(Tr("mm/s"));
        pbSetOrigin->setText(Tr("Set\nOrigin"));
        pbSetOrigin->setToolTip(Tr("Set the machine zero (origin) to the current position"));
        pbClearOrigin->setText(Tr("Clear\nOrigin"));
        pbClearOrigin->setToolTip(Tr("Clear the origin back to absolute 0,0"));
        pbSetFinishPos->setText(Tr("Set Finish\nPosition"));
        pbSetFinishPos->setToolTip(Tr(
            "Set the position the laser returns to when finished cutting. Defaults to the origin (X0, Y0)"));
        pbFocusZ->setText(Tr("Focus Z"));
        pbFocusZ->setToolTip(Tr("Run the auto-focus cycle (Alt+Shift+Z)"));
        lblPower->setText(Tr("Power"));
        sbFirePower->setToolTip(Tr("Power setting for test firing the laser"));
        pbFire->setText(Tr("Fire"));
        pbFire->setToolTip(Tr("Test fire the laser"));
        groupBox->setTitle(Tr("Adjust Speed"));
        lblSpeedPercent->setText(Tr("100%"));
        groupBox_2->setTitle(Tr("Adjust Power"));
        lblPowerPercent->setText(Tr("100%"));
        for (QPushButton* b : {pbSpeedAdd10, pbPowerAdd10})
            b->setText(Tr("+10%"));
        for (QPushButton* b : {pbSpeedAdd1, pbPowerAdd1})
            b->setText(Tr("+1%"));
        for (QPushButton* b : {pbSpeedReset, pbPowerReset})
            b->setText(Tr("Reset"));
        for (QPushButton* b : {pbSpeedSub1, pbPowerSub1})
            b->setText(Tr("-1%"));
        for (QPushButton* b : {pbSpeedSub10, pbPowerSub10})
            b->setText(Tr("-10%"));
    }
};

MoveLaserWidget::MoveLaserWidget(QWidget* parent)
    : ControlWidgetBase(parent), form(std::make_unique<MoveLaserWidgetForm>())
{
    // The form has to be filled before FillSavedPositions, which reads its combo box. With no
    // current device yet the combo simply stays empty.
    form->setupUi(this);
    FillSavedPositions();
}

// Defined here, where MoveLaserWidgetForm is a complete type, because the unique_ptr needs its
// full definition to delete it.
MoveLaserWidget::~MoveLaserWidget() = default;

void MoveLaserWidget::Retranslate()
{
    form->retranslateUi(this);
    // The retranslated labels read 100%, so the real percentages are restored. On the move page
    // both counters are 100 and ShowAdjustPage writes the labels anyway. The position readout
    // refills itself at the next timer tick.
    if (adjustPageShown)
    {
        UpdateSpeedLabel();
        UpdatePowerLabel();
    }
}

// The head position expressed in the space of the origin type now in use. The readout, the
// position editor and the coordinate fields share it, so they all agree on where zero is.
AxisPosition MoveLaserWidget::HeadPosition() const
{
    return Model().GetState().GetSpaceOffset(Core_MachineControl::CurrentOriginType());
}

// Guards the value slots that write to the tool settings. They stay quiet while ApplyUnits fills
// the boxes, since setValue emits valueChanged for code as well as for the user, and also while
// there are no preferences.
bool MoveLaserWidget::EditsAllowed() const
{
    return !suppressEdits && GetAppPrefs() != nullptr;
}

// Hooks the buttons to the service, applies the units and starts the position timer. Without a
// service it does none of this, so it has to be called again once there is one. A second
// successful call would connect each button twice and so run each jog twice.
void MoveLaserWidget::ConnectMachineControl()
{
    Core_MachineControl* service = GetMachineControl();
    if (!service)
        return;
    MoveLaserWidgetForm& f = *form;
    // By name, so that the service's slots are looked up on the object the
    // window registered.
    struct Jog
    {
        QPushButton* button;
        const char* pressed;
        const char* clicked;
        const char* released;
    };
    // Each jog button needs all three signals. Qt emits pressed when the button goes down, then
    // released and clicked when it comes up over the button. The service gets the raw sequence and
    // can tell a held button from a short click.
    const Jog xyz[] = {
        {f.pbJogXPos, SLOT(JogXPos_pressed()), SLOT(JogXPos_clicked()), SLOT(JogXPos_released())},
        {f.pbJogXNeg, SLOT(JogXNeg_pressed()), SLOT(JogXNeg_clicked()), SLOT(JogXNeg_released())},
        {f.pbJogYPos, SLOT(JogYPos_pressed()), SLOT(JogYPos_clicked()), SLOT(JogYPos_released())},
        {f.pbJogYNeg, SLOT(JogYNeg_pressed()), SLOT(JogYNeg_clicked()), SLOT(JogYNeg_released())},
        {f.pbJogZPos, SLOT(JogZPos_pressed()), SLOT(JogZPos_clicked()), SLOT(JogZPos_released())},
        {f.pbJogZNeg, SLOT(JogZNeg_pressed()), SLOT(JogZNeg_clicked()), SLOT(JogZNeg_released())},
    };
    const Jog a[] = {
        {f.pbJogAPos, SLOT(JogAPos_pressed()), SLOT(JogAPos_clicked()), SLOT(JogAPos_released())},
        {f.pbJogANeg, SLOT(JogANeg_pressed()), SLOT(JogANeg_clicked()), SLOT(JogANeg_released())},
    };
    // Connections made from strings are checked only at run time: a misspelt slot gives a warning
    // in the log and a button that does nothing.
    for (const Jog& j : xyz)
        connect(j.button, SIGNAL(pressed()), service, j.pressed);
    for (const Jog& j : xyz)
        connect(j.button, SIGNAL(clicked()), service, j.clicked);
    for (const Jog& j : xyz)
        connect(j.button, SIGNAL(released()), service, j.released);
    for (const Jog& j : a)
        connect(j.button, SIGNAL(pressed()), service, j.pressed);
    for (const Jog& j : a)
        connect(j.button, SIGNAL(clicked()), service, j.clicked);
    for (const Jog& j : a)
        connect(j.button, SIGNAL(released()), service, j.released);
    connect(f.pbHomeXY, SIGNAL(clicked()), service, SLOT(HomeXY_clicked()));
    connect(f.pbSetOrigin, SIGNAL(clicked()), service, SLOT(SetOrigin_clicked()));
    connect(f.pbClearOrigin, SIGNAL(clicked()), service, SLOT(ClearOrigin_clicked()));
    connect(f.pbSetFinishPos, SIGNAL(clicked()), service, SLOT(SetFinishPos_clicked()));
    connect(f.pbFocusZ, SIGNAL(clicked()), service, SLOT(Focus_clicked()));
    // The switch goes to this widget and not to the service, because it changes a tool setting and
    // moves nothing.
    connect(f.cbJogContinuous, &QCheckBox::toggled, this, &MoveLaserWidget::onJogContinuousToggled);
    ApplyUnits();
    // Refreshes the readout twice a second. A coarse timer may be off by about 5 percent, which
    // doesn't matter for a display and lets the system group wake-ups.
    positionTimer.start(500, Qt::CoarseTimer, this);
}

void MoveLaserWidget::timerEvent(QTimerEvent* event)
{
    // The base class may run timers of its own, so other ids are passed on.
    if (event->timerId() != positionTimer.timerId())
    {
        ControlWidgetBase::timerEvent(event);
        return;
    }
    const AxisPosition head = HeadPosition();
    ShowPosition(head);
    // The workspace gets the position at each tick too. An axis without a valid value is sent as
    // 0.
    if (JobRoadHooks* hooks = GetJobRoadHooks())
        hooks->SetLaserPosition(Or0(head.X()), Or0(head.Y()));
}

// Writes the periodic readout with a fixed number of decimals, so the text doesn't jump in width
// as trailing digits change. An axis that is not valid keeps the text it had.
void MoveLaserWidget::ShowPosition(const AxisPosition& position)
{
    const float lf = DisplayUnits().lengthFactor;
    // An inch is 25.4 mm, so two decimals would show steps of only 0.254 mm; the third brings that
    // down to about 0.025 mm.
    const int decimals = DisplayUnits().IsInches() ? 3 : 2;
    // Made anew on each call, so that the number format follows the application's default locale
    // when it changes.
    const QLocale locale;
    auto text = [&](QLabel* label, const char* prefix, const AxisPosition::Axis& a, float factor)
    {
        if (a.valid)
            label->setText(Tr(prefix) + locale.toString(double(a.value * factor), 'f', decimals));
    };
    MoveLaserWidgetForm& f = *form;
    text(f.lblXPos, "X: ", position.X(), lf);
    text(f.lblYPos, "Y: ", position.Y(), lf);
    text(f.lblZPos, "Z: ", position.Z(), lf);
    // setText has each label drawn with the window's next frame.
    text(f.lblUPos, "U: ", position.U(), 1.0f);
}

// Asks the service for the position, then copies what the model holds into the readout and the
// target fields. Filling the fields emits valueChanged, so the target in the tool settings follows
// as well.
void MoveLaserWidget::on_pbQueryPos_clicked()
{
    if (Core_MachineControl* service = GetMachineControl())
        service->QueryPos_clicked();
    const AxisPosition head = HeadPosition();
    const float lf = DisplayUnits().lengthFactor;
    const QLocale locale;
    MoveLaserWidgetForm& f = *form;
    // Up to six significant digits and no padding: 12.5 stays "12.5" and 123.4567 becomes
    // "123.457". The timer puts its own fixed format over this at its next tick.
    auto general = [&](float v) { return locale.toString(double(v), 'g', 6); };
    if (head.X().valid)
        f.lblXPos->setText(Tr("X: ") + general(head.X().value * lf));
    if (head.Y().valid)
        f.lblYPos->setText(Tr("Y: ") + general(head.Y().value * lf));
    if (head.Z().valid)
        f.lblZPos->setText(Tr("Z: ") + general(head.Z().value * lf));
    // The Z and U labels are hidden for a machine that reports no such axis. Only this button
    // changes that; the timer updates texts but not visibility.
    f.lblZPos->setVisible(head.Z().valid);
    // U is shown as it comes, without the length factor, just as in ShowPosition.
    if (head.U().valid)
        f.lblUPos->setText(Tr("U: ") + general(head.U().value));
    f.lblUPos->setVisible(head.U().valid);
    // A field whose axis is unknown keeps what the user typed instead of being set to 0.
    if (head.X().valid)
        f.sbXCoord->setValue(double(head.X().value * lf));
    if (head.Y().valid)
        f.sbYCoord->setValue(double(head.Y().value * lf));
    if (JobRoadHooks* hooks = GetJobRoadHooks())
        hooks->SetLaserPosition(Or0(head.X()), Or0(head.Y()));
}

// A right click asks for the position but leaves the target fields and the readout to others, so
// typed coordinates survive it.
void MoveLaserWidget::on_pbQueryPos_customContextMenuRequested(const QPoint& pos)
{
    Q_UNUSED(pos);
    if (Core_MachineControl* service = GetMachineControl())
        service->QueryPos_clicked();
}

// Only records the choice. The buttons and distance fields are switched in ApplyContinuousJog,
// which runs when the settings change is reported to OnToolSettingsChanged.
void MoveLaserWidget::onJogContinuousToggled(bool state)
{
    Model().GetSettings().SetContinuousJog(state, this);
}

// Shows by colour whether the test fire is on. Callers have to invoke it whenever they change the
// checked state, because nothing here is bound to the toggled signal.
void MoveLaserWidget::PaintFireButton(bool checked)
{
    QPushButton* b = form->pbFire;
    QPalette palette = b->palette();
    const Core_Theme& theme = GetCoreServices().theme;
    QColor button;
    QColor text;
    if (checked)
    {
        button = theme.GetLayerColor(45); // CriticalFill
        text = theme.GetLayerColor(44);   // CriticalLine
    }
    else
    {
        button = theme.GetPaletteColor(QPalette::Button, QPalette::Active);
        text = theme.GetPaletteColor(QPalette::ButtonText, QPalette::Active);
    }
    // All three colour groups get the same pair, so the warning colour doesn't fade when the
    // window loses focus or the button is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    {
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, text);
    }
    // Without this the widget need not paint its background from the palette, and some styles
    // would show no change.
    b->setAutoFillBackground(true);
    b->setPalette(palette);
}

// Starts, restarts or ends the test fire. TakeFirePower also calls it with true while the button
// is already down, which is how a new power reaches a running test fire.
void MoveLaserWidget::on_pbFire_clicked(bool checked)
{
    PaintFireButton(checked);
    const float power = float(form->sbFirePower->value());
    // Power and state are stored before the service is called, because Fire_clicked takes no
    // arguments and can learn them only from shared state.
    if (DeviceRecord* device = GetCurrentDevice())
        device->SetSettingFloat(kLaserFirePower, power);
    ToolSettings& settings = Model().GetSettings();
    settings.SetFirePower(power, this);
    settings.SetFireEnabled(checked, this);
    Core_MachineControl* service = GetMachineControl();
    if (!service)
        return;
    // The model's own state decides how many calls are made, not the button's: idle and checked
    // gives one call, firing and checked gives two, firing and unchecked gives one, idle and
    // unchecked none. The pair stops the running fire and starts it again with the new power.
    const bool firing = Model().GetState().IsFiring();
    if (checked)
    {
        if (firing)
            service->Fire_clicked();
        service->Fire_clicked();
    }
    else if (firing)
    {
        service->Fire_clicked();
    }
}

// Common end of both power signals. Typing a value and leaving the field gives valueChanged and
// then editingFinished; the comparison with the stored value lets only the first through, so a
// running test fire is restarted once and not twice.
void MoveLaserWidget::TakeFirePower(double value)
{
    DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    float stored = 0.0f;
    const bool present = device->GetSettingFloat(kLaserFirePower, stored);
    // The box has two decimals, so the smallest real change is 0.01 and passes, while float
    // rounding such as 0.1 read back as 0.10000000149 counts as equal. A setting that was never
    // stored is always written.
    if (present && std::fabs(double(stored) - value) < 0.001)
        return;
    device->SetSettingFloat(kLaserFirePower, float(value));
    Model().GetSettings().SetFirePower(float(value), this);
    if (form->pbFire->isChecked())
        on_pbFire_clicked(true);
}

void MoveLaserWidget::on_sbFirePower_editingFinished()
{
    TakeFirePower(form->sbFirePower->value());
}

void MoveLaserWidget::on_sbFirePower_valueChanged(double arg1)
{
    TakeFirePower(arg1);
}

// Shows a power that comes from the device. Signals are blocked because valueChanged would end in
// TakeFirePower, which writes to the device and can restart the fire. The earlier block state is
// put back rather than cleared, in case a caller had blocked them already.
void MoveLaserWidget::setFirePower(float power)
{
    const bool was = form->sbFirePower->blockSignals(true);
    form->sbFirePower->setValue(double(power));
    form->sbFirePower->blockSignals(was);
}

// Sends the head to the typed coordinates. The fields are in display units and in the current
// origin's space, so they are first divided by the length factor and then converted to machine
// space for the stored target.
void MoveLaserWidget::on_pbGoToPos_clicked()
{
    if (!GetCurrentProtocol() || !GetCurrentDevice())
    {
        qDebug() << "GoToPosition aborted. No protocol or device definition.";
        return;
    }
    const ToolSpace space = Core_MachineControl::CurrentOriginType();
    const float lf = DisplayUnits().lengthFactor;
    // Starts from the present position, so the axes other than X and Y keep their current values
    // and are not sent to zero.
    AxisPosition target = Model().GetState().GetSpaceOffset(space);
    // With a factor of 1/25.4, a typed 2 becomes 50.8.
    target.X() = {float(form->sbXCoord->value() / double(lf)), true};
    target.Y() = {float(form->sbYCoord->value() / double(lf)), true};
    const AxisPosition machine = Model().GetState().ConvertPosition(target, space, ToolSpace_Machine);
    Model().GetSettings().SetTarget(machine, this);
    // The service gets the unconverted target together with its space; only the tool settings hold
    // the machine coordinates.
    if (Core_MachineControl* service = GetMachineControl())
        service->GoToPos_clicked(target, space);
}

// Rebuilds the combo from the current device and tries to keep the selection. The rows have to
// stay in the order of userCoords, because on_cbSavedPositions_activated uses the row as an index
// into that list.
void MoveLaserWidget::FillSavedPositions()
{
    QComboBox* combo = form->cbSavedPositions;
    QString remembered;
    bool haveName = false;
    if (combo->count() > 0)
    {
        const QVariant data = combo->currentData(Qt::UserRole);
        if (data.isValid())
        {
            // The name is taken from the item's data and not its text, which may end in " {Z}". It
            // has to be read before clear() throws the items away.
            remembered = qvariant_cast<SavedPosition>(data).name;
            haveName = true;
        }
    }
    combo->clear();
    const DeviceRecord* device = GetCurrentDevice();
    // Without a device the combo stays empty, so no entry of an earlier device can be chosen.
    if (!device)
        return;
    for (const SavedPosition& p : device->userCoords)
    {
        QString text = p.name;
        if (p.includeZ)
            text += QStringLiteral(" {Z}");
        combo->addItem(text, QVariant::fromValue(p));
    }
    if (!haveName)
        return;
    // The first position with the old name wins if several share it. If it has gone, the combo
    // stays on row 0, which Qt selects when the first item is added.
    for (int i = 0; i < combo->count(); ++i)
    {
        if (qvariant_cast<SavedPosition>(combo->itemData(i)).name == remembered)
        {
            // Changing the index from code does not emit activated, so refilling the list never
            // moves the head.
            combo->setCurrentIndex(i);
            return;
        }
    }
}

// Moves the head to the chosen position. activated is emitted for a choice by the user, also when
// the same entry is picked again, so a position can be repeated without selecting another one
// first.
void MoveLaserWidget::on_cbSavedPositions_activated(int index)
{
    const DeviceRecord* device = GetCurrentDevice();
    Protocol* driver = GetCurrentProtocol();
    // The combo may be older than the device's list, so the index is checked against the list
    // itself.
    if (!device || index < 0 || index >= device->userCoords.size() || !driver)
        return;
    // A copy, so the values hold even if the settings changes below lead to code that alters the
    // device's list.
    const SavedPosition p = device->userCoords.at(index);
    {
        QDebug line = qDebug();
        line << "Coordinate selected:" << p.x << p.y;
        if (p.includeZ)
            line << p.z;
    }
    const float lf = DisplayUnits().lengthFactor;
    form->sbXCoord->setValue(double(p.x * lf));
    form->sbYCoord->setValue(double(p.y * lf));

    // A box left checked after another road ended the test fire must not
    // light this move: the box counts only while test fire is on.
    const ToolSettings& settings = Model().GetSettings();
    // Power starts at 0, so the move runs dark unless test fire is on. If it is, the stored power
    // applies, and a visible, checked fire row overrides it with the value in the box.
    float power = 0.0f;
    if (settings.IsFireEnabled())
    {
        power = settings.GetFirePower();
        if (!form->sbFirePower->isHidden() && form->pbFire->isChecked())
            power = float(form->sbFirePower->value());
    }

    const Point2 bed = GetAppGlobals().workspace.bedSize;
    const float x = std::max(0.0f, std::min(p.x, bed.x));
    const float y = std::max(0.0f, std::min(p.y, bed.y));
    const ToolSpace space = Core_MachineControl::CurrentOriginType();
    // Z is moved only when the position was saved with it and the driver confirms both abilities;
    // otherwise the saved Z is ignored and the move stays in X and Y.
    if (p.includeZ && driver->SupportsZMove() && driver->SupportsZ())
        driver->JogXYZ(x, y, p.z, settings.GetJogSpeed(), settings.GetJogZSpeed(), power, space);
    else
        driver->JogXY(x, y, settings.GetJogSpeed(), power, space);

    AxisPosition target = Model().GetState().GetSpaceOffset(space);
    target.X() = {x, true};
    target.Y() = {y, true};
    Model().GetSettings().SetTarget(Model().GetState().ConvertPosition(target, space, ToolSpace_Machine),
                                    this);
    // Shows the destination at once instead of waiting for the machine to report it; the timer
    // replaces it with the reported position.
    if (JobRoadHooks* hooks = GetJobRoadHooks())
        hooks->SetLaserPosition(x, y);
}

// Opens the editor with the device, the present head position and whether Z can be used. The combo
// is rebuilt only when the editor is accepted.
void MoveLaserWidget::on_pbManagePositions_clicked()
{
    StoredCoordinatesEditor editor(this);
    editor.device = GetCurrentDevice();
    const AxisPosition head = HeadPosition();
    // Passed without the length factor, in the model's own units and not the displayed ones.
    editor.currentX = Or0(head.X());
    editor.currentY = Or0(head.Y());
    editor.currentZ = Or0(head.Z());
    Protocol* driver = GetCurrentProtocol();
    editor.zCapable = driver && driver->SupportsZMove();
    if (editor.exec())
        FillSavedPositions();
}

void MoveLaserWidget::UpdateSpeedLabel()
{
    form->lblSpeedPercent->setText(QString::asprintf("%d%%", int(speedPercent)));
}

// The power label shows the combined effect of both overrides, with the fraction cut off: power
// 110 at speed 95 gives 10450 / 100, shown as 104%. That is why SpeedStep refreshes this label
// too.
void MoveLaserWidget::UpdatePowerLabel()
{
    form->lblPowerPercent->setText(QString::asprintf("%d%%", int(powerPercent * speedPercent / 100)));
}

// Sends an override step to the driver and keeps the panel's own count of it. The percentage is
// not read back from the machine; it is the sum of the steps taken since the page was opened or
// reset.
void MoveLaserWidget::SpeedStep(qint32 code, qint32 delta)
{
    if (Protocol* driver = GetCurrentProtocol())
        driver->AdjustSpeedOverride(code);
    // Code 0 is the reset and ignores delta. Other steps stop at 10 and 200, so 195 plus 10 shows
    // 200 and 15 minus 10 shows 10, though the driver still gets the step.
    speedPercent = code == 0 ? 100 : std::clamp(speedPercent + delta, 10, 200);
    UpdateSpeedLabel();
    UpdatePowerLabel();
}

// Works as SpeedStep does, but refreshes only its own label, since power has no effect on the
// speed shown.
void MoveLaserWidget::PowerStep(qint32 code, qint32 delta)
{
    if (Protocol* driver = GetCurrentProtocol())
        driver->AdjustPowerOverride(code);
    powerPercent = code == 0 ? 100 : std::clamp(powerPercent + delta, 10, 200);
    UpdatePowerLabel();
}

void MoveLaserWidget::on_pbSpeedAdd10_clicked()
{
    // Code and delta belong together: 2 and 1 go with +10 and +1, their negatives with the steps
    // down, and 0 with the reset. The driver sees only the code and the label only the delta, so a
    // wrong pair would make them drift apart.
    SpeedStep(2, 10);
}

void MoveLaserWidget::on_pbSpeedAdd1_clicked()
{
    SpeedStep(1, 1);
}

void MoveLaserWidget::on_pbSpeedReset_clicked()
{
    SpeedStep(0, 0);
}

void MoveLaserWidget::on_pbSpeedSub1_clicked()
{
    SpeedStep(-1, -1);
}

void MoveLaserWidget::on_pbSpeedSub10_clicked()
{
    SpeedStep(-2, -10);
}

void MoveLaserWidget::on_pbPowerAdd10_clicked()
{
    PowerStep(2, 10);
}

void MoveLaserWidget::on_pbPowerAdd1_clicked()
{
    PowerStep(1, 1);
}

void MoveLaserWidget::on_pbPowerReset_clicked()
{
    PowerStep(0, 0);
}

void MoveLaserWidget::on_pbPowerSub1_clicked()
{
    PowerStep(-1, -1);
}

void MoveLaserWidget::on_pbPowerSub10_clicked()
{
    PowerStep(-2, -10);
}

void MoveLaserWidget::ShowAdjustPage()
{
    // Repeated calls while the page is open must not reset the counters, or the labels would lose
    // the steps already made.
    if (adjustPageShown)
        return;
    form->swPanes->setCurrentIndex(1);
    adjustPageShown = true;
    speedPercent = 100;
    powerPercent = 100;
    UpdateSpeedLabel();
    UpdatePowerLabel();
}

void MoveLaserWidget::ShowMovePage()
{
    if (!adjustPageShown)
        return;
    form->swPanes->setCurrentIndex(0);
    adjustPageShown = false;
    // Brings the counters back to 100, which Retranslate relies on when it leaves the labels alone
    // on this page.
    speedPercent = 100;
    powerPercent = 100;
}

// Like the slots after it, this turns the displayed number back into the model's unit by dividing
// by the factor that was used to show it. Lengths use lengthFactor and speeds speedFactor; mixing
// them up would go unnoticed wherever both factors are 1.
void MoveLaserWidget::on_sbJogDistance_valueChanged(double arg1)
{
    if (EditsAllowed())
        Model().GetSettings().SetJogDistance(float(arg1 / double(DisplayUnits().lengthFactor)), this);
}

void MoveLaserWidget::on_sbJogZDistance_valueChanged(double arg1)
{
    if (EditsAllowed())
        Model().GetSettings().SetJogZDistance(float(arg1 / double(DisplayUnits().lengthFactor)), this);
}

void MoveLaserWidget::on_sbJogSpeed_valueChanged(double arg1)
{
    if (EditsAllowed())
        Model().GetSettings().SetJogSpeed(float(arg1 / double(DisplayUnits().speedFactor)), this);
}

void MoveLaserWidget::on_sbJogZSpeed_valueChanged(double arg1)
{
    if (EditsAllowed())
        Model().GetSettings().SetJogZSpeed(float(arg1 / double(DisplayUnits().speedFactor)), this);
}

// Stores just the one axis, so typing X leaves the Y of the target as it is.
void MoveLaserWidget::on_sbXCoord_valueChanged(double arg1)
{
    if (EditsAllowed())
        Model().GetSettings().SetTargetX(float(arg1 / double(DisplayUnits().lengthFactor)), this);
}

void MoveLaserWidget::on_sbYCoord_valueChanged(double arg1)
{
    if (EditsAllowed())
        Model().GetSettings().SetTargetY(float(arg1 / double(DisplayUnits().lengthFactor)), this);
}

// Refits the fields and unit names to the display units and reloads the values from the tool
// settings. It has to run after a change of device has loaded those settings, or the fields would
// show the old ones.
void MoveLaserWidget::ApplyUnits()
{
    MoveLaserWidgetForm& f = *form;
    const Units& units = DisplayUnits();
    // Setting up a box can change its value and so emit valueChanged; without this flag the slots
    // would store that passing value over the user's setting.
    suppressEdits = true;
    UnitSpinBox::SetSpeedValue(f.sbJogSpeed, 0.0f, 1000.0f, 0.8333f, 1);
    UnitSpinBox::SetSpeedValue(f.sbJogZSpeed, 0.0f, 100.0f, 0.8333f, 1);
    UnitSpinBox::SetLengthValue(f.sbJogDistance, 0.0f, 10000.0f, 10.0f, 2);
    UnitSpinBox::SetLengthValue(f.sbJogZDistance, 0.0f, 5000.0f, 10.0f, 2);
    suppressEdits = false;
    f.lbDistUnit->setText(units.lengthAbbrev);
    f.lbDistUnit_2->setText(units.lengthAbbrev);
    f.lbSpeedUnit->setText(units.shortSpeedName);
    f.lbZSpeedUnit->setText(units.shortSpeedName);
    suppressEdits = true;
    const ToolSettings& settings = Model().GetSettings();
    // These are filled after the boxes' limits are set, because a spin box clamps setValue to the
    // range it has at that moment.
    f.sbJogSpeed->setValue(double(settings.GetJogSpeed() * units.speedFactor));
    f.sbJogZSpeed->setValue(double(settings.GetJogZSpeed() * units.speedFactor));
    f.sbJogDistance->setValue(double(settings.GetJogDistance() * units.lengthFactor));
    f.sbJogZDistance->setValue(double(settings.GetJogZDistance() * units.lengthFactor));
    // The target fields start from where the head is now. The flag is still set, so the stored
    // target is not changed by it.
    const AxisPosition head = HeadPosition();
    if (head.X().valid)
        f.sbXCoord->setValue(double(head.X().value * units.lengthFactor));
    if (head.Y().valid)
        f.sbYCoord->setValue(double(head.Y().value * units.lengthFactor));
    suppressEdits = false;
}

// Enables the jog controls for one of the two modes, asking the driver a different question in
// each: whether it can run an axis until told to stop, or whether it can step it. An axis may
// therefore be usable in one mode and disabled in the other.
void MoveLaserWidget::ApplyContinuousJog(bool on)
{
    Protocol* driver = GetCurrentProtocol();
    // Without a driver or a main window the controls keep the state they had.
    if (!GetMainWindowHooks() || !driver)
        return;
    MoveLaserWidgetForm& f = *form;
    const bool xy = on ? driver->SupportsContinuousJogXY() : driver->CanJogXY();
    for (QPushButton* b : {f.pbJogXNeg, f.pbJogXPos, f.pbJogYNeg, f.pbJogYPos})
        b->setEnabled(xy);
    // A continuous jog runs until the button is released, so a distance has no meaning then.
    const bool distances = on ? false : driver->CanJogXY();
    f.sbJogDistance->setEnabled(distances);
    f.sbJogZDistance->setEnabled(distances);
    const bool z = on ? driver->SupportsContinuousJogZ() : driver->CanJogZ();
    f.pbJogZNeg->setEnabled(z);
    f.pbJogZPos->setEnabled(z);
    const bool a = on ? driver->SupportsContinuousJogA() : driver->CanJogA();
    f.pbJogANeg->setEnabled(a);
    f.pbJogAPos->setEnabled(a);
}

// Brings the panel in line with the tool settings after a change from any source. The sender is
// compared with this panel only to decide whether the fields need rewriting; the jog mode and the
// save to the device follow in either case.
void MoveLaserWidget::OnToolSettingsChanged(void* sender)
{
    MoveLaserWidgetForm& f = *form;
    const ToolSettings& settings = Model().GetSettings();
    // The panel's own edits are skipped, because writing the value back into a field while the
    // user types in it would reformat the text under the cursor.
    if (sender != this)
    {
        const Units& units = DisplayUnits();
        f.sbJogDistance->setValue(double(settings.GetJogDistance() * units.lengthFactor));
        f.sbJogZDistance->setValue(double(settings.GetJogZDistance() * units.lengthFactor));
        f.sbJogSpeed->setValue(double(settings.GetJogSpeed() * units.speedFactor));
        f.sbJogZSpeed->setValue(double(settings.GetJogZSpeed() * units.speedFactor));
        const AxisPosition target = settings.GetTarget();
        // An axis the target doesn't define leaves its field alone.
        if (target.X().valid)
            f.sbXCoord->setValue(double(target.X().value * units.lengthFactor));
        if (target.Y().valid)
            f.sbYCoord->setValue(double(target.Y().value * units.lengthFactor));
        // Another road ended the test fire: the button follows, so a later
        // move to a saved position runs dark.
        if (!settings.IsFireEnabled() && f.pbFire->isChecked())
        {
            // setChecked does not emit clicked, so on_pbFire_clicked doesn't run and no call goes
            // to the service. For the same reason the button has to be repainted by hand.
            f.pbFire->setChecked(false);
            PaintFireButton(false);
        }
    }
    // Runs for the panel's own changes as well: the continuous switch only writes the setting and
    // depends on this call to update the buttons.
    ApplyContinuousJog(settings.IsContinuousJog());
    if (DeviceRecord* device = GetCurrentDevice())
        settings.SaveToDevice(*device);
}

void MoveLaserWidget::SetJogButtonIconSize(int iconSize)
{
    const QSize icon(iconSize, iconSize);
    // Leaves a small border around the icon: size 20 gives a button of 28 by 26. Equal minimum and
    // maximum pin that size, whatever the expanding size policy from IconButton would allow.
    const QSize fixed = icon + QSize(8, 6);
    for (QPushButton* b : form->JogGrid())
    {
        b->setMinimumSize(fixed);
        b->setMaximumSize(fixed);
        b->setIconSize(icon);
    }
}

// Shows or hides the power field and fire button together and loads the power. Both callers may
// pass null; then, or with a driver that can't fire, the row is hidden and the power shown is 0.
void MoveLaserWidget::ApplyFireRow(Protocol* driver, DeviceRecord* device)
{
    MoveLaserWidgetForm& f = *form;
    bool enabled = false;
    float power = 0.0f;
    if (driver && device && driver->SupportsFire())
    {
        device->GetSettingBool(kLaserFireEnable, enabled);
        device->GetSettingFloat(kLaserFirePower, power);
    }
    else
    {
        enabled = false;
    }
    for (QWidget* w : {static_cast<QWidget*>(f.lblPower), static_cast<QWidget*>(f.sbFirePower),
                       static_cast<QWidget*>(f.pbFire)})
        w->setVisible(enabled);
    // Goes through the signal-blocking setter, so showing a device's power doesn't write it back
    // or fire.
    setFirePower(power);
}

// Fits the panel to a device and driver: what isn't supported is hidden or disabled, then the
// device's stored values are loaded and shown.
void MoveLaserWidget::ApplyDeviceRules(Protocol* driver, DeviceRecord* device)
{
    MoveLaserWidgetForm& f = *form;
    if (!driver || !device)
    {
        for (QWidget* w : {static_cast<QWidget*>(f.pbSetOrigin), static_cast<QWidget*>(f.pbClearOrigin),
                           static_cast<QWidget*>(f.pbFocusZ), static_cast<QWidget*>(f.cbJogContinuous),
                           static_cast<QWidget*>(f.lblPower), static_cast<QWidget*>(f.sbFirePower),
                           static_cast<QWidget*>(f.pbFire)})
            w->setVisible(false);
        // Positions belong to a device, so none may be offered when there is none.
        f.cbSavedPositions->clear();
        return;
    }
    const AppPrefs* prefs = GetAppPrefs();
    // Simple mode hides the origin and finish buttons even where the driver supports them. With no
    // preferences, simple mode counts as off.
    const bool simple = prefs && prefs->SimpleMode;
    const bool origin = driver->SupportsUserOrigin() && !simple;
    f.pbSetOrigin->setVisible(origin);
    f.pbClearOrigin->setVisible(origin);
    f.pbSetFinishPos->setVisible(driver->SupportsUserFinish() && !simple);
    const bool focus = driver->SupportsAutoFocus();
    f.pbFocusZ->setVisible(focus);
    f.pbFocusZ->setEnabled(focus);
    f.sbJogZSpeed->setEnabled(driver->SupportsZMove());
    ApplyFireRow(driver, device);

    bool continuous = driver->SupportsContinuousJog();
    // A driver that sends GCode has two more conditions: it must know the jog command and the
    // device must have it enabled. Other drivers need only support continuous jogging.
    if (continuous && driver->CanSendGCode())
    {
        bool grblJog = false;
        device->GetSettingBool(kEnableGrblJCommand, grblJog);
        continuous = driver->SupportsJogCommand() && grblJog;
    }
    f.cbJogContinuous->setVisible(continuous);
    f.cbJogContinuous->setChecked(continuous && device->jogContinuous);
    // Called directly because setChecked emits toggled only on a change; a new device with the
    // same state would otherwise keep the buttons enabled for the old driver.
    ApplyContinuousJog(f.cbJogContinuous->isChecked());
    FillSavedPositions();
    Model().GetSettings().LoadFromDevice(*device);
    // Comes after LoadFromDevice, since it copies the jog values from the tool settings into the
    // fields.
    ApplyUnits();
}

// The lighter variant for settings that changed on a device: it redoes the fire row and the
// continuous jog switch and leaves the origin buttons, saved positions and jog values as they are.
void MoveLaserWidget::ApplyDeviceSettingsRules(Protocol* driver, DeviceRecord* device)
{
    MoveLaserWidgetForm& f = *form;
    ApplyFireRow(driver, device);
    // The fire row is handled before this check because ApplyFireRow copes with null and hides the
    // row, while the rest needs both pointers.
    if (!driver || !device)
        return;
    bool visible = driver->SupportsContinuousJog();
    bool grblJog = false;
    device->GetSettingBool(kEnableGrblJCommand, grblJog);
    // On a GRBL flavour the switch appears only if the device has the jog command enabled; other
    // drivers don't look at that setting.
    if (driver->IsGrblFlavor() && !grblJog)
        visible = false;
    f.cbJogContinuous->setVisible(visible);
    f.cbJogContinuous->setChecked(device->jogContinuous);
}
