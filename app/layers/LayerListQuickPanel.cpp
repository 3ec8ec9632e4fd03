// The quick settings panel under the cut-layer list: the selected layer's
// colour, speed, powers, passes, interval, lasers, frequency and Q-pulse
// width, the material and support heights, the sub-layer tabs and the page
// of a layer linked to the material library. Every edit of a layer value is
// an undo step on the sub-layer the panel shows.

#include "app/layers/LayerList.h"
#include "app/layers/LayerListWindow.h"
#include "widgets/QDragTreeWidget.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/undo/UndoCutSetting.h"
#include "CoreGui/undo/UndoLayerSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "widgets/QNumEntry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>

#include <algorithm>
#include <cmath>

namespace
{
// Spin boxes hold doubles and layers hold floats, so an exact test would see differences that
// aren't there: 0.1f widened to double is off by about 0.0000000015, far under the 0.0001 allowed
// here.
bool Differs(double a, double b)
{
    return std::fabs(a - b) > 0.0001;
}

// Returns the type itself, with line as the answer for a layer without sub-layers. The layer must
// not be null.
qint32 FirstType(const CutSetting* s)
{
    return s->SubLayersConst().isEmpty() ? CutType_Line : s->SubLayersConst().first().type;
}

// The number is the position counted from 1, so it has to be rewritten when tabs change places. A
// sub-layer without a name shows its cut type instead.
QString TabText(int i, const CutSubLayer& sub)
{
    return QStringLiteral("%1 %2").arg(i + 1).arg(sub.subname.isEmpty() ? CutTypeDisplayName(sub.type)
                                                                        : sub.subname);
}
} // namespace

// The edit handlers ask this first. Setting a field from code emits the same signals as typing,
// and without the test a redraw would push undo steps of its own.
bool LayerList::QuickPanelBlocked() const
{
    return quickPanelUpdating || window.UpdatingControls();
}

// Gives the sub-layer the panel shows, or the first if the remembered index doesn't fit: index 2
// on a layer with two sub-layers gives sub-layer 0. The pointer goes into the layer's own list, so
// fetch it again after any change to that list.
const CutSubLayer* LayerList::QuickSubLayer(CutSetting* layer) const
{
    if (!layer || layer->SubLayersConst().isEmpty())
        return nullptr;
    const QList<CutSubLayer>& subs = layer->SubLayersConst();
    return &subs.at(quickSubLayer >= 0 && quickSubLayer < subs.size() ? quickSubLayer : 0);
}

// Uses the same fallback as QuickSubLayer, so an undo step lands on the sub-layer whose values are
// on show.
int LayerList::QuickSubLayerIndex(CutSetting* layer) const
{
    return quickSubLayer >= 0 && quickSubLayer < layer->SubLayerCount() ? quickSubLayer : 0;
}

