/*
 * Edits a working copy of a device's position list through a tree of rows and a group of edit
 * boxes. Row i of the tree always stands for positions[i], so adding, deleting, sorting and
 * dragging each change both sides, and shownIndex names the entry the boxes belong to. Choosing a
 * row fills the boxes with the filling flag raised; a user's edit then runs a change slot, which
 * passes CanEdit, writes one field and redraws that row. The copy is taken from the device on the
 * first show and goes back when the button box is accepted.
 */
#include "dialogs/jobrun/StoredCoordinatesEditor.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "widgets/QDragTreeWidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <numeric>
#include <vector>

namespace
{
const Units& DisplayUnits()
{
    return GetAppGlobals().units;
}

QLabel* Caption(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The object name matters beyond lookup: "sbXPos" is what ties the box to on_sbXPos_valueChanged
// when slots are connected by name.
QDoubleSpinBox* LengthBox(QWidget* parent, const char* name)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setValue(0.0);
    UnitSpinBox::SetLengthValue(box, 0.0f, 10000.0f, 1.0f, 2);
    return box;
}
} // namespace

// Holds plain pointers only. Each widget gets a Qt parent, directly or through the group box, so
// the dialog deletes them and this struct needs no cleanup. All pointers are null until setupUi
// has run.
struct StoredCoordinatesEditorForm
{
    QGridLayout* gridLayout_2 = nullptr;
    QDragTreeWidget* twList = nullptr;
    QGroupBox* grpEditInfo = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* lblName = nullptr;
    QLineEdit* leName = nullptr;
    QLabel* lblName_2 = nullptr;
    QDoubleSpinBox* sbXPos = nullptr;
    QLabel* lblName_3 = nullptr;
    QDoubleSpinBox* sbYPos = nullptr;
    QCheckBox* cbIncludeZ = nullptr;
    QLabel* lblName_4 = nullptr;
    QDoubleSpinBox* sbZPos = nullptr;
    QLabel* lblOrigin = nullptr;
    QPushButton* pbSortByName = nullptr;
    QPushButton* pbAddNew = nullptr;
    QPushButton* pbDelete = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* d)
    {
        d->setObjectName(QStringLiteral("StoredCoordinatesEditor"));
        d->resize(483, 300);
        gridLayout_2 = new QGridLayout(d);
        gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
        twList = new QDragTreeWidget(d);
        twList->setObjectName(QStringLiteral("twList"));
        twList->setColumnCount(2);
        // Lets the user drag rows to a new place inside the tree. The tree moves only its own row;
        // on_twList_itemMoved makes the same move in positions.
        twList->setDragDropMode(QAbstractItemView::InternalMove);
        twList->setRootIsDecorated(false);
        gridLayout_2->addWidget(twList, 0, 1, 4, 2);

        grpEditInfo = new QGroupBox(d);
        grpEditInfo->setObjectName(QStringLiteral("grpEditInfo"));
        gridLayout = new QGridLayout(grpEditInfo);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setSpacing(4);
        gridLayout->setContentsMargins(4, 4, 4, 2);
        lblName = Caption(grpEditInfo, "lblName");
        leName = new QLineEdit(grpEditInfo);
        leName->setObjectName(QStringLiteral("leName"));
        lblName_2 = Caption(grpEditInfo, "lblName_2");
        sbXPos = LengthBox(grpEditInfo, "sbXPos");
        lblName_3 = Caption(grpEditInfo, "lblName_3");
        sbYPos = LengthBox(grpEditInfo, "sbYPos");
        cbIncludeZ = new QCheckBox(grpEditInfo);
        cbIncludeZ->setObjectName(QStringLiteral("cbIncludeZ"));
        lblName_4 = Caption(grpEditInfo, "lblName_4");
        sbZPos = LengthBox(grpEditInfo, "sbZPos");
        gridLayout->addWidget(lblName, 0, 0);
        gridLayout->addWidget(leName, 0, 1);
        gridLayout->addWidget(lblName_2, 1, 0);
        gridLayout->addWidget(sbXPos, 1, 1);
        gridLayout->addWidget(lblName_3, 2, 0);
        gridLayout->addWidget(sbYPos, 2, 1);
        gridLayout->addWidget(cbIncludeZ, 3, 0, 1, 2);
        gridLayout->addWidget(lblName_4, 4, 0);
        gridLayout->addWidget(sbZPos, 4, 1);
        gridLayout_2->addWidget(grpEditInfo, 0, 3, 1, 1);

        lblOrigin = new QLabel(d);
        lblOrigin->setObjectName(QStringLiteral("lblOrigin"));
        lblOrigin->setAlignment(Qt::AlignCenter);
        lblOrigin->setWordWrap(true);
        gridLayout_2->addWidget(lblOrigin, 1, 3, 2, 1);
        pbSortByName = new QPushButton(d);
        pbSortByName->setObjectName(QStringLiteral("pbSortByName"));
        gridLayout_2->addWidget(pbSortByName, 3, 3, 1, 1);
        pbAddNew = new QPushButton(d);
        pbAddNew->setObjectName(QStringLiteral("pbAddNew"));
        pbAddNew->setIcon(QIcon(QStringLiteral(":/res/icons/plus-5-128.png")));
        gridLayout_2->addWidget(pbAddNew, 4, 1, 1, 1);
        pbDelete = new QPushButton(d);
        pbDelete->setObjectName(QStringLiteral("pbDelete"));
        pbDelete->setIcon(QIcon(QStringLiteral(":/res/icons/delete-128.png")));
        gridLayout_2->addWidget(pbDelete, 4, 2, 1, 1);
        buttonBox = new QDialogButtonBox(d);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        gridLayout_2->addWidget(buttonBox, 4, 3, 1, 1);

        QWidget::setTabOrder(twList, leName);
        QWidget::setTabOrder(leName, sbXPos);
        QWidget::setTabOrder(sbXPos, sbYPos);
        QWidget::setTabOrder(sbYPos, pbAddNew);
        QWidget::setTabOrder(pbAddNew, pbDelete);

        retranslateUi(d);
        // Connected before the named slots, so on OK accept() runs first and on_buttonBox_accepted
        // after it, both within the same click.
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, d, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, d, &QDialog::reject);
        // Must come after every widget exists and has its object name: it looks up children by
        // name to connect the on_<name>_<signal> slots. A renamed widget would silently lose its
        // slot.
        QMetaObject::connectSlotsByName(d);
    }

    void retranslateUi(QDialog* d)
    {
        auto tr = [](const char* text) { return QCoreApplication::translate("StoredCoordinatesEditor", text); };
        d->setWindowTitle(tr("Saved Positions"));
        twList->setHeaderLabels({tr("Name"), tr("Position")});
        grpEditInfo->setTitle(tr("Edit Info:"));
        lblName->setText(tr("Name:"));
        lblName_2->setText(tr("X:"));
        lblName_3->setText(tr("Y:"));
        cbIncludeZ->setText(tr("Enable Z axis"));
        lblName_4->setText(tr("Z:"));
        lblOrigin->setText(tr("All positions are stored in machine coordinates"));
        pbSortByName->setText(tr("Sort by Name"));
        pbAddNew->setText(tr("Add New"));
        pbDelete->setText(tr("Delete"));
    }
};

