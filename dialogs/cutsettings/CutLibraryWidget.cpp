/*
 * Shows the current cut library as a tree of material, thickness and entry, and lets the user edit
 * entries, apply them to the selected layer and manage library files. CutLibrary::Current() holds
 * the data; tree nodes carry just a thickness or an entry id, so the slots look the entry up
 * through SelectedEntry. Entry edits update both the library and the tree and end in
 * SaveAfterChange. Loading, unloading and merging replace the current library, then bring the
 * device link, the combo box and the tree back in step with it.
 */
#include "dialogs/cutsettings/CutLibraryWidget.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/LayerHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoLayerSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/cutsettings/CutLibraryMergeWidget.h"
#include "dialogs/cutsettings/CutSettingEdit.h"
#include "dialogs/cutsettings/CutSettingEditGalvo.h"
#include "widgets/FileDialog.h"
#include "widgets/QNumEntry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace
{
const QString kFilter = QStringLiteral("Kerfwerks Cut Libraries (*.ckw)");

// A setting without sub-layers counts as a line cut. Otherwise the first sub-layer speaks for the
// whole setting, both for the icon and for the image test before an entry is applied.
CutType FirstType(const CutSetting& s)
{
    return s.SubLayersConst().isEmpty() ? CutType_Line : s.SubLayersConst().first().type;
}

// The icon is rendered once at 32 by 32. A resource that cannot be read gives a null pixmap, and
// the result is then an empty icon.
QIcon RenderedIcon(const QString& path)
{
    QIcon icon;
    const QPixmap pixmap = QIcon(path).pixmap(32, 32);
    if (!pixmap.isNull())
        icon.addPixmap(pixmap);
    return icon;
}

// A thickness node's value; a node without a number counts as none.
float NodeThickness(const QTreeWidgetItem* item)
{
    // Entry nodes keep an int id under the same role, so the type check also keeps an id from
    // being read as a thickness.
    const QVariant v = item->data(0, Qt::UserRole);
    if (v.typeId() != QMetaType::Float && v.typeId() != QMetaType::Double)
        return -1.0f;
    return v.toFloat();
}

// Binary search by text among children [lo, hi) of parent (top level when
// null); returns the match or sets insertAt.
QTreeWidgetItem* SearchByText(QTreeWidget* tree, QTreeWidgetItem* parent, int lo, int hi, const QString& key,
                              int& insertAt)
{
    auto child = [&](int i) { return parent ? parent->child(i) : tree->topLevelItem(i); };
    // The children in the range must be ascending by QString's operator<, which is case-sensitive
    // ("Zinc" comes before "acrylic"). With "Acrylic", "Birch", "Cork" and the key "Balsa", index
    // 1 is greater, so hi = 1; index 0 is less, so lo = 1, and insertAt becomes 1. On a match
    // insertAt keeps the caller's value.
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        QTreeWidgetItem* item = child(mid);
        const QString text = item->text(0);
        if (text == key)
            return item;
        if (text < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    insertAt = lo;
    return nullptr;
}

QString LibraryPath()
{
    return CutLibrary::Current().path;
}
} // namespace

// BuildForm must come first, since Retranslate writes into its controls and connectSlotsByName
// matches slots such as on_pbOK_clicked to the object names set there. The last call sets the
// buttons for an empty selection, as no selection signal has fired yet.
CutLibraryWidget::CutLibraryWidget(QWidget* parent) : QDockWidget(parent)
{
    BuildForm();
    Retranslate();
    QMetaObject::connectSlotsByName(this);
    pbCreate->setEnabled(false);
    swPanes->setCurrentIndex(0);
    txtLibName->hide();
    m_imageIcon = RenderedIcon(QStringLiteral(":/res/icons/ImageMaterial-128.png"));
    m_fillIcon = RenderedIcon(QStringLiteral(":/res/icons/polygon-fill-128.png"));
    m_lineIcon = RenderedIcon(QStringLiteral(":/res/icons/polygon-128.png"));
    UpdateUnits();
    on_twCuts_itemSelectionChanged();
}

CutLibraryWidget::~CutLibraryWidget() = default;

void CutLibraryWidget::BuildForm()
{
    setObjectName(QStringLiteral("CutLibraryWidget"));
    resize(453, 383);
    auto* contents = new QWidget(this);
    contents->setObjectName(QStringLiteral("dockWidgetContents"));
    auto* outer = new QVBoxLayout(contents);
    outer->setObjectName(QStringLiteral("verticalLayout_5"));
    outer->setSpacing(2);
    outer->setContentsMargins(1, 2, 1, 0);

    // The dock is just a provisional parent; the layouts hand each control to the page it ends up
    // on. The object name is what connectSlotsByName matches, so a renamed control loses its slot.
    auto button = [this](const char* name)
    {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto line = [this](const char* name)
    {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };

    auto* libRow = new QHBoxLayout();
    libRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_selectLabel = new QLabel(contents);
    m_selectLabel->setObjectName(QStringLiteral("label_4"));
    libRow->addWidget(m_selectLabel);
    cmbLibraryChoice = new QComboBox(contents);
    cmbLibraryChoice->setObjectName(QStringLiteral("cmbLibraryChoice"));
    // A right click on the box then emits customContextMenuRequested, which refreshes the list of
    // libraries.
    cmbLibraryChoice->setContextMenuPolicy(Qt::CustomContextMenu);
    libRow->addWidget(cmbLibraryChoice, 1);
    txtLibName = line("txtLibName");
    libRow->addWidget(txtLibName);
    pbRename = button("pbRename");
    libRow->addWidget(pbRename);
    pbUnload = button("pbUnload");
    libRow->addWidget(pbUnload);
    outer->addLayout(libRow);

    auto* content = new QHBoxLayout();
    content->setObjectName(QStringLiteral("layLibCotent"));
    auto* left = new QVBoxLayout();
    left->setObjectName(QStringLiteral("verticalLayout_3"));
    left->setSpacing(2);
    twCuts = new QTreeWidget(contents);
    twCuts->setObjectName(QStringLiteral("twCuts"));
    twCuts->setColumnCount(1);
    twCuts->setIndentation(10);
    twCuts->setHeaderHidden(true);
    left->addWidget(twCuts);
    pbManageLibrary = button("pbManageLibrary");
    left->addWidget(pbManageLibrary);
    content->addLayout(left);

    swPanes = new QStackedWidget(contents);
    swPanes->setObjectName(QStringLiteral("swPanes"));
    auto* pgButtons = new QWidget();
    pgButtons->setObjectName(QStringLiteral("pgButtons"));
    auto* buttonsLayout = new QVBoxLayout(pgButtons);
    buttonsLayout->setObjectName(QStringLiteral("verticalLayout"));
    buttonsLayout->setSpacing(4);
    buttonsLayout->setContentsMargins(2, 0, 2, 0);
    groupBox = new QGroupBox(pgButtons);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* group = new QVBoxLayout(groupBox);
    group->setObjectName(QStringLiteral("verticalLayout_4"));
    group->setSpacing(2);
    group->setContentsMargins(0, 2, 0, 1);
    pbAssign = button("pbAssign");
    pbLink = button("pbLink");
    pbCreate = button("pbCreate");
    pbEditMat = button("pbEditMat");
    pbEditDesc = button("pbEditDesc");
    pbDuplicate = button("pbDuplicate");
    pbDelete = button("pbDelete");
    group->addWidget(pbAssign);
    group->addWidget(pbLink);
    group->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    group->addWidget(pbCreate);
    group->addWidget(pbEditMat);
    group->addWidget(pbEditDesc);
    group->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    group->addWidget(pbDuplicate);
    group->addWidget(pbDelete);
    buttonsLayout->addWidget(groupBox);
    buttonsLayout->addStretch(1);
    // Page 0 holds the buttons and page 1, added below, the edit area; the setCurrentIndex calls
    // elsewhere rely on this order.
    swPanes->addWidget(pgButtons);

    auto* pgEdit = new QWidget();
    pgEdit->setObjectName(QStringLiteral("pgEdit"));
    auto* edit = new QVBoxLayout(pgEdit);
    edit->setObjectName(QStringLiteral("verticalLayout_2"));
    edit->setSpacing(3);
    edit->setContentsMargins(2, 0, 2, 0);
    m_materialLabel = new QLabel(pgEdit);
    m_materialLabel->setObjectName(QStringLiteral("label"));
    edit->addWidget(m_materialLabel);
    leMaterial = line("leMaterial");
    edit->addWidget(leMaterial);
    edit->addSpacing(5);
    m_thicknessLabel = new QLabel(pgEdit);
    m_thicknessLabel->setObjectName(QStringLiteral("label_2"));
    edit->addWidget(m_thicknessLabel);
    cbNoThickness = new QCheckBox(pgEdit);
    cbNoThickness->setObjectName(QStringLiteral("cbNoThickness"));
    edit->addWidget(cbNoThickness);
    auto* thicknessRow = new QHBoxLayout();
    thicknessRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    neThickness = new QNumEntry(pgEdit);
    neThickness->setObjectName(QStringLiteral("neThickness"));
    thicknessRow->addWidget(neThickness, 1);
    lblUnits = new QLabel(pgEdit);
    lblUnits->setObjectName(QStringLiteral("lblUnits"));
    lblUnits->setMargin(2);
    thicknessRow->addWidget(lblUnits);
    edit->addLayout(thicknessRow);
    lblNoThickTitle = new QLabel(pgEdit);
    lblNoThickTitle->setObjectName(QStringLiteral("lblNoThickTitle"));
    edit->addWidget(lblNoThickTitle);
    leNoThickTitle = line("leNoThickTitle");
    edit->addWidget(leNoThickTitle);
    edit->addSpacing(5);
    m_descriptionLabel = new QLabel(pgEdit);
    m_descriptionLabel->setObjectName(QStringLiteral("label_3"));
    edit->addWidget(m_descriptionLabel);
    leDescription = line("leDescription");
    edit->addWidget(leDescription);
    edit->addStretch(1);
    pbOK = button("pbOK");
    pbCancel = button("pbCancel");
    edit->addWidget(pbOK);
    edit->addWidget(pbCancel);
    swPanes->addWidget(pgEdit);
    content->addWidget(swPanes);
    outer->addLayout(content);
    setWidget(contents);

    auto action = [this](const char* name)
    {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        // NoRole keeps Qt from moving an action into the macOS application menu because of its
        // text.
        a->setMenuRole(QAction::NoRole);
        return a;
    };
    actionLoad_Library = action("actionLoad_Library");
    actionSave_Library = action("actionSave_Library");
    actionSave_Library_As = action("actionSave_Library_As");
    actionCreate_New_Library = action("actionCreate_New_Library");
    actionMerge_Library_With = action("actionMerge_Library_With");

    // setTabOrder needs both controls in the same window, so it runs after the pages and the
    // contents have been put in place.
    setTabOrder(twCuts, pbAssign);
    setTabOrder(pbAssign, pbLink);
    setTabOrder(pbLink, pbCreate);
    setTabOrder(pbCreate, pbEditMat);
    setTabOrder(pbEditMat, pbEditDesc);
    setTabOrder(pbEditDesc, pbDuplicate);
    setTabOrder(pbDuplicate, pbDelete);
    setTabOrder(pbDelete, leMaterial);
    setTabOrder(leMaterial, cbNoThickness);
    setTabOrder(cbNoThickness, leNoThickTitle);
    setTabOrder(leNoThickTitle, leDescription);
    setTabOrder(leDescription, pbOK);
    setTabOrder(pbOK, pbCancel);
}

// BuildForm creates the controls without texts, so this can run again for another language. It
// respects the current state: the rename button keeps "Save" while a name is being edited.
void CutLibraryWidget::Retranslate()
{
    setWindowTitle(tr("Material Library"));
    m_selectLabel->setText(tr("Select Library"));
    pbRename->setText(renaming ? tr("Save") : tr("Rename"));
    pbRename->setToolTip(tr("<html><head/><body><p>Rename the current material library. </p><p>Only the display "
                            "name will be changed, not the file name.</p></body></html>"));
    pbUnload->setText(tr("Unload"));
    pbUnload->setToolTip(
        tr("Unload the current material library from the list of options. Library file will not be deleted."));
    pbManageLibrary->setText(tr("Manage Library"));
    groupBox->setTitle(tr("Material"));
    pbAssign->setText(tr("Assign"));
    pbAssign->setToolTip(tr("Copy this library cut setting to the currently selected layer"));
    pbLink->setText(tr("Link"));
    pbLink->setToolTip(tr("Link the currently selected layer to this library cut setting.\nUpdates to the library "
                          "will automatically be reflected in the linked layer."));
    pbCreate->setText(tr("Create new\nfrom layer"));
    pbEditMat->setText(tr("Edit Cut"));
    pbEditDesc->setText(tr("Edit Desc"));
    pbDuplicate->setText(tr("Duplicate"));
    pbDelete->setText(tr("Delete"));
    m_materialLabel->setText(tr("Material Name"));
    leMaterial->setToolTip(tr("Name of the material being cut (Birch Ply, Acrylic, etc)"));
    m_thicknessLabel->setText(tr("Thickness"));
    cbNoThickness->setText(tr("No Thickness"));
    cbNoThickness->setToolTip(tr("'No Thickness' presets have no specific thickness and are generally used for "
                                 "surface marking, scans, and so on"));
    lblNoThickTitle->setText(tr("Title"));
    const QString descTip = tr("Short description of the cut (light etch, cut through, etc)");
    leNoThickTitle->setToolTip(descTip);
    m_descriptionLabel->setText(tr("Description"));
    leDescription->setToolTip(descTip);
    pbOK->setText(tr("Ok"));
    pbOK->setToolTip(tr("Complete the creation/editing of this entry"));
    pbCancel->setText(tr("Cancel"));
    pbCancel->setToolTip(tr("Cancel creation/editing of this entry"));
    actionLoad_Library->setText(tr("Load Library"));
    actionSave_Library->setText(tr("Save Library"));
    actionSave_Library_As->setText(tr("Save Library As"));
    actionCreate_New_Library->setText(tr("Create New Library"));
    actionMerge_Library_With->setText(tr("Merge Library With"));
    actionMerge_Library_With->setToolTip(tr("Merge Library With"));
    lblUnits->setText(GetAppGlobals().units.lengthAbbrev);
    SyncLibraryChoice();
}

bool CutLibraryWidget::event(QEvent* e)
{
    // The buttons also depend on the layer selected outside this dock, which the tree's own
    // signals do not report. Event type 1018 repeats the selection update and is not passed on.
    if (int(e->type()) == 1018)
    {
        on_twCuts_itemSelectionChanged();
        e->accept();
        return true;
    }
    return QDockWidget::event(e);
}

// --- units ---

bool CutLibraryWidget::FormatFractionalInches(double x, QString& text)
{
    const double whole = std::round(x);
    // The tolerance absorbs rounding from the unit conversion: 2.9999999 becomes "3 in". Zero
    // counts as whole and gives "0 in".
    if (std::fabs(x - whole) < 0.000001)
    {
        text = QString::asprintf("%d in", int(whole));
        return true;
    }
    // Denominators ascend, so the first hit is in lowest terms: 0.75 fails with 2, then matches
    // 3/4 and not 6/8. num stays below den, so just values between 0 and 1 can match here; 1.5
    // returns false and leaves text as it was.
    for (int den : {2, 4, 8, 16, 32, 64})
        for (int num = 1; num < den; ++num)
            if (std::fabs(x - double(num) / double(den)) < 0.000001)
            {
                text = QString::asprintf("%d/%d in", num, den);
                return true;
            }
    return false;
}

// The sign is tested first: below zero there is no thickness, and the title or a stock text is the
// label, while 0 is a real thickness. The argument is in millimetres and lengthFactor turns it
// into the display unit. A converted value of 0.125 reads "1/8 in" and 1.5 reads "1.5000 in"; in a
// metric system 3 reads "3.00mm".
QString CutLibraryWidget::ThicknessText(float thickness, const QString& noThicknessTitle)
{
    if (thickness < 0.0f)
        return noThicknessTitle.isEmpty() ? tr("(no thickness)") : noThicknessTitle;
    const Units& units = GetAppGlobals().units;
    const double value = double(thickness) * double(units.lengthFactor);
    if (units.system < 2)
        return QString::asprintf("%1.2fmm", value);
    QString text;
    if (FormatFractionalInches(value, text))
        return text;
    return QString::asprintf("%1.4f in", value);
}

// Both units get their range before setUnits picks one; a system number of 2 or more means inches,
// as in ThicknessText. Stored thicknesses stay in millimetres whatever is displayed, so the
// library itself is not touched and relabelling the nodes is enough.
void CutLibraryWidget::UpdateUnits()
{
    neThickness->setRange(0.0f, 300.0f, 1.0f, 2, QNumEntry::Millimetres);
    neThickness->setRange(0.0f, 12.0f, 0.125f, 4, QNumEntry::Inches);
    const Units& units = GetAppGlobals().units;
    neThickness->setUnits(units.system >= 2 ? QNumEntry::Inches : QNumEntry::Millimetres);
    lblUnits->setText(units.lengthAbbrev);
    RelabelThicknessItems();
}

void CutLibraryWidget::RelabelThicknessItems()
{
    for (int m = 0; m < twCuts->topLevelItemCount(); ++m)
    {
        QTreeWidgetItem* material = twCuts->topLevelItem(m);
        for (int t = 0; t < material->childCount(); ++t)
        {
            QTreeWidgetItem* node = material->child(t);
            const float value = NodeThickness(node);
            // Nodes without a thickness show a title that no unit affects. The others are ordered
            // by the stored number, not by the text, so new labels need no sorting.
            if (value >= 0.0f)
                node->setText(0, ThicknessText(value, QString()));
        }
    }
}

// --- tree ---

QTreeWidgetItem* CutLibraryWidget::FindOrCreateItem(QTreeWidgetItem* parent, const CutLibraryEntry* entry,
                                                    int level, bool create, bool expand)
{
    // Finds the node for the entry's material (level 0, parent null) or its thickness (level 1,
    // parent the material node). With create false a miss returns null and changes nothing. With
    // create true the new node goes in at insertAt, which keeps the siblings in the order the
    // binary searches need.
    const int count = parent ? parent->childCount() : twCuts->topLevelItemCount();
    int insertAt = count;
    QTreeWidgetItem* found = nullptr;
    QString text;
    if (level == 0)
    {
        text = entry->material;
        found = SearchByText(twCuts, nullptr, 0, count, text, insertAt);
    }
    else if (level == 1)
    {
        text = ThicknessText(entry->thickness, entry->noThicknessTitle);
        // Nodes without a thickness come first, ordered by title, then the thicknesses in
        // ascending order. Two of the former followed by 3 and 6 give leading = 2; for a thickness
        // of 4 the search starts with lo = 2 and hi = 4, finds 6 too large and 3 too small, and
        // inserts at 3.
        int leading = 0;
        while (leading < count && NodeThickness(parent->child(leading)) < 0.0f &&
               parent->child(leading)->data(0, Qt::UserRole).isValid())
            ++leading;
        if (entry->thickness < 0.0f)
        {
            found = SearchByText(twCuts, parent, 0, leading, text, insertAt);
        }
        else
        {
            int lo = leading;
            int hi = count;
            while (lo < hi && !found)
            {
                const int mid = (lo + hi) / 2;
                const float value = NodeThickness(parent->child(mid));
                // The node holds a float taken from an entry, so equal thicknesses compare exactly
                // equal. Values such as 3.0 and 3.001 get separate nodes although both read
                // "3.00mm".
                if (value == entry->thickness)
                    found = parent->child(mid);
                else if (value < entry->thickness)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            insertAt = lo;
        }
    }
    else
    {
        text = entry->description;
        found = SearchByText(twCuts, parent, 0, count, text, insertAt);
    }
    if (found || !create)
        return found;
    auto* item = new QTreeWidgetItem(QStringList{text});
    if (parent)
        parent->insertChild(insertAt, item);
    else
        twCuts->insertTopLevelItem(insertAt, item);
    // Later searches compare this number, not the text. A missing thickness is stored as -1.
    if (level == 1)
        item->setData(0, Qt::UserRole, QVariant::fromValue(entry->thickness < 0.0f ? -1.0f : entry->thickness));
    // Expanding works just for an item that is already in the tree, so it follows the insertion.
    // Nodes found above have returned earlier and keep the state the user gave them.
    item->setExpanded(expand);
    return item;
}

// The entry must already have its final material, thickness and description, because they decide
// where the node goes. A later change needs the node removed and added again, as on_pbOK_clicked
// does.
void CutLibraryWidget::AddEntryItem(CutLibraryEntry* entry, bool select, bool expand)
{
    QTreeWidgetItem* material = FindOrCreateItem(nullptr, entry, 0, true, expand);
    QTreeWidgetItem* thickness = FindOrCreateItem(material, entry, 1, true, expand);
    if (!thickness->data(0, Qt::UserRole).isValid())
        thickness->setData(0, Qt::UserRole, QVariant::fromValue(entry->thickness));
    // Entries of one description each get a node of their own.
    int insertAt = thickness->childCount();
    SearchByText(twCuts, thickness, 0, thickness->childCount(), entry->description, insertAt);
    auto* item = new QTreeWidgetItem(QStringList{entry->description});
    thickness->insertChild(insertAt, item);
    if (entry->locked)
        item->setBackground(0, QBrush(palette().window().color().darker(106)));
    // The int type marks the node as an entry: SelectedEntry and FindEntryItem accept nothing
    // else, while a thickness node holds a float. Keeping the id instead of a pointer means that
    // no node points into a library that has been replaced.
    item->setData(0, Qt::UserRole, QVariant::fromValue(int(entry->id)));
    item->setSelected(select);
    SetEntryIcon(entry, item);
}

// Walks down by the entry's current material and thickness, so it must run before either is
// changed; afterwards it would look in the wrong branch. The last step compares ids, since several
// entries may share a description.
QTreeWidgetItem* CutLibraryWidget::FindEntryItem(const CutLibraryEntry* entry)
{
    QTreeWidgetItem* material = FindOrCreateItem(nullptr, entry, 0, false, false);
    if (!material)
        return nullptr;
    QTreeWidgetItem* thickness = FindOrCreateItem(material, entry, 1, false, false);
    if (!thickness)
        return nullptr;
    for (int i = 0; i < thickness->childCount(); ++i)
    {
        const QVariant v = thickness->child(i)->data(0, Qt::UserRole);
        if (v.typeId() == QMetaType::Int && quint32(v.toInt()) == entry->id)
            return thickness->child(i);
    }
    return nullptr;
}

// Null when nothing is selected or when the selection is a material or thickness node, because
// those hold no int. The id was stored as int, and the cast back restores the same quint32.
CutLibraryEntry* CutLibraryWidget::SelectedEntry() const
{
    const QList<QTreeWidgetItem*> selected = twCuts->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const QVariant v = selected.first()->data(0, Qt::UserRole);
    if (v.typeId() != QMetaType::Int)
        return nullptr;
    return CutLibrary::Current().FindEntryById(quint32(v.toInt()));
}

// Needed whenever the contents of the current library are replaced as a whole. Clearing deletes
// the nodes, so the selection and the open branches are lost; `expand` decides how the new ones
// start.
void CutLibraryWidget::RebuildTree(bool expand)
{
    twCuts->clear();
    for (CutLibraryEntry* entry : std::as_const(CutLibrary::Current().entriesById))
        AddEntryItem(entry, false, expand);
}

// Deleting an item takes it out of its parent and shifts the later siblings, so both loops run
// backwards. Thickness nodes go first because that can empty their material: one whose single
// thickness has no entries loses that node and is then deleted itself.
void CutLibraryWidget::RemoveEmptyNodes()
{
    for (int m = twCuts->topLevelItemCount() - 1; m >= 0; --m)
    {
        QTreeWidgetItem* material = twCuts->topLevelItem(m);
        for (int t = material->childCount() - 1; t >= 0; --t)
            if (material->child(t)->childCount() == 0)
                delete material->child(t);
        if (material->childCount() == 0)
            delete material;
    }
}

void CutLibraryWidget::SetEntryIcon(const CutLibraryEntry* entry, QTreeWidgetItem* item)
{
    switch (FirstType(entry->setting))
    {
    case CutType_Line:
        item->setIcon(0, m_lineIcon);
        break;
    case CutType_Image:
        item->setIcon(0, m_imageIcon);
        break;
    // Types other than line and image share the fill icon.
    default:
        item->setIcon(0, m_fillIcon);
        break;
    }
}

// --- entry actions ---

CutSetting* CutLibraryWidget::SelectedLayer() const
{
    LayerHooks* layers = GetLayerHooks();
    CutSetting* layer = layers ? layers->GetSelectedCutSetting() : nullptr;
    // A tool layer counts as no selection, so creating, assigning and linking are off for it.
    if (layer && FirstType(*layer) == CutType_Tool)
        return nullptr;
    return layer;
}

void CutLibraryWidget::on_twCuts_itemSelectionChanged()
{
    CutSetting* layer = SelectedLayer();
    CutLibraryEntry* entry = SelectedEntry();
    pbCreate->setEnabled(layer != nullptr);
    // An image entry fits just an image layer, and a non-image entry just a non-image layer: a
    // line entry may go onto a fill layer, an image entry may not. Locked entries can still be
    // applied and duplicated, as neither changes them.
    const bool match = layer && entry &&
                       ((FirstType(*layer) == CutType_Image) == (FirstType(entry->setting) == CutType_Image));
    pbAssign->setEnabled(match);
    pbLink->setEnabled(match);
    const bool unlocked = entry && !entry->locked;
    pbEditMat->setEnabled(unlocked);
    pbEditDesc->setEnabled(unlocked);
    pbDelete->setEnabled(unlocked);
    pbDuplicate->setEnabled(entry != nullptr);
}

void CutLibraryWidget::on_pbCreate_clicked()
{
    CutSetting* layer = SelectedLayer();
    if (!layer)
        return;
    // The copy is taken now, so changes made to the layer while the pane is open do not reach the
    // new entry. editMode 1 makes on_pbOK_clicked create an entry instead of changing the selected
    // one.
    editSetting = *layer;
    editMode = 1;
    swPanes->setCurrentIndex(1);
    // Images and settings with a scan start without a thickness; the user can still switch it on.
    const bool thick = FirstType(*layer) != CutType_Image && !layer->HasScan();
    cbNoThickness->setChecked(!thick);
    if (!thick)
        neThickness->setValueInUnits(-1.0f, QNumEntry::Millimetres);
    neThickness->setEnabled(thick);
    leNoThickTitle->setEnabled(!thick);
    lblNoThickTitle->setEnabled(!thick);
}

// The clicked signal comes from the user and not from setChecked, so code that sets the box itself
// also has to set these three states.
void CutLibraryWidget::on_cbNoThickness_clicked(bool checked)
{
    neThickness->setEnabled(!checked);
    leNoThickTitle->setEnabled(checked);
    lblNoThickTitle->setEnabled(checked);
}

// The result says whether the pane may close, not whether an entry was made. It is true after
// adding one, and also when a text is too short and the user declines to go back. False keeps the
// pane open with what was typed. Lengths count after trimming, so " A " has one character and is
// refused.
bool CutLibraryWidget::CreateEntryFromEditArea()
{
    const QString material = leMaterial->text().trimmed();
    float thickness = neThickness->valueInUnits(QNumEntry::Millimetres);
    QString title;
    if (cbNoThickness->isChecked())
    {
        thickness = -1.0f;
        title = leNoThickTitle->text().trimmed();
    }
    const QString description = leDescription->text().trimmed();
    if (material.size() >= 2 && description.size() >= 2)
    {
        CutLibraryEntry* entry =
            CutLibrary::Current().AddEntry(material, thickness, description, title, editSetting, false);
        AddEntryItem(entry, false, true);
        SaveAfterChange();
        return true;
    }
    const bool goBack = ShowWarningMessage(tr("Missing name or description"),
                                           tr("You have skipped either the material name or description. We need "
                                              "both.\nWould you like to go back and fill in the missing info?"),
                                           true, true, this);
    return !goBack;
}

void CutLibraryWidget::on_pbEditDesc_clicked()
{
    CutLibraryEntry* entry = SelectedEntry();
    if (!entry || entry->locked)
        return;
    // Just the pane is filled here; the entry stays as it is until on_pbOK_clicked finds editMode
    // 2.
    editMode = 2;
    leMaterial->setText(entry->material);
    const bool none = entry->thickness < 0.0f;
    cbNoThickness->setChecked(none);
    neThickness->setEnabled(!none);
    if (!none)
        neThickness->setValueInUnits(entry->thickness, QNumEntry::Millimetres);
    leNoThickTitle->setEnabled(none);
    lblNoThickTitle->setEnabled(none);
    leNoThickTitle->setText(entry->noThicknessTitle);
    leDescription->setText(entry->description);
    swPanes->setCurrentIndex(1);
}

// Run this after the entry's fields have changed, passing the key it had before. The index is
// rebuilt even when the key comes out the same; layers are touched when it differs.
void CutLibraryWidget::RekeyEntry(CutLibraryEntry* entry, const QString& oldKey)
{
    CutLibrary& library = CutLibrary::Current();
    library.RebuildKeyIndex();
    const QString newKey = entry->Key();
    entry->setting.LinkPath = newKey;
    if (newKey == oldKey)
        return;
    // Layers linked to the entry follow it to its new key.
    bool moved = false;
    // The lists for both values of `image` are searched. If two layers link to the old key, both
    // are moved, and the project is marked as modified once at the end.
    if (LayerTablesReady())
        for (bool image : {false, true})
            for (CutSetting* layer : CopyCutSettingList(image))
                if (layer && layer->LinkPath == oldKey)
                {
                    layer->LinkPath = newKey;
                    moved = true;
                }
    if (moved)
        if (Project* project = GetCurrentProject())
            project->modified = true;
}

void CutLibraryWidget::on_pbOK_clicked()
{
    if (editMode == 1)
    {
        if (!CreateEntryFromEditArea())
            return;
    }
    else if (editMode == 2)
    {
        const QString material = leMaterial->text().trimmed();
        const QString description = leDescription->text().trimmed();
        const QString title = leNoThickTitle->text().trimmed();
        // A text that is too short leaves the pane open and the entry untouched, since no field
        // has been written yet.
        if (material.size() < 2 || description.size() < 2)
            return;
        if (CutLibraryEntry* entry = SelectedEntry())
        {
            // The old key and the node must be dealt with before any field changes: Key() can come
            // out differently afterwards, and FindEntryItem searches by material and thickness.
            // The entry belongs to the library and outlives its node.
            const QString oldKey = entry->Key();
            delete FindEntryItem(entry);
            CutLibrary& library = CutLibrary::Current();
            if (material != entry->material)
            {
                // The old name is released while entry->material still holds it, and the new one
                // is retained after the change. An unchanged name needs neither call.
                library.ReleaseMaterial(entry->material);
                entry->material = material;
                library.RetainMaterial(material);
            }
            if (cbNoThickness->isChecked())
            {
                entry->thickness = -1.0f;
                entry->noThicknessTitle = title;
            }
            else
            {
                entry->thickness = neThickness->valueInUnits(QNumEntry::Millimetres);
                entry->noThicknessTitle.clear();
            }
            entry->description = description;
            RekeyEntry(entry, oldKey);
            AddEntryItem(entry, false, true);
        }
    }
    swPanes->setCurrentIndex(0);
    editMode = 0;
    // A moved entry may have left its old thickness or material node without children. Clearing up
    // after the entry is back in the tree spares the nodes it still belongs to, along with their
    // expanded state.
    RemoveEmptyNodes();
    // Set before saving: a successful save clears the flag, and if SaveAfterChange writes nothing,
    // it stays set for the save made before another library is loaded.
    CutLibrary::Current().modified = true;
    SaveAfterChange();
}

void CutLibraryWidget::on_pbCancel_clicked()
{
    // Typed changes live in the pane's fields until OK, so leaving has nothing to take back.
    swPanes->setCurrentIndex(0);
    editMode = 0;
}

void CutLibraryWidget::on_pbEditMat_clicked()
{
    CutLibraryEntry* entry = SelectedEntry();
    if (!entry || entry->locked)
        return;
    Protocol* driver = GetCurrentProtocol();
    CutSetting* result = nullptr;
    // Declared outside the branches because each dialog is destroyed at the end of its block.
    // `result` points here after Accepted, so null means that the dialog was cancelled.
    CutSetting edited;
    if (driver && driver->IsGalvo())
    {
        CutSettingEditGalvo dialog(this);
        dialog.SetLibraryEntry(true);
        dialog.SetCutSetting(entry->setting, driver);
        if (dialog.exec() == QDialog::Accepted)
        {
            edited = dialog.EditingCopy();
            result = &edited;
        }
    }
    else
    {
        CutSettingEdit dialog(this);
        dialog.SetLibraryEntry(true);
        dialog.SetCutSetting(entry->setting, driver);
        if (dialog.exec() == QDialog::Accepted)
        {
            edited = dialog.EditingCopy();
            result = &edited;
        }
    }
    if (!result)
        return;
    // The dialog's copy replaces the whole setting, LinkPath included, so the path is set to the
    // entry's key again. Material, thickness and description are not touched, so the node stays in
    // its place and at most its icon changes.
    const QString key = entry->Key();
    entry->setting = *result;
    entry->setting.LinkPath = key;
    CutLibrary::Current().modified = true;
    if (QTreeWidgetItem* item = FindEntryItem(entry))
        SetEntryIcon(entry, item);
    SaveAfterChange();
    LaserEvent::Send(1015);
}

void CutLibraryWidget::on_twCuts_itemDoubleClicked(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(item);
    Q_UNUSED(column);
    // A double click on a material or thickness node finds no entry here and just opens or closes
    // the branch.
    CutLibraryEntry* entry = SelectedEntry();
    if (entry && !entry->locked)
        on_pbEditMat_clicked();
}

void CutLibraryWidget::on_pbDuplicate_clicked()
{
    CutLibraryEntry* entry = SelectedEntry();
    if (!entry)
        return;
    CutLibraryEntry* copy =
        CutLibrary::Current().AddEntry(entry->material, entry->thickness, entry->description + QStringLiteral("_copy"),
                                       entry->noThicknessTitle, entry->setting, false);
    // on_pbEditDesc_clicked works on the selected entry, so the old selection is cleared and the
    // node of the copy selected before it is called.
    twCuts->clearSelection();
    AddEntryItem(copy, true, true);
    // This opens the pane and returns at once, so the save below stores the copy as, for example,
    // "Light etch_copy". OK later saves the edited texts, and Cancel leaves the copy in the
    // library.
    on_pbEditDesc_clicked();
    RemoveEmptyNodes();
    SaveAfterChange();
}

void CutLibraryWidget::on_pbDelete_clicked()
{
    CutLibraryEntry* entry = SelectedEntry();
    if (!entry || entry->locked)
        return;
    QTreeWidgetItem* item = FindEntryItem(entry);
    // Reads the keyboard's state at this moment. Shift is tested before the message in the
    // condition below, so holding it skips the question.
    const bool shift = QApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    const bool confirmed =
        shift || ShowWarningMessage(tr("Delete Library Entry"),
                                    tr("Are you sure you want to delete this entry? (press Shift to bypass this "
                                       "message)"),
                                    true, false, this);
    if (confirmed)
    {
        // The node goes while the entry still exists, and entry->id is read for the RemoveEntry
        // call. Treat the entry pointer as gone after that.
        delete item;
        CutLibrary::Current().RemoveEntry(entry->id);
        CutLibrary::Current().modified = true;
        RemoveEmptyNodes();
        SaveAfterChange();
    }
    LaserEvent::Send(1010);
    LaserEvent::Send(1015);
}

// Puts a copy of the entry's setting onto the selected layer. With `link` the copy keeps its
// LinkPath, by which RekeyEntry later finds the layer; without it the path is cleared and the
// layer no longer refers to the library.
void CutLibraryWidget::ApplyEntry(bool link)
{
    CutLibraryEntry* entry = SelectedEntry();
    CutSetting* layer = SelectedLayer();
    if (!entry || !layer)
        return;
    const bool layerImage = FirstType(*layer) == CutType_Image;
    // The same image rule as for the buttons, so a call that does not fit the layer changes
    // nothing.
    if (layerImage != (FirstType(entry->setting) == CutType_Image))
        return;
    CutSetting copy;
    copy = entry->setting;
    if (!link)
        copy.LinkPath.clear();
    UndoStack* stack = GetUndoStack();
    // The setting and the material height form one group, so a single undo takes both back. An
    // entry of 3 mm pushes a height of 3 along with the previous one; an entry without a thickness
    // (-1) leaves the height alone.
    stack->BeginGroup();
    stack->Push(new UndoReplaceCutSetting(layer, copy, true));
    if (entry->thickness != -1.0f)
    {
        Project* project = GetCurrentProject();
        const float old = project ? project->materialHeight : 0.0f;
        stack->Push(new UndoEditMaterialHeight(entry->thickness, old));
    }
    stack->EndGroup();
}

// --- library choice, files and device link ---

QString CutLibraryWidget::DefaultLibraryFolder() const
{
    // The library last used with the current device comes first, then the last one in the
    // preferences, then the documents folder.
    DeviceRecord* device = GetCurrentDevice();
    if (device && !device->lastDevLibraryPath.isEmpty())
        return QFileInfo(device->lastDevLibraryPath).absolutePath();
    AppPrefs* prefs = GetAppPrefs();
    if (prefs && !prefs->LastLibraryPath.isEmpty())
        return QFileInfo(prefs->LastLibraryPath).absolutePath();
    return DocumentsFolder();
}

void CutLibraryWidget::ReportDamage(const QString& path)
{
    // readError is taken from the current library, so the loaded one must have become current
    // before this is called. arg() with three strings replaces the markers in one pass, so a "%2"
    // inside the path is not replaced.
    ShowWarningMessage(tr("Library damaged"),
                       tr("The library file is damaged (%1): %2\nThe entries before the damage were loaded. The file "
                          "stays as it is until you save the library; then a copy of it is kept as %3.")
                           .arg(path, CutLibrary::Current().readError, path + QStringLiteral(".damaged")),
                       false, false, this);
}

void CutLibraryWidget::LoadLibrary(const QString& givenPath)
{
    QString path = givenPath;
    if (path.isEmpty())
    {
        const QStringList picked = FileDialog::GetFileNameSingleFilter(this, tr("Open Cut Library"), kFilter,
                                                                       DefaultLibraryFolder(), 0);
        if (picked.isEmpty() || picked.first().isEmpty())
            return;
        path = picked.first();
    }
    // Loading into a separate object leaves the current library as it was when the file cannot be
    // loaded.
    CutLibrary loaded;
    if (loaded.Load(path))
    {
        CutLibrary& current = CutLibrary::Current();
        current = loaded;
        // Comes after the current library is replaced, because linking can refill the combo box,
        // which then selects its item by the current library's path.
        if (GetCurrentDevice())
            LinkLibraryToDevice(path);
        current.modified = false;
        SyncLibraryChoice();
        RebuildTree(false);
        if (current.damaged)
            ReportDamage(path);
        return;
    }
    // While deviceSwitchActive is set, the first failure sets loadFailureReported below, so the
    // failures after it show no message.
    if (!loadFailureReported)
    {
        const bool ok = ShowCriticalAction(tr("Library load failed"), tr("The library failed to load (%1)").arg(path),
                                           tr("Unlink Library"), true, this);
        // A false result is handled as the choice of "Unlink Library". The link is cleared before
        // ForgetLibraryPath goes through the devices, or this device would still count as a user
        // of the path.
        if (!ok && GetCurrentDevice())
        {
            LinkLibraryToDevice(QString());
            ForgetLibraryPath(path);
        }
    }
    if (deviceSwitchActive)
        loadFailureReported = true;
}

// False means that the user cancelled or the write failed, and callers about to replace the
// library then stop. A library that has a path is written there without asking, unless saveAs is
// set.
bool CutLibraryWidget::SaveLibrary(bool saveAs)
{
    CutLibrary& library = CutLibrary::Current();
    QString path = library.path;
    if (saveAs || path.isEmpty())
    {
        QStringList picked;
        if (path.isEmpty())
            picked = FileDialog::GetFileNameSingleFilter(this, tr("Save Cut Library"), kFilter, DefaultLibraryFolder(),
                                                         1, QString(), QStringLiteral("ckw"));
        else
            picked = FileDialog::GetFileNameSingleFilter(this, tr("Save Cut Library"), kFilter,
                                                         QFileInfo(path).absolutePath(), 1,
                                                         QFileInfo(path).completeBaseName(), QStringLiteral("ckw"));
        if (picked.isEmpty() || picked.first().isEmpty())
            return false;
        path = picked.first();
    }
    // "Ply" becomes "Ply.ckw" and "Ply.v2" becomes "Ply.v2.ckw", while "Ply.CKW" stays as it is.
    if (!path.endsWith(QStringLiteral(".ckw"), Qt::CaseInsensitive))
        path += QStringLiteral(".ckw");
    if (!library.Save(path))
    {
        if (path.startsWith(QStringLiteral("C:/Program Files")))
            ShowCriticalMessage(tr("Library save failed"),
                                tr("The library failed to save, because you are trying to save to a protected "
                                   "folder.\nTry saving to your Documents folder instead."),
                                false, false, this);
        else
            ShowCriticalMessage(tr("Library save failed"), tr("The library failed to save"), false, false, this);
        return false;
    }
    if (MainWindowHooks* hooks = GetMainWindowHooks())
        hooks->ShowHighlightMessage(tr("Material library saved."), false);
    // The saved file is the library's file from now on, with or without a
    // device, so the next change is written there.
    library.path = path;
    if (GetCurrentDevice())
        LinkLibraryToDevice(path);
    // Reached after a successful write, so a failed or cancelled save leaves the changes marked as
    // unsaved.
    library.modified = false;
    SyncLibraryChoice();
    return true;
}

// Without a path SaveLibrary would open a file dialog after an edit, and a damaged library would
// be written although ReportDamage says that its file stays until the user saves. In both cases
// the edit remains in memory.
void CutLibraryWidget::SaveAfterChange()
{
    const CutLibrary& library = CutLibrary::Current();
    if (library.path.isEmpty() || library.damaged)
        return;
    SaveLibrary(false);
}

bool CutLibraryWidget::UnloadLibrary(bool ask)
{
    CutLibrary& current = CutLibrary::Current();
    // Only a modified library is written, never over a damaged file; a save
    // that fails keeps the library.
    if (!current.path.isEmpty() && current.modified && !current.damaged && !SaveLibrary(false))
    {
        // The user may already have picked another item; this puts the box back to the library
        // that stays loaded.
        SyncLibraryChoice();
        return false;
    }
    // Kept because the path is cleared below. The device is also unlinked before ForgetLibraryPath
    // looks for remaining users of the path.
    const QString oldPath = current.path;
    current.Clear();
    current.path.clear();
    current.displayName.clear();
    current.damaged = false;
    current.readError.clear();
    if (GetCurrentDevice())
        LinkLibraryToDevice(QString());
    current.modified = false;
    if (ask)
        ForgetLibraryPath(oldPath);
    SyncLibraryChoice();
    RebuildTree(false);
    return true;
}

// Asks just when no device in the preferences names the path: with two devices on one library,
// unlinking the first raises no question. Declining keeps the path in the list, and the box is
// refilled either way.
void CutLibraryWidget::ForgetLibraryPath(const QString& path)
{
    AppPrefs* prefs = GetAppPrefs();
    QStringList used;
    if (prefs)
        for (const DeviceRecord* device : std::as_const(prefs->DeviceList))
            if (device && !device->lastDevLibraryPath.isEmpty() && !used.contains(device->lastDevLibraryPath))
                used.append(device->lastDevLibraryPath);
    if (prefs && !used.contains(path) &&
        ShowWarningMessage(tr("Unload Material Library"),
                           tr("The unloaded library is not longer used by any device.\nWould you like to remove it "
                              "from the list?"),
                           true, false, this))
        prefs->MaterialLibraries.removeAll(path);
    UpdateLibraryChoices();
}

// An empty path unlinks the device and is not put on the list. A path already listed is not added
// twice, and the box is then not refilled, so callers bring it in step themselves.
void CutLibraryWidget::LinkLibraryToDevice(const QString& path)
{
    DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    device->lastDevLibraryPath = path;
    AppPrefs* prefs = GetAppPrefs();
    if (prefs && !path.isEmpty() && !prefs->MaterialLibraries.contains(path))
    {
        prefs->MaterialLibraries.append(path);
        UpdateLibraryChoices();
    }
}

void CutLibraryWidget::UpdateLibraryChoices()
{
    // Clearing and filling the box would otherwise emit currentIndexChanged, whose handler takes
    // the empty path of item 0 as a request to unload the library.
    fillingChoices = true;
    const QSignalBlocker blocker(cmbLibraryChoice);
    cmbLibraryChoice->clear();
    struct Choice
    {
        QString text;
        QString path;
    };
    QList<Choice> choices;
    if (AppPrefs* prefs = GetAppPrefs())
        for (const QString& path : std::as_const(prefs->MaterialLibraries))
        {
            // Each listed file is loaded just for its display name, so the cost grows with the
            // number and size of the libraries. One that cannot be loaded stays in the list:
            // "Ply.ckw" then shows as "(File Missing) Ply".
            CutLibrary probe;
            QString text;
            if (probe.Load(path))
                text = probe.displayName;
            else
                text = tr("(File Missing) ") + QFileInfo(path).completeBaseName();
            choices.append({text, path});
        }
    // Libraries of equal name keep their order from the preferences, and the path in the tooltip
    // tells them apart. "<No Library>" is added separately, so it stays at index 0 however the
    // names sort.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const Choice& a, const Choice& b) { return a.text < b.text; });
    cmbLibraryChoice->addItem(tr("<No Library>"), QString());
    cmbLibraryChoice->setItemData(0, tr("No library selected"), Qt::ToolTipRole);
    for (const Choice& c : std::as_const(choices))
    {
        cmbLibraryChoice->addItem(c.text, c.path);
        cmbLibraryChoice->setItemData(cmbLibraryChoice->count() - 1, c.path, Qt::ToolTipRole);
    }
    fillingChoices = false;
    // Refilling leaves the first item selected, so the current library has to be selected again.
    SyncLibraryChoice();
}

// Selects the item whose path equals that of the current library, with signals blocked because
// that library is already loaded. An empty path matches "<No Library>", which turns rename and
// unload off. A path that is not listed leaves the index alone and turns both off too, as happens
// during construction while the box is still empty.
void CutLibraryWidget::SyncLibraryChoice()
{
    const QString path = LibraryPath();
    int found = -1;
    for (int i = 0; i < cmbLibraryChoice->count(); ++i)
        if (cmbLibraryChoice->itemData(i).toString() == path)
        {
            found = i;
            break;
        }
    if (found < 0)
    {
        pbRename->setEnabled(false);
        pbUnload->setEnabled(false);
        return;
    }
    {
        const QSignalBlocker blocker(cmbLibraryChoice);
        cmbLibraryChoice->setCurrentIndex(found);
    }
    pbRename->setEnabled(!path.isEmpty());
    pbUnload->setEnabled(!path.isEmpty());
}

void CutLibraryWidget::on_cmbLibraryChoice_currentIndexChanged(int index)
{
    if (fillingChoices || index < 0 || index >= cmbLibraryChoice->count())
        return;
    // Copied out first, since UpdateLibraryChoices below clears the items and the same index may
    // then mean another library.
    const QString path = cmbLibraryChoice->itemData(index).toString();
    if (path.isEmpty())
    {
        UnloadLibrary(false);
        return;
    }
    // Unsaved changes are written before the library is replaced. If that fails or is cancelled,
    // the box returns to the old library and nothing is loaded.
    if (CutLibrary::Current().modified && !SaveLibrary(false))
    {
        SyncLibraryChoice();
        return;
    }
    UpdateLibraryChoices();
    LoadLibrary(path);
}

void CutLibraryWidget::on_cmbLibraryChoice_customContextMenuRequested(const QPoint& point)
{
    Q_UNUSED(point);
    // A right click shows no menu; it reads the listed files again, so changed names and missing
    // files show up.
    UpdateLibraryChoices();
}

void CutLibraryWidget::on_actionLoad_Library_triggered()
{
    if (CutLibrary::Current().modified && !SaveLibrary(false))
        return;
    LoadLibrary(QString());
}

void CutLibraryWidget::on_actionCreate_New_Library_triggered()
{
    CutLibrary& current = CutLibrary::Current();
    if (current.modified && !SaveLibrary(false))
        return;
    current.modified = false;
    current.Clear();
    // With no path, later edits stay in memory until the user saves and picks a file.
    current.path.clear();
    current.damaged = false;
    current.readError.clear();
    if (GetCurrentDevice())
    {
        LinkLibraryToDevice(QString());
        LaserEvent::Send(1003);
    }
    RebuildTree(false);
    SyncLibraryChoice();
}

void CutLibraryWidget::on_actionMerge_Library_With_triggered()
{
    const QStringList picked = FileDialog::GetFileNameSingleFilter(this, tr("Merge Cut Library"), kFilter,
                                                                   DefaultLibraryFolder(), 0);
    if (picked.isEmpty() || picked.first().isEmpty())
        return;
    const QString mine = CutLibrary::Current().path;
    CutLibraryMergeWidget dialog(this);
    // Both sides are read from files, so the current library needs a path. Without one, or when
    // loading fails, the dialog is not shown.
    if (mine.isEmpty() || !dialog.mergeData.Load(mine, picked.first()))
        return;
    dialog.resultPath = mine;
    // The first merge has to be started here, because UpdateMode merges just after a change of
    // rule. The timer fires once exec() runs its event loop, and with the dialog as its context
    // the call lapses if the dialog is gone.
    QTimer::singleShot(10, &dialog, &CutLibraryMergeWidget::DoMerge);
    // Accepted alone is not enough: the dialog also ends that way when the file choice was
    // cancelled or the save failed, and then resultPath is empty.
    if (dialog.exec() != QDialog::Accepted || dialog.resultPath.isEmpty())
        return;
    // The result is read back from the written file into a separate object, so a failed load
    // leaves the current library in place.
    CutLibrary loaded;
    if (!loaded.Load(dialog.resultPath))
        return;
    CutLibrary& current = CutLibrary::Current();
    current = loaded;
    if (GetCurrentDevice())
        LinkLibraryToDevice(dialog.resultPath);
    current.modified = false;
    SyncLibraryChoice();
    RebuildTree(false);
}

// The name field takes the place of the combo box, and the rename button turns into Save.
// `renaming` is left to the caller; Retranslate and on_txtLibName_returnPressed go by it.
void CutLibraryWidget::SetRenameMode(bool on)
{
    swPanes->setEnabled(!on);
    twCuts->setEnabled(!on);
    pbUnload->setEnabled(!on);
    cmbLibraryChoice->setVisible(!on);
    txtLibName->setVisible(on);
    pbRename->setText(on ? tr("Save") : tr("Rename"));
}

void CutLibraryWidget::on_pbRename_clicked()
{
    CutLibrary& current = CutLibrary::Current();
    // The first click opens the name field and returns; the second stores the typed name. The
    // library's path does not change.
    if (!renaming)
    {
        SetRenameMode(true);
        renaming = true;
        txtLibName->setText(current.displayName);
        txtLibName->selectAll();
        txtLibName->setFocus();
        return;
    }
    current.displayName = txtLibName->text();
    current.modified = true;
    // The file is written before the choices are refilled, because UpdateLibraryChoices takes the
    // display names from the files; the other way round the box would show the old name.
    current.SaveToOwnFile();
    UpdateLibraryChoices();
    SetRenameMode(false);
    renaming = false;
}

void CutLibraryWidget::on_txtLibName_returnPressed()
{
    if (renaming)
        on_pbRename_clicked();
}

void CutLibraryWidget::on_pbManageLibrary_clicked()
{
    // popup() returns at once, so the menu lives on the heap and deletes itself when closed. The
    // actions belong to the dock and serve the next menu again.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(actionLoad_Library);
    menu->addAction(actionSave_Library);
    menu->addAction(actionSave_Library_As);
    menu->addAction(actionCreate_New_Library);
    menu->addAction(actionMerge_Library_With);
    menu->popup(QCursor::pos());
}
