// The cut-layer list: its columns, rows and cell widgets, the palette's
// icons and tool tips, the layers' usage counts and the per-pass fill
// rotation.

#include "app/layers/CutSettingTreeItem.h"
#include "app/layers/LayerList.h"
#include "app/layers/LayerListWindow.h"
#include "widgets/QDragTreeWidget.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoCutSetting.h"
#include "CoreGui/undo/UndoStack.h"
#include "widgets/LayerSwatches.h"
#include "widgets/QNumEntry.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

// --- the row and its cell widgets ---

CutSettingTreeItem::~CutSettingTreeItem() = default;

// The row keeps its layer as a plain pointer in the UserRole data of column 0 and doesn't own it.
// A null row, or one whose data was never set, gives null, so callers have to test the result.
CutSetting* CutSettingOfRow(const QTreeWidgetItem* row)
{
    if (!row)
        return nullptr;
    return static_cast<CutSetting*>(row->data(0, Qt::UserRole).value<void*>());
}

CutCheckBox::CutCheckBox(QTreeWidgetItem* r, int c, QWidget* parent) : QCheckBox(parent), row(r), column(c)
{
    // stateChanged also fires when code calls setChecked, not just on a click. Code that fills the
    // box therefore raises updating first, or the refresh would be recorded as an edit.
    connect(this, &QCheckBox::stateChanged, this, &CutCheckBox::checkChanged);
}

// Turns a click into an undo step on the row's layer. The column chooses the parameter number
// handed to UndoChangeCutSetting, so these cases have to stay in step with the columns the rows
// are built with. Column 3 holds a box just on tool rows, where it is the Frame box.
void CutCheckBox::checkChanged(int state)
{
    CutSetting* layer = CutSettingOfRow(row);
    if (updating || !layer)
        return;
    int param = -1;
    bool value = state != 0;
    switch (column)
    {
    case 3:
        param = 16;
        break;
    case 4:
        param = 17;
        break;
    case 5:
        param = 18;
        // The Show box is the inverse of the layer's hide flag: a ticked box (state 2) sends false
        // and an empty one (state 0) sends true. The rows fill the box with !hide to match.
        value = state == 0;
        break;
    case 6:
        param = 19;
        break;
    default:
        return;
    }
    GetUndoStack()->Push(new UndoChangeCutSetting(layer, param, value, 0));
}

CutComboBox::CutComboBox(QTreeWidgetItem* r, QWidget* parent) : QComboBox(parent), row(r)
{
    connect(this, &QComboBox::currentIndexChanged, this, &CutComboBox::changeItem);
}

// The index doubles as the cut type, because the entries are added in type order. Index -1, which
// a combo box reports when it has no current entry, is dropped. The row's text is set as well as
// the layer, and an undo step is pushed just for the mode column, 2.
void CutComboBox::changeItem(int index)
{
    if (updating || index < 0 || !row)
        return;
    row->setText(column, currentText());
    CutSetting* layer = CutSettingOfRow(row);
    if (layer && column == 2)
        GetUndoStack()->Push(new UndoChangeCutSetting(layer, 0, qint32(index), 0));
}

// QComboBox would step to the next entry on a wheel turn, so scrolling the list with the pointer
// over a mode cell would change the layer's mode and push an undo step.
void CutComboBox::wheelEvent(QWheelEvent* e)
{
    // Not the combo box's own handling: the event goes on to the list.
    QWidget::wheelEvent(e);
}

// --- free helpers ---

int SpeedPowerDecimals(float v)
{
    // One decimal below 10, none from 20 up. In between, the decimal is shown only if it isn't
    // zero after rounding to tenths: 12.5 gives 125, remainder 5, so one decimal; 12.04 gives 120,
    // remainder 0, so none.
    if (v < 10.0f)
        return 1;
    if (v >= 20.0f)
        return 0;
    return (qRound(v * 10.0f) % 10) != 0 ? 1 : 0;
}

