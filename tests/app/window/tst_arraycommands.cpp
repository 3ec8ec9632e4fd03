// The virtual array commands and the canvas context menu: the split of the
// selection by array, what each command records, which entries the menu
// offers for a selection and which array actions it enables.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/TextShape.h"
#include "dialogs/shapeops/GridArrayDialog.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"

#include "app/edit/EditCommands.h"

#include "support/EditCommandFixtures.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QtTest>

namespace
{
// A virtual array of `sources` laid out in `columns` x 1.
ArrayShape* MakeArray(EditRig& rig, const QList<Shape*>& sources, int columns)
{
    auto* array = new ArrayShape();
    array->SetSources(sources);
    array->grid.numCols = columns;
    array->grid.numRows = 1;
    array->grid.colSpace = 5.0f;
    rig.project->AppendShape(array, true);
    array->Regenerate(true);
    return array;
}

// The menu as object names, "-" for separators and the submenu's title.
QStringList Dump(QMenu* menu)
{
    QStringList entries;
    for (QAction* action : menu->actions())
    {
        if (action->isSeparator())
            entries.append(QStringLiteral("-"));
        else if (action->menu())
            entries.append(QStringLiteral("[%1]").arg(action->menu()->title()));
        else
            entries.append(action->objectName());
    }
    return entries;
}

QStringList ArrayEntries(const QStringList& entries)
{
    QStringList arrays;
    for (const QString& entry : entries)
    {
        if (entry.endsWith(QLatin1String("_Array")))
            arrays.append(entry);
    }
    return arrays;
}
} // namespace

class TestArrayCommands : public QObject
{
    Q_OBJECT

private slots:
    void menuForNothingSelected()
    {
        EditRig rig;
        std::unique_ptr<QMenu> menu(rig.window->BuildCanvasContextMenu(QPoint(10, 10)));
        QVERIFY(menu);
        const QStringList expected{"[Windows]",
                                   "actionCut",
                                   "actionCopy",
                                   "actionPaste",
                                   "actionDuplicate",
                                   "-",
                                   "actionDelete",
                                   "-",
                                   "actionSelect_All",
                                   "actionGroup",
                                   "actionUngroup",
                                   "-",
                                   "actionConvert_to_Path",
                                   "actionConvert_to_Bitmap",
                                   "-",
                                   "actionPreview",
                                   "-",
                                   "actionShow_Properties"};
        QCOMPARE(Dump(menu.get()), expected);
        // The Windows submenu: the 21 panels and tool bars.
        QMenu* windows = menu->actions().first()->menu();
        QCOMPARE(windows->actions().size(), 21);
        QCOMPARE(windows->actions().at(1), rig.window->ui->tbArrangement->toggleViewAction());
        QCOMPARE(windows->actions().last(), rig.window->variableTextDock->toggleViewAction());
    }