StoredCoordinatesEditor::StoredCoordinatesEditor(QWidget* parent)
    : QDialog(parent), form(std::make_unique<StoredCoordinatesEditorForm>())
{
    form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    form->grpEditInfo->setEnabled(false);
    form->lblOrigin->setVisible(false);
}

// Defined here, where the form struct is complete; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
StoredCoordinatesEditor::~StoredCoordinatesEditor() = default;

// Loads at show time rather than in the constructor because the opener sets device and zCapable in
// between. Without a device, firstShow stays true, so a later show can still load. Once loaded,
// showing again keeps the working copy and its edits.
void StoredCoordinatesEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!firstShow || !device)
        return;
    positions = device->userCoords;
    // A child disabled explicitly stays disabled when its group is enabled later, so SelectRow
    // does not undo this.
    form->cbIncludeZ->setEnabled(zCapable);
    RebuildList();
    firstShow = false;
}

void StoredCoordinatesEditor::RebuildList()
{
    form->twList->clear();
    for (const SavedPosition& entry : std::as_const(positions))
    {
        auto* row = new QTreeWidgetItem(form->twList);
        UpdateRow(row, entry);
    }
}

// Turns stored millimetres into display text in the user's locale, with four decimals for inches
// and two otherwise. For example, with a factor of 1/25.4, 50.8 mm reads 2.0000 where the locale
// uses a point. A null row is ignored.
void StoredCoordinatesEditor::UpdateRow(QTreeWidgetItem* row, const SavedPosition& entry)
{
    if (!row)
        return;
    const Units& units = DisplayUnits();
    const int decimals = units.IsInches() ? 4 : 2;
    const QLocale locale;
    auto n = [&](float v) { return locale.toString(double(v * units.lengthFactor), 'f', decimals); };
    row->setText(0, entry.name);
    if (entry.includeZ)
        row->setText(1, tr("X: %1, Y: %2, Z: %3").arg(n(entry.x), n(entry.y), n(entry.z)));
    else
        row->setText(1, tr("X: %1, Y: %2").arg(n(entry.x), n(entry.y)));
}