// Looks in the vector list first, then in the image list. Both count from 0, so the result alone
// doesn't tell which list the layer came from; -1 means it is in neither.
int FindLayerListIndex(CutSetting* setting)
{
    int index = int(CopyCutSettingList(false).indexOf(setting));
    if (index < 0)
        index = int(CopyCutSettingList(true).indexOf(setting));
    return index;
}

namespace
{
// All strings here are looked up in the "MainWindow" translation context. The comment is part of
// the lookup key, so changing it, like changing the text, detaches the string from its
// translation.
QString Tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("MainWindow", text, comment);
}

// Judges a layer by its first sub-layer alone. A null layer or one without sub-layers matches no
// type, so callers needn't check for either before asking.
bool FirstType(const CutSetting* s, CutType type)
{
    return s && !s->SubLayersConst().isEmpty() && s->SubLayersConst().first().type == type;
}

// Layers in use: vector layers with shapes, then image layers, by index.
QList<CutSetting*> LayersInUse()
{
    QList<CutSetting*> used;
    for (CutSetting* s : CopyCutSettingList(false))
        if (s->refCount > 0)
            used.append(s);
    for (CutSetting* s : CopyCutSettingList(true))
        if (s->refCount != 0)
            used.append(s);
    return used;
}

// "C%02d" by list position, "T%01d" for tool layers.
QString LayerLabel(CutSetting* layer)
{
    // Tool layers are numbered from their place in the vector list: index 30 gives 30 - 29 = 1,
    // hence "T1", and index 31 gives "T2".
    if (FirstType(layer, CutType_Tool))
        return QString::asprintf("T%01d", int(CopyCutSettingList(false).indexOf(layer)) - 29);
    return QString::asprintf("C%02d", FindLayerListIndex(layer));
}

QString AirToolTip(bool highLow)
{
    return highLow ? Tr("Set high/low air assist for this layer")
                   : Tr("Enable/Disable air assist for this layer");
}

bool HighLowAir()
{
    Protocol* driver = GetCurrentProtocol();
    // With no current driver the answer is false, and the air column gets the plain on/off tool
    // tip.
    return driver && driver->SupportsHighLowAir();
}

// Up to this many shapes alive, every refresh checks the layers' counts.
constexpr qint32 kVerifiedShapes = 200000;

// The shape counts from the document into each layer's scratch hash.
QHash<CutSetting*, int> CountLayerShapes()
{
    // The result is a separate hash and the layers' own refCount stays untouched, which lets one
    // caller store the numbers and another just compare them. A layer without shapes has no entry,
    // so read it with a default of 0.
    QHash<CutSetting*, int> counts;
    Project* project = GetCurrentProject();
    if (!project)
        return counts;
    // A std::function, because the lambda has to call itself for groups. Siblings are followed in
    // the loop and only nesting recurses, so the stack depth grows with the depth of groups, not
    // with the number of shapes.
    std::function<void(Shape*)> walk = [&](Shape* shape)
    {
        for (; shape; shape = static_cast<Shape*>(shape->next))
        {
            const ShapeType type = shape->GetType();
            // Virtual arrays add nothing to the count of the layer they refer to.
            if (type == ShapeType_VirtualArray)
                continue;
            if (type == ShapeType_Group)
            {
                // A group isn't counted itself, only what it contains: a group of three shapes on
                // one layer adds 3 to that layer, not 4.
                walk(static_cast<GroupShape*>(shape)->FirstChild());
                continue;
            }
            if (shape->layer)
                ++counts[shape->layer];
        }
    };
    walk(project->FirstShape());
    return counts;
}
} // namespace

// --- setting up ---

QStringList LayerList::CutSettingsHeaderLabels() const
{
    // The order fixes the column numbers used throughout: 2 is the mode, 3 speed and power, 4
    // output, 5 show and 6 air. Moving a label means changing the row code and the check boxes'
    // switch too.
    return {QStringLiteral(" # "),
            Tr("Layer", "cut layer"),
            Tr("Mode", "cut type"),
            Tr("Spd/Pwr", "speed/power"),
            Tr("Output", "enable layer output?"),
            Tr("Show", "show layer?"),
            Tr("Air", "air assist?")};
}