// Copies the selected layer into the panel's fields. With no selection it shows page 0 disabled; a
// layer linked to a library entry gets page 1 with the entry's title.
void LayerList::RedrawQuickCutSettings()
{
    CutSetting* L = GetSelectedCutSetting();
    Protocol* driver = GetCurrentProtocol();
    if (!L)
    {
        ui.tabCuts->hide();
        ui.stackCutInfo->setCurrentIndex(0);
        ui.gbCutInfoBox->setEnabled(false);
        const bool minPower = !driver || driver->SupportsMinPower();
        ui.lblMinPower->setVisible(minPower);
        ui.sbMinPower->setVisible(minPower);
        return;
    }
    if (L->ResolveLink())
    {
        ui.tabCuts->hide();
        // If the library has no such entry, control falls through to page 0 and the layer's own
        // values are shown.
        if (CutLibraryEntry* entry = CutLibrary::Current().FindEntry(L->LinkPath))
        {
            ui.lblLinkPath->setText(QCoreApplication::translate("MainWindow", "Linked to: ") +
                                    entry->DisplayTitle());
            ui.stackCutInfo->setCurrentIndex(1);
            return;
        }
        ui.stackCutInfo->setCurrentIndex(0);
    }
    else
    {
        CutSetting* E = L->Effective();
        if (E->SubLayerCount() >= 2)
            ReloadQuickCutTabs(E);
        else
            ui.tabCuts->hide();
        ui.stackCutInfo->setCurrentIndex(0);
    }

    ui.gbCutInfoBox->setEnabled(true);
    const QColor colour = L->layer ? L->layer->color : QColor(Qt::black);
    ui.lblCutColor->setStyleSheet(QString::asprintf("QLabel { background-color : #%02x%02x%02x; }",
                                                    colour.red(), colour.green(), colour.blue()));
    // Tool layers show their colour but no cut values. This return comes before quickPanelUpdating
    // is raised, so the flag can't be left set.
    if (FirstType(L) == CutType_Tool)
    {
        ui.gbCutInfoBox->setEnabled(false);
        return;
    }

    // From here to the end of the method the fields are written under this flag. A return added in
    // between would leave it set, and the edit handlers would then ignore the user.
    quickPanelUpdating = true;
    bool minVisible = true;
    bool minEnabled = true;
    // For an image the minimum power stays visible and is greyed out, unless the driver supports
    // it or the dither mode is grayscale. For other types it is hidden when the driver lacks it.
    if (FirstType(L) == CutType_Image)
        minEnabled = !driver || driver->SupportsMinPower() || L->ditherMode == DitherMode_Grayscale;
    else
        minVisible = !driver || driver->SupportsMinPower();

    // A copy, so the values stay the same through all the signals the fields below emit. The layer
    // needs at least one sub-layer, as the pointer is used unchecked.
    const CutSubLayer S = *QuickSubLayer(L);
    if (driver)
    {
        bool maxEnabled = driver->SupportsMaxPower();
        if (driver->SupportsDefaultPower() && S.defaultPower1)
        {
            maxEnabled = false;
            minEnabled = false;
        }
        ui.sbMaxPower->setEnabled(maxEnabled);
    }
    // isVisibleTo tells whether the label would show if the box did. isVisible would say no
    // whenever the panel itself is hidden and cause needless changes.
    if (ui.lblMinPower->isVisibleTo(ui.gbCutInfoBox) != minVisible)
        ui.lblMinPower->setVisible(minVisible);
    if (ui.sbMinPower->isVisibleTo(ui.gbCutInfoBox) != minVisible)
        ui.sbMinPower->setVisible(minVisible);
    if (ui.lblMinPower->isEnabled() != minEnabled)
        ui.lblMinPower->setEnabled(minEnabled);
    if (ui.sbMinPower->isEnabled() != minEnabled)
        ui.sbMinPower->setEnabled(minEnabled);

    float minPower = S.minPower;
    float maxPower = S.maxPower;
    // Laser 2's powers are shown only if the driver has more than one laser, both low bits of its
    // mask are set and the second radio button is on. A mask of 1 gives 1 & 3 = 1, so laser 1's
    // powers stay.
    if (driver && driver->GetLaserCount() > 1 && (driver->GetLaserMask() & 3) == 3 &&
        ui.rbLaser2->isChecked())
    {
        minPower = S.minPower2;
        maxPower = S.maxPower2;
    }
    ui.cbLaserEnabled->setChecked(ui.rbLaser1->isChecked() ? S.enableLaser1 : S.enableLaser2);
    if (Differs(ui.sbMinPower->value(), minPower))
        ui.sbMinPower->setValue(minPower);
    if (Differs(ui.sbMaxPower->value(), maxPower))
        ui.sbMaxPower->setValue(maxPower);

    const Units& units = GetAppGlobals().units;
    ui.sbSpeed->setEnabled(!(driver && driver->SupportsDefaultSpeed() && S.defaultSpeed));
    // The field's maximum is in display units and is divided by the factor to compare with the
    // stored speed. On a galvo device the MaxSpeed setting, if present, takes its place.
    float limit = float(ui.sbSpeed->maximum()) / units.speedFactor;
    if (driver && driver->IsGalvo())
    {
        float maxSpeed = 0.0f;
        if (DeviceRecord* device = GetCurrentDevice();
            device && device->GetSettingFloat(QLatin1StringView("MaxSpeed"), maxSpeed))
            limit = maxSpeed;
    }
    // Only the display is capped: with a factor of 1 and a limit of 1000, a stored 1500 shows as
    // 1000 and remains 1500 in the layer, because the flag blocks the handler.
    const double shownSpeed = double(std::min(S.speed, limit) * units.speedFactor);
    if (Differs(ui.sbSpeed->value(), shownSpeed))
        ui.sbSpeed->setValue(shownSpeed);
    if (ui.sbNumberOfPasses->value() != S.numPasses)
        ui.sbNumberOfPasses->setValue(S.numPasses);

    // A line has no scan interval, so the field is disabled and keeps its old number.
    const bool line = S.type == CutType_Line;
    ui.sbInterval->setEnabled(!line);
    ui.lblInterval->setEnabled(!line);
    if (!line)
    {
        if (units.system == 4 || units.system == 5)
            ui.sbInterval->setValue(S.interval);
        else
            ui.sbInterval->setValueInUnits(S.interval, QNumEntry::Millimetres);
    }
    if (driver && driver->IsGalvo())
    {
        // Stored in hertz, shown in kilohertz: 20000 becomes 20. The clamp keeps the value within
        // the field's own limits.
        const double kHz =
            std::clamp(double(S.frequency) / 1000.0, ui.sbFrequency->minimum(), ui.sbFrequency->maximum());
        ui.sbFrequency->setValue(kHz);
        if (driver->SupportsQPulseWidth() && Differs(ui.sbQPulseWidth->value(), S.QPulseWidth))
            ui.sbQPulseWidth->setValue(S.QPulseWidth);
    }
    quickPanelUpdating = false;
}

