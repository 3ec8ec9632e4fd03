#include "dialogs/shapeops/OptimizationSettingsDialog2.h"

#include "ui_OptimizationSettingsDialog2.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/ProjectOptions.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/HelpPages.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QKeyEvent>

namespace
{
// The project record and the preferences share the field names.
template <class Record> OptimizationSettingsDialog2::Values ValuesOf(const Record& r)
{
    OptimizationSettingsDialog2::Values v;
    v.byLayer = r.Optimize_ByLayer;
    v.byGroup = r.Optimize_ByGroup;
    v.byPriority = r.Optimize_ByPriority;
    v.direction = r.Optimize_WhichDirection;
    v.innerToOuter = r.Optimize_InnerToOuter;
    v.byDirection = r.Optimize_ByDirection;
    v.reduceTravel = r.Optimize_ReduceTravel;
    v.hideBacklash = r.Optimize_HideBacklash;
    v.reduceDirChanges = r.Optimize_ReduceDirChanges;
    v.optimalEntryPoint = r.Optimize_OptimalEntryPoint;
    v.chooseCorners = r.Optimize_ChooseCorners;
    v.allowReverse = r.Optimize_AllowReverse;
    v.removeOverlaps = r.Optimize_RemoveOverlaps;
    v.overlapDist = r.Optimize_OverlapDist;
    return v;
}

QString CriterionText(int criterion)
{
    switch (criterion)
    {
    case OptimizationSettingsDialog2::ByGroup:
        return OptimizationSettingsDialog2::tr("Order by Group");
    case OptimizationSettingsDialog2::ByLayer:
        return OptimizationSettingsDialog2::tr("Order by Layer");
    default:
        return OptimizationSettingsDialog2::tr("Order by Priority");
    }
}
} // namespace

OptimizationSettingsDialog2::OptimizationSettingsDialog2(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::OptimizationSettingsDialog2>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Load.
    const AppPrefs* prefs = GetAppPrefs();
    ui->cbEnableOptimizing->setChecked(prefs ? prefs->Optimize_OptimizeCuts
                                             : AppPrefs().Optimize_OptimizeCuts);
    // The slot runs only on a change; the unchecked switch needs it too.
    on_cbEnableOptimizing_stateChanged(ui->cbEnableOptimizing->checkState());
    if (const Project* project = GetCurrentProject())
        ShowValues(ValuesOf(project->uiPrefs));
    else if (prefs)
        ShowValues(ValuesOf(*prefs));
    else
        ShowValues(ValuesOf(AppPrefs()));
    adjustSize();
}

OptimizationSettingsDialog2::~OptimizationSettingsDialog2() = default;

void OptimizationSettingsDialog2::BuildOrderingList(qint32 byLayer, qint32 byGroup, qint32 byPriority)
{
    m_order.clear();
    ui->lwOpts->clear();
    for (qint32 position = 0; position < 3; ++position)
    {
        if (byLayer == position)
            m_order.append(ByLayer);
        if (byGroup == position)
            m_order.append(ByGroup);
        if (byPriority == position)
            m_order.append(ByPriority);
    }
    for (int criterion : std::as_const(m_order))
        AddRow(criterion);
}

void OptimizationSettingsDialog2::AddRow(int criterion)
{
    auto* item = new QListWidgetItem(CriterionText(criterion));
    item->setData(Qt::UserRole, criterion);
    ui->lwOpts->addItem(item);
}

void OptimizationSettingsDialog2::Promote(int criterion)
{
    const qsizetype at = m_order.indexOf(criterion);
    if (at < 0)
    {
        m_order.append(criterion);
        AddRow(criterion);
        return;
    }
    m_order.move(at, 0);
    QListWidgetItem* item = ui->lwOpts->takeItem(int(at));
    ui->lwOpts->insertItem(0, item);
}