// One-time set-up of the list. It makes signal connections, also through CreateDefaultLayers, so a
// second call would have the palette and header handlers run twice for one signal.
void LayerList::InitCutSettingsList()
{
    SetCurrentLayerIndex(-1);
    rebuildingCutList = false;
    quickPanelUpdating = false;

    QTreeWidget* list = ui.tvCutSettings;
    list->setStyleSheet(QStringLiteral(
        "QCheckBox{ min-height: 1.5em; }\nQCheckBox::indicator { width: 22px; height: 20px; }\n"));
    list->setColumnCount(7);
    list->setHeaderLabels(CutSettingsHeaderLabels());
    // Starting widths. A rebuild of the list later fits columns 0 to 5 to their contents, so only
    // the air column keeps its value from here.
    const int widths[7] = {30, 50, 56, 66, 50, 50, 50};
    for (int column = 0; column < 7; ++column)
        list->setColumnWidth(column, widths[column]);
    list->setIconSize(QSize(30, 20));
    // Library titles come from files: shown as text, never as markup.
    ui.lblLinkPath->setTextFormat(Qt::PlainText);

    // palette.json went into the layer tables when they were built.
    CreateDefaultLayers();

    if (!rebuildingCutList)
    {
        quickSubLayer = 0;
        RedrawQuickCutSettings();
        LaserEvent::Send(LaserEvent_MaterialLibraryReload);
    }
    // The custom policy makes the header emit customContextMenuRequested on a right click, which
    // the connection below relies on.
    list->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list->header(), &QHeaderView::customContextMenuRequested, this,
            &LayerList::cutSettingsHeader_customContextMenuRequested);
}

// Creates no layers: it ties the palette's tool bar actions to layer indexes. Position in
// paletteActions is the layer index from here on, for icons, tool tips and clicks alike.
void LayerList::CreateDefaultLayers()
{
    paletteActions.clear();
    for (QAction* action : ui.tbCutPalette->actions())
    {
        // Separators must not use up a number. With actions A, separator, B, the indexes are 0 for
        // A and 1 for B.
        if (action->isSeparator())
            continue;
        const int index = int(paletteActions.size());
        paletteActions.append(action);
        action->setCheckable(true);
        // The index is captured by value, so each action keeps its own number after the loop has
        // moved on.
        connect(action, &QAction::triggered, this, [this, index] { AssignSelectionToLayer(index); });
    }
    BuildPaletteIcons();
}

// Redraws all palette icons from the layer colours. paletteActions has to be filled first, since
// the loop runs over it; with an empty list just the shared swatches are built.
void LayerList::BuildPaletteIcons()
{
    QFont font(window.WindowWidget()->font());
    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(64);
    BuildLayerSwatches(window.WindowWidget()->font());
    const AppPrefs* prefs = GetAppPrefs();
    // Labels are drawn when the preferences aren't available.
    const bool labels = prefs ? prefs->ShowPaletteLabels : true;
    for (int k = 0; k < paletteActions.size(); ++k)
    {
        const LayerRecord* record = GetLayerColor(k);
        // An action without a layer record keeps the icon it has.
        if (!record)
            continue;
        const LayerSwatch swatch =
            DrawLayerSwatch(record->color, k, record->kind == LayerRecord::Kind_Tool, labels, font);
        paletteActions.at(k)->setIcon(QIcon(QPixmap::fromImage(swatch.palette)));
    }
}

void LayerList::UpdatePaletteToolTips()
{
    for (int k = 0; k < paletteActions.size(); ++k)
        UpdatePaletteToolTip(k);
}