void LayerList::ReloadQuickCutTabs(CutSetting* S)
{
    // Two cases where the tabs must stay as they are: during a drag, and while the bar is still
    // delivering its own currentChanged.
    if (quickTabMoving || quickTabReloadBlock || !S)
        return;
    QTabBar* bar = ui.tabCuts;
    // Removing and adding tabs changes the current index. Unblocked, on_tabCuts_currentChanged
    // would overwrite quickSubLayer and start another redraw in the middle of this one.
    const QSignalBlocker blocker(bar);
    const int count = S->SubLayerCount();
    // Keeps the remembered tab as near as possible: index 3 with two sub-layers left becomes 1.
    // The inner max keeps the bounds valid for a count of 0, where count - 1 would be -1.
    quickSubLayer = std::clamp(quickSubLayer, 0, std::max(0, count - 1));
    // Removed from the end, so the indexes still to come don't shift.
    for (int i = bar->count() - 1; i >= 0; --i)
        bar->removeTab(i);
    if (count == 0 || FirstType(S) == CutType_Image)
    {
        bar->hide();
        return;
    }
    const QList<CutSubLayer>& subs = S->SubLayersConst();
    for (int i = 0; i < count; ++i)
    {
        const CutSubLayer& sub = subs.at(i);
        if (sub.type != CutType_Line && sub.type != CutType_Fill && sub.type != CutType_OffsetFill)
            continue;
        const QIcon& icon = sub.type == CutType_Fill         ? layerTypeIcons[1]
                            : sub.type == CutType_OffsetFill ? layerTypeIcons[2]
                                                             : layerTypeIcons[0];
        const int tab = bar->addTab(icon, TabText(i, sub));
        // A red label marks a sub-layer whose output is off.
        if (!sub.suboutput)
            bar->setTabTextColor(tab, Qt::red);
    }
    bar->setShape(QTabBar::RoundedNorth);
    bar->setMovable(true);
    bar->setCurrentIndex(quickSubLayer);
    bar->show();
}

void LayerList::on_tabCuts_currentChanged(int index)
{
    // The interval is stored only when editing finishes. It has to be committed before
    // quickSubLayer changes, or the number typed for the old tab would go to the new one.
    if (!quickTabMoving && ui.sbInterval->hasFocus())
        on_sbInterval_editingFinished();
    quickSubLayer = index;
    // A drag emits tabMoved first and currentChanged after it. The fields already show the dragged
    // sub-layer, so taking over its new index is enough.
    if (quickTabMoving)
    {
        quickTabMoving = false;
        return;
    }
    // The redraw would otherwise rebuild the tab bar from inside the bar's own signal.
    quickTabReloadBlock = true;
    RedrawQuickCutSettings();
    quickTabReloadBlock = false;
    quickTabMoving = false;
}

