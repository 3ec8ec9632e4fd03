// The saved-positions editor: a working copy edited in display units and
// written back only on OK; sorting and dragging keep the shown entry the
// one that is edited.

#include "dialogs/jobrun/StoredCoordinatesEditor.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "widgets/QDragTreeWidget.h"

#include "support/JobRunFakes.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace
{
// The lookup goes by object name and widget type through all nested children. A missing or
// differently typed child ends the run through qFatal, so callers use the result without a null
// check.
template <typename T> T* Child(QWidget* w, const char* name)
{
    T* child = w->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Left at its defaults, an entry has z 0 and includeZ false, which keeps the Z part out of its row
// text.
SavedPosition Saved(const QString& name, float x, float y, float z = 0.0f, bool includeZ = false)
{
    SavedPosition p;
    p.name = name;
    p.x = x;
    p.y = y;
    p.z = z;
    p.includeZ = includeZ;
    return p;
}

QStringList Names(const QList<SavedPosition>& list)
{
    QStringList names;
    for (const SavedPosition& p : list)
        names.append(p.name);
    return names;
}

// Reads the name column from top to bottom. Compared with Names(editor.WorkingList()), it shows
// whether tree and list hold the same order.
QStringList RowNames(QTreeWidget* tree)
{
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        names.append(tree->topLevelItem(i)->text(0));
    return names;
}
} // namespace

// Each test builds its own DeviceRecord and hands it to the editor before show(), after which the
// tree holds the rows. SelectRow() loads a row into the edit fields, WorkingList() exposes the
// copy being edited, and ShownIndex() tells which entry of that copy the fields belong to.
class TestStoredCoordinatesEditor : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row. The unit setting is global, so
    // without the reset the inch test would change the texts and values that later tests expect.
    void cleanup() { GetAppGlobals().units.SetUnits(0); }

    void emptyListOpensWithTheEditGroupDisabled()
    {
        DeviceRecord device;
        StoredCoordinatesEditor editor;
        editor.device = &device;
        editor.show();
        QCOMPARE(Child<QTreeWidget>(&editor, "twList")->topLevelItemCount(), 0);
        QVERIFY(!Child<QGroupBox>(&editor, "grpEditInfo")->isEnabled());
        QCOMPARE(editor.windowTitle(), QStringLiteral("Saved Positions"));
    }

    void addNewAtTheHeadPosition()
    {
        DeviceRecord device;
        StoredCoordinatesEditor editor;
        editor.device = &device;
        editor.currentX = 12.5f;
        editor.currentY = 30.0f;
        editor.currentZ = 4.0f;
        editor.zCapable = true;
        editor.show();
        // The focus check below reads the application-wide focus widget, which a window that isn't
        // up yet can't provide.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        Child<QPushButton>(&editor, "pbAddNew")->click();
        auto* tree = Child<QTreeWidget>(&editor, "twList");
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("<None>"));
        // The new entry takes the current position, but Z stays out of the text although zCapable
        // is set, because includeZ starts unticked.
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("X: 12.50, Y: 30.00"));
        QVERIFY(Child<QGroupBox>(&editor, "grpEditInfo")->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Child<QLineEdit>(&editor, "leName")));
        Child<QCheckBox>(&editor, "cbIncludeZ")->setChecked(true);
        // Ticking the box rewrites the row at once. The 4.00 comes from currentZ, with nothing
        // typed into a Z field.
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("X: 12.50, Y: 30.00, Z: 4.00"));
        QVERIFY(device.userCoords.isEmpty()); // not before OK
        Child<QLineEdit>(&editor, "leName")->setText(QStringLiteral("Jig"));
        Child<QDialogButtonBox>(&editor, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(device.userCoords.size(), 1);
        QCOMPARE(device.userCoords[0].name, QStringLiteral("Jig"));
        QCOMPARE(device.userCoords[0].z, 4.0f);
        QVERIFY(device.userCoords[0].includeZ);
    }

    void inchesShowAndStoreMillimetres()
    {
        // Setting 2 shows inches with four decimals: 12.5 mm / 25.4 = 0.49213, shown as 0.4921. It
        // is set before the editor is built so that the first row texts already use it.
        GetAppGlobals().units.SetUnits(2);
        DeviceRecord device;
        device.userCoords = {Saved("A", 12.5f, 0.0f)};
        StoredCoordinatesEditor editor;
        editor.device = &device;
        editor.show();
        auto* tree = Child<QTreeWidget>(&editor, "twList");
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("X: 0.4921, Y: 0.0000"));
        editor.SelectRow(tree->topLevelItem(0));
        auto* x = Child<QDoubleSpinBox>(&editor, "sbXPos");
        QCOMPARE(x->decimals(), 4);
        // The spin box rounds to its four decimals, so it reads back 0.4921 and not 0.49213.
        QCOMPARE(x->value(), 0.4921);
        x->setValue(1.0);
        // The working list stays in millimetres whatever unit is shown: 1.0 inch typed becomes
        // 25.4.
        QCOMPARE(editor.WorkingList()[0].x, 25.4f);
    }

    void cancelKeepsTheDeviceList()
    {
        DeviceRecord device;
        device.userCoords = {Saved("A", 1, 2), Saved("B", 3, 4)};
        StoredCoordinatesEditor editor;
        editor.device = &device;
        editor.show();
        auto* tree = Child<QTreeWidget>(&editor, "twList");
        editor.SelectRow(tree->topLevelItem(0));
        // From here on the working copy is changed by field edits, a delete, an add and a sort, so
        // that Cancel has each kind of change to drop.
        Child<QLineEdit>(&editor, "leName")->setText(QStringLiteral("changed"));
        Child<QDoubleSpinBox>(&editor, "sbYPos")->setValue(99.0);
        tree->setCurrentItem(tree->topLevelItem(1));
        Child<QPushButton>(&editor, "pbDelete")->click();
        Child<QPushButton>(&editor, "pbAddNew")->click();
        Child<QPushButton>(&editor, "pbSortByName")->click();
        Child<QDialogButtonBox>(&editor, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QCOMPARE(Names(device.userCoords), (QStringList{"A", "B"}));
        // The names alone wouldn't reveal a leaked coordinate edit, so y is checked too: still 2,
        // not the 99 typed above.
        QCOMPARE(device.userCoords[0].y, 2.0f);
    }

    void deletingTheOnlyEntry()
    {
        DeviceRecord device;
        device.userCoords = {Saved("A", 7, 8)};
        StoredCoordinatesEditor editor;
        editor.device = &device;
        editor.show();
        auto* tree = Child<QTreeWidget>(&editor, "twList");
        tree->setCurrentItem(tree->topLevelItem(0));
        editor.SelectRow(tree->topLevelItem(0));
        Child<QPushButton>(&editor, "pbDelete")->click();
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY(Child<QLineEdit>(&editor, "leName")->text().isEmpty());
        QVERIFY(!Child<QGroupBox>(&editor, "grpEditInfo")->isEnabled());
        // Deleting the last entry clears the name and disables the group, but the X box keeps the
        // old 7. A ShownIndex() of -1 marks that the fields belong to no entry.
        QCOMPARE(Child<QDoubleSpinBox>(&editor, "sbXPos")->value(), 7.0);
        QCOMPARE(editor.ShownIndex(), -1);
    }

    void sortByCodeUnitsKeepsTheShownEntry()
    {
        DeviceRecord device;
        device.userCoords = {Saved("b", 1, 0), Saved("B", 2, 0), Saved("a", 3, 0)};
        StoredCoordinatesEditor editor;
        editor.device = &device;
        editor.show();
        auto* tree = Child<QTreeWidget>(&editor, "twList");
        editor.SelectRow(tree->topLevelItem(0)); // "b"
        Child<QPushButton>(&editor, "pbSortByName")->click();
        // Names are ordered by character code: B is 66, a is 97, b is 98. An order that ignored
        // case would put "a" first.
        QCOMPARE(Names(editor.WorkingList()), (QStringList{"B", "a", "b"}));
        QCOMPARE(RowNames(tree), (QStringList{"B", "a", "b"}));
        // The fields still show "b", and editing them changes "b".
        QCOMPARE(editor.ShownIndex(), 2);
        // Current row and selection both have to follow "b" from row 0 to row 2.
        QCOMPARE(tree->currentItem(), tree->topLevelItem(2));
        QVERIFY(tree->topLevelItem(2)->isSelected());
        Child<QDoubleSpinBox>(&editor, "sbXPos")->setValue(50.0);
        QCOMPARE(editor.WorkingList()[2].x, 50.0f);
        // Index 0 is where "b" stood before the sort. An index left unadjusted would have written
        // the 50 into "B", which must keep its 2.
        QCOMPARE(editor.WorkingList()[0].x, 2.0f);
        QCOMPARE(tree->topLevelItem(2)->text(1), QStringLiteral("X: 50.00, Y: 0.00"));
    }

    void dragKeepsTheShownEntry_data()
    {
        // All four columns are zero-based rows, and "to" counts after the row has been taken out.
        // With row 1 shown, moving 0 to 2 turns p0 p1 p2 into p1 p2 p0, so p1 ends at 0. Moving 2
        // to 0 gives p2 p0 p1, so p1 ends at 2.
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("shownAfter");
        QTest::newRow("the shown row moved down") << 0 << 0 << 2 << 2;
        QTest::newRow("a row above moved below it") << 1 << 0 << 2 << 0;
        QTest::newRow("a row below moved above it") << 1 << 2 << 0 << 2;
        QTest::newRow("rows elsewhere") << 0 << 1 << 2 << 0;
    }
    void dragKeepsTheShownEntry()
    {
        QFETCH(int, shown);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, shownAfter);
        DeviceRecord device;
        device.userCoords = {Saved("p0", 0, 0), Saved("p1", 1, 0), Saved("p2", 2, 0)};
        StoredCoordinatesEditor editor;
        editor.device = &device;
        editor.show();
        // The derived tree type is needed here for its itemMoved signal.
        auto* tree = Child<QDragTreeWidget>(&editor, "twList");
        editor.SelectRow(tree->topLevelItem(shown));
        // Remembered before the move, since the same index may name another entry afterwards.
        const QString shownName = editor.WorkingList()[shown].name;
        // The tree moves its row first, then tells.
        QTreeWidgetItem* row = tree->takeTopLevelItem(from);
        // Taking the item out hands its ownership to the caller, and inserting it gives it back to
        // the tree.
        tree->insertTopLevelItem(to, row);
        // Emitted by hand in place of a mouse drag. The tree is already in its new order, so the
        // editor has to reorder its list and adjust the shown index, not move the row again.
        emit tree->itemMoved(from, to);
        QCOMPARE(RowNames(tree), Names(editor.WorkingList()));
        QCOMPARE(editor.ShownIndex(), shownAfter);
        QCOMPARE(editor.WorkingList()[shownAfter].name, shownName);
        // Typing through the field shows which entry the editor really writes to. The count below
        // confirms that the entry was moved, not copied or lost.
        Child<QLineEdit>(&editor, "leName")->setText(QStringLiteral("edited"));
        QCOMPARE(editor.WorkingList()[shownAfter].name, QStringLiteral("edited"));
        QCOMPARE(editor.WorkingList().count(), 3);
    }

    void includeZNeedsADriverThatMovesZ()
    {
        DeviceRecord device;
        device.userCoords = {Saved("Z", 1, 2, 3, true)};
        StoredCoordinatesEditor editor;
        editor.device = &device;
        editor.zCapable = false;
        editor.show();
        auto* includeZ = Child<QCheckBox>(&editor, "cbIncludeZ");
        editor.SelectRow(Child<QTreeWidget>(&editor, "twList")->topLevelItem(0));
        QVERIFY(!includeZ->isEnabled());
        // Without Z movement the box is locked but still shows the stored choice.
        QVERIFY(includeZ->isChecked());
        Child<QDialogButtonBox>(&editor, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        // OK must write the flag back as it was: a disabled box doesn't mean includeZ is false.
        QVERIFY(device.userCoords[0].includeZ);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include follows because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestStoredCoordinatesEditor)
#include "tst_storedcoordinateseditor.moc"