void LayerList::UpdatePaletteToolTip(int layerIndex)
{
    // Takes any index and ignores the ones without a button. RefreshCutSettingRow depends on that:
    // it passes the result of an indexOf, which is -1 for a layer that isn't in the vector list.
    if (layerIndex < 0 || layerIndex >= LayerCount || layerIndex >= paletteActions.size())
        return;
    CutSetting* layer = GetCutSetting(layerIndex, false);
    // widgetForAction gives a plain QWidget, or null if the bar has no widget for the action, and
    // qobject_cast turns both a null and a foreign type into null for the test below.
    auto* button =
        qobject_cast<QToolButton*>(ui.tbCutPalette->widgetForAction(paletteActions.at(layerIndex)));
    if (!button || !layer)
        return;
    // Names come from files: shown as text, never as markup.
    button->setToolTip(QStringLiteral("<p style='white-space:pre'>%1</p>").arg(layer->name.toHtmlEscaped()));
}

void LayerList::AdaptLayerListToDevice()
{
    // The air column is shown only while the window has a non-galvo driver. The interval field
    // follows the same test: its range starts at 0.001 mm without such a driver and at 0.01 mm
    // with one.
    ui.tvCutSettings->setColumnHidden(6, !window.NonGalvoDriver());
    if (!window.NonGalvoDriver())
        ui.sbInterval->setRange(0.001f, 100.0f, 0.01f, 4, QNumEntry::Millimetres);
    else
        ui.sbInterval->setRange(0.01f, 100.0f, 0.01f, 3, QNumEntry::Millimetres);
}

// --- the rows ---

CutSetting* LayerList::GetSelectedCutSetting()
{
    if (!ui.tvCutSettings)
        return nullptr;
    // Goes by the selection, not by the current item, and takes the first row if there are
    // several. Null is an ordinary result, as the quick panel shows its empty state for it.
    const QList<QTreeWidgetItem*> rows = ui.tvCutSettings->selectedItems();
    return rows.isEmpty() ? nullptr : CutSettingOfRow(rows.first());
}

void LayerList::SelectFirstLayerRow()
{
    QTreeWidget* list = ui.tvCutSettings;
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
}

CutComboBox* LayerList::CreateModeCombo(QTreeWidgetItem* row)
{
    // Built without a parent. The caller hands it to setItemWidget, which takes ownership.
    auto* combo = new CutComboBox(row);
    // The first addItem moves the current index from -1 to 0 and emits currentIndexChanged.
    // Without the guard that would run changeItem as if the user had picked the first mode.
    combo->updating = true;
    // Entries 0 to 2 are added in cut type order, so an entry's index equals its type. Both
    // setCurrentIndex with a type and the undo step in changeItem rely on this.
    for (int type = 0; type < 3; ++type)
        combo->addItem(CutTypeDisplayName(type));
    combo->setToolTip(
        Tr("Choose whether shapes on this layer are traced along the line, filled in, or both"));
    combo->setMinimumWidth(56);
    combo->updating = false;
    return combo;
}

CutCheckBox* LayerList::CreateCellCheckBox(QTreeWidget* list, QTreeWidgetItem* row, int column,
                                           const QString& text, const QString& toolTip, bool checked,
                                           bool hidden)
{
    // The container gives the box its margins and alignment in the cell. The box is its child,
    // which is how CellCheckBox finds it again later.
    auto* container = new QWidget();
    auto* layout = new QHBoxLayout(container);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->setContentsMargins(6, 0, 6, 0);
    auto* box = new CutCheckBox(row, column, container);
    layout->addWidget(box);
    box->updating = true;
    box->setChecked(checked);
    box->setText(text);
    box->setToolTip(toolTip);
    // The tree owns the container from here and deletes it with the row. The row has to be in the
    // list already, because a cell widget is attached through the item's position in the tree.
    list->setItemWidget(row, column, container);
    // A hidden box still exists, so later refreshes can go on setting its state without treating
    // tool rows specially.
    if (hidden)
        box->hide();
    box->updating = false;
    return box;
}

namespace
{
CutCheckBox* CellCheckBox(QTreeWidget* list, QTreeWidgetItem* row, int column)
{
    QWidget* container = list->itemWidget(row, column);
    return container ? container->findChild<CutCheckBox*>() : nullptr;
}
} // namespace

