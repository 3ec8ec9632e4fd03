/*
 * Implements the logic common to both layer settings dialogs as a template over their forms. The
 * owner's settings stay reachable through m_sources, m_working holds a copy of each, and m_editing
 * is the copy whose current sub-layer the controls show. Loading runs from SetCutSetting or
 * SetCutSettings through RefreshControls; storing takes a sub-layer copy from BeginStoring, fills
 * it, and returns it through CommitSub to m_editing and m_working. Tab placement is the exception:
 * it is previewed live in the source's savedTabs. While m_refreshing is set, most handlers ignore
 * the signals that the code's own box changes cause.
 */
#include "dialogs/cutsettings/CutSettingEditShared.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/raster/Dither.h"
#include "CoreGui/raster/Halftone.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/PixmapLightness.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/CutLibraryLink.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "dialogs/cutsettings/CutSettingEditControls.h"
#include "widgets/LayerSwatches.h"

#include <QApplication>
#include <QCoreApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSignalBlocker>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

// Cuts toward zero, so 3.9 gives 3 and -3.9 gives -3. The limits are tested first because
// converting a NaN or an out-of-range double to int is undefined in C++; NaN becomes 0 and 1e12
// becomes INT_MAX.
int TruncatedForBox(float value)
{
    const double v = double(value);
    if (std::isnan(v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

// Rounds halves away from zero and clamps while still a double, so a huge or infinite value cannot
// overflow the conversion to int. In a range of 10 to 2000, 846.67 gives 847, 3.2 gives 10, and
// NaN gives the minimum.
int RoundIntoRange(double value, int minimum, int maximum)
{
    if (std::isnan(value))
        return minimum;
    const double rounded = std::round(value);
    return int(std::clamp(rounded, double(minimum), double(maximum)));
}

namespace
{
const Units& DisplayUnits()
{
    return GetAppGlobals().units;
}

// Unit systems 4 and 5 show lengths in inches but keep line intervals in
// millimetres.
bool IntervalsInMillimetres()
{
    const int system = DisplayUnits().system;
    return system == 4 || system == 5;
}

// Factor from millimetres to the unit in which the interval boxes show their value: multiply to
// show, divide to store. It can differ from the length factor used for tabs and ramps, so the two
// must not be swapped.
double IntervalFactor()
{
    return IntervalsInMillimetres() ? 1.0 : double(DisplayUnits().lengthFactor);
}

int LayerIndexOf(const CutSetting& setting)
{
    return setting.layer ? setting.layer->index : 0;
}

// Decides by the first sub-layer alone whether the whole setting counts as an image; that choice
// selects the device's image or cut default list. The sub-layer list must not be empty.
bool FirstIsImage(const CutSetting& setting)
{
    return setting.SubLayersConst().first().type == CutType_Image;
}
} // namespace

// Only allocates the form object. Its widgets exist once the dialog has run setupUi on it, so
// BuildForm and the loading methods have to come after that.
template <class Form>
CutSettingEditShared<Form>::CutSettingEditShared(QDialog* dialog) : m_dialog(dialog), ui(std::make_unique<Form>())
{
}

template <class Form>
CutSettingEditShared<Form>::~CutSettingEditShared() = default;

// Looks the text up under the concrete dialog's name, because the translation context would
// otherwise not follow the template's form.
template <class Form>
QString CutSettingEditShared<Form>::Text(const char* text, const char* comment) const
{
    return QCoreApplication::translate(kGalvo ? "CutSettingEditGalvo" : "CutSettingEdit", text, comment);
}

// One-time preparation of the form after setupUi: window title, type icons and the tooltips of the
// image modes.
template <class Form>
void CutSettingEditShared<Form>::BuildForm()
{
    const AppPrefs* prefs = GetAppPrefs();
    if (prefs && prefs->SimpleMode)
        m_dialog->setWindowTitle(QStringLiteral("%1 (%2)").arg(m_dialog->windowTitle(), Text("Beginner Mode")));

    const char* const icons[4] = {":/res/icons/type_cut.png", ":/res/icons/type_fill.png",
                                  ":/res/icons/type_offset_fill.png", ":/res/icons/type_image.png"};
    // The fourth icon, for images, is loaded for the galvo form only; TypeIcon relies on the same
    // split.
    for (int i = 0; i < (kGalvo ? 4 : 3); ++i)
        m_typeIcons[i] = QIcon(QString::fromLatin1(icons[i]));

    int lastTooltip = 9;
    if constexpr (kGalvo)
    {
        // The galvo list ends with "3D Sliced".
        ui->cbImgMode->removeItem(DitherMode_DotMode);
        ui->swTypePane->setCurrentIndex(0);
        lastTooltip = 11;
    }
    for (int i = 0; i <= lastTooltip && i < ui->cbImgMode->count(); ++i)
        ui->cbImgMode->setItemData(i, CutSetting::DitherModeTooltip(i), Qt::ToolTipRole);
}

// Returns the sub-layer being edited, and as a side effect resets an index outside the list to 0.
// At least one sub-layer must exist. The reference points into m_editing's list, so it must not be
// kept across an append, a removal or a new m_editing.
template <class Form>
CutSubLayer& CutSettingEditShared<Form>::CurrentSub()
{
    QList<CutSubLayer>& subs = m_editing.SubLayers();
    if (m_currentSubLayer < 0 || m_currentSubLayer >= subs.size())
        m_currentSubLayer = 0;
    return subs[m_currentSubLayer];
}

// The owner's own setting behind the current palette row, not the working copy. Writing to it is
// seen outside the dialog at once, which is how the tab preview reaches the canvas. Null when no
// row is valid, for instance with an empty list.
template <class Form>
CutSetting* CutSettingEditShared<Form>::SourceSetting() const
{
    if (m_currentIndex < 0 || m_currentIndex >= m_sources.size())
        return nullptr;
    return m_sources.at(m_currentIndex);
}

template <class Form>
QList<Shape*> CutSettingEditShared<Form>::SourceShapes() const
{
    const CutSetting* source = SourceSetting();
    Project* project = GetCurrentProject();
    if (!source || !source->layer || !project)
        return {};
    return project->CollectShapesOnLayer(source->layer);
}

template <class Form>
void CutSettingEditShared<Form>::MarkSourceShapes() const
{
    const CutSetting* source = SourceSetting();
    if (Project* project = GetCurrentProject(); source && project)
        project->MarkLayerShapes(source->layer);
}

template <class Form>
void CutSettingEditShared<Form>::Repaint()
{
    LaserEvent::Send(LaserEvent_Repaint);
}

template <class Form>
bool CutSettingEditShared<Form>::BeginnerMode() const
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->SimpleMode;
}

// Reads a yes/no setting of the current device by its key; without a device the answer is false.
template <class Form>
bool CutSettingEditShared<Form>::DeviceFlag(const char* key) const
{
    bool on = false;
    if (const DeviceRecord* device = GetCurrentDevice())
        device->GetSettingBool(QLatin1StringView(key), on);
    return on;
}

// Finds the current device's stored default for this layer index, in the image or the cut list
// depending on m_editing. Null without a device or a matching entry. The pointer refers to an
// entry held by the device's list, which MakeDefault and MakeDefaultForAll replace.
template <class Form>
const CutSetting* CutSettingEditShared<Form>::DeviceDefault() const
{
    const DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return nullptr;
    const CutSettingRefList& list = FirstIsImage(m_editing) ? device->defaultImageCutList : device->defaultCutList;
    const int index = LayerIndexOf(m_editing);
    const CutSetting* found = nullptr;
    // A later entry of the same layer wins, as when the defaults are applied.
    for (const CutSettingRef& entry : list)
        if (entry && entry->layer && entry->layer->index == index)
            found = entry.get();
    return found;
}

// Sets a box without its handler reacting. The previous flag is put back rather than cleared,
// since a call made during loading would otherwise end the loading state too early and let later
// boxes write into the setting.
template <class Form>
void CutSettingEditShared<Form>::SetBoxGuarded(QDoubleSpinBox* box, double value)
{
    const bool was = m_refreshing;
    m_refreshing = true;
    box->setValue(value);
    m_refreshing = was;
}

// Shows a value and remembers it unrounded, so that storing can later tell whether the user
// changed the box. Values loaded by a plain setValue are not remembered and count as changed.
template <class Form>
void CutSettingEditShared<Form>::Load(QDoubleSpinBox* box, double shown)
{
    m_loaded.insert(box, shown);
    box->setValue(shown);
}

template <class Form>
void CutSettingEditShared<Form>::Load(QSpinBox* box, int shown)
{
    m_loaded.insert(box, double(shown));
    box->setValue(shown);
}

// True when the box still shows what Load put there. With 3 decimals a loaded 0.12345 shows as
// 0.123; both sides round to 0.123, so the box counts as untouched and the field keeps its full
// precision.
template <class Form>
bool CutSettingEditShared<Form>::Untouched(const QDoubleSpinBox* box) const
{
    const auto it = m_loaded.constFind(box);
    if (it == m_loaded.constEnd())
        return false;
    const double loaded = it.value();
    // A value outside the range was clamped by the box, so what is shown is no longer what was
    // loaded and has to be stored. The negated test also catches NaN.
    if (!(loaded >= box->minimum() && loaded <= box->maximum()))
        return false;
    // The box keeps its value rounded to its decimals as it shows them.
    return box->value() == QString::number(loaded, 'f', box->decimals()).toDouble();
}

template <class Form>
bool CutSettingEditShared<Form>::Untouched(const QSpinBox* box) const
{
    const auto it = m_loaded.constFind(box);
    if (it == m_loaded.constEnd())
        return false;
    const double loaded = it.value();
    return loaded >= box->minimum() && loaded <= box->maximum() && double(box->value()) == loaded;
}

template <class Form>
void CutSettingEditShared<Form>::StoreScaled(float& field, const QDoubleSpinBox* box, float factor) const
{
    if (!Untouched(box))
        field = float(box->value()) / factor;
}

template <class Form>
void CutSettingEditShared<Form>::StoreWhole(float& field, const QSpinBox* box) const
{
    if (!Untouched(box))
        field = float(box->value());
}

template <class Form>
QString CutSettingEditShared<Form>::TabTitle(int position, const CutSubLayer& sub) const
{
    // A sub-layer without a name is titled by its type, so the first one of type Line might read
    // "1 Line". The number is filled in before the name, so a "%1" typed into a name stays as
    // typed.
    const QString name = sub.subname.isEmpty() ? CutTypeDisplayName(sub.type) : sub.subname;
    return QStringLiteral("%1 %2").arg(position + 1).arg(name);
}

template <class Form>
QIcon CutSettingEditShared<Form>::TypeIcon(qint32 type) const
{
    switch (type)
    {
    case CutType_Fill:
        return m_typeIcons[1];
    case CutType_OffsetFill:
        return m_typeIcons[2];
    // The other form never loads a fourth icon, so its image sub-layers show the first one.
    case CutType_Image:
        if (kGalvo)
            return m_typeIcons[3];
        return m_typeIcons[0];
    default:
        return m_typeIcons[0];
    }
}

// --- loading --------------------------------------------------------------

template <class Form>
void CutSettingEditShared<Form>::SetCutSetting(CutSetting& setting, Protocol* driver)
{
    m_singleSetting = true;
    m_editing = setting;
    m_working.clear();
    m_sources.clear();
    m_editing.clearTabsRequest = false;
    m_working.append(m_editing);
    m_sources.append(&setting);
    m_currentIndex = 0;
    UpdateTabPreview();
    m_driver = driver;
    RefreshPalette();
    ui->lwPalette->hide();
    RefreshControls();
}

// Edits a list of layers with the palette as selector. The pointers are kept, so the settings must
// stay alive while the dialog is in use.
template <class Form>
void CutSettingEditShared<Form>::SetCutSettings(const QList<CutSetting*>& settings, int index, Protocol* driver)
{
    m_singleSetting = false;
    m_working.clear();
    m_sources.clear();
    for (CutSetting* setting : settings)
    {
        // Null entries are dropped from both lists together, which keeps m_working and m_sources
        // in step. The index therefore counts the entries that remain.
        if (!setting)
            continue;
        setting->clearTabsRequest = false;
        m_working.append(*setting);
        m_sources.append(setting);
    }
    // An index of 5 with three settings becomes 2, and -1 becomes 0. The inner max keeps the upper
    // bound at 0 for an empty list, as clamp needs a lower bound no greater than the upper one.
    m_currentIndex = std::clamp(index, 0, std::max(0, int(m_working.size()) - 1));
    if (!m_working.isEmpty())
        LoadEffectiveSetting(m_working.at(m_currentIndex));
    UpdateTabPreview();
    m_driver = driver;
    RefreshPalette();
    RefreshControls();
}

// Fills m_editing from a working copy, with the values of the linked library entry where a link
// resolves. It works on a local copy, so the entry in m_working stays unresolved until CommitSub
// overwrites it.
template <class Form>
void CutSettingEditShared<Form>::LoadEffectiveSetting(const CutSetting& setting)
{
    CutSetting copy(setting);
    if (copy.ResolveLink() && copy.linkedEntry)
    {
        if (const CutSetting* entry = copy.Effective(); entry && entry != &copy)
        {
            // The entry brings the material's settings; what the layer list
            // switches per layer (output, frame, visibility) stays the layer's.
            const bool output = copy.doOutput;
            const bool frame = copy.frame;
            const bool hide = copy.hide;
            copy.CopyFrom(*entry, -1);
            copy.doOutput = output;
            copy.frame = frame;
            copy.hide = hide;
        }
    }
    m_editing = copy;
}

// Makes the current layer the only one with a live tab preview, and only while its shown sub-layer
// is a line with tabs on. The other sources drop theirs, so switching the palette row also ends
// the preview of the row left behind.
template <class Form>
void CutSettingEditShared<Form>::UpdateTabPreview()
{
    const CutSubLayer& sub = CurrentSub();
    const bool previewShown = sub.type == CutType_Line && sub.tabsEnabled;
    for (int i = 0; i < m_sources.size(); ++i)
    {
        CutSetting* source = m_sources.at(i);
        // Taken before the change: a layer whose preview has just ended needs placing again as
        // much as one whose preview has just begun.
        const bool wasValid = source->savedTabsValid;
        if (i == m_currentIndex && previewShown)
            source->SaveTabs(true);
        else
            source->ResetSavedTabs();
        // The canvas places the tabs again from the preview now in force.
        if (Project* project = GetCurrentProject(); project && (wasValid || source->savedTabsValid))
            project->MarkLayerShapes(source->layer);
    }
}

// Rebuilds the swatch list from m_working. The flag stops clear() and setCurrentRow() from
// reaching PaletteRowChanged, which would store half-loaded controls. It ends as false whatever it
// was before, so do not call this while controls are being loaded.
template <class Form>
void CutSettingEditShared<Form>::RefreshPalette()
{
    m_refreshing = true;
    QListWidget* list = ui->lwPalette;
    list->clear();
    list->setMaximumWidth(44);
    for (int i = 0; i < m_working.size(); ++i)
    {
        const CutSetting& copy = m_working.at(i);
        auto* item = new QListWidgetItem(LayerSwatchIcon(LayerIndexOf(copy), i == m_currentIndex), QString());
        item->setData(Qt::UserRole, i);
        item->setToolTip(copy.name);
        list->addItem(item);
        if (i == m_currentIndex)
            item->setSelected(true);
    }
    list->setCurrentRow(m_currentIndex);
    m_refreshing = false;
}

// Locks or unlocks the widgets whose values belong to a linked library entry. The tab group is
// handled through its checkable state, so its title box disappears while locked.
template <class Form>
void CutSettingEditShared<Form>::SetLinkedEditable(bool enabled)
{
    ui->grp_Tabs->setCheckable(enabled);
    for (QWidget* widget : m_lockList)
        widget->setEnabled(enabled);
}

// Builds the tab bar anew from the sub-layers. With select at -1 the tab bar's current position is
// kept; a value of 0 or more chooses that sub-layer, as after adding one. Does nothing during
// loading or a tab switch, when the bar must stay as it is.
template <class Form>
void CutSettingEditShared<Form>::RebuildSubLayerTabs(int select)
{
    if (m_refreshing || m_switchingSubLayer)
        return;
    QTabBar* tabs = ui->tabCuts;
    // Removing and adding tabs changes the current index several times; without the blocker each
    // change would run CurrentTabChanged and store the controls into the wrong sub-layer.
    const QSignalBlocker blocker(tabs);
    if (tabs->count() > 0)
    {
        // Has to be read before the tabs go, as an empty bar reports -1.
        m_currentSubLayer = tabs->currentIndex();
        while (tabs->count() > 0)
            tabs->removeTab(tabs->count() - 1);
    }
    if (select >= 0)
        m_currentSubLayer = select;

    const QList<CutSubLayer>& subs = m_editing.SubLayersConst();
    const QColor offColour = kGalvo ? QColor(Qt::red) : GetCoreServices().theme.GetLayerColor(45);
    for (int i = 0; i < subs.size(); ++i)
    {
        const CutSubLayer& sub = subs.at(i);
        const bool titled = sub.type == CutType_Line || sub.type == CutType_Fill || sub.type == CutType_OffsetFill ||
                            (kGalvo && sub.type == CutType_Image);
        if (!titled)
        {
            // Other types still get a blank tab, because the tab position is used directly as the
            // index into the sub-layer list.
            tabs->addTab(QString());
            continue;
        }
        tabs->addTab(TypeIcon(sub.type), TabTitle(i, sub));
        if (!sub.suboutput)
            tabs->setTabTextColor(i, offColour);
    }
    ui->btnRemoveSubLayer->setEnabled(subs.size() >= 2);
    ui->btnAddSubLayer->setEnabled(subs.size() < kMaxSubLayers);
    ui->btnCloneSubLayer->setEnabled(subs.size() < kMaxSubLayers);
    tabs->setShape(QTabBar::RoundedNorth);
    tabs->setExpanding(false);
    // On the galvo form an image layer's sub-layers cannot be dragged into another order.
    tabs->setMovable(kGalvo ? !FirstIsImage(m_editing) : true);
    tabs->setCurrentIndex(m_currentSubLayer);
}

template <class Form>
void CutSettingEditShared<Form>::RetitleTabs()
{
    const QList<CutSubLayer>& subs = m_editing.SubLayersConst();
    for (int i = 0; i < ui->tabCuts->count() && i < subs.size(); ++i)
        ui->tabCuts->setTabText(i, TabTitle(i, subs.at(i)));
}

template <class Form>
void CutSettingEditShared<Form>::MoveSubLayer(int from, int to)
{
    if (m_refreshing)
        return;
    // The tab bar announces a new current index right after the move, unless
    // the move left the current tab where it was; only an announced change
    // is a plain index update, or the next real change would not store.
    m_tabMoved = ui->tabCuts->currentIndex() != m_currentSubLayer;
    // The bar has already reordered its tabs, so the list follows with the same move. Example:
    // with the first of three tabs current and dragged one place right, currentIndex is 1 while
    // m_currentSubLayer is 0, so CurrentTabChanged(1) only updates the index.
    QList<CutSubLayer>& subs = m_editing.SubLayers();
    if (from >= 0 && to >= 0 && from < subs.size() && to < subs.size())
        subs.move(from, to);
    RetitleTabs();
}

// Sets the first size of the dialog. The width is the hint capped at 500, but not below the
// minimum: a hint of 620 gives 500 with a minimum of 480, and 540 with a minimum of 540.
template <class Form>
void CutSettingEditShared<Form>::SizeOnShow()
{
    FitWidth(500);
    if (QLayout* layout = m_dialog->layout())
        layout->activate();
    const QSize hint = m_dialog->sizeHint();
    const QSize minimum = m_dialog->minimumSizeHint();
    m_dialog->resize(std::max(std::min(hint.width(), 500), minimum.width()), std::max(hint.height(), minimum.height()));
    ui->tabCuts->setMinimumHeight(ui->tabCuts->sizeHint().height());
}

// Measures how wide the dialog must be if the given page were the shown one, without switching to
// it. FitStackToPage gives hidden pages the Ignored policy, which leaves them out of the measure,
// so the page is made Preferred for a moment and then put back.
template <class Form>
int CutSettingEditShared<Form>::MinimumWidthWith(QWidget* page)
{
    QStackedWidget* stack = ui->swTypePane;
    const QSizePolicy kept = page->sizePolicy();
    if (page != stack->currentWidget())
        page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    Relayout();
    const int width = m_dialog->minimumSizeHint().width();
    page->setSizePolicy(kept);
    Relayout();
    return width;
}

// Drops cached sizes throughout the dialog and lays it out at once. The dialog must have a layout;
// FitWidth returns early when there is none.
template <class Form>
void CutSettingEditShared<Form>::Relayout()
{
    // Layouts and layout items keep their measures until the next layout
    // request; measuring now needs them all dropped.
    for (QWidget* widget : m_dialog->findChildren<QWidget*>())
        widget->updateGeometry();
    for (QLayout* layout : m_dialog->findChildren<QLayout*>())
        layout->invalidate();
    m_dialog->layout()->invalidate();
    m_dialog->layout()->activate();
}

// Narrows the dialog to the limit by rearranging it in up to three steps: the button row, the fill
// page, the image page. Each step is recorded and done once, so repeated calls do not move things
// again.
template <class Form>
void CutSettingEditShared<Form>::FitWidth(int limit)
{
    QLayout* top = m_dialog->layout();
    if (!top)
        return;
    top->activate();
    // The buttons' row: the three default buttons in a row of their own
    // (the reset button still takes their spare room), the OK / Cancel box
    // under them.
    if (!m_buttonsStacked && m_dialog->minimumSizeHint().width() > limit)
    {
        // The button row goes first because it is part of the dialog's minimum width; left wide,
        // it would make both pages below look too wide and have their columns moved without need.
        QBoxLayout* bar = ui->horizontalLayout_4;
        auto* defaults = new QHBoxLayout;
        defaults->setObjectName(QStringLiteral("layoutDefaultButtons"));
        QWidget* buttons[] = {ui->pbResetToDefault, ui->pbMakeDefault, ui->pbMakeDefaultForAll};
        for (QWidget* button : buttons)
        {
            // removeWidget only takes the button out of this layout. It keeps its parent and
            // connections and is then placed in the new row.
            bar->removeWidget(button);
            defaults->addWidget(button);
        }
        defaults->setStretch(0, 1);
        bar->insertLayout(0, defaults);
        bar->setDirection(QBoxLayout::TopToBottom);
        // The stretch factors were meant for the horizontal direction; in the vertical one they
        // would share out height instead.
        for (int i = 0; i < bar->count(); ++i)
            bar->setStretch(i, 0);
        m_buttonsStacked = true;
        Relayout();
    }
    // The fill and image pages: each checked as if shown, so that a layer
    // of another kind chosen later from the palette fits as well.
    struct Page
    {
        QWidget* page;
        QGridLayout* grid;
        int columns; // the grid's left block that moves
    };
    Page pages[] = {{ui->pgScanSettings, ui->gridLayout_7, 1}, {ui->pgScanImg, nullptr, 1}};
    if constexpr (kGalvo)
    {
        pages[0].columns = 3;
        pages[1].grid = ui->scanImgLayout;
    }
    else
    {
        pages[1].grid = ui->gridLayout_4;
    }
    for (std::size_t i = 0; i < std::size(pages); ++i)
    {
        // Bit 0 of m_columnsMoved stands for the fill page and bit 1 for the image page.
        if ((m_columnsMoved & (1u << i)) || MinimumWidthWith(pages[i].page) <= limit)
            continue;
        MoveColumnsBelow(pages[i].grid, pages[i].columns);
        m_columnsMoved |= 1u << i;
    }
    Relayout();
}

// Moves the left block of a grid under the rest, so its width no longer adds to that of the
// columns beside it. With one column, 6 rows and items in rows 2 and 3 of column 0, they land in
// rows 6 and 7 of column 1.
template <class Form>
void CutSettingEditShared<Form>::MoveColumnsBelow(QGridLayout* grid, int columns)
{
    struct Moved
    {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Moved> moved;
    int first = INT_MAX;
    // Runs backwards because takeAt shifts the positions of later items down by one. Taking an
    // item also hands its ownership to this method until addItem gives it back.
    for (int i = grid->count() - 1; i >= 0; --i)
    {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        // Items that reach beyond the block, such as a title across the whole grid, stay where
        // they are.
        if (column + columnSpan > columns)
            continue;
        moved.append({grid->takeAt(i), row, column, rowSpan, columnSpan});
        first = std::min(first, row);
    }
    const int below = grid->rowCount();
    for (const Moved& m : moved)
        grid->addItem(m.item, below + m.row - first, m.column + columns, m.rowSpan, m.columnSpan);
    // The emptied columns would still claim space through their stretch and minimum width.
    for (int column = 0; column < columns; ++column)
    {
        grid->setColumnStretch(column, 0);
        grid->setColumnMinimumWidth(column, 0);
    }
}

// Lets a stacked widget be as small as its current page. Normally its size hint covers the largest
// page; the Ignored policy takes the hidden ones out of that. Needs to run again after the current
// page changes.
template <class Form>
void CutSettingEditShared<Form>::FitStackToPage(QStackedWidget* stack)
{
    for (int i = 0; i < stack->count(); ++i)
    {
        QWidget* page = stack->widget(i);
        const auto policy = page == stack->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page->setSizePolicy(policy, policy);
    }
}

// Opens the help page on F1. False means the event was not used and is still the caller's to
// handle.
template <class Form>
bool CutSettingEditShared<Form>::HelpKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_F1)
        return false;
    GetCoreDocs().GetUrl(kGalvo ? QStringLiteral("CutSettingsGalvo") : QStringLiteral("CutSettings"));
    event->accept();
    return true;
}

// --- type, scan and image controls ------------------------------------------

template <class Form>
void CutSettingEditShared<Form>::CutModeChanged(int index)
{
    // An index of -1 arrives when the box is cleared or shows a type it does not list; the
    // sub-layer's type is then left alone.
    if (m_refreshing || index < 0)
        return;
    CutSubLayer& sub = CurrentSub();
    // The box position is taken as the CutType value, so FillCutModeBox has to add the types in
    // numeric order from the first. The type is written straight away, since the page, icon and
    // title updates below read it.
    sub.type = CutType(index);
    ShowTypePane();
    if constexpr (kGalvo)
    {
        if (index == CutType_Fill || index == CutType_OffsetFill || index == CutType_Image)
            UpdateScanPattern(index == CutType_Image, index == CutType_OffsetFill);
    }
    else
    {
        if (index == CutType_Image)
        {
            UpdateScanPattern(true, false);
        }
        else if (index == CutType_OffsetFill)
        {
            UpdateScanPattern(false, true);
        }
        else if (index == CutType_Fill)
        {
            UpdateScanPattern(false, false);
            UpdateOverscanLabels();
        }
    }
    const int tab = ui->tabCuts->currentIndex();
    if (tab >= 0)
    {
        ui->tabCuts->setTabText(tab, TabTitle(m_currentSubLayer, sub));
        ui->tabCuts->setTabIcon(tab, TypeIcon(sub.type));
    }
    UpdateTabPreview();
}

// Draws the small picture of the scan lines for either page: arrows for one or both directions,
// turned to the scan angle, or the offset fill picture. It reads the controls, not the setting, so
// it follows edits that are not yet stored.
template <class Form>
void CutSettingEditShared<Form>::UpdateScanPattern(bool isImageScan, bool isOffset)
{
    const bool bidir = isImageScan ? ui->cbImgBiDir->isChecked() : ui->cbBiDirectional->isChecked();
    int angle = isImageScan ? ui->sbImgAngle->value() : ui->sbAngle->value();
    QPixmap pattern(isOffset ? QStringLiteral(":/res/icons/offsetfill.png")
                    : bidir  ? QStringLiteral(":/res/icons/bidirectional_256.png")
                             : QStringLiteral(":/res/icons/unidirectional.png"));
    bool mirrored = false;
    if constexpr (!kGalvo)
    {
        const DeviceRecord* device = m_driver ? m_driver->device : nullptr;
        // A mirrored picture is needed only if exactly one axis is flipped. Flipping both is a
        // half turn, which does not reverse the sense of the angle.
        if (!isOffset && device && device->mirrorX != device->mirrorY)
        {
            mirrored = true;
            angle = -angle;
        }
    }
    const Core_Theme& theme = GetCoreServices().theme;
    if (theme.GetColorScheme() == 1)
        pattern = InvertPixmapLightness(pattern);

    const double ratio = m_dialog->devicePixelRatioF();
    const int side = isImageScan ? 80 : 110;
    // Allocated in device pixels and drawn in logical units: a side of 110 at a ratio of 1.5 gives
    // a 165 pixel canvas that still paints as 110.
    QPixmap canvas(QSize(int(side * ratio), int(side * ratio)));
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(theme.GetPaletteColor(QPalette::Button, QPalette::Active));
    // A picture that failed to load leaves plain background; its zero width would otherwise be the
    // divisor of the scale.
    if (!pattern.isNull())
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double w = side;
        const double h = side;
        const double scale = 0.7 * std::min(w, h) / pattern.width();
        // QTransform applies the last call first: the picture is centred on the origin, scaled to
        // 70% of the side, turned, and moved to the canvas centre. On a side of 110 it becomes 77
        // wide.
        auto transform = [&](double degrees)
        {
            QTransform t;
            t.translate(w / 2, h / 2);
            t.rotate(degrees);
            t.scale(mirrored ? -scale : scale, scale);
            t.translate(-pattern.width() / 2.0, -pattern.height() / 2.0);
            return t;
        };
        // Positive degrees turn clockwise on screen, so the sign is reversed to show angles
        // counter-clockwise.
        painter.setTransform(transform(-angle));
        painter.drawPixmap(0, 0, pattern);
        if (!isImageScan && !isOffset && ui->cbCrossHatch->isChecked())
        {
            painter.setOpacity(0.4);
            // The cross-hatch pass lies a quarter turn from the first: an angle of 30 draws at -30
            // and at 60.
            painter.setTransform(transform(90.0 - angle));
            painter.drawPixmap(0, 0, pattern);
        }
    }
    (isImageScan ? ui->lblScanImgPattern : ui->lblScanVecPattern)->setPixmap(canvas);
}