void LayerList::QuickCutTabMoved(int from, int to)
{
    // Raised before the push, so neither ReloadQuickCutTabs nor RefreshCutSettingRow does anything
    // while the user still holds the tab.
    quickTabMoving = true;
    CutSetting* L = GetSelectedCutSetting();
    if (!L || from >= L->SubLayerCount() || to >= L->SubLayerCount() || from < 0 || to < 0)
        return;
    // The move is made on a copy that replaces the layer in one undo step. Moving 0 to 2 in A, B,
    // C gives B, C, A. The bar has already moved its tabs, so they are relabelled by position as 1
    // B, 2 C, 3 A.
    CutSetting copy(*L);
    if (from != to)
        copy.SubLayers().move(from, to);
    const QList<CutSubLayer>& subs = copy.SubLayersConst();
    for (int i = 0; i < ui.tabCuts->count() && i < subs.size(); ++i)
        ui.tabCuts->setTabText(i, TabText(i, subs.at(i)));
    GetUndoStack()->Push(new UndoReplaceCutSetting(L, copy, false));
}

// --- value edits ---

void LayerList::on_sbSpeed_valueChanged(double value)
{
    CutSetting* L = GetSelectedCutSetting();
    if (QuickPanelBlocked() || !L)
        return;
    // Back from display units to the stored unit. The comparison with the stored speed keeps an
    // unchanged value from adding an empty undo step.
    const float speed = float(value) / GetAppGlobals().units.speedFactor;
    if (speed != QuickSubLayer(L)->speed)
        GetUndoStack()->Push(new UndoChangeCutSetting(L, 8, speed, QuickSubLayerIndex(L)));
}

// Offers the final value once more. If valueChanged has already stored it, the comparison there
// drops it.
void LayerList::on_sbSpeed_editingFinished()
{
    on_sbSpeed_valueChanged(ui.sbSpeed->value());
}

void LayerList::on_sbMaxPower_valueChanged(double value)
{
    CutSetting* L = GetSelectedCutSetting();
    if (QuickPanelBlocked() || !L)
        return;
    // The radio button decides which laser the field belongs to, and so which value is compared
    // and which parameter number is pushed. The minimum power handler follows the same pattern.
    const bool second = ui.rbLaser2->isChecked();
    const CutSubLayer* S = QuickSubLayer(L);
    if (float(value) != (second ? S->maxPower2 : S->maxPower))
        GetUndoStack()->Push(
            new UndoChangeCutSetting(L, second ? 6 : 3, float(value), QuickSubLayerIndex(L)));
}

void LayerList::on_sbMinPower_valueChanged(double value)
{
    CutSetting* L = GetSelectedCutSetting();
    if (QuickPanelBlocked() || !L)
        return;
    const bool second = ui.rbLaser2->isChecked();
    const CutSubLayer* S = QuickSubLayer(L);
    if (float(value) != (second ? S->minPower2 : S->minPower))
        GetUndoStack()->Push(
            new UndoChangeCutSetting(L, second ? 5 : 2, float(value), QuickSubLayerIndex(L)));
}

// Keeps the minimum from exceeding the maximum by lowering it to the new value. This waits for the
// end of editing: while 80 is being typed the field briefly holds 8, which would pull a minimum of
// 20 down to 8.
void LayerList::on_sbMaxPower_editingFinished()
{
    const double value = ui.sbMaxPower->value();
    on_sbMaxPower_valueChanged(value);
    CutSetting* L = GetSelectedCutSetting();
    if (QuickPanelBlocked() || !L)
        return;
    // Read after the push above, so the comparison sees the layer as it is now.
    const CutSubLayer* S = QuickSubLayer(L);
    const float minimum = ui.rbLaser2->isChecked() ? S->minPower2 : S->minPower;
    if (minimum > float(value))
        on_sbMinPower_valueChanged(value);
}