void LayerList::SetCellChecked(QTreeWidget* list, QTreeWidgetItem* row, int column, bool checked)
{
    // A cell without a check box is passed over. The guard keeps checkChanged from recording this
    // update as a user's edit.
    if (CutCheckBox* box = CellCheckBox(list, row, column))
    {
        box->updating = true;
        box->setChecked(checked);
        box->updating = false;
    }
}

void LayerList::RemoveModeCombo(QTreeWidget* list, QTreeWidgetItem* row)
{
    if (QWidget* widget = list->itemWidget(row, 2))
    {
        list->removeItemWidget(row, 2);
        // Deletion waits for the event loop, so the combo box isn't destroyed while one of its own
        // signal handlers may still be running further up the call stack.
        widget->deleteLater();
    }
}

// Fills column 3 for layers that aren't tools. A layer without sub-layers keeps the text it has.
void LayerList::SetSpeedPowerText(QTreeWidget*, CutSetting* setting, QTreeWidgetItem* row)
{
    if (!setting || setting->SubLayersConst().isEmpty())
        return;
    // Several sub-layers have no single speed to show, hence "Multi". Image layers are exempt and
    // show their first sub-layer.
    if (setting->SubLayerCount() > 1 && !FirstType(setting, CutType_Image))
    {
        row->setText(3, Tr("Multi", "Multiple setting types are selected"));
        return;
    }
    const CutSubLayer& f = setting->SubLayersConst().first();
    Protocol* driver = GetCurrentProtocol();
    const QLocale locale;
    auto number = [&locale](float v) { return locale.toString(double(v), 'f', SpeedPowerDecimals(v)); };
    QString speed;
    // Dashes stand for a value left to the device, and need both the layer's default flag and a
    // driver that supports it. If either is absent, the stored number is shown.
    if (f.defaultSpeed && driver && driver->SupportsDefaultSpeed())
        speed = QStringLiteral("---");
    else
        speed = number(f.speed * GetAppGlobals().units.speedFactor);
    // A second laser's power is shown only if laser 1 is off, laser 2 is on and the driver has
    // more than one laser; otherwise laser 1's is. With a speed factor of 1, speed 12.5 and power
    // 80 read "12.5 / 80" in a locale with a decimal point.
    const bool defaultPower = driver && driver->SupportsDefaultPower();
    QString power;
    if (!f.enableLaser1 && f.enableLaser2 && driver && driver->GetLaserCount() > 1)
        power = f.defaultPower2 && defaultPower ? QStringLiteral("---") : number(f.maxPower2);
    else
        power = f.defaultPower1 && defaultPower ? QStringLiteral("---") : number(f.maxPower);
    row->setText(3, QStringLiteral("%1 / %2").arg(speed, power));
}