void OptimizationSettingsDialog2::ShowValues(const Values& v)
{
    BuildOrderingList(v.byLayer, v.byGroup, v.byPriority);
    ui->cbInnerToOuter->setChecked(v.innerToOuter);
    ui->cbByDirection->setChecked(v.byDirection);
    ui->cbReduceTravel->setChecked(v.reduceTravel);
    ui->cbReduceDirectionChanges->setChecked(v.reduceDirChanges);
    ui->cbChooseBestStart->setChecked(v.optimalEntryPoint);
    ui->cbChooseCorners->setChecked(v.chooseCorners);
    ui->cbChooseBestDirection->setChecked(v.allowReverse);
    ui->cbRemoveOverlaps->setChecked(v.removeOverlaps);
    ui->sbOverlapDist->setValue(v.overlapDist);

    QRadioButton* const directions[] = {ui->rbTopDown, ui->rbBottomUp, ui->rbLeftToRight, ui->rbRightToLeft};
    for (int i = 0; i < 4; ++i)
    {
        // A stored value outside 0 to 3 checks none of them.
        directions[i]->setAutoExclusive(false);
        directions[i]->setChecked(i == v.direction);
        directions[i]->setAutoExclusive(true);
    }

    // The enabling rules, whether or not a box changed.
    ui->cbChooseCorners->setEnabled(v.optimalEntryPoint);
    for (QRadioButton* button : directions)
        button->setEnabled(v.byDirection);
    ui->lblOverlapDist->setEnabled(v.removeOverlaps);
    ui->sbOverlapDist->setEnabled(v.removeOverlaps);
    // Hide Backlash last, so that its forcing rule wins when it is on.
    ui->cbHideBacklash->setChecked(v.hideBacklash);
    if (v.hideBacklash)
        on_cbHideBacklash_stateChanged(ui->cbHideBacklash->checkState());
    else
    {
        // Its slot may have run for the change and enabled all four.
        ui->cbReduceTravel->setEnabled(true);
        ui->cbChooseBestStart->setEnabled(true);
        ui->cbChooseBestDirection->setEnabled(true);
        ui->cbChooseCorners->setEnabled(v.optimalEntryPoint);
    }
}

int OptimizationSettingsDialog2::CheckedDirection() const
{
    const QRadioButton* const directions[] = {ui->rbTopDown, ui->rbBottomUp, ui->rbLeftToRight,
                                              ui->rbRightToLeft};
    for (int i = 0; i < 4; ++i)
    {
        if (directions[i]->isChecked())
            return i;
    }
    return -1;
}

qint32 OptimizationSettingsDialog2::PositionOf(int criterion) const
{
    return qint32(m_order.indexOf(criterion));
}

void OptimizationSettingsDialog2::on_OptimizationSettingsDialog2_accepted()
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->Optimize_OptimizeCuts = ui->cbEnableOptimizing->isChecked();
    Project* project = GetCurrentProject();
    if (!project)
        return;
    UIPrefsRecord& record = project->uiPrefs;
    const UIPrefsRecord before(record);
    record.Optimize_ByGroup = PositionOf(ByGroup);
    record.Optimize_ByLayer = PositionOf(ByLayer);
    record.Optimize_ByPriority = PositionOf(ByPriority);
    record.Optimize_InnerToOuter = ui->cbInnerToOuter->isChecked();
    record.Optimize_ByDirection = ui->cbByDirection->isChecked();
    record.Optimize_ReduceTravel = ui->cbReduceTravel->isChecked();
    record.Optimize_HideBacklash = ui->cbHideBacklash->isChecked();
    record.Optimize_ReduceDirChanges = ui->cbReduceDirectionChanges->isChecked();
    record.Optimize_OptimalEntryPoint = ui->cbChooseBestStart->isChecked();
    record.Optimize_ChooseCorners = ui->cbChooseCorners->isChecked();
    record.Optimize_AllowReverse = ui->cbChooseBestDirection->isChecked();
    record.Optimize_RemoveOverlaps = ui->cbRemoveOverlaps->isChecked();
    record.Optimize_OverlapDist = float(ui->sbOverlapDist->value());
    const int direction = CheckedDirection();
    if (direction >= 0)
        record.Optimize_WhichDirection = direction;
    // The copy on the left: the comparison is one-sided in two fields.
    if (!(before == record))
        LaserEvent::Send(LaserEvent_ShapesChanged);
}

void OptimizationSettingsDialog2::on_pbOrderByGroup_clicked()
{
    Promote(ByGroup);
}

void OptimizationSettingsDialog2::on_pbOrderByLayer_clicked()
{
    Promote(ByLayer);
}