// Makes a row's entry the one being edited. A null row, or one that is not top level, gives index
// -1 and leaves the current choice as it was.
void StoredCoordinatesEditor::SelectRow(QTreeWidgetItem* row)
{
    const int index = form->twList->indexOfTopLevelItem(row);
    if (index < 0 || index >= positions.size())
        return;
    shownIndex = index;
    const SavedPosition& entry = positions.at(index);
    const float lf = DisplayUnits().lengthFactor;
    // Setting the boxes emits the same signals as typing. Without this flag the slots would write
    // back values that the spin boxes have rounded to their decimals or clamped to their range, so
    // merely clicking a row could change the stored position.
    filling = true;
    form->leName->setText(entry.name);
    form->sbXPos->setValue(double(entry.x * lf));
    form->sbYPos->setValue(double(entry.y * lf));
    form->sbZPos->setValue(double(entry.z * lf));
    form->cbIncludeZ->setChecked(entry.includeZ);
    filling = false;
    form->grpEditInfo->setEnabled(true);
}

void StoredCoordinatesEditor::on_twList_itemClicked(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(column);
    SelectRow(item);
}

// Appends to the list and to the tree, so the new entry has the same index in both. Z is stored
// although includeZ starts off, so ticking the box later shows the height captured here.
void StoredCoordinatesEditor::on_pbAddNew_clicked()
{
    SavedPosition entry;
    entry.name = QStringLiteral("<None>");
    entry.x = currentX;
    entry.y = currentY;
    entry.z = currentZ;
    entry.includeZ = false;
    positions.append(entry);
    auto* row = new QTreeWidgetItem(form->twList);
    UpdateRow(row, entry);
    form->twList->setCurrentItem(row);
    // Making a row current in code does not emit itemClicked, so the boxes are filled explicitly.
    // This also enables the group, which the name field needs before it can take focus.
    SelectRow(row);
    form->leName->setFocus();
}

// Deletes the tree's current row, not necessarily shownIndex. The index has to be read before the
// row is destroyed.
void StoredCoordinatesEditor::on_pbDelete_clicked()
{
    QTreeWidgetItem* row = form->twList->currentItem();
    if (!row)
        return;
    const int index = form->twList->indexOfTopLevelItem(row);
    if (index >= 0 && index < positions.size())
        positions.removeAt(index);
    delete row;
    // Destroying the row makes the tree pick another current one, if any is left. Selecting it
    // refreshes shownIndex, which the removal may have shifted.
    if (QTreeWidgetItem* next = form->twList->currentItem())
    {
        SelectRow(next);
        return;
    }
    shownIndex = -1;
    filling = true;
    form->leName->clear();
    filling = false;
    form->grpEditInfo->setEnabled(false);
}

// Rejecting the dialog never gets here, so the device list then keeps its old content.
void StoredCoordinatesEditor::on_buttonBox_accepted()
{
    if (device)
        device->userCoords = positions;
}