// The mirror case: a minimum above the maximum raises the maximum. Entering 60 with a maximum of
// 50 sets both to 60, as two pushes.
void LayerList::on_sbMinPower_editingFinished()
{
    const double value = ui.sbMinPower->value();
    on_sbMinPower_valueChanged(value);
    CutSetting* L = GetSelectedCutSetting();
    if (QuickPanelBlocked() || !L)
        return;
    const CutSubLayer* S = QuickSubLayer(L);
    const float maximum = ui.rbLaser2->isChecked() ? S->maxPower2 : S->maxPower;
    if (float(value) > maximum)
        on_sbMaxPower_valueChanged(value);
}

void LayerList::on_sbNumberOfPasses_valueChanged(int)
{
    CutSetting* L = GetSelectedCutSetting();
    if (QuickPanelBlocked() || !L)
        return;
    // Read from the field rather than from the argument. As with the other values, an unchanged
    // number pushes nothing.
    const qint32 passes = ui.sbNumberOfPasses->value();
    if (passes != QuickSubLayer(L)->numPasses)
        GetUndoStack()->Push(new UndoChangeCutSetting(L, 31, passes, QuickSubLayerIndex(L)));
}

void LayerList::on_sbNumberOfPasses_editingFinished()
{
    on_sbNumberOfPasses_valueChanged(ui.sbNumberOfPasses->value());
}

void LayerList::on_sbInterval_editingFinished()
{
    CutSetting* L = GetSelectedCutSetting();
    if (QuickPanelBlocked() || !L)
        return;
    const float value = ui.sbInterval->valueInUnits(QNumEntry::Millimetres);
    // Written as !(value > 0) so that NaN is refused along with zero and negative numbers. The
    // image branch below divides by this value.
    if (value == QuickSubLayer(L)->interval || !(value > 0.0f))
        return;
    intervalCommitting = true;
    UndoStack* stack = GetUndoStack();
    if (FirstType(L) != CutType_Image)
    {
        stack->Push(new UndoChangeCutSetting(L, 35, value, QuickSubLayerIndex(L)));
    }
    else
    {
        // An image layer also stores the resolution that goes with the interval, 25.4 / interval
        // for lines per inch: 0.1 mm gives 254. The group makes both changes one undo step, so
        // they can't be undone apart.
        stack->BeginGroup();
        stack->SetGroupName(QStringLiteral("Set scan interval"));
        stack->Push(new UndoChangeCutSetting(L, 35, value, QuickSubLayerIndex(L)));
        stack->Push(new UndoChangeCutSetting(L, 40, 25.4f / value, 0));
        stack->EndGroup();
    }
    intervalCommitting = false;
}

void LayerList::on_sbFrequency_valueChanged(double)
{
    CutSetting* L = GetSelectedCutSetting();
    if (QuickPanelBlocked() || !L)
        return;
    // Kilohertz to hertz, 20.5 becoming 20500. The stored frequency is a whole number, so the test
    // rounds first; otherwise a fraction of a hertz would count as an edit.
    const float hz = float(ui.sbFrequency->value() * 1000.0);
    if (qint32(std::lround(hz)) != QuickSubLayer(L)->frequency)
        GetUndoStack()->Push(new UndoChangeCutSetting(L, 52, hz, QuickSubLayerIndex(L)));
}

void LayerList::on_sbFrequency_editingFinished()
{
    on_sbFrequency_valueChanged(ui.sbFrequency->value());
}

void LayerList::on_sbQPulseWidth_valueChanged(double)
{
    CutSetting* L = GetSelectedCutSetting();
    if (QuickPanelBlocked() || !L)
        return;
    // Compared and stored without conversion, on the sub-layer shown.
    const float width = float(ui.sbQPulseWidth->value());
    if (width != QuickSubLayer(L)->QPulseWidth)
        GetUndoStack()->Push(new UndoChangeCutSetting(L, 53, width, QuickSubLayerIndex(L)));
}

void LayerList::on_sbQPulseWidth_editingFinished()
{
    on_sbQPulseWidth_valueChanged(ui.sbQPulseWidth->value());
}

void LayerList::on_sbMaterialHeight_valueChanged(double)
{
    // The height belongs to the project, not to a layer, so it works with no layer selected and
    // checks just the window's flag. The undo step carries both the new and the old height.
    Project* project = GetCurrentProject();
    if (window.UpdatingControls() || !project)
        return;
    const float height = float(ui.sbMaterialHeight->value()) / GetAppGlobals().units.lengthFactor;
    if (height != project->materialHeight)
        GetUndoStack()->Push(new UndoEditMaterialHeight(height, project->materialHeight));
}