void OptimizationSettingsDialog2::on_pbOrderByPriority_clicked()
{
    Promote(ByPriority);
}

void OptimizationSettingsDialog2::on_pbRemove_clicked()
{
    const int row = ui->lwOpts->currentRow();
    if (row < 0 || row >= m_order.size())
        return;
    delete ui->lwOpts->takeItem(row);
    m_order.removeAt(row);
}

void OptimizationSettingsDialog2::on_cbByDirection_stateChanged(int arg1)
{
    for (QRadioButton* button : {ui->rbTopDown, ui->rbBottomUp, ui->rbLeftToRight, ui->rbRightToLeft})
        button->setEnabled(arg1 != 0);
}

void OptimizationSettingsDialog2::on_cbChooseBestStart_stateChanged(int arg1)
{
    ui->cbChooseCorners->setEnabled(arg1 != 0);
}

void OptimizationSettingsDialog2::on_pbSetAsDefaults_clicked()
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    prefs->Optimize_ByGroup = PositionOf(ByGroup);
    prefs->Optimize_ByLayer = PositionOf(ByLayer);
    prefs->Optimize_ByPriority = PositionOf(ByPriority);
    prefs->Optimize_InnerToOuter = ui->cbInnerToOuter->isChecked();
    prefs->Optimize_ByDirection = ui->cbByDirection->isChecked();
    prefs->Optimize_ReduceTravel = ui->cbReduceTravel->isChecked();
    prefs->Optimize_HideBacklash = ui->cbHideBacklash->isChecked();
    prefs->Optimize_ReduceDirChanges = ui->cbReduceDirectionChanges->isChecked();
    prefs->Optimize_OptimalEntryPoint = ui->cbChooseBestStart->isChecked();
    prefs->Optimize_ChooseCorners = ui->cbChooseCorners->isChecked();
    prefs->Optimize_AllowReverse = ui->cbChooseBestDirection->isChecked();
    prefs->Optimize_RemoveOverlaps = ui->cbRemoveOverlaps->isChecked();
    prefs->Optimize_OverlapDist = float(ui->sbOverlapDist->value());
    const int direction = CheckedDirection();
    if (direction >= 0)
        prefs->Optimize_WhichDirection = direction;
}

void OptimizationSettingsDialog2::on_pbResetToDefaults_clicked()
{
    m_order.clear();
    ui->lwOpts->clear();
    const AppPrefs* prefs = GetAppPrefs();
    if (QueryKeyboardModifiers().testFlag(Qt::ShiftModifier) || !prefs)
        ShowValues(ValuesOf(AppPrefs()));
    else
        ShowValues(ValuesOf(*prefs));
}

void OptimizationSettingsDialog2::on_cbHideBacklash_stateChanged(int arg1)
{
    QCheckBox* const forced[] = {ui->cbReduceTravel, ui->cbChooseBestStart, ui->cbChooseCorners,
                                 ui->cbChooseBestDirection};
    if (arg1 != 0)
    {
        for (QCheckBox* box : forced)
            box->setChecked(true);
    }
    for (QCheckBox* box : forced)
        box->setEnabled(arg1 == 0);
}

void OptimizationSettingsDialog2::on_cbRemoveOverlaps_stateChanged(int arg1)
{
    ui->lblOverlapDist->setEnabled(arg1 != 0);
    ui->sbOverlapDist->setEnabled(arg1 != 0);
}

void OptimizationSettingsDialog2::on_cbEnableOptimizing_stateChanged(int arg1)
{
    const bool on = arg1 != 0;
    ui->grpOrders->setEnabled(on);
    ui->grpFlags->setEnabled(on);
    ui->pbResetToDefaults->setEnabled(on);
    ui->pbSetAsDefaults->setEnabled(on);
    const bool checked = arg1 == Qt::Checked;
    for (QWidget* widget :
         {static_cast<QWidget*>(ui->pbOrderByLayer), static_cast<QWidget*>(ui->pbOrderByGroup),
          static_cast<QWidget*>(ui->pbOrderByPriority), static_cast<QWidget*>(ui->pbRemove)})
        widget->setEnabled(checked);
}

void OptimizationSettingsDialog2::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1)
    {
        OpenHelpPage(QStringLiteral("Optimization"));
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
