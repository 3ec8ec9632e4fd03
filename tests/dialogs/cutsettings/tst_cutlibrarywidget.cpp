// The material library panel: the tree, the entry actions on the selected
// layer, the units refresh, and the library choice with its device link.

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/LayerHooks.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"
#include "widgets/QNumEntry.h"

#include "support/LayerDialogFixtures.h"
#include "support/WidgetFakes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace
{
// Drives a CutLibraryWidget against the shared CutLibrary::Current() and checks the tree, the edit
// pane, the saved files and the device's link to a library. Each test starts from init, which
// builds fresh fakes and empties the shared library, and ends in cleanup, which empties it again.
// Two fakes register themselves as global hooks for as long as they live: one supplies the
// selected layer, the other answers message boxes from a queue. A test fills the library directly
// or from a written file, selects a tree item, clicks, and then reads the library, the panel and
// the recorded boxes.
class LayerWindow : public RecordingWindow, public LayerHooks
{
public:
    // From here on the layer hooks reach this object, so it has to exist before a panel asks for
    // the selected layer.
    LayerWindow() { SetLayerHooks(this); }
    // Clears the hook only while it still points here, so a newer registration stays in force.
    // Without this the global pointer would outlive the object.
    ~LayerWindow() override
    {
        if (GetLayerHooks() == this)
            SetLayerHooks(nullptr);
    }
    CutSetting* GetSelectedCutSetting() override { return layer; }
    void ShowHighlightMessage(const QString& text, bool) override { highlights.append(text); }
    // Not owned. The test that sets it keeps the layer alive while the panel can still ask for it;
    // null means no layer is selected.
    CutSetting* layer = nullptr;
    QStringList highlights;
};

// Message boxes answered from a queue; "Unlink Library" when unlink is set.
class Boxes : public MessageBoxSink
{
public:
    // Boxes go to this sink until it is destroyed, so no test stops at a modal box waiting for a
    // click.
    Boxes() { SetMessageBoxSink(this); }
    ~Boxes() override { SetMessageBoxSink(nullptr); }
    bool Message(const QString& title, const QString& text, AlertPicture, bool question, bool defaultYes,
                 QWidget*) override
    {
        // The parts are joined with " | " and Titles() splits on the same mark, so a title must
        // not contain it.
        boxes.append(title + QStringLiteral(" | ") + text);
        // A plain notice uses up no answer, so the queue lines up with the questions alone.
        if (!question)
            return true;
        // With the queue empty the box's own default counts. answers = {false} declines the first
        // question and leaves a second one to its default.
        return answers.isEmpty() ? defaultYes : answers.takeFirst();
    }
    // Returning false stands for the action button, true for the plain one.
    bool Action(const QString& title, const QString& text, const QString& action, AlertPicture, bool,
                QWidget*) override
    {
        boxes.append(title + QStringLiteral(" | ") + text + QStringLiteral(" | ") + action);
        return !unlink;
    }
    // Records the title alone and returns the default choice d, leaving the queue of answers as it
    // is.
    int Choice(const QString& title, const QString&, const QString&, const QString&, const QString&, int d,
               AlertPicture, QWidget*) override
    {
        boxes.append(title);
        return d;
    }
    // Takes the part before the first separator; an entry without one, as Choice records it, comes
    // back whole.
    QStringList Titles() const
    {
        QStringList t;
        for (const QString& b : boxes)
            t << b.section(QStringLiteral(" | "), 0, 0);
        return t;
    }
    QStringList boxes;
    QList<bool> answers;
    bool unlink = false;
};

// A setting with just the type and speed of its first sub-layer chosen, the rest left at the
// defaults. first() relies on a new CutSetting already holding one sub-layer.
CutSetting Setting(CutType type, float speed = 10.0f)
{
    CutSetting s;
    s.SubLayers().first().type = type;
    s.SubLayers().first().speed = speed;
    return s;
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList ChildTexts(QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// The rows count in the tree's sorted order, not in the order of the AddEntry calls: in
// assignLinkAndUndo the photo entry without a thickness is row 0 and the 3 mm one row 1, though
// the latter was added first. An unknown material gives null; both rows have to exist.
QTreeWidgetItem* EntryNode(QTreeWidget* tree, const QString& material, int thicknessRow, int entryRow)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == material)
            return tree->topLevelItem(i)->child(thicknessRow)->child(entryRow);
    return nullptr;
}

// Clears first, so the item ends up as the one selected whatever was selected before. The
// selection change brings the action buttons up to date, and tests read those right afterwards.
void Select(CutLibraryWidget& panel, QTreeWidgetItem* item)
{
    panel.twCuts->clearSelection();
    item->setSelected(true);
}
} // namespace