// Renders the sample picture with the chosen image mode and enables the controls that mode uses.
// The scaled sample is kept in m_ditherSource, as this may run on each step of a spin box.
template <class Form>
void CutSettingEditShared<Form>::UpdateDitherPreview()
{
    const double ratio = m_dialog->devicePixelRatioF();
    if (m_ditherSource.isNull())
    {
        const QImage picture(QStringLiteral(":/res/icons/DitherPreview.png"));
        m_ditherSource = picture
                             .scaled(ScaleSizeToDevicePixels(QSize(384, 138), ratio), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    DitherTables tables;
    InitDitherTables(tables, 1.0f);
    const int mode = ui->cbImgMode->currentIndex();
    QImage result;
    if (mode == DitherMode_Halftone)
    {
        result = HalftoneImage(tables, m_ditherSource, float(200.0 / ui->sbHalftoneCells->value()),
                               float(ui->sbHalftoneAngle->value()));
    }
    else if (kGalvo && mode == DitherMode_3DSlice)
    {
        result = QImage(384, 138, QImage::Format_RGB32);
        // Slicing has no dithered look of its own to show, so the preview is plain black.
        result.fill(Qt::black);
    }
    else
    {
        result = DitherImage(tables, m_ditherSource, mode, 128);
    }
    ui->lblDitherDesc->setText(CutSetting::DitherModeTooltip(mode));

    const bool passThrough = ui->cbPassThrough->isChecked();
    if constexpr (kGalvo)
    {
        // The merge choices are switched off for modes that vary power or dwell per pixel.
        const bool merges = mode != DitherMode_Grayscale && mode != DitherMode_DotMode;
        for (QWidget* w : {static_cast<QWidget*>(ui->rbMergeAll_Image), static_cast<QWidget*>(ui->rbMergeGroups_Image),
                           static_cast<QWidget*>(ui->rbIndependent_Image)})
            w->setEnabled(merges);
        int page = 0;
        bool halftone = false;
        bool dots = false;
        bool sliced = false;
        if (!passThrough)
        {
            if (mode == DitherMode_Halftone)
            {
                halftone = true;
            }
            else if (mode == DitherMode_DotMode)
            {
                page = 1;
                dots = true;
            }
            else if (mode == DitherMode_3DSlice)
            {
                page = 2;
                sliced = true;
            }
        }
        // The halftone, dot and slice controls share one stacked widget. With pass-through on,
        // page 0 is shown with its controls disabled.
        ui->swHalftoneOrDot->setCurrentIndex(page);
        for (QWidget* w : {static_cast<QWidget*>(ui->lblHalftoneCells), static_cast<QWidget*>(ui->sbHalftoneCells),
                           static_cast<QWidget*>(ui->lblHalftoneAngle), static_cast<QWidget*>(ui->sbHalftoneAngle)})
            w->setEnabled(halftone);
        for (QWidget* w : {static_cast<QWidget*>(ui->lblMinDotDelay), static_cast<QWidget*>(ui->lblMaxDotDelay),
                           static_cast<QWidget*>(ui->sbMinDotDelay), static_cast<QWidget*>(ui->sbMaxDotDelay)})
            w->setEnabled(dots);
        ui->lblAnglePerPass_Img->setEnabled(sliced);
        ui->sbAnglePerPass_Img->setEnabled(sliced);
    }
    else
    {
        const bool merges = mode != DitherMode_Grayscale;
        for (QWidget* w : {static_cast<QWidget*>(ui->rbMergeAll_Image), static_cast<QWidget*>(ui->rbMergeGroups_Image),
                           static_cast<QWidget*>(ui->rbIndependent_Image)})
            w->setEnabled(merges);
        const bool halftone = mode == DitherMode_Halftone && !passThrough;
        for (QWidget* w : {static_cast<QWidget*>(ui->lblHalftoneCells), static_cast<QWidget*>(ui->sbHalftoneCells),
                           static_cast<QWidget*>(ui->lblHalftoneAngle), static_cast<QWidget*>(ui->sbHalftoneAngle)})
            w->setEnabled(halftone);
    }

    m_ditherPixmap = QPixmap::fromImage(result);
    m_ditherPixmap.setDevicePixelRatio(ratio);
    ui->lblDitherPreview->setPixmap(m_ditherPixmap);
}

// Adapts the controls to an image mode. It has no m_refreshing guard, because UpdateScanForType
// also calls it while loading, when setting an unchanged index would send no signal.
template <class Form>
void CutSettingEditShared<Form>::ImageModeChanged(int index)
{
    ui->cbImgMode->setToolTip(CutSetting::DitherModeTooltip(index));
    UpdateDitherPreview();
    ui->lblRampLength_Image->setEnabled(index == DitherMode_Threshold);
    ui->sbRampLength_Image->setEnabled(index == DitherMode_Threshold);
    if constexpr (kGalvo)
        ui->cbEnableCleanUpPass->setVisible(index == DitherMode_3DSlice);
    // A driver without minimum power can still use the box as the low end of a grey scale, so
    // there it is enabled for the grey modes only. With no driver set, the box stays as it was.
    if (m_driver && !m_driver->SupportsMinPower())
    {
        const bool grey = index == DitherMode_Grayscale || (kGalvo && index == DitherMode_DotMode);
        ui->lblMinPower->setEnabled(grey);
        ui->sbMinPower->setEnabled(grey);
        if constexpr (kGalvo)
            UpdateCleanupPass();
    }
}

// Keeps the interval box in step with the DPI box: 254 DPI gives 25.4 / 254 = 0.1 mm, then scaled
// to the shown unit.
template <class Form>
void CutSettingEditShared<Form>::ImageDpiChanged(int dpi)
{
    if (m_refreshing || dpi <= 0)
        return;
    const float interval = 25.4f / float(dpi);
    SetBoxGuarded(ui->sbImgInterval, double(interval) * IntervalFactor());
}

// The reverse of ImageDpiChanged, rounded to a whole DPI: 0.03 mm gives 846.67 and so 847. The
// guard matters here: if the DPI box answered, it would replace the typed 0.03 with 25.4 / 847.
template <class Form>
void CutSettingEditShared<Form>::ImageIntervalChanged(double interval)
{
    if (m_refreshing)
        return;
    const double millimetres = interval / IntervalFactor();
    // Written as a negated comparison so that NaN is refused together with zero and negatives,
    // before the division.
    if (!(millimetres > 0.0))
        return;
    const int dpi = RoundIntoRange(25.4 / millimetres, ui->sbImgDPI->minimum(), ui->sbImgDPI->maximum());
    const bool was = m_refreshing;
    m_refreshing = true;
    ui->sbImgDPI->setValue(dpi);
    m_refreshing = was;
}

// For vector fills, 508 lines per inch give 25.4 / 508 = 0.05 mm. IntervalChanged does the
// opposite, and both write through SetBoxGuarded so neither sets off the other.
template <class Form>
void CutSettingEditShared<Form>::LinesPerInchChanged(double linesPerInch)
{
    if (m_refreshing || !(linesPerInch > 0.0))
        return;
    SetBoxGuarded(ui->sbInterval, 25.4 / linesPerInch * IntervalFactor());
}

template <class Form>
void CutSettingEditShared<Form>::IntervalChanged(double interval)
{
    if (m_refreshing)
        return;
    const double millimetres = interval / IntervalFactor();
    if (!(millimetres > 0.0))
        return;
    SetBoxGuarded(ui->sbLinesPerInch, 25.4 / millimetres);
}

// Stores the edited maximum and keeps minimum at or below it by lowering the minimum: with a
// minimum of 40, entering a maximum of 30 makes both 30. The value is read back from the box,
// which may have limited or rounded it.
template <class Form>
void CutSettingEditShared<Form>::MaxPowerFinished(QDoubleSpinBox* maxBox, QDoubleSpinBox* minBox, bool secondLaser)
{
    if (m_refreshing)
        return;
    CutSubLayer& sub = CurrentSub();
    float& maxPower = secondLaser ? sub.maxPower2 : sub.maxPower;
    float& minPower = secondLaser ? sub.minPower2 : sub.minPower;
    maxPower = float(maxBox->value());
    if (minBox->value() > maxBox->value())
    {
        SetBoxGuarded(minBox, maxBox->value());
        minPower = float(minBox->value());
    }
}

// The counterpart of MaxPowerFinished: the power just edited wins and the other gives way. A
// minimum of 60 against a maximum of 50 raises the maximum to 60.
template <class Form>
void CutSettingEditShared<Form>::MinPowerFinished(QDoubleSpinBox* maxBox, QDoubleSpinBox* minBox, bool secondLaser)
{
    if (m_refreshing)
        return;
    CutSubLayer& sub = CurrentSub();
    float& maxPower = secondLaser ? sub.maxPower2 : sub.maxPower;
    float& minPower = secondLaser ? sub.minPower2 : sub.minPower;
    minPower = float(minBox->value());
    if (minBox->value() > maxBox->value())
    {
        SetBoxGuarded(maxBox, minBox->value());
        maxPower = float(maxBox->value());
    }
}

// Pass-through fixes the image mode and locks the controls that would resample the image.
// Switching it off unlocks them again, but the mode stays at threshold; the earlier one is not
// remembered.
template <class Form>
void CutSettingEditShared<Form>::PassThroughClicked(bool checked)
{
    QWidget* const merges[] = {ui->rbMergeAll_Image, ui->rbMergeGroups_Image, ui->rbIndependent_Image};
    if (checked)
    {
        ui->cbImgMode->setCurrentIndex(DitherMode_Threshold);
        ui->cbImgMode->setEnabled(false);
        ui->sbImgDPI->setEnabled(false);
        ui->sbImgInterval->setEnabled(false);
        // Must follow the change of mode above: switching to threshold runs ImageModeChanged,
        // which enables this box.
        ui->sbRampLength_Image->setEnabled(false);
        // Pass-through keeps the image's pixel grid: quarter turns only.
        const int angle = ui->sbImgAngle->value();
        // Rounds to the nearest quarter turn in whole numbers: 130 gives 175 / 90 = 1 and so 90,
        // while 135 gives 180 / 90 = 2 and so 180.
        if (angle % 90 != 0)
            ui->sbImgAngle->setValue(((angle + 45) / 90) * 90);
        for (QWidget* w : merges)
            w->setEnabled(false);
        return;
    }
    ui->cbImgMode->setEnabled(true);
    ui->cbImgBiDir->setEnabled(true);
    ui->sbImgDPI->setEnabled(true);
    ui->sbImgInterval->setEnabled(true);
    ui->sbRampLength_Image->setEnabled(ui->cbImgMode->currentIndex() == DitherMode_Threshold);
    for (QWidget* w : merges)
        w->setEnabled(true);
}

template <class Form>
void CutSettingEditShared<Form>::UpdateKerfLabel(double kerf)
{
    QString text;
    if (kerf == 0.0)
        text = Text("(off)", "no kerf offset");
    else if (kerf < 0.0)
        text = Text("Inward", "kerf offset inward toward shape");
    else
        text = Text("Outward", "kerf offset outward from shape");
    ui->lblKerfDir->setText(text);
}

// Moves to another layer. The controls are stored while m_currentIndex still names the old one,
// because CommitSub writes to m_working at that index; changing it sooner would put the old
// layer's values into the new one.
template <class Form>
void CutSettingEditShared<Form>::PaletteRowChanged(int row)
{
    if (m_refreshing)
        return;
    QListWidget* list = ui->lwPalette;
    if (m_currentIndex >= 0 && m_currentIndex < m_working.size())
    {
        if (QListWidgetItem* item = list->item(m_currentIndex))
            item->setIcon(LayerSwatchIcon(LayerIndexOf(m_working.at(m_currentIndex)), false));
    }
    StoreControls();
    // With no valid row the old layer has been stored and stays the current one.
    if (row < 0 || row >= m_working.size())
        return;
    m_currentIndex = row;
    if (QListWidgetItem* item = list->item(row))
        item->setIcon(LayerSwatchIcon(LayerIndexOf(m_working.at(row)), true));
    LoadEffectiveSetting(m_working.at(row));
    RefreshControls();
    UpdateTabPreview();
    Repaint();
}

// Cuts the link by emptying the path. The values LoadEffectiveSetting copied from the entry stay
// in m_editing, so the layer goes on with them as its own.
template <class Form>
void CutSettingEditShared<Form>::Unlink()
{
    m_editing.LinkPath.clear();
    RefreshControls();
}

// --- tab controls -------------------------------------------------------------

template <class Form>
void CutSettingEditShared<Form>::TabsClicked()
{
    if (m_refreshing)
        return;
    // Storing first lets the next line read the new state of the tab group from the sub-layer.
    StoreControls();
    const bool enabled = CurrentSub().tabsEnabled;
    if (CutSetting* source = SourceSetting())
        source->savedTabs.tabsEnabled = enabled;
    UpdateTabsUI();
    TabGenChanged(enabled, ui->rbTabsManual->isChecked(), false);
    UpdateTabPreview();
    Repaint();
}

// Switches between automatic and manual tabs, for the preview in the source's savedTabs and for
// the shapes on the layer. The change to automatic asks first if manual tabs would be lost.
template <class Form>
void CutSettingEditShared<Form>::TabGenChanged(bool tabsEnabled, bool manualTabs, bool clearingTabs)
{
    QList<Shape*> shapes;
    bool collected = false;
    if (!manualTabs && !m_refreshing)
    {
        shapes = SourceShapes();
        collected = true;
        for (Shape* shape : shapes)
        {
            // The question is put once, at the first shape that holds manual tabs; the break below
            // ends the search after a yes.
            if (!shape->TestFlag(Shape::TabsAFlag) || shape->tabsA.isEmpty())
                continue;
            if (!ShowWarningMessage(
                    Text("Switch to Automatic Tabs"),
                    Text("You already have manually placed tabs. Switching to automatic will remove them. Are you sure?"),
                    true, false, m_dialog))
            {
                // On a no, the button goes back to manual and nothing has been written yet.
                // setChecked does not send clicked, so this does not call the method again.
                ui->rbTabsManual->setChecked(true);
                return;
            }
            break;
        }
    }
    if (!manualTabs)
        TabsTypeChanged();
    if (m_refreshing)
        return;
    CutSetting* source = SourceSetting();
    if (clearingTabs)
    {
        const QSignalBlocker autoBlock(ui->rbTabsAuto);
        const QSignalBlocker manualBlock(ui->rbTabsManual);
        ui->rbTabsAuto->setChecked(false);
        ui->rbTabsManual->setChecked(true);
    }
    else if (source)
    {
        source->savedTabs.tabsEnabled = tabsEnabled;
        source->savedTabs.manualTabs = manualTabs;
        if (!collected)
            shapes = SourceShapes();
        for (Shape* shape : shapes)
            shape->SetTabMode(!manualTabs);
    }
    UpdateTabsUI();
    Repaint();
}

// Copies the automatic placement controls into the preview in one go, so the slots of the single
// controls need not say which one changed. The spacing is turned back into millimetres. The limit
// box goes the other way, from preview to control.
template <class Form>
void CutSettingEditShared<Form>::TabsTypeChanged()
{
    if (m_refreshing)
        return;
    if (CutSetting* source = SourceSetting())
    {
        CutTabParams& preview = source->savedTabs;
        preview.skipInnerTabs = ui->cbSkipInner->isChecked();
        preview.tabsUseSpacing = ui->rbTabUseSpacing->isChecked();
        preview.tabCount = ui->sbTabCount->value();
        preview.tabCountMax = ui->sbTabCountMax->value();
        preview.tabSpacing = float(ui->sbTabSpacing->value() / double(DisplayUnits().lengthFactor));
        ui->cbTabsLimitMax->setChecked(preview.limitMaxTabs);
    }
    MarkSourceShapes();
    UpdateTabsUI();
    Repaint();
}

template <class Form>
void CutSettingEditShared<Form>::TabSizeChanged(double size)
{
    if (m_refreshing)
        return;
    if (CutSetting* source = SourceSetting())
        source->savedTabs.tabSize = float(size / double(DisplayUnits().lengthFactor));
    // The smallest spacing depends on the tab size, so the spacing box gets new limits.
    TabsUpdateLimits();
    Repaint();
}

template <class Form>
void CutSettingEditShared<Form>::TabSpacingChanged(double spacing)
{
    if (m_refreshing)
        return;
    if (CutSetting* source = SourceSetting())
        source->savedTabs.tabSpacing = float(spacing / double(DisplayUnits().lengthFactor));
    MarkSourceShapes();
    Repaint();
}

template <class Form>
void CutSettingEditShared<Form>::TabCountChanged(int count)
{
    if (m_refreshing)
        return;
    if (CutSetting* source = SourceSetting())
    {
        CutTabParams& preview = source->savedTabs;
        preview.tabCount = count;
        // Keeps the count within an active maximum: with a maximum of 4, a count of 5 raises the
        // maximum to 5. With the limit off, the maximum is left as it was.
        if (preview.limitMaxTabs && count > preview.tabCountMax)
        {
            preview.tabCountMax = count;
            const bool was = m_refreshing;
            m_refreshing = true;
            ui->sbTabCountMax->setValue(count);
            m_refreshing = was;
        }
    }
    MarkSourceShapes();
    Repaint();
}

template <class Form>
void CutSettingEditShared<Form>::TabCountMaxChanged(int count)
{
    if (m_refreshing)
        return;
    if (CutSetting* source = SourceSetting())
    {
        CutTabParams& preview = source->savedTabs;
        preview.tabCountMax = count;
        // Here the maximum was edited, so the count gives way: a maximum of 3 lowers a count of 5
        // to 3.
        if (count < preview.tabCount)
        {
            preview.tabCount = count;
            const bool was = m_refreshing;
            m_refreshing = true;
            ui->sbTabCount->setValue(count);
            m_refreshing = was;
        }
    }
    MarkSourceShapes();
    Repaint();
}

template <class Form>
void CutSettingEditShared<Form>::TabsLimitMaxClicked(bool checked)
{
    if (CutSetting* source = SourceSetting())
    {
        CutTabParams& preview = source->savedTabs;
        preview.limitMaxTabs = checked;
        // The limit may have been off while the count grew, so switching it on lifts a maximum
        // that has fallen behind up to the count.
        if (checked && !(preview.tabCountMax > preview.tabCount))
        {
            preview.tabCountMax = preview.tabCount;
            const bool was = m_refreshing;
            m_refreshing = true;
            ui->sbTabCountMax->setValue(preview.tabCount);
            m_refreshing = was;
        }
    }
    MarkSourceShapes();
    UpdateTabsUI();
    Repaint();
}

// Sets the floor of the spacing to the tab size plus 1 mm, so that neighbouring tabs cannot touch.
// A tab of 0.5 mm gives a floor of 1.5 mm. The sums are made in millimetres and scaled to the
// shown unit at the end.
template <class Form>
void CutSettingEditShared<Form>::TabsUpdateLimits()
{
    const float f = DisplayUnits().lengthFactor;
    const float spacing = float(ui->sbTabSpacing->value()) / f;
    const float size = float(ui->sbTabSize->value()) / f;
    UnitSpinBox::Apply(ui->sbTabSpacing, spacing * f, (size + 1.0f) * f, 2000.0f * f, 1.0f * f,
                       UnitSpinBox::ScaledDecimals(2, f));
}

template <class Form>
void CutSettingEditShared<Form>::UpdateTabsUI()
{
    // An unchecked group box disables its children by itself, so their states are set only while
    // it is checked.
    if (!ui->grp_Tabs->isChecked())
        return;
    const bool manual = ui->rbTabsManual->isChecked();
    const bool spacing = ui->rbTabUseSpacing->isChecked();
    ui->sbTabSpacing->setEnabled(!manual && spacing);
    ui->sbTabCount->setEnabled(!manual);
    ui->rbTabUseSpacing->setEnabled(!manual);
    ui->rbTabUseCount->setEnabled(!manual);
    ui->cbSkipInner->setEnabled(!manual);
    ui->cbTabsLimitMax->setEnabled(!manual && spacing);
    ui->sbTabCountMax->setEnabled(!manual && spacing && ui->cbTabsLimitMax->isChecked());
    // With spacing in charge the count is merely a lower bound, so its label changes with the
    // mode.
    ui->lblMinTabs->setText(spacing ? Text("Min Tabs") : Text("Tab Count"));
}

// Removes the tabs of the layer's shapes after asking. False means the user declined; with no tabs
// present there is no question and the result is true.
template <class Form>
bool CutSettingEditShared<Form>::ClearTabs()
{
    const QList<Shape*> shapes = SourceShapes();
    const bool anyTab = std::any_of(shapes.begin(), shapes.end(),
                                    [](Shape* shape) { return !shape->CollectTabs(false, false).isEmpty(); });
    if (!anyTab)
        return true;
    if (!ShowWarningMessage(Text("Clear All Tabs"), Text("This will clear all existing tabs on this layer. Are you sure?"),
                            true, false, m_dialog))
        return false;
    if (CutSetting* source = SourceSetting())
    {
        source->clearTabsRequest = true;
        // Also switches the preview to manual, as automatic placement would put new tabs on the
        // shapes at once.
        source->savedTabs.manualTabs = true;
    }
    for (Shape* shape : shapes)
        shape->ClearTabs();
    if (!m_refreshing)
    {
        {
            const QSignalBlocker autoBlock(ui->rbTabsAuto);
            const QSignalBlocker manualBlock(ui->rbTabsManual);
            ui->rbTabsAuto->setChecked(false);
            ui->rbTabsManual->setChecked(true);
        }
        UpdateTabsUI();
        Repaint();
    }
    return true;
}

// --- defaults and sub-layers ------------------------------------------------------

template <class Form>
void CutSettingEditShared<Form>::ResetToDefault()
{
    // Both must be taken before m_editing is overwritten: DeviceDefault chooses its list by the
    // first sub-layer's type, and that type has to be restored below.
    const bool wasImage = FirstIsImage(m_editing);
    const CutSetting* deviceDefault = DeviceDefault();
    const QString builtInName = QString::asprintf("C%02d", LayerIndexOf(m_editing));
    const CutSetting fresh;
    // Holding Shift skips the device's own default and goes back to the built-in values.
    if (QueryKeyboardModifiers() & Qt::ShiftModifier)
    {
        m_editing.CopyFrom(fresh, -1);
        m_editing.name = builtInName;
    }
    else
    {
        const CutSetting& source = deviceDefault ? *deviceDefault : fresh;
        m_editing.CopyFrom(source, -1);
        // A default without a name falls back to the layer number in two digits, so index 3
        // becomes "C03".
        m_editing.name = source.name.isEmpty() ? builtInName : source.name;
    }
    if (wasImage)
        m_editing.SubLayers().first().type = CutType_Image;
    RefreshControls();
    // Runs after RefreshControls because it reads the controls; the preview on the canvas then
    // follows the reset values.
    TabsTypeChanged();
    TabGenChanged(m_editing.tabsEnabled, m_editing.manualTabs, false);
    MarkSourceShapes();
    Repaint();
}

// Stores the current controls as the device's default for this layer index. The device's list
// changes immediately, not when the dialog is accepted.
template <class Form>
void CutSettingEditShared<Form>::MakeDefault()
{
    DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    StoreControls();
    CutSettingRefList& list = FirstIsImage(m_editing) ? device->defaultImageCutList : device->defaultCutList;
    const int index = LayerIndexOf(m_editing);
    CutSettingRefList rebuilt;
    // Builds a new list without the old entries of this layer, which also drops null ones. Entries
    // tied to no layer are kept. The appended one is a separate copy, so later edits here do not
    // reach it.
    for (const CutSettingRef& entry : list)
        if (entry && (!entry->layer || entry->layer->index != index))
            rebuilt.append(entry);
    rebuilt.append(std::make_shared<CutSetting>(m_editing));
    list = rebuilt;
}

// Replaces the device's whole image or cut default list with copies of this setting, one per
// layer. Each copy keeps the name, layer and priority of its own layer; the rest comes from the
// current controls.
template <class Form>
void CutSettingEditShared<Form>::MakeDefaultForAll()
{
    DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    if (!ShowQuestionMessage(Text("Make Default for All Layers"),
                             Text("Are you sure you want to make this the default for all layers on this device?"),
                             true, false, m_dialog))
        return;
    StoreControls();
    const CutSetting base(m_editing);
    const bool image = FirstIsImage(base);
    CutSettingRefList defaults;
    for (CutSetting* layer : CopyCutSettingList(image))
    {
        if (!layer)
            continue;
        auto entry = std::make_shared<CutSetting>();
        entry->CopyFrom(base, -1);
        entry->name = layer->name;
        entry->SetLayer(layer->layer);
        entry->priority = layer->priority;
        defaults.append(entry);
    }
    (image ? device->defaultImageCutList : device->defaultCutList) = defaults;
}

template <class Form>
void CutSettingEditShared<Form>::AddSubLayer()
{
    if (m_editing.SubLayerCount() >= kMaxSubLayers)
        return;
    // Stored first, since RefreshControls below shows the new sub-layer and would discard edits
    // still in the boxes.
    StoreControls();
    CutSubLayer added;
    // A new sub-layer starts as the first one of the device's default for this layer, or with
    // plain defaults if there is none.
    if (const CutSetting* deviceDefault = DeviceDefault())
        added = deviceDefault->SubLayersConst().first();
    m_editing.SubLayers().append(added);
    RebuildSubLayerTabs(m_editing.SubLayerCount() - 1);
    RefreshControls();
    UpdateTabPreview();
    Repaint();
}

// Deletes the shown sub-layer. There is no StoreControls here, as the controls hold the values
// being thrown away. The last remaining sub-layer cannot be removed.
template <class Form>
void CutSettingEditShared<Form>::RemoveSubLayer()
{
    const int index = ui->tabCuts->currentIndex();
    QList<CutSubLayer>& subs = m_editing.SubLayers();
    if (index < 0 || index >= subs.size() || subs.size() <= 1)
        return;
    // A single sub-layer must give output: FinishTabsAndSubLayer disables its output box, so the
    // user could not turn it on again.
    subs.removeAt(index);
    if (subs.size() == 1)
        subs.first().suboutput = true;
    RebuildSubLayerTabs(-1);
    RefreshControls();
    UpdateTabPreview();
    Repaint();
}

template <class Form>
void CutSettingEditShared<Form>::CloneSubLayer()
{
    if (m_editing.SubLayerCount() >= kMaxSubLayers)
        return;
    StoreControls();
    // Taken by value, because appending may move the list's storage and leave a reference
    // dangling.
    const CutSubLayer copy = CurrentSub();
    m_editing.SubLayers().append(copy);
    RebuildSubLayerTabs(m_editing.SubLayerCount() - 1);
    RefreshControls();
    UpdateTabPreview();
    Repaint();
}

template <class Form>
void CutSettingEditShared<Form>::SubLayerNameChanged(const QString& text)
{
    if (m_refreshing)
        return;
    CurrentSub().subname = text;
    RebuildSubLayerTabs(-1);
}

// Reacts to a new current tab. For a real switch the controls go into the old sub-layer before the
// new one is loaded; after a drag only the index follows, since the same sub-layer is still shown.
template <class Form>
void CutSettingEditShared<Form>::CurrentTabChanged(int index)
{
    if (m_refreshing)
        return;
    if (!m_tabMoved)
    {
        // Stops RebuildSubLayerTabs from emptying the tab bar while it is still delivering this
        // signal. m_currentSubLayer still names the old sub-layer here, which is where
        // BeginStoring and CommitSub must write.
        m_switchingSubLayer = true;
        StoreControls();
        RefreshControls();
        UpdateTabPreview();
        m_switchingSubLayer = false;
        Repaint();
    }
    m_currentSubLayer = index;
    m_tabMoved = false;
}

template <class Form>
void CutSettingEditShared<Form>::SubOutputToggled(bool checked)
{
    // Loading the controls sets the box too; only the user's toggle stores.
    if (m_refreshing)
        return;
    StoreControls();
    const int tab = ui->tabCuts->currentIndex();
    if (tab < 0)
        return;
    QColor colour;
    if constexpr (kGalvo)
        colour = checked ? QApplication::palette().color(QPalette::Text) : QColor(Qt::red);
    else
        colour = checked ? GetCoreServices().theme.GetPaletteColor(QPalette::Text, QPalette::Active)
                         : GetCoreServices().theme.GetLayerColor(45);
    ui->tabCuts->setTabTextColor(tab, colour);
}

// First part of loading: shows the link, unlocks the widgets and rebuilds the tabs. The return
// value is meant for FinishTabsAndSubLayer, which locks the widgets again. Call it before
// BeginLoading, because RebuildSubLayerTabs does nothing once m_refreshing is set.
template <class Form> bool CutSettingEditShared<Form>::ShowLinkAndTabs()
{
    bool linked = false;
    if (!m_singleSetting && m_editing.ResolveLink() && m_editing.linkedEntry)
    {
        linked = true;
        ui->lblLinkPath->setText(Text("Linked to: ") + m_editing.linkedEntry->DisplayTitle());
    }
    else
    {
        ui->lblLinkPath->clear();
    }
    ui->lblLinkPath->setVisible(linked);
    ui->pbUnlink->setVisible(linked);
    SetLinkedEditable(true);
    RebuildSubLayerTabs(-1);
    // The tab bar decides which sub-layer is shown, so the index is read back from it before
    // anything is loaded.
    m_currentSubLayer = ui->tabCuts->currentIndex();
    return linked;
}

// Raises m_refreshing and leaves it up; the caller has to lower it once the controls are filled.
template <class Form> void CutSettingEditShared<Form>::BeginLoading()
{
    m_refreshing = true;
    // Remembered values belong to one sub-layer. Left over, they could make a box look untouched
    // and keep its value from being stored.
    m_loaded.clear();
    const QColor colour = m_editing.layer ? m_editing.layer->color : QColor();
    // Gives a colour such as #ff8000 for 255, 128, 0. A setting without a layer yields black.
    ui->frColor->setStyleSheet(QString::asprintf("QFrame {background-color: #%02x%02x%02x}", colour.red(),
                                                 colour.green(), colour.blue()));
    ui->leLayerName->setText(m_editing.name);
}

// Starts storing and returns a copy of the current sub-layer. Changes to it count only once
// CommitSub has written it back.
template <class Form> CutSubLayer CutSettingEditShared<Form>::BeginStoring()
{
    m_editing.name = ui->leLayerName->text();
    return CurrentSub();
}

// Sets labels and ranges of the interval boxes for unit systems that follow the length unit. False
// means intervals stay in millimetres and the caller has to set them up itself.
template <class Form> bool CutSettingEditShared<Form>::ShowIntervalUnits(float minimum)
{
    if (IntervalsInMillimetres())
        return false;
    const QString len = DisplayUnits().lengthAbbrev;
    ui->lblLineInterval->setText(Text("Line Interval (%1)").arg(len));
    ui->lblImgInterval->setText(Text("Line Interval (%1)").arg(len));
    UnitSpinBox::SetLengthValue(ui->sbInterval, minimum, 100.0f, 0.01f, 4);
    UnitSpinBox::SetLengthValue(ui->sbImgInterval, minimum, 100.0f, 0.01f, 4);
    return true;
}

// Gives automatic placement a usable value for the method in force: a spacing that is zero,
// negative or NaN becomes 50 mm, and a count below 1 becomes 1. The unused method's value is left
// alone. The saved copy is changed along with it so the two agree.
template <class Form> void CutSettingEditShared<Form>::RepairTabPlacement()
{
    if (m_editing.tabsUseSpacing)
    {
        if (!(m_editing.tabSpacing > 0.0f))
        {
            m_editing.tabSpacing = 50.0f;
            m_editing.savedTabs.tabSpacing = 50.0f;
        }
    }
    else if (m_editing.tabCount < 1)
    {
        m_editing.tabCount = 1;
        m_editing.savedTabs.tabCount = 1;
    }
}

template <class Form> int CutSettingEditShared<Form>::LineSubLayerCount() const
{
    int lines = 0;
    for (const CutSubLayer& s : m_editing.SubLayersConst())
        lines += s.type == CutType_Line ? 1 : 0;
    return lines;
}

// Refills the type box, with images as a fixed single choice. Must run while m_refreshing is set,
// or the index changes made here would reach CutModeChanged and overwrite the type.
template <class Form> void CutSettingEditShared<Form>::FillCutModeBox(const CutSubLayer& sub)
{
    ui->cbCutMode->clear();
    if (sub.type != CutType_Image)
    {
        for (int type = CutType_Line; type <= CutType_OffsetFill; ++type)
            ui->cbCutMode->addItem(CutTypeDisplayName(type));
        // Types the box does not hold show nothing and are kept on storing.
        ui->cbCutMode->setCurrentIndex(sub.type <= CutType_OffsetFill ? int(sub.type) : -1);
        ui->cbCutMode->setEnabled(true);
    }
    else
    {
        ui->cbCutMode->addItem(CutTypeDisplayName(CutType_Image));
        ui->cbCutMode->setEnabled(false);
    }
}

template <class Form> void CutSettingEditShared<Form>::UpdateScanForType(const CutSubLayer& sub)
{
    if (sub.type == CutType_Image)
    {
        UpdateScanPattern(true, false);
        ImageModeChanged(m_editing.ditherMode);
    }
    else if (sub.type == CutType_Fill)
    {
        UpdateScanPattern(false, false);
    }
    else if (sub.type == CutType_OffsetFill)
    {
        UpdateScanPattern(false, true);
    }
}

template <class Form>
void CutSettingEditShared<Form>::FinishTabsAndSubLayer(const CutSubLayer& sub, bool linked)
{
    // The spacing's floor follows the tab size; the loaded spacing stays.
    const float L = DisplayUnits().lengthFactor;
    const float tabSize = float(ui->sbTabSize->value()) / L;
    UnitSpinBox::Apply(ui->sbTabSpacing, m_editing.tabSpacing * L, (tabSize + 1.0f) * L, 2000.0f * L,
                       1.0f * L, UnitSpinBox::ScaledDecimals(2, L));
    UpdateTabsUI();
    // Locks after UpdateTabsUI, which enables some of the same widgets and would undo it.
    if (linked)
        SetLinkedEditable(false);

    ui->txtSubLayerName->setText(sub.subname);
    ui->cbSubOutput->setChecked(sub.suboutput);
    ui->cbSubOutput->setToolTip(Text("Enable or disable this sublayer"));
    bool anotherOn = false;
    const QList<CutSubLayer>& subs = m_editing.SubLayersConst();
    for (int i = 0; i < subs.size(); ++i)
        anotherOn = anotherOn || (i != m_currentSubLayer && subs.at(i).suboutput);
    // At least one sub-layer must keep its output: with two sub-layers and only the shown one on,
    // its box is disabled.
    ui->cbSubOutput->setEnabled(anotherOn);
    if (!anotherOn)
        ui->cbSubOutput->setToolTip(Text("You cannot disable the last or only sub-layer"));
}

// Writes the scan and tab controls into the sub-layer copy and m_editing. Fill and image pages
// have their own ramp and scan order widgets, so the image flag must match the sub-layer's type.
template <class Form> void CutSettingEditShared<Form>::StoreScanAndTabs(CutSubLayer& sub, bool image)
{
    Form* f = ui.get();
    CutSetting& c = m_editing;
    const float L = DisplayUnits().lengthFactor;
    sub.crossHatch = f->cbCrossHatch->isChecked();
    StoreScaled(sub.rampLength, image ? f->sbRampLength_Image : f->sbRampLength, L);
    sub.rampOuter = image ? false : f->cbRampOuter->isChecked();
    sub.scanOpt = image ? CutSettingControls::CheckedScanOrder(f->rbIndependent_Image, f->rbMergeGroups_Image,
                                                               f->rbMergeAll_Image, sub.scanOpt)
                        : CutSettingControls::CheckedScanOrder(f->rbIndependent, f->rbMergeGroups,
                                                               f->rbMergeAll, sub.scanOpt);
    sub.tabsEnabled = f->grp_Tabs->isChecked();
    c.manualTabs = f->rbTabsManual->isChecked();
    StoreScaled(c.tabSize, f->sbTabSize, L);
    StoreWhole(c.tabCutPower, f->sbTabCutPower);
    c.skipInnerTabs = f->cbSkipInner->isChecked();
    c.tabsUseSpacing = f->rbTabUseSpacing->isChecked();
    CutSettingControls::StoreCount(c.tabCount, f->sbTabCount);
    CutSettingControls::StoreCount(c.tabCountMax, f->sbTabCountMax);
    c.limitMaxTabs = f->cbTabsLimitMax->isChecked();
    StoreScaled(c.tabSpacing, f->sbTabSpacing, L);
    sub.perforate = f->cbPerforationMode->isChecked();
    // With perforation off, the cut and skip lengths keep their stored values for when it is
    // turned on again.
    if (sub.perforate)
    {
        StoreScaled(sub.perfLen, f->sbPerfCut, L);
        StoreScaled(sub.perfSkip, f->sbPerfSkip, L);
    }
}

// Writes the image controls, and the interval and angle that both pages have. The factor must be
// the one the interval boxes were loaded with, which is not always the length factor.
template <class Form>
void CutSettingEditShared<Form>::StoreImageCommon(CutSubLayer& sub, bool image, float intervalFactor)
{
    Form* f = ui.get();
    CutSetting& c = m_editing;
    c.negative = f->cbNegative->isChecked();
    c.passThrough = f->cbPassThrough->isChecked();
    // The image mode, interval and DPI last.
    if (f->cbImgMode->currentIndex() >= 0)
        c.ditherMode = DitherMode(f->cbImgMode->currentIndex());
    StoreScaled(sub.interval, image ? f->sbImgInterval : f->sbInterval, intervalFactor);
    StoreWhole(sub.angle, image ? f->sbImgAngle : f->sbAngle);
    if (image)
    {
        StoreScaled(c.cellsPerInch, f->sbHalftoneCells);
        StoreScaled(c.halftoneAngle, f->sbHalftoneAngle);
    }
}

// Ends storing: puts the sub-layer back and copies the whole setting to its place in m_working.
// The owner's settings in m_sources are not touched here. The index is used unchecked, so
// BeginStoring, whose CurrentSub corrects it, must have run first.
template <class Form> void CutSettingEditShared<Form>::CommitSub(const CutSubLayer& sub)
{
    m_editing.SubLayers()[m_currentSubLayer] = sub;
    // Comes after the sub-layer is in place and before the copy below, so that m_working receives
    // the updated tab state.
    m_editing.UpdateTabsEnabled();
    if (m_currentIndex >= 0 && m_currentIndex < m_working.size())
        m_working[m_currentIndex] = m_editing;
}

// The member definitions live in this source file, so each form the template is used with has to
// be instantiated here, or linking fails.
template class CutSettingEditShared<Ui::CutSettingEdit>;
template class CutSettingEditShared<Ui::CutSettingEditGalvo>;