// Rebuilds all rows from the layers in use. Row positions and priorities are made equal here, and
// RefreshCutSettingRow finds its row by that rule.
void LayerList::RefreshCutSettingsList()
{
    if (!LayerTablesReady())
        return;
    // The check only reports; on a big design it would walk every shape at
    // each refresh, so it runs there only with the debug log on.
    if (Shape::LiveShapeCount() <= kVerifiedShapes || DebugLogEnabled.load(std::memory_order_relaxed))
        VerifyLayerUsage();

    QList<CutSetting*> used = LayersInUse();
    // Starting at -1 lets a list with no priorities set begin at 0. Layers holding -1 are new to
    // the order and go behind the others.
    qint32 highest = -1;
    for (CutSetting* s : used)
        highest = std::max(highest, s->priority);
    for (CutSetting* s : used)
        if (s->priority == -1)
            s->priority = ++highest;
    // Of two equal priorities the earlier layer keeps its own and the later moves to the end.
    // Priorities 2, -1, 2 become 2, 3, 2 in the loop above, then 2, 3, 4 here, and 0, 1, 2 after
    // sorting and renumbering.
    for (int i = 0; i < used.size(); ++i)
        for (int j = i + 1; j < used.size(); ++j)
            if (used.at(j)->priority == used.at(i)->priority)
            {
                used.at(j)->priority = ++highest;
                qDebug() << "Found two cut settings with same priority";
            }
    std::sort(used.begin(), used.end(),
              [](const CutSetting* a, const CutSetting* b) { return a->priority < b->priority; });
    for (int i = 0; i < used.size(); ++i)
        used.at(i)->priority = i;

    // Has to be read before clear(), which deletes the rows and the selection with them. The layer
    // pointer outlives the row, so the new row can be matched to it.
    CutSetting* remembered = GetSelectedCutSetting();
    QTreeWidget* list = ui.tvCutSettings;
    // While this is set, RefreshCutSettingRow returns at once, so it can't work on a half-built
    // list.
    rebuildingCutList = true;
    list->clear();
    list->setIconSize(QSize(30, 20));
    const bool highLow = HighLowAir();
    bool reselected = false;

    for (CutSetting* L : used)
    {
        // E supplies the mode, speed, power and air values; name, frame, output, show and order
        // are L's own. For a linked layer the mode and air cells are disabled, while the others
        // stay editable.
        CutSetting* E = L->Effective();
        const bool linked = L->ResolveLink();
        auto* row = new CutSettingTreeItem(L);
        list->addTopLevelItem(row);
        row->setIcon(1, LayerSwatchIcon(L->layer ? L->layer->index : -1, false));
        if (FirstType(E, CutType_Tool))
            row->setText(2, Tr("Tool"));
        else if (FirstType(E, CutType_Image))
            row->setText(2, Tr("Image"));
        else if (E->SubLayerCount() > 1 && !FirstType(L, CutType_Image))
            row->setText(2, Tr("Multi", "Multiple setting types are selected"));
        else
        {
            row->setText(2, QString());
            CutComboBox* combo = CreateModeCombo(row);
            combo->updating = true;
            combo->setCurrentIndex(E->SubLayersConst().first().type);
            combo->setEnabled(!linked);
            combo->updating = false;
            list->setItemWidget(row, 2, combo);
        }
        row->setData(0, Qt::UserRole, QVariant::fromValue<void*>(L));
        row->setText(0, L->name);
        row->setToolTip(0, LayerLabel(L));
        const bool tool = FirstType(L, CutType_Tool);
        if (FirstType(E, CutType_Tool))
            CreateCellCheckBox(
                list, row, 3, Tr("Frame"),
                Tr("Enable/Disable including this layer when computing the\norigin location for "
                   "framing operations"),
                L->frame, false);
        else
            SetSpeedPowerText(list, E, row);
        CreateCellCheckBox(list, row, 4, QString(), Tr("Enable/Disable sending this layer to the laser"),
                           L->doOutput, tool);
        CreateCellCheckBox(list, row, 5, QString(),
                           Tr("Enable/Disable showing this layer in the edit window"), !L->hide, false);
        // The first sub-layer stands for the whole layer here, so E must have at least one.
        CutCheckBox* air = CreateCellCheckBox(list, row, 6, QString(), AirToolTip(highLow),
                                              E->SubLayersConst().first().runBlower, tool);
        air->setEnabled(!linked);
        if (L == remembered)
        {
            row->setSelected(true);
            list->setCurrentItem(row);
            reselected = true;
        }
    }
    // Cleared before the panel is redrawn, once the rows are complete.
    rebuildingCutList = false;
    for (int column = 0; column <= 5; ++column)
        list->resizeColumnToContents(column);
    quickSubLayer = 0;
    RedrawQuickCutSettings();
    if (!reselected)
        LaserEvent::Send(LaserEvent_MaterialLibraryReload);
}