    void menuEntriesFollowTheSelection_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("locked and unlocked")
            << "locks" << QStringList{"actionLock_Selected_Shapes", "actionUnlock_Selected_Shapes"}
            << QStringList();
        QTest::newRow("all unlocked") << "unlocked" << QStringList{"actionLock_Selected_Shapes"}
                                      << QStringList{"actionUnlock_Selected_Shapes"};
        QTest::newRow("a text and a path")
            << "text and path" << QStringList{"actionApply_Path_to_Text"} << QStringList{"actionEdit_Text"};
        QTest::newRow("two texts") << "two texts" << QStringList() << QStringList{"actionApply_Path_to_Text"};
        QTest::newRow("one text") << "one text" << QStringList{"actionEdit_Text"} << QStringList();
        QTest::newRow("one bitmap") << "bitmap"
                                    << QStringList{"actionTrace_Image", "actionAdjust_Image",
                                                   "actionSave_Processed_Bitmap"}
                                    << QStringList();
        QTest::newRow("a bitmap and a square")
            << "bitmap and square" << QStringList{"actionApply_Crop_Path_to_Image", "actionCrop_Image"}
            << QStringList{"actionTrace_Image", "actionAdjust_Image", "actionSave_Processed_Bitmap"};
    }

    void menuEntriesFollowTheSelection()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        EditRig rig;
        auto text = [&](const QString& s)
        {
            auto* t = new TextShape();
            t->SetText(s);
            return rig.Add(t);
        };
        auto bitmap = [&]
        {
            auto* b = new BitmapShape();
            QImage pixels(8, 8, QImage::Format_Grayscale8);
            pixels.fill(0);
            b->SetImage(pixels, false, false, false);
            return rig.Add(b);
        };
        QList<Shape*> chosen;
        if (kind == "locks")
            chosen = {rig.Square(0, 0, 10, true), rig.Square(20, 0, 10)};
        else if (kind == "unlocked")
            chosen = {rig.Square(0, 0, 10), rig.Square(20, 0, 10)};
        else if (kind == "text and path")
            chosen = {text("abc"), rig.Line(Point2(0, 0), Point2(40, 0))};
        else if (kind == "two texts")
            chosen = {text("a"), text("b")};
        else if (kind == "one text")
            chosen = {text("a")};
        else if (kind == "bitmap")
            chosen = {bitmap()};
        else if (kind == "bitmap and square")
        {
            Shape* image = bitmap();
            const Rect2 box = image->GetBounds();
            chosen = {image, rig.Square(box.x + 1, box.y + 1, 2)};
        }
        rig.Select(chosen);
        std::unique_ptr<QMenu> menu(rig.window->BuildCanvasContextMenu(QPoint(10, 10)));
        QVERIFY(menu);
        const QStringList entries = Dump(menu.get());
        for (const QString& name : present)
            QVERIFY2(entries.contains(name),
                     qPrintable(name + QStringLiteral(" missing: ") + entries.join(',')));
        for (const QString& name : absent)
            QVERIFY2(!entries.contains(name), qPrintable(name + QStringLiteral(" shown")));
        rig.Select({});
    }

    void noMenuWithAnotherTool()
    {
        EditRig rig;
        rig.window->SetTool(15);
        QVERIFY(!rig.window->BuildCanvasContextMenu(QPoint(10, 10)));
        rig.window->on_ewEdit_customContextMenuRequested(QPoint(10, 10));
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(!rig.window->contextMenuOpen);
    }

    void selectionPartlyInAnArray()
    {
        EditRig rig;
        PathShape* member = rig.Square(0, 0, 10);
        PathShape* other = rig.Square(0, 20, 10);
        ArrayShape* array = MakeArray(rig, {member, other}, 3);
        PathShape* free1 = rig.Square(100, 0, 10);
        PathShape* free2 = rig.Square(120, 0, 10);
        rig.Select({member, free1, free2});
        std::unique_ptr<QMenu> menu(rig.window->BuildCanvasContextMenu(QPoint(10, 10)));
        QCOMPARE(ArrayEntries(Dump(menu.get())),
                 (QStringList{"actionEdit_Array", "actionDuplicate_Array", "actionFlatten_Array",
                              "actionAdd_To_Array", "actionExit_Array"}));
        QVERIFY(rig.window->ui->actionAdd_To_Array->isEnabled());
        QVERIFY(!rig.window->ui->actionRemove_From_Array->isEnabled());

        // Remove From needs members only: nothing.
        GetUndoStack()->Clear();
        rig.window->editCommands().on_actionRemove_From_Array_triggered();
        QCOMPARE(EditRig::EntryCount(), 0);
        // Add To takes the two free shapes.
        rig.window->editCommands().on_actionAdd_To_Array_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Add Array Shapes"});
        QCOMPARE(free1->ownerArray, array);
        QCOMPARE(free2->ownerArray, array);
        QCOMPARE(array->GetSources().size(), 4);
        rig.Select({});
    }

    void selectionInTwoArraysEnablesNothing()
    {
        EditRig rig;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* b = rig.Square(0, 50, 10);
        ArrayShape* first = MakeArray(rig, {a}, 2);
        ArrayShape* second = MakeArray(rig, {b}, 2);
        rig.Select({a, b});
        std::unique_ptr<QMenu> menu(rig.window->BuildCanvasContextMenu(QPoint(10, 10)));
        QVERIFY(ArrayEntries(Dump(menu.get())).isEmpty());
        for (QAction* action : {rig.window->ui->actionEdit_Array, rig.window->ui->actionDuplicate_Array,
                                rig.window->ui->actionFlatten_Array, rig.window->ui->actionAdd_To_Array,
                                rig.window->ui->actionRemove_From_Array})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        GetUndoStack()->Clear();
        for (const char* slot : {"on_actionEdit_Array_triggered", "on_actionAdd_To_Array_triggered",
                                 "on_actionRemove_From_Array_triggered", "on_actionDuplicate_Array_triggered",
                                 "on_actionFlatten_Array_triggered", "on_actionExit_Array_triggered"})
        {
            QVERIFY(QMetaObject::invokeMethod(&rig.window->editCommands(), slot));
            QCOMPARE(EditRig::EntryCount(), 0);
        }
        QVERIFY(!rig.window->modelessDialog);
        QCOMPARE(a->ownerArray, first);
        QCOMPARE(b->ownerArray, second);
        rig.Select({});
    }

    void membersOnly()
    {
        EditRig rig;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* b = rig.Square(0, 20, 10);
        ArrayShape* array = MakeArray(rig, {a, b}, 3);
        rig.Select({a});
        std::unique_ptr<QMenu> menu(rig.window->BuildCanvasContextMenu(QPoint(10, 10)));
        QCOMPARE(ArrayEntries(Dump(menu.get())),
                 (QStringList{"actionEdit_Array", "actionDuplicate_Array", "actionFlatten_Array",
                              "actionRemove_From_Array", "actionExit_Array"}));
        GetUndoStack()->Clear();
        rig.window->editCommands().on_actionRemove_From_Array_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Remove Array Shapes"});
        QVERIFY(!a->ownerArray);
        QCOMPARE(array->GetSources(), QList<Shape*>{b});
        GetUndoStack()->Undo();
        QCOMPARE(a->ownerArray, array);

        rig.window->editCommands().on_actionDuplicate_Array_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Duplicate Array"});
        rig.Select({});
    }

    void exitArrayTakesEveryMember()
    {
        EditRig rig;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* b = rig.Square(0, 20, 10);
        MakeArray(rig, {a, b}, 3);
        PathShape* free = rig.Square(100, 0, 10);
        rig.Select({a, free});
        rig.window->editCommands().on_actionExit_Array_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Remove Array Shapes"});
        QVERIFY(!a->ownerArray);
        QVERIFY(!b->ownerArray);
        rig.Select({});
    }

    void flattenAndUndoInOneStep()
    {
        EditRig rig;
        PathShape* a = rig.Square(0, 0, 10);
        ArrayShape* array = MakeArray(rig, {a}, 3);
        rig.Select({a});
        GetUndoStack()->Clear();
        rig.window->editCommands().on_actionFlatten_Array_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Flatten Virtual Grid Array"});
        QList<Shape*> top = rig.TopLevel();
        QVERIFY(!top.contains(array));
        // The source and its two copies, 15 mm apart.
        int squares = 0;
        for (Shape* s : top)
            squares += s->GetType() == ShapeType_Path ? 1 : 0;
        QCOMPARE(squares, 3);
        GetUndoStack()->Undo();
        QCOMPARE(EditRig::EntryCount(), 0);
        top = rig.TopLevel();
        QVERIFY(top.contains(array));
        QCOMPARE(top.size(), 2);
        QCOMPARE(a->ownerArray, array);
        rig.Select({});
    }

    void editArrayOpensTheGridDialogOnIt()
    {
        EditRig rig;
        PathShape* a = rig.Square(0, 0, 10);
        ArrayShape* array = MakeArray(rig, {a}, 3);
        rig.Select({a});
        rig.window->editCommands().on_actionEdit_Array_triggered();
        auto* dialog = qobject_cast<GridArrayDialog*>(rig.window->modelessDialog.data());
        QVERIFY(dialog);
        QVERIFY(dialog->editing);
        QCOMPARE(dialog->editArray, array);
        QCOMPARE(rig.window->currentTool, 15);
        dialog->PreviewVirtual(5, 2);
        dialog->accept();
        QCOMPARE(EditRig::Entries(), QStringList{"Remove Array Shapes"});
        QCOMPARE(array->grid.numCols, 5);
        QCOMPARE(array->grid.numRows, 2);
        QCOMPARE(rig.window->currentTool, 1);
        GetUndoStack()->Undo();
        QCOMPARE(array->grid.numCols, 3);
        QCOMPARE(array->grid.numRows, 1);
        rig.Select({});
    }

    void theMenuKnowsWhereItWasOpened()
    {
        EditRig rig;
        rig.window->show();
        bool openWhileRunning = false;
        QPoint recorded;
        QTimer::singleShot(50,
                           [&]
                           {
                               openWhileRunning = rig.window->contextMenuOpen;
                               recorded = rig.window->contextMenuPos;
                               if (QWidget* popup = QApplication::activePopupWidget())
                                   popup->close();
                           });
        const QPoint cursor = QCursor::pos();
        rig.window->on_ewEdit_customContextMenuRequested(QPoint(20, 20));
        QVERIFY(openWhileRunning);
        QCOMPARE(recorded, cursor);
        QVERIFY(!rig.window->contextMenuOpen);
    }
};

QTEST_MAIN(TestArrayCommands)
#include "tst_arraycommands.moc"