// Gate for every change slot: false while SelectRow fills the boxes and while no entry is shown.
bool StoredCoordinatesEditor::CanEdit() const
{
    return !filling && shownIndex >= 0 && shownIndex < positions.size();
}

// Call only after CanEdit has returned true, since at() requires a valid index.
void StoredCoordinatesEditor::RefreshShownRow()
{
    UpdateRow(form->twList->topLevelItem(shownIndex), positions.at(shownIndex));
}

void StoredCoordinatesEditor::on_leName_textChanged(const QString& arg1)
{
    if (!CanEdit())
        return;
    positions[shownIndex].name = arg1;
    RefreshShownRow();
}

// Converts back from the display unit: with a factor of 1/25.4, typing 2 stores 50.8 mm. The
// division is done in double and narrowed to float at the end.
void StoredCoordinatesEditor::on_sbXPos_valueChanged(double arg1)
{
    if (!CanEdit())
        return;
    positions[shownIndex].x = float(arg1 / double(DisplayUnits().lengthFactor));
    RefreshShownRow();
}

void StoredCoordinatesEditor::on_sbYPos_valueChanged(double arg1)
{
    if (!CanEdit())
        return;
    positions[shownIndex].y = float(arg1 / double(DisplayUnits().lengthFactor));
    RefreshShownRow();
}

// Writes the height whether or not includeZ is set; the flag only decides if the row shows it.
void StoredCoordinatesEditor::on_sbZPos_valueChanged(double arg1)
{
    if (!CanEdit())
        return;
    positions[shownIndex].z = float(arg1 / double(DisplayUnits().lengthFactor));
    RefreshShownRow();
}

void StoredCoordinatesEditor::on_cbIncludeZ_stateChanged(int arg1)
{
    if (!CanEdit())
        return;
    positions[shownIndex].includeZ = arg1 != Qt::Unchecked;
    RefreshShownRow();
}

void StoredCoordinatesEditor::ReselectShown()
{
    if (shownIndex < 0 || shownIndex >= positions.size())
        return;
    QTreeWidgetItem* row = form->twList->topLevelItem(shownIndex);
    form->twList->setCurrentItem(row);
    if (row)
        row->setSelected(true);
}

// Sorts indices instead of entries so the shown one can be traced. Names C, A, B with index 0
// shown give the order 1, 2, 0, and shownIndex becomes 2. Equal names keep their order; case
// counts, so "Zed" comes before "apple". With nothing shown, -1 matches no index and stays.
void StoredCoordinatesEditor::on_pbSortByName_clicked()
{
    // The shown entry keeps being the one edited: its index follows it.
    std::vector<qsizetype> order(size_t(positions.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b)
                     { return QString::compare(positions.at(a).name, positions.at(b).name, Qt::CaseSensitive) < 0; });
    QList<SavedPosition> sorted;
    sorted.reserve(positions.size());
    qint32 newShown = -1;
    for (size_t i = 0; i < order.size(); ++i)
    {
        sorted.append(positions.at(order[i]));
        if (order[i] == shownIndex)
            newShown = qint32(i);
    }
    positions = sorted;
    shownIndex = newShown;
    RebuildList();
    // Rebuilding destroyed all rows and with them the current one. The boxes need no refill
    // because they still show the same entry.
    ReselectShown();
}

// Here `to` is the index after removal, as takeAt runs before insert. The shown index follows:
// moving 0 to 3 turns a shown 2 into 1, moving 3 to 0 turns it into 3, and entries outside the
// moved span keep their index.
void StoredCoordinatesEditor::on_twList_itemMoved(int from, int to)
{
    if (from < 0 || from >= positions.size() || to < 0 || to >= positions.size())
        return;
    const SavedPosition entry = positions.takeAt(from);
    positions.insert(to, entry);
    if (shownIndex == from)
        shownIndex = to;
    else if (from < shownIndex && shownIndex <= to)
        --shownIndex;
    else if (to <= shownIndex && shownIndex < from)
        ++shownIndex;
    ReselectShown();
}