void LayerList::RefreshCutSettingRow(CutSetting* L)
{
    // Updates a row in place, which keeps the selection and the cell widgets. It stays out of the
    // way of a tab drag in the quick panel and of a full rebuild.
    if (quickTabMoving || rebuildingCutList || !L)
        return;
    QTreeWidget* list = ui.tvCutSettings;
    if (L->priority < 0)
    {
        qDebug() << "Found negative indexed cut item!";
        return;
    }
    if (L->priority >= list->topLevelItemCount())
        return;
    // Priority equals row number only as of the last full rebuild. The pointer check below catches
    // a list that has gone out of step, and then the row is left alone rather than filled with
    // another layer's values.
    QTreeWidgetItem* row = list->topLevelItem(L->priority);
    if (CutSettingOfRow(row) != L)
    {
        qDebug() << "Found incorrectly indexed cut item!";
        return;
    }
    CutSetting* E = L->Effective();
    const bool linked = L->ResolveLink();
    if (FirstType(E, CutType_Image))
    {
        RemoveModeCombo(list, row);
        row->setText(2, Tr("Image", "type of cut"));
    }
    else if (FirstType(E, CutType_Tool))
    {
        RemoveModeCombo(list, row);
        row->setText(2, Tr("Tool", "type of cut"));
    }
    else
    {
        if (E->SubLayerCount() < 2)
        {
            row->setText(2, QString());
            auto* combo = qobject_cast<CutComboBox*>(list->itemWidget(row, 2));
            // The row has no combo box if it showed plain text until now, for instance "Multi"
            // before a sub-layer was removed. An existing one is reused.
            if (!combo)
            {
                combo = CreateModeCombo(row);
                list->setItemWidget(row, 2, combo);
            }
            combo->updating = true;
            combo->setCurrentIndex(E->SubLayersConst().first().type);
            combo->setEnabled(!linked);
            combo->updating = false;
        }
        else
        {
            RemoveModeCombo(list, row);
            row->setText(2, Tr("Multi", "Multiple setting types are selected"));
        }
        UpdatePaletteToolTip(int(CopyCutSettingList(false).indexOf(L)));
    }
    row->setText(0, L->name);
    row->setToolTip(0, LayerLabel(L));
    if (FirstType(E, CutType_Tool))
        SetCellChecked(list, row, 3, L->frame);
    else
        SetSpeedPowerText(list, E, row);
    SetCellChecked(list, row, 4, L->doOutput);
    SetCellChecked(list, row, 5, !L->hide);
    SetCellChecked(list, row, 6, E->SubLayersConst().first().runBlower);
    if (CutCheckBox* air = CellCheckBox(list, row, 6))
        air->setEnabled(!linked);
    list->resizeColumnToContents(2);
    list->resizeColumnToContents(3);
    RedrawQuickCutSettings();
    LaserEvent::Send(LaserEvent_MaterialLibraryReload);
}

// --- usage counts ---

void LayerList::RecountLayerUsage()
{
    if (!GetCurrentProject())
        return;
    // Counts the document afresh and overwrites the stored numbers. Layers without shapes get 0
    // through the default, so they drop out of the list at the next refresh; without a project the
    // old counts stay.
    const QHash<CutSetting*, int> counts = CountLayerShapes();
    for (bool image : {false, true})
        for (CutSetting* s : CopyCutSettingList(image))
            s->refCount = counts.value(s, 0);
}

void LayerList::VerifyLayerUsage()
{
    if (!GetCurrentProject())
        return;
    const QHash<CutSetting*, int> counts = CountLayerShapes();
    for (bool image : {false, true})
        for (CutSetting* s : CopyCutSettingList(image))
        {
            const int computed = counts.value(s, 0);
            if (computed != s->refCount)
                qDebug() << "RefCount mismatch - Calc'd:" << computed << "vs actual:" << s->refCount;
        }
}

// With all counts at 0 no layer is in use, so the refresh leaves the list empty and the quick
// panel without a layer.
void LayerList::ClearLayerUsage()
{
    for (bool image : {false, true})
        for (CutSetting* s : CopyCutSettingList(image))
            s->refCount = 0;
    RefreshCutSettingsList();
}