class TestCutLibraryWidget : public QObject
{
    Q_OBJECT

private:
    // Holds the preferences and the device that the tests read and set as scope->prefs and
    // scope->device.
    std::unique_ptr<LayerDialogScope> scope;
    std::unique_ptr<LayerWindow> window;
    std::unique_ptr<Boxes> boxes;
    // New for each test, so names such as lib.ckw can be used again by the next one.
    std::unique_ptr<QTemporaryDir> dir;

    QString File(const QString& name) const { return dir->filePath(name); }

    // A library file with these entries, written by the library itself.
    QString WriteLibrary(const QString& name, const QList<std::tuple<QString, float, QString>>& entries,
                         const QString& display = QString())
    {
        // A library object of its own: writing the file leaves CutLibrary::Current() empty for the
        // panel to load into.
        CutLibrary lib;
        lib.displayName = display;
        for (const auto& [m, t, d] : entries)
            lib.AddEntry(m, t, d, QString(), Setting(CutType_Line), false);
        const QString p = File(name);
        // Stops the whole run, since without the file the panel's checks would fail for a reason
        // that has nothing to do with the panel.
        if (!lib.Save(p))
            qFatal("fixture save failed");
        return p;
    }

private slots:
    // Path, display name and the damaged flag are reset one by one besides Clear, so nothing of an
    // earlier test's library reaches the next.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        scope = std::make_unique<LayerDialogScope>();
        window = std::make_unique<LayerWindow>();
        boxes = std::make_unique<Boxes>();
        CutLibrary::Current().Clear();
        CutLibrary::Current().path.clear();
        CutLibrary::Current().displayName.clear();
        CutLibrary::Current().damaged = false;
    }
    // Qt Test runs this after a failed test too. The fakes go in the reverse order of init, so the
    // hooks are unregistered before the scope and the folder disappear.
    void cleanup()
    {
        CutLibrary::Current().Clear();
        CutLibrary::Current().path.clear();
        CutLibrary::Current().damaged = false;
        boxes.reset();
        window.reset();
        scope.reset();
        dir.reset();
    }

    void thicknessTexts_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<float>("mm");
        QTest::addColumn<QString>("text");
        // 3.175, 6.35, 12.7 and 25.4 mm come out as 1/8, 1/4, 1/2 and 1 in. 38.1 mm is 1.5 in and
        // falls back to four decimals, as does 300 / 25.4 = 11.8110.
        QTest::newRow("eighth") << 2 << 3.175f << "1/8 in";
        QTest::newRow("quarter") << 2 << 6.35f << "1/4 in";
        QTest::newRow("inch") << 2 << 25.4f << "1 in";
        QTest::newRow("inch and a half") << 2 << 38.1f << "1.5000 in";
        QTest::newRow("3 mm") << 0 << 3.0f << "3.00mm";
        QTest::newRow("300 mm in inches") << 3 << 300.0f << "11.8110 in";
        QTest::newRow("mixed system 5") << 5 << 12.7f << "1/2 in";
    }
    void thicknessTexts()
    {
        QFETCH(int, system);
        QFETCH(float, mm);
        QFETCH(QString, text);
        GetAppGlobals().units.SetUnits(system);
        QCOMPARE(CutLibraryWidget::ThicknessText(mm, QString()), text);
    }

    // The entries go in unsorted. Birch is added last and must come first, and inside Oak the
    // nodes without a thickness (-1) precede the others.
    void nodeOrder()
    {
        CutLibrary& lib = CutLibrary::Current();
        lib.AddEntry("Oak", 6.0f, "cut", QString(), Setting(CutType_Line), false);
        lib.AddEntry("Oak", -1.0f, "mark", "Engrave", Setting(CutType_Fill), false);
        lib.AddEntry("Oak", 3.0f, "cut", QString(), Setting(CutType_Line), false);
        lib.AddEntry("Oak", -1.0f, "scan", QString(), Setting(CutType_Fill), false);
        // Also prints as 3.00mm but keeps a node of its own: nodes are split by the stored value,
        // not by the label. Hence the label appears twice in the expected list.
        lib.AddEntry("Oak", 3.00001f, "cut", QString(), Setting(CutType_Line), false);
        lib.AddEntry("Birch", 3.0f, "cut", QString(), Setting(CutType_Line), false);
        CutLibraryWidget panel;
        panel.RebuildTree(false);
        QCOMPARE(panel.twCuts->topLevelItemCount(), 2);
        QCOMPARE(panel.twCuts->topLevelItem(0)->text(0), QStringLiteral("Birch"));
        QTreeWidgetItem* oak = panel.twCuts->topLevelItem(1);
        QCOMPARE(ChildTexts(oak), (QStringList{"(no thickness)", "Engrave", "3.00mm", "3.00mm", "6.00mm"}));
        QVERIFY(!oak->isExpanded());
    }

    // Goes from millimetres to inches and back on one panel. The item pointer taken before the
    // first switch is still read after the second, so the items have to survive both.
    void unitsRefresh()
    {
        CutLibrary& lib = CutLibrary::Current();
        lib.AddEntry("Oak", 6.35f, "cut", QString(), Setting(CutType_Line), false);
        lib.AddEntry("Oak", -1.0f, "mark", "Engrave", Setting(CutType_Fill), false);
        CutLibraryWidget panel;
        panel.RebuildTree(false);
        QTreeWidgetItem* oak = panel.twCuts->topLevelItem(0);
        QTreeWidgetItem* quarter = oak->child(1);
        QCOMPARE(quarter->text(0), QStringLiteral("6.35mm"));
        QCOMPARE(panel.neThickness->minimum(), 0.0f);
        QCOMPARE(panel.neThickness->maximum(), 300.0f);
        QCOMPARE(panel.neThickness->singleStep(), 1.0f);
        QCOMPARE(panel.neThickness->decimals(), 2);
        // The old maximum is used so that the value must be converted along with the range: 300 mm
        // is 11.811 in, just under the new maximum of 12.
        panel.neThickness->setValue(300.0f);

        GetAppGlobals().units.SetUnits(4);
        panel.UpdateUnits();
        QCOMPARE(panel.neThickness->units(), int(QNumEntry::Inches));
        QCOMPARE(panel.neThickness->maximum(), 12.0f);
        QCOMPARE(panel.neThickness->singleStep(), 0.125f);
        QCOMPARE(panel.neThickness->decimals(), 4);
        QVERIFY(qAbs(panel.neThickness->value() - 11.811f) < 0.001f);
        QCOMPARE(panel.lblUnits->text(), GetAppGlobals().units.lengthAbbrev);
        QCOMPARE(panel.twCuts->topLevelItem(0)->child(1), quarter); // relabelled, not rebuilt
        QCOMPARE(quarter->text(0), QStringLiteral("1/4 in"));
        // A titled node has no number to convert and keeps its title.
        QCOMPARE(oak->child(0)->text(0), QStringLiteral("Engrave"));

        GetAppGlobals().units.SetUnits(1);
        panel.UpdateUnits();
        QCOMPARE(panel.neThickness->units(), int(QNumEntry::Millimetres));
        QCOMPARE(quarter->text(0), QStringLiteral("6.35mm"));
    }

    // Follows a new entry from Create through the edit pane (page 1) back to the tree (page 0).
    // The layer's kind decides how the pane starts: a fill without a thickness, a line with one.
    void createFromLayer()
    {
        auto fill = MakeLayer(3, CutType_Fill);
        window->layer = fill.get();
        CutLibraryWidget panel;
        // No tree item changes here, so the slot is called directly to bring the buttons up to
        // date with the layer.
        panel.on_twCuts_itemSelectionChanged();
        QVERIFY(panel.pbCreate->isEnabled());
        QTest::mouseClick(panel.pbCreate, Qt::LeftButton);
        QCOMPARE(panel.swPanes->currentIndex(), 1);
        QVERIFY(panel.cbNoThickness->isChecked());
        QVERIFY(!panel.neThickness->isEnabled());
        QVERIFY(panel.leNoThickTitle->isEnabled());

        // Too short a name asks; Yes goes back to the edit area.
        panel.leMaterial->setText(QStringLiteral("O"));
        panel.leDescription->setText(QStringLiteral("fill"));
        boxes->answers = {true};
        // The entry count of 1 after the second attempt also shows that this one stored nothing.
        QTest::mouseClick(panel.pbOK, Qt::LeftButton);
        QCOMPARE(boxes->Titles(), QStringList{"Missing name or description"});
        QCOMPARE(panel.swPanes->currentIndex(), 1);

        // Return in the description acts as Ok.
        panel.leMaterial->setText(QStringLiteral("  Oak "));
        panel.leNoThickTitle->setText(QStringLiteral("Engrave"));
        QTest::keyClick(panel.leDescription, Qt::Key_Return);
        QCOMPARE(panel.swPanes->currentIndex(), 0);
        QCOMPARE(CutLibrary::Current().entriesById.size(), 1);
        CutLibraryEntry* entry = CutLibrary::Current().entriesById.first();
        // Without a thickness the key is material, title and description. The blanks typed around
        // Oak are gone, so the name is trimmed before it is stored.
        QCOMPARE(entry->Key(), QStringLiteral("Oak/Engrave/fill"));
        QVERIFY(panel.twCuts->topLevelItem(0)->isExpanded());

        // A line layer starts with a thickness.
        auto line = MakeLayer(4, CutType_Line);
        window->layer = line.get();
        QTest::mouseClick(panel.pbCreate, Qt::LeftButton);
        QVERIFY(!panel.cbNoThickness->isChecked());
        QVERIFY(panel.neThickness->isEnabled());
    }

    // The original is locked, so it can be duplicated but not deleted. Its copy is unlocked, which
    // is what lets the delete steps act on it.
    void duplicateAndDelete()
    {
        CutLibrary& lib = CutLibrary::Current();
        lib.AddEntry("Oak", 3.0f, "cut", QString(), Setting(CutType_Line), true);
        CutLibraryWidget panel;
        panel.show();
        panel.RebuildTree(false);
        Select(panel, EntryNode(panel.twCuts, "Oak", 0, 0));
        QVERIFY(panel.pbDuplicate->isEnabled());
        QVERIFY(!panel.pbDelete->isEnabled());
        QTest::mouseClick(panel.pbDuplicate, Qt::LeftButton);
        QCOMPARE(lib.entriesById.size(), 2);
        // Relies on the copy sorting behind its original.
        CutLibraryEntry* copy = lib.entriesById.last();
        QCOMPARE(copy->description, QStringLiteral("cut_copy"));
        QVERIFY(!copy->locked);
        QCOMPARE(panel.swPanes->currentIndex(), 1);
        QCOMPARE(panel.leDescription->text(), QStringLiteral("cut_copy"));
        QCOMPARE(panel.SelectedEntry(), copy);
        // Duplicate has already stored the copy, so cancelling the edit keeps it; the count is
        // still 2 below.
        panel.on_pbCancel_clicked();

        // No to the question keeps the entry.
        boxes->answers = {false};
        QTest::mouseClick(panel.pbDelete, Qt::LeftButton);
        QCOMPARE(boxes->Titles(), QStringList{"Delete Library Entry"});
        QCOMPARE(lib.entriesById.size(), 2);

        // A material holding one entry loses its nodes with it; Shift skips
        // the question.
        lib.AddEntry("Pine", 6.0f, "cut", QString(), Setting(CutType_Line), false);
        panel.RebuildTree(false);
        Select(panel, EntryNode(panel.twCuts, "Pine", 0, 0));
        // Shift is pressed as a key and also passed with the click, so it counts as held in the
        // key events and in the mouse event.
        QTest::keyPress(panel.twCuts, Qt::Key_Shift, Qt::ShiftModifier);
        QTest::mouseClick(panel.pbDelete, Qt::LeftButton, Qt::ShiftModifier);
        QTest::keyRelease(panel.twCuts, Qt::Key_Shift);
        // Still the one title from the earlier question: the delete with Shift added none.
        QCOMPARE(boxes->Titles(), QStringList{"Delete Library Entry"});
        QCOMPARE(lib.entriesById.size(), 2);
        QCOMPARE(panel.twCuts->topLevelItemCount(), 1);
    }

    void assignLinkAndUndo()
    {
        CutLibrary& lib = CutLibrary::Current();
        CutLibraryEntry* entry = lib.AddEntry("Oak", 3.0f, "cut", QString(), Setting(CutType_Line, 42.0f), false);
        lib.AddEntry("Oak", -1.0f, "photo", QString(), Setting(CutType_Image), false);
        auto layer = MakeLayer(1, CutType_Line);
        // 77 on the layer against 42 in the entry, so the speed tells whose settings the layer
        // holds.
        layer->SubLayers().first().speed = 77.0f;
        window->layer = layer.get();
        GetCurrentProject()->materialHeight = 1.5f;
        CutLibraryWidget panel;
        panel.RebuildTree(false);
        Select(panel, EntryNode(panel.twCuts, "Oak", 1, 0));
        QVERIFY(panel.pbLink->isEnabled());
        QTest::mouseClick(panel.pbLink, Qt::LeftButton);
        QCOMPARE(layer->LinkPath, entry->Key());
        QCOMPARE(layer->SubLayersConst().first().speed, 42.0f);
        // Linking brings the entry's settings but leaves the layer its own name.
        QCOMPARE(layer->name, QStringLiteral("C01"));
        QCOMPARE(GetCurrentProject()->materialHeight, 3.0f);
        QTest::mouseClick(panel.pbAssign, Qt::LeftButton);
        QVERIFY(layer->LinkPath.isEmpty());

        // One undo takes back both the settings and the height.
        GetUndoStack()->Undo();
        QCOMPARE(layer->LinkPath, entry->Key());
        // The first undo took back Assign and so restored the link; this one takes back Link
        // together with the height, from 3 to 1.5.
        GetUndoStack()->Undo();
        QCOMPARE(GetCurrentProject()->materialHeight, 1.5f);
        QCOMPARE(layer->SubLayersConst().first().speed, 77.0f);

        // An image entry does not go onto a line layer, nor the reverse.
        Select(panel, EntryNode(panel.twCuts, "Oak", 0, 0));
        QVERIFY(!panel.pbAssign->isEnabled());
        // Called directly, past the disabled button, to show that ApplyEntry itself refuses a
        // mismatch.
        panel.ApplyEntry(false);
        QCOMPARE(layer->SubLayersConst().first().type, CutType_Line);
        auto image = MakeLayer(2, CutType_Image);
        window->layer = image.get();
        // The tree selection stays on the photo entry while the layer behind the hook changes, so
        // the slot is called by hand.
        panel.on_twCuts_itemSelectionChanged();
        QVERIFY(panel.pbAssign->isEnabled());
        Select(panel, EntryNode(panel.twCuts, "Oak", 1, 0));
        QVERIFY(!panel.pbAssign->isEnabled());
        panel.ApplyEntry(true);
        QVERIFY(image->LinkPath.isEmpty());
    }

    // Editing the description re-keys the entry, and a layer linked to it
    // follows.
    void editRekeysLinkedLayers()
    {
        // Fills the tables that GetCutSetting reads. window->layer stays null in this test, so the
        // linked layer has to be found without it.
        QVERIFY(InitLayerTables());
        CutLibrary& lib = CutLibrary::Current();
        CutLibraryEntry* entry = lib.AddEntry("Oak", 3.0f, "cut", QString(), Setting(CutType_Line), false);
        CutSetting* layer = GetCutSetting(5);
        layer->LinkPath = entry->Key();
        // Cleared, so the check at the end sees the change made by the re-keying.
        GetCurrentProject()->modified = false;
        CutLibraryWidget panel;
        panel.RebuildTree(false);
        Select(panel, EntryNode(panel.twCuts, "Oak", 0, 0));
        QTest::mouseClick(panel.pbEditDesc, Qt::LeftButton);
        panel.leDescription->setText(QStringLiteral("cut through"));
        QTest::mouseClick(panel.pbOK, Qt::LeftButton);
        // The thickness goes into the key with four decimals, 3 mm as 3.0000.
        QCOMPARE(entry->Key(), QStringLiteral("Oak/3.0000/cut through"));
        QCOMPARE(lib.FindEntry(QStringLiteral("Oak/3.0000/cut through")), entry);
        QVERIFY(!lib.FindEntry(QStringLiteral("Oak/3.0000/cut")));
        QCOMPARE(entry->setting.LinkPath, entry->Key());
        QCOMPARE(layer->LinkPath, entry->Key());
        QVERIFY(GetCurrentProject()->modified);
        FreeLayerTables();
    }

    // The queued replies are the names typed into the file dialog. "name" gets the suffix .ckw,
    // while other.CKW already has it in capitals and stays as typed.
    void saveNamesAndLinks()
    {
        CutLibraryWidget panel;
        ScriptedFileDialog files;
        files.Reply({File("name")});
        QVERIFY(panel.SaveLibrary(true));
        QCOMPARE(CutLibrary::Current().path, File("name.ckw"));
        QVERIFY(QFile::exists(File("name.ckw")));
        QCOMPARE(files.requests.first().caption, QStringLiteral("Save Cut Library"));
        QCOMPARE(scope->device.lastDevLibraryPath, File("name.ckw"));
        QCOMPARE(scope->prefs.MaterialLibraries, QStringList{File("name.ckw")});
        QCOMPARE(window->highlights, QStringList{"Material library saved."});
        // Saving to the known path asks for no name and must not list the library a second time.
        QVERIFY(panel.SaveLibrary(false));
        QCOMPARE(scope->prefs.MaterialLibraries, QStringList{File("name.ckw")});
        files.Reply({File("other.CKW")});
        QVERIFY(panel.SaveLibrary(true));
        QCOMPARE(CutLibrary::Current().path, File("other.CKW"));
        // The list compares with case: NAME.ckw is added beside name.ckw.
        files.Reply({File("NAME.ckw")});
        QVERIFY(panel.SaveLibrary(true));
        QCOMPARE(scope->prefs.MaterialLibraries, (QStringList{File("name.ckw"), File("other.CKW"), File("NAME.ckw")}));
        // Three libraries and the <No Library> row.
        QCOMPARE(panel.cmbLibraryChoice->count(), 4);
        QCOMPARE(panel.cmbLibraryChoice->itemText(0), QStringLiteral("<No Library>"));
    }

    // Without a device there is no link to hold the path, so the library's own path has to say
    // where later edits go.
    void saveAsWithoutDeviceThenEdit()
    {
        SetCurrentDevice(nullptr);
        const QString first = WriteLibrary("first.ckw", {{"Oak", 3.0f, "cut"}});
        CutLibraryWidget panel;
        panel.LoadLibrary(first);
        const QByteArray firstBytes = ReadAll(first);
        ScriptedFileDialog files;
        files.Reply({File("second.ckw")});
        QVERIFY(panel.SaveLibrary(true));
        QCOMPARE(CutLibrary::Current().path, File("second.ckw"));
        Select(panel, EntryNode(panel.twCuts, "Oak", 0, 0));
        QTest::mouseClick(panel.pbDuplicate, Qt::LeftButton);
        // Duplicating saves at once; no explicit save comes before this check.
        QVERIFY(ReadAll(File("second.ckw")).contains("cut_copy"));
        QCOMPARE(ReadAll(first), firstBytes);
    }

    void saveFailureTexts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("protected") << "C:/Program Files/lib.ckw"
                                   << "The library failed to save, because you are trying to save to a protected "
                                      "folder.\nTry saving to your Documents folder instead.";
        QTest::newRow("elsewhere") << "/proc/no/lib.ckw"
                                   << "The library failed to save";
    }
    void saveFailureTexts()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        // "C:/Program Files" is a relative name here: put it under a file so
        // its folder cannot be made.
        QString target = path;
        if (path.startsWith(QStringLiteral("C:/")))
        {
            // A plain file named "C:" blocks the folder of that name. The relative name is
            // resolved on opening, after setCurrent has moved to the temporary folder.
            QFile blocker(QStringLiteral("C:"));
            QVERIFY(QDir::setCurrent(dir->path()));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        CutLibraryWidget panel;
        CutLibrary::Current().AddEntry("Oak", 3.0f, "cut", QString(), Setting(CutType_Line), false);
        ScriptedFileDialog files;
        files.Reply({target});
        QVERIFY(!panel.SaveLibrary(true));
        QCOMPARE(boxes->boxes, QStringList{QStringLiteral("Library save failed | ") + text});
        // After a failed save the library must still count as changed and have no path, or the
        // entry would look stored.
        QVERIFY(CutLibrary::Current().modified);
        QVERIFY(CutLibrary::Current().path.isEmpty());
    }

    // An unload saves a changed library first. When that fails it stops there, keeps both entries
    // and does not go on to ask about forgetting the path.
    void unloadWhoseSaveFailsKeepsLibrary()
    {
        const QString p = WriteLibrary("lib.ckw", {{"Oak", 3.0f, "cut"}});
        CutLibraryWidget panel;
        panel.LoadLibrary(p);
        panel.UpdateLibraryChoices();
        CutLibrary::Current().AddEntry("Pine", 3.0f, "cut", QString(), Setting(CutType_Line), false);
        // The library's file now sits where its folder cannot be written.
        CutLibrary::Current().path = QStringLiteral("/proc/none/lib.ckw");
        QVERIFY(!panel.UnloadLibrary(true));
        QCOMPARE(CutLibrary::Current().entriesById.size(), 2);
        QVERIFY(boxes->Titles().contains(QStringLiteral("Library save failed")));
        QVERIFY(!boxes->Titles().contains(QStringLiteral("Unload Material Library")));
    }

    void noLibraryChoiceUnloadsWithoutAsking()
    {
        const QString p = WriteLibrary("lib.ckw", {{"Oak", 3.0f, "cut"}}, "Shop");
        CutLibraryWidget panel;
        panel.LoadLibrary(p);
        QCOMPARE(panel.cmbLibraryChoice->currentText(), QStringLiteral("Shop"));
        QVERIFY(panel.pbUnload->isEnabled());
        // Row 0 is <No Library>; choosing it unloads and clears the device's link without the
        // question that UnloadLibrary(true) may ask.
        panel.cmbLibraryChoice->setCurrentIndex(0);
        QVERIFY(CutLibrary::Current().entriesById.isEmpty());
        QVERIFY(CutLibrary::Current().path.isEmpty());
        QVERIFY(scope->device.lastDevLibraryPath.isEmpty());
        QCOMPARE(boxes->boxes, QStringList());
        QVERIFY(!panel.pbUnload->isEnabled());
        QCOMPARE(panel.twCuts->topLevelItemCount(), 0);
    }

    // The question about forgetting the path comes when no other device uses the library. In the
    // first round the other record still links to it, so the path stays listed; in the second that
    // link is cleared and Yes removes the path.
    void forgetOnlyForLastUser()
    {
        const QString p = WriteLibrary("lib.ckw", {{"Oak", 3.0f, "cut"}});
        auto* other = new DeviceRecord;
        other->lastDevLibraryPath = p;
        scope->prefs.DeviceList.append(other);
        CutLibraryWidget panel;
        panel.LoadLibrary(p);
        QVERIFY(panel.UnloadLibrary(true));
        QCOMPARE(boxes->boxes, QStringList());
        QCOMPARE(scope->prefs.MaterialLibraries, QStringList{p});

        panel.LoadLibrary(p);
        other->lastDevLibraryPath.clear();
        boxes->answers = {true};
        QVERIFY(panel.UnloadLibrary(true));
        QCOMPARE(boxes->Titles(), QStringList{"Unload Material Library"});
        QVERIFY(scope->prefs.MaterialLibraries.isEmpty());
    }

    // While a device switch is active the first failed load is reported and the second stays
    // silent. The test then resets both flags by hand.
    void loadFailuresDuringSwitch()
    {
        CutLibraryWidget panel;
        panel.deviceSwitchActive = true;
        panel.LoadLibrary(File("gone.ckw"));
        panel.LoadLibrary(File("gone2.ckw"));
        QCOMPARE(boxes->boxes, QStringList{QStringLiteral("Library load failed | The library failed to load (%1) | "
                                                          "Unlink Library")
                                               .arg(File("gone.ckw"))});
        panel.deviceSwitchActive = false;
        panel.loadFailureReported = false;

        // Unlink drops the device's link and offers to forget the path.
        scope->device.lastDevLibraryPath = File("gone.ckw");
        scope->prefs.MaterialLibraries = {File("gone.ckw")};
        boxes->unlink = true;
        // Answers the question about forgetting the path, which follows the action box.
        boxes->answers = {true};
        panel.LoadLibrary(File("gone.ckw"));
        QVERIFY(scope->device.lastDevLibraryPath.isEmpty());
        QVERIFY(scope->prefs.MaterialLibraries.isEmpty());
    }

    void refillAndRename()
    {
        const QString p = WriteLibrary("lib.ckw", {{"Oak", 3.0f, "cut"}});
        const QByteArray bytes = ReadAll(p);
        // Moved aside, so the list is filled while the file is absent and moved back before the
        // refill.
        QVERIFY(QFile::rename(p, p + ".away"));
        scope->prefs.MaterialLibraries = {p};
        CutLibraryWidget panel;
        panel.UpdateLibraryChoices();
        QCOMPARE(panel.cmbLibraryChoice->itemText(1), QStringLiteral("(File Missing) lib"));
        QCOMPARE(panel.cmbLibraryChoice->itemData(1, Qt::ToolTipRole).toString(), p);
        QVERIFY(QFile::rename(p + ".away", p));
        // The request for the context menu makes the panel refill the list, which now finds the
        // file.
        emit panel.cmbLibraryChoice->customContextMenuRequested(QPoint());
        QCOMPARE(panel.cmbLibraryChoice->itemText(1), QStringLiteral("lib"));

        panel.cmbLibraryChoice->setCurrentIndex(1);
        QCOMPARE(CutLibrary::Current().path, p);
        // isVisible() is false for children of a window that is not shown, so the checks below
        // need this.
        panel.show();
        QTest::mouseClick(panel.pbRename, Qt::LeftButton);
        QVERIFY(panel.txtLibName->isVisible());
        QVERIFY(!panel.cmbLibraryChoice->isVisible());
        QCOMPARE(panel.txtLibName->selectedText(), QStringLiteral("lib"));
        QCOMPARE(panel.pbRename->text(), QStringLiteral("Save"));
        panel.txtLibName->setText(QStringLiteral("Workshop"));
        QTest::keyClick(panel.txtLibName, Qt::Key_Return);
        QVERIFY(!panel.txtLibName->isVisible());
        QCOMPARE(panel.cmbLibraryChoice->itemText(1), QStringLiteral("Workshop"));
        QVERIFY(ReadAll(p).contains("DisplayName=\"Workshop\""));
        QVERIFY(ReadAll(p) != bytes);
    }

    // A file cut in the middle keeps its bytes through an unload, a device
    // switch and an entry edit; the explicit save keeps a copy first.
    void damagedFileUntouchedUntilExplicitSave()
    {
        const QString p = WriteLibrary("lib.ckw", {{"Oak", 3.0f, "a"}, {"Oak", 4.0f, "b"}, {"Oak", 5.0f, "c"}});
        QByteArray text = ReadAll(p);
        // Cuts inside the third entry: a and b stay whole, c is incomplete.
        text.truncate(text.indexOf("Desc=\"c\"") + 20);
        {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        }
        CutLibraryWidget panel;
        panel.LoadLibrary(p);
        QCOMPARE(CutLibrary::Current().entriesById.size(), 2);
        QCOMPARE(boxes->Titles(), QStringList{"Library damaged"});

        Select(panel, EntryNode(panel.twCuts, "Oak", 0, 0));
        QTest::mouseClick(panel.pbDuplicate, Qt::LeftButton);
        panel.leDescription->setText(QStringLiteral("renamed"));
        QTest::mouseClick(panel.pbOK, Qt::LeftButton);
        // The duplicate and the rename changed the library, yet the file keeps its bytes: edits do
        // not save by themselves over a damaged file.
        QCOMPARE(ReadAll(p), text);

        // A device switch: unload for a device without a library.
        panel.deviceSwitchActive = true;
        // Has to succeed without writing, although the library holds edits that were not saved.
        QVERIFY(panel.UnloadLibrary(false));
        panel.deviceSwitchActive = false;
        QCOMPARE(ReadAll(p), text);

        // Loaded again, so the save below writes the two entries read from the file and not the
        // earlier copy.
        panel.LoadLibrary(p);
        QVERIFY(panel.SaveLibrary(false));
        QCOMPARE(ReadAll(p + ".damaged"), text);
        CutLibrary back;
        QVERIFY(back.Load(p));
        QCOMPARE(back.entriesById.size(), 2);
        QVERIFY(!back.damaged);
    }

    void doubleClickOpensDialogOnUnlocked()
    {
        CutLibrary& lib = CutLibrary::Current();
        lib.AddEntry("Oak", 3.0f, "cut", QString(), Setting(CutType_Line, 12.0f), false);
        lib.AddEntry("Oak", 3.0f, "locked", QString(), Setting(CutType_Line), true);
        CutLibraryWidget panel;
        panel.RebuildTree(false);
        QStringList seen;
        // The dialog blocks the test while it is open, so its closing is scheduled before the
        // signal is sent. After 50 ms the timer, run by the dialog's own event loop, notes the
        // class name and rejects it.
        auto watch = [&]()
        {
            QTimer::singleShot(50, this,
                               [&]()
                               {
                                   if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                                   {
                                       seen << d->metaObject()->className();
                                       d->reject();
                                   }
                               });
        };
        QTreeWidgetItem* locked = EntryNode(panel.twCuts, "Oak", 0, 1);
        QCOMPARE(locked->text(0), QStringLiteral("locked"));
        Select(panel, locked);
        watch();
        emit panel.twCuts->itemDoubleClicked(locked, 0);
        // Waits past the 50 ms, so the timer has run and found no dialog.
        QTest::qWait(100);
        QCOMPARE(seen, QStringList());
        QTreeWidgetItem* open = EntryNode(panel.twCuts, "Oak", 0, 0);
        Select(panel, open);
        watch();
        emit panel.twCuts->itemDoubleClicked(open, 0);
        // Needs no wait: the emit returns after the timer has rejected the dialog.
        QCOMPARE(seen, QStringList{"CutSettingEdit"});
    }
};

QTEST_MAIN(TestCutLibraryWidget)
#include "tst_cutlibrarywidget.moc"