void LayerList::on_sbMaterialHeight_editingFinished()
{
    on_sbMaterialHeight_valueChanged(ui.sbMaterialHeight->value());
}

void LayerList::on_sbSupportHeight_valueChanged(double)
{
    AppPrefs* prefs = GetAppPrefs();
    if (window.UpdatingControls() || !prefs)
        return;
    // Goes straight to the preferences in the stored length unit, without an undo step.
    prefs->SetSupportHeight(float(ui.sbSupportHeight->value()) / GetAppGlobals().units.lengthFactor);
}

void LayerList::on_sbSupportHeight_editingFinished()
{
    on_sbSupportHeight_valueChanged(ui.sbSupportHeight->value());
}

// Swaps only the fields that differ between the lasers, without a full redraw. The flag keeps
// these writes from being taken as edits, which would copy one laser's powers to the other.
void LayerList::ShowQuickLaser(bool second)
{
    CutSetting* L = GetSelectedCutSetting();
    if (QuickPanelBlocked() || !L)
        return;
    quickPanelUpdating = true;
    const CutSubLayer* S = QuickSubLayer(L);
    ui.cbLaserEnabled->setChecked(second ? S->enableLaser2 : S->enableLaser1);
    const float minimum = second ? S->minPower2 : S->minPower;
    const float maximum = second ? S->maxPower2 : S->maxPower;
    if (Differs(ui.sbMinPower->value(), minimum))
        ui.sbMinPower->setValue(minimum);
    if (Differs(ui.sbMaxPower->value(), maximum))
        ui.sbMaxPower->setValue(maximum);
    quickPanelUpdating = false;
}

// clicked comes from the user alone, not from setChecked, so choosing a laser in code doesn't come
// through here.
void LayerList::on_rbLaser1_clicked(bool)
{
    ShowQuickLaser(false);
}

void LayerList::on_rbLaser2_clicked(bool)
{
    ShowQuickLaser(true);
}

void LayerList::on_cbLaserEnabled_stateChanged(int state)
{
    CutSetting* L = GetSelectedCutSetting();
    if (QuickPanelBlocked() || !L)
        return;
    // Stays false if there is no device or the device doesn't set it, and then both lasers may be
    // on together.
    bool onlyOne = false;
    if (DeviceRecord* device = GetCurrentDevice())
        device->GetSettingBool(QLatin1StringView("Laser2_OnlyOneAtOnce"), onlyOne);
    const int sub = QuickSubLayerIndex(L);
    UndoStack* stack = GetUndoStack();
    // Enabling one laser may switch the other off. The group ties the two steps together, so one
    // undo restores both.
    stack->BeginGroup();
    const bool first = ui.rbLaser1->isChecked();
    const bool second = !first && ui.rbLaser2->isChecked();
    if (first)
        stack->Push(new UndoChangeCutSetting(L, 29, state != 0, sub));
    else if (second)
        stack->Push(new UndoChangeCutSetting(L, 30, state != 0, sub));
    // Applies only when a laser is switched on. With laser 2 enabled, ticking the box for laser 1
    // pushes 29 as true and then 30 as false; clearing the box leaves the other laser alone.
    if (onlyOne && state != 0)
    {
        const CutSubLayer* S = QuickSubLayer(L);
        if (first && S->enableLaser2)
            stack->Push(new UndoChangeCutSetting(L, 30, false, sub));
        else if (second && S->enableLaser1)
            stack->Push(new UndoChangeCutSetting(L, 29, false, sub));
    }
    stack->EndGroup();
}

void LayerList::on_pbUnlinkLayer_clicked()
{
    CutSetting* L = GetSelectedCutSetting();
    if (!L)
        return;
    GetUndoStack()->Push(new UndoChangeCutSetting(L, 54, QString(), 0));
    // The remembered tab belongs to the panel as it was before the push, so the redraw starts
    // again at the first sub-layer.
    quickSubLayer = 0;
    RedrawQuickCutSettings();
}
