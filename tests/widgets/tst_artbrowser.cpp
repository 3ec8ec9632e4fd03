/*
 * Drives the art browser widget with real library files in a temporary folder and checks three
 * things against each other: what the widgets show, what the files hold, and what the user was
 * asked. init() builds new preferences, fakes, a project and a browser for each test, and
 * cleanup() takes them down with the browser first. Most tests write files with MakeLibrary, open
 * them with Show, act, and read the file again with EntryNames. Message boxes, the name prompt and
 * file dialogs are answered from queues, so a test fills in the answers before the action that
 * asks.
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "widgets/ArtBrowser.h"
#include "widgets/ArtLibrary.h"
#include "widgets/FileCommands.h"

#include "support/ArtLibraryFixtures.h"
#include "support/ImageFixtures.h"
#include "support/TestSupport.h"
#include "support/WidgetFakes.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace
{
// A browser whose drags come from where the test says: a drag made by the
// test has no source of its own.
class TestBrowser : public ArtBrowser
{
public:
    // The list widget for a graphic dragged inside the browser, null for files that come from
    // another program.
    QObject* source = nullptr;

protected:
    QObject* DragSource(const QDropEvent*) const override { return source; }
};

// Counts hidden items as well; VisibleItems below leaves out those that a search has hidden.
QStringList ItemTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

QStringList VisibleItems(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (!list->item(i)->isHidden())
            texts.append(list->item(i)->text());
    return texts;
}

QStringList VisibleRows(const QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (!tree->topLevelItem(i)->isHidden())
            texts.append(tree->topLevelItem(i)->text(0));
    return texts;
}

// Empties the selection before the shapes it names are gone.
struct SelectionReset
{
    // Declare the reset after the shapes: locals are destroyed in reverse order, so the selection
    // is emptied first, also when a failed check leaves the test early.
    SelectionHolder& holder;
    ~SelectionReset() { holder.Clear(); }
};

// Loads the file anew instead of asking the open library, so it shows what was really saved. A
// file that does not load gives an empty list, the same as a library without graphics.
QStringList EntryNames(const QString& path)
{
    ArtLibrary library;
    QStringList names;
    if (library.Load(path))
        for (const ArtLibraryEntry& e : library.entries)
            names.append(e.name);
    return names;
}
} // namespace

class TestArtBrowser : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The code under test reaches the preferences and the project through global pointers to these
    // objects, so they have to outlive the browser. cleanup() sees to that order.
    std::unique_ptr<AppPrefs> m_prefs;
    std::unique_ptr<RecordingBoxes> m_boxes;
    std::unique_ptr<RecordingWindow> m_window;
    std::unique_ptr<ScriptedFileDialog> m_dialog;
    std::unique_ptr<Project> m_project;
    std::unique_ptr<TestBrowser> m_browser;
    SelectionHolder m_selection;
    QStringList m_names; // answers of the name prompt; a null string cancels
    // One entry per question, in the order title, prompt, maximum length, proposed name. Index 3
    // is therefore the name the browser offered.
    QList<QStringList> m_prompts;

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Finds a widget by its object name and type; a name that does not match gives null.
    template <typename T> T* Child(const char* name) const
    {
        return m_browser->findChild<T*>(QString::fromLatin1(name));
    }
    QListWidget* List() const { return Child<QListWidget>("lwContent"); }
    QTreeWidget* Libraries() const { return Child<QTreeWidget>("twLibs"); }

    // A library file with a w x h rectangle per name.
    QString MakeLibrary(const QString& file, const QStringList& names, float w = 20.0f, float h = 10.0f)
    {
        // Writes the library through its own object and lets that go, so the browser later opens
        // the file as one it has not seen. A failure at any step gives a null string instead of a
        // path.
        ArtLibrary library;
        if (!library.Create(Path(file)))
            return QString();
        for (const QString& n : names)
        {
            std::unique_ptr<PathShape> shape(RectanglePath(0.0f, 0.0f, w, h));
            if (!library.AddShapes({shape.get()}, n))
                return QString();
        }
        return library.Save() ? Path(file) : QString();
    }
    // Opens the files through the preferences and selects the row of `select`.
    void Show(const QStringList& paths, int select = 0)
    {
        // `select` counts rows of the tree, which are sorted by name, not positions in `paths`.
        // Pass -1 to leave the tree without a selection.
        m_prefs->ArtLibraries = paths;
        m_browser->ReloadFromPrefs();
        if (select >= 0 && select < Libraries()->topLevelItemCount())
            Libraries()->setCurrentItem(Libraries()->topLevelItem(select));
    }
    QPoint RowPoint(int row) const
    {
        QTreeWidget* tree = Libraries();
        // The item's rectangle counts from the tree's viewport, while the drag events go to the
        // browser, so the centre is mapped from one to the other.
        const QRect r = tree->visualItemRect(tree->topLevelItem(row));
        return tree->viewport()->mapTo(m_browser.get(), r.center());
    }
    QPoint ListPoint() const { return List()->mapTo(m_browser.get(), List()->rect().center()); }

    // Drags graphic `row` of the list onto library row `target`.
    bool DragGraphic(int row, int target, Qt::KeyboardModifiers modifiers, Qt::DropAction* proposed = nullptr)
    {
        // The data comes from the list's own model, so it has the format of a drag started by
        // hand. mimeData() hands over ownership, hence the unique_ptr.
        std::unique_ptr<QMimeData> data(List()->model()->mimeData({List()->model()->index(row, 0)}));
        // Set before the first event, so that DragSource names the list for the enter, the move
        // and the drop.
        m_browser->source = List();
        const QPoint at = RowPoint(target);
        // Enter, move and drop follow in the order Qt sends them. Each offers both copy and move,
        // which leaves the choice between them to the browser and the modifiers.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(m_browser.get(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(m_browser.get(), &move);
        // A refused move is given as IgnoreAction, whatever action the event still carries.
        if (proposed)
            *proposed = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
        // Sent even if the move was refused, which Qt would not do in a real drag. The drop
        // handler has to refuse by itself.
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(m_browser.get(), &drop);
        return drop.isAccepted();
    }
    void DropFiles(const QStringList& files, const QPoint& at)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls.append(QUrl::fromLocalFile(f));
        data.setUrls(urls);
        // Qt names no source for a drag that comes from another program. Only copying is offered
        // here, so a file is never moved away.
        m_browser->source = nullptr;
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_browser.get(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_browser.get(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_browser.get(), &drop);
    }
    QString SvgFile(const QString& name)
    {
        // A small drawing with one 6 x 4 rectangle. The file name matters to the tests: "dropped
        // drawing.svg" becomes the graphic "dropped drawing".
        const QString path = Path(name);
        WriteBytes(path, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" height=\"10mm\" "
                         "viewBox=\"0 0 10 10\"><rect width=\"6\" height=\"4\"/></svg>");
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        InitLayerTables();
        // The holder is a member that lives through all tests, so it is registered once; cleanup()
        // empties it between them.
        SetSelectionHolder(&m_selection);
        SetArtNamePrompt(
            [this](const QString& title, const QString& prompt, int maxLength, QString& name)
            {
                // Recorded before the answer is written into `name`, so the entry keeps the
                // proposal.
                m_prompts.append({title, prompt, QString::number(maxLength), name});
                // An unexpected question counts as cancelled instead of waiting for a user. Its
                // entry in m_prompts still shows that it was asked.
                if (m_names.isEmpty())
                    return false;
                const QString answer = m_names.takeFirst();
                if (answer.isNull())
                    return false;
                name = answer;
                return true;
            });
    }
    void cleanupTestCase()
    {
        // The prompt function captures this object, so it has to be taken out before the object
        // goes.
        SetArtNamePrompt({});
        SetSelectionHolder(nullptr);
        FreeLayerTables();
    }
    void init()
    {
        // The browser comes last in this function because the preferences, the fakes and the
        // project must be in place when it is created.
        m_prefs = std::make_unique<AppPrefs>();
        SetAppPrefs(m_prefs.get());
        m_boxes = std::make_unique<RecordingBoxes>();
        m_window = std::make_unique<RecordingWindow>();
        m_dialog = std::make_unique<ScriptedFileDialog>();
        m_project = std::make_unique<Project>();
        SetCurrentProject(m_project.get());
        m_names.clear();
        m_prompts.clear();
        m_browser = std::make_unique<TestBrowser>();
        m_browser->resize(900, 500);
        m_browser->show();
        // Row positions are needed for the drags, and they are settled only once the window has
        // been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_browser.get()));
    }
    void cleanup()
    {
        // The browser goes before anything it may still use: the open libraries, the project, the
        // fakes and the preferences. The global pointers are set to null before their objects are
        // deleted.
        m_browser.reset();
        ArtLibraries::CloseAll();
        m_selection.Clear();
        SetCurrentProject(nullptr);
        m_project.reset();
        m_dialog.reset();
        m_window.reset();
        m_boxes.reset();
        SetAppPrefs(nullptr);
        m_prefs.reset();
        // graphicTexts switches to inches; without this the tests after it would see other sizes.
        GetAppGlobals().units.SetUnits(0);
    }

    void startsEmpty()
    {
        QCOMPARE(Child<QLabel>("lblIconSize")->text(), QStringLiteral("64 x 64"));
        QCOMPARE(List()->iconSize(), QSize(64, 64));
        // The button's name is also the failure message, as the loop would not tell otherwise
        // which one was enabled.
        for (const char* name : {"pbDeleteGraphic", "pbUnloadLibrary", "pbAddToProject", "pbImportFromFile",
                                 "pbImportFromProject"})
            QVERIFY2(!Child<QPushButton>(name)->isEnabled(), name);
        QVERIFY(Child<QPushButton>("pbNewLibrary")->isEnabled());
        QVERIFY(Child<QPushButton>("pbDeleteLibrary")->isHidden());
        QCOMPARE(m_browser->windowTitle(), QStringLiteral("Art Library"));
        QCOMPARE(Child<QLineEdit>("leSearch")->placeholderText(), QStringLiteral("Search..."));
    }

    void iconSizes_data()
    {
        // The slider counts steps, not pixels: step 2 stands for 32 pixels and step 8, the largest
        // tried here, for 256.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("size");
        QTest::newRow("0") << 0 << 16;
        QTest::newRow("2") << 2 << 32;
        QTest::newRow("5") << 5 << 96;
        QTest::newRow("8") << 8 << 256;
    }

    void iconSizes()
    {
        QFETCH(int, value);
        QFETCH(int, size);
        Child<QSlider>("hsIconSize")->setValue(value);
        // arg() fills both places with the same number, so 32 gives "32 x 32".
        QCOMPARE(Child<QLabel>("lblIconSize")->text(), QStringLiteral("%1 x %1").arg(size));
        QCOMPARE(List()->iconSize(), QSize(size, size));
    }

    void librariesFromPrefs()
    {
        const QString b = MakeLibrary("b lib.kwart", {"one"});
        const QString a = MakeLibrary("A lib.kwart", {"two", "three"});
        // Three paths but two rows: the file that does not exist is passed over. The rows are
        // sorted by name, so "A lib" comes first though it was given last.
        Show({b, Path("missing.kwart"), a}, -1);
        QCOMPARE(Libraries()->topLevelItemCount(), 2);
        QCOMPARE(Libraries()->topLevelItem(0)->text(0), QStringLiteral("A lib"));
        QCOMPARE(Libraries()->topLevelItem(0)->toolTip(0), a);
        QVERIFY(Libraries()->selectedItems().isEmpty());
        QCOMPARE(m_browser->CurrentLibrary(), nullptr);

        Libraries()->setCurrentItem(Libraries()->topLevelItem(0));
        // The graphics are sorted as well; they were added as "two", "three".
        QCOMPARE(ItemTexts(List()), (QStringList{"three", "two"}));
        QVERIFY(Child<QPushButton>("pbUnloadLibrary")->isEnabled());
        QVERIFY(Child<QPushButton>("pbImportFromFile")->isEnabled());
        // Importing from the project needs a library and a selection in the project. The library
        // is there, and the next line supplies the other half.
        QVERIFY(!Child<QPushButton>("pbImportFromProject")->isEnabled());
        m_browser->SetSelectionAvailable(true);
        QVERIFY(Child<QPushButton>("pbImportFromProject")->isEnabled());

        // Applying the preferences again starts afresh.
        Show({b}, -1);
        // One library, not two or three: the reload closes those that were open before it opens
        // the listed ones.
        QCOMPARE(ArtLibraries::Count(), 1);
        QCOMPARE(List()->count(), 0);
        QCOMPARE(m_browser->CurrentLibrary(), nullptr);
    }

    void graphicTexts_data()
    {
        // The tooltip rounds to two decimals and the info label shows up to six digits. 20 mm are
        // 20 / 25.4 = 0.787402 inches, so the tooltip says 0.79.
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("info");
        QTest::newRow("millimetres") << 0 << "rect"
                                     << "rect - 20.00 x 10.00"
                                     << "rect - 20mm x 10mm";
        QTest::newRow("inches") << 2 << "rect"
                                << "rect - 0.79 x 0.39"
                                << "rect - 0.787402in x 0.393701in";
        // The tooltip is rich text, so the name has to be escaped there. The info label is set to
        // plain text and takes the name as it is.
        QTest::newRow("markup shows literally") << 0 << "<b>x</b>"
                                                << "&lt;b&gt;x&lt;/b&gt; - 20.00 x 10.00"
                                                << "<b>x</b> - 20mm x 10mm";
    }

    void graphicTexts()
    {
        QFETCH(int, units);
        QFETCH(QString, name);
        QFETCH(QString, tip);
        QFETCH(QString, info);
        // Set before Show, because the tooltips are checked as the list first built them.
        GetAppGlobals().units.SetUnits(units);
        Show({MakeLibrary("texts.kwart", {name})});
        QListWidgetItem* item = List()->item(0);
        QVERIFY(item);
        // The thumbnail is embedded in the tooltip as PNG data, so only its beginning is compared
        // here and the text behind it on the next line.
        QVERIFY(item->toolTip().startsWith(QStringLiteral("<img src=\"data:image/png;base64,")));
        QVERIFY(item->toolTip().endsWith(QStringLiteral("\"><br>") + tip));
        QVERIFY(!item->icon().isNull());
        QLabel* label = Child<QLabel>("lblInfo");
        // Opening a library selects no graphic, so the label stays empty until a row is chosen.
        QCOMPARE(label->text(), QString());
        List()->setCurrentRow(0);
        QCOMPARE(label->text(), info);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(Child<QPushButton>("pbDeleteGraphic")->isEnabled());
        QVERIFY(Child<QPushButton>("pbAddToProject")->isEnabled());
        List()->clearSelection();
        QCOMPARE(label->text(), QString());
        QVERIFY(!Child<QPushButton>("pbDeleteGraphic")->isEnabled());
    }

    void thumbnailsThatDoNotDecode()
    {
        // Thumbnail bytes that are no picture.
        QByteArray blob("not a png");
        QVERIFY(WriteBytes(Path("odd.kwart"), RawLibrary(8 + 9, 1, blob, {{"odd", 8, 9, 8, 0, 1, 1}})));
        Show({Path("odd.kwart")});
        QListWidgetItem* item = List()->item(0);
        QVERIFY(item);
        // The placeholder is recognised by one pixel near the top of its middle column, with both
        // pictures brought to 64 x 64.
        const QImage shown = item->icon().pixmap(64, 64).toImage();
        const QImage ban = QImage(QStringLiteral(":/res/icons/ban-128.png")).scaled(64, 64);
        QCOMPARE(shown.pixelColor(32, 6), ban.pixelColor(32, 6));
        QVERIFY(!item->toolTip().isEmpty());

        // A file that is gone when the list is built: no icon, no tip.
        const QString path = MakeLibrary("gone.kwart", {"g"});
        Show({path});
        // The library is already open, so its names are still in memory. Only what has to be read
        // from the file, the thumbnail, is lost when the list is built again.
        QFile::remove(path);
        m_browser->RefreshContents();
        QCOMPARE(ItemTexts(List()), QStringList{"g"});
        QVERIFY(List()->item(0)->icon().isNull());
        QVERIFY(List()->item(0)->toolTip().isEmpty());
    }

    void search()
    {
        const QString first = MakeLibrary("first.kwart", {"Star", "box", "STONE"});
        const QString second = MakeLibrary("second.kwart", {"circle"});
        const QString empty = MakeLibrary("third.kwart", {});
        // The third library is empty, which matters for the rows after the search below.
        Show({first, second, empty});
        QCOMPARE(VisibleRows(Libraries()), (QStringList{"first", "second", "third"}));
        // Letter case does not count: "st" finds both "Star" and "STONE". The second library holds
        // only "circle" and its row goes.
        Child<QLineEdit>("leSearch")->setText(QStringLiteral("st"));
        QCOMPARE(VisibleRows(Libraries()), QStringList{"first"});
        QCOMPARE(VisibleItems(List()), (QStringList{"Star", "STONE"}));
        Child<QLineEdit>("leSearch")->clear();
        // The empty library showed before the first search, but it holds nothing that could match
        // and stays hidden after the search is cleared.
        QCOMPARE(VisibleRows(Libraries()), (QStringList{"first", "second"}));
        QCOMPARE(VisibleItems(List()), (QStringList{"box", "Star", "STONE"}));
        // A list built while a search is on hides what does not match.
        Child<QLineEdit>("leSearch")->setText(QStringLiteral("circ"));
        // Choosing another library builds the list anew while the search text stays, so the filter
        // has to be applied to the new items too.
        Libraries()->setCurrentItem(Libraries()->topLevelItem(1));
        QCOMPARE(VisibleItems(List()), QStringList{"circle"});
    }

    void dragGraphicsBetweenLibraries()
    {
        const QString source = MakeLibrary("source.kwart", {"arrow", "bolt"});
        const QString target = MakeLibrary("target.kwart", {"cog"});
        // The rows are sorted, so row 0 is the source and row 1 the target in the drags below. The
        // source is also the library whose graphics are listed.
        Show({source, target});
        QCOMPARE(m_browser->CurrentLibrary()->path, source);

        // Onto its own library: refused.
        Qt::DropAction proposed = Qt::MoveAction;
        // `proposed` starts as a move, so the IgnoreAction checked next must come from the refused
        // drag.
        QVERIFY(!DragGraphic(0, 0, Qt::NoModifier, &proposed));
        QCOMPARE(proposed, Qt::IgnoreAction);
        QCOMPARE(EntryNames(source), (QStringList{"arrow", "bolt"}));

        // With Shift: a copy.
        QVERIFY(DragGraphic(0, 1, Qt::ShiftModifier, &proposed));
        QCOMPARE(proposed, Qt::CopyAction);
        QCOMPARE(EntryNames(target), (QStringList{"arrow", "cog"}));
        // A copy leaves the source file as it was; the list, which shows the source, must not
        // change either.
        QCOMPARE(EntryNames(source), (QStringList{"arrow", "bolt"}));
        QCOMPARE(ItemTexts(List()), (QStringList{"arrow", "bolt"}));

        // Without: a move.
        QVERIFY(DragGraphic(1, 1, Qt::NoModifier, &proposed));
        QCOMPARE(proposed, Qt::MoveAction);
        QCOMPARE(EntryNames(target), (QStringList{"arrow", "bolt", "cog"}));
        // The move is complete only when both files are saved: "bolt" is in the target and gone
        // from the source. It is dragged instead of "arrow", which the target already has from the
        // copy.
        QCOMPARE(EntryNames(source), QStringList{"arrow"});
        QCOMPARE(ItemTexts(List()), QStringList{"arrow"});
        QVERIFY(m_boxes->boxes.isEmpty());

        // The highlight goes once the drag leaves.
        QCOMPARE(Libraries()->topLevelItem(1)->background(0), QBrush());
    }

    void dropFiles()
    {
        const QString library = MakeLibrary("drops.kwart", {});
        const QString other = MakeLibrary("other.kwart", {"x"});
        Show({library});
        const QString drawing = SvgFile("dropped drawing.svg");
        // The place of the drop decides. On the list of graphics the drawing is imported and the
        // library file ignored, so still one library is open.
        DropFiles({drawing, other}, ListPoint());
        QCOMPARE(EntryNames(library), QStringList{"dropped drawing"});
        QCOMPARE(ArtLibraries::Count(), 1);
        QCOMPARE(ItemTexts(List()), QStringList{"dropped drawing"});

        // On the tree of libraries it is the other way round: the library file is opened and the
        // drawing is not imported.
        DropFiles({SvgFile("second.svg"), other}, RowPoint(0));
        QCOMPARE(ArtLibraries::Count(), 2);
        QCOMPARE(EntryNames(library), QStringList{"dropped drawing"});
        // The library just opened becomes the selected one.
        QCOMPARE(Libraries()->selectedItems().value(0)->toolTip(0), other);
    }

    void deleting()
    {
        const QString path = MakeLibrary("delete.kwart", {"a", "b", "c"});
        Show({path});
        List()->setCurrentRow(1);
        // The answer is queued before the click, as the question is asked and answered inside the
        // call.
        m_boxes->yesNo = {false};
        m_browser->on_pbDeleteGraphic_clicked();
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes.at(0).title, QStringLiteral("Delete Graphic?"));
        QCOMPARE(m_boxes->boxes.at(0).text,
                 QStringLiteral("Are you sure you want to delete 'b' from the library?"));
        QCOMPARE(m_boxes->boxes.at(0).defaultIndex, 0); // No is the default
        QCOMPARE(EntryNames(path), (QStringList{"a", "b", "c"}));

        // The Delete key asks as well.
        List()->setFocus();
        // The graphic "b" is still selected after the first refusal, so the key acts on the same
        // row.
        m_boxes->yesNo = {true};
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(m_boxes->boxes.size(), 2);
        QCOMPARE(EntryNames(path), (QStringList{"a", "c"}));
        QCOMPARE(ItemTexts(List()), (QStringList{"a", "c"}));

        // Ctrl+Delete does not.
        List()->setCurrentRow(0);
        QTest::keyClick(List(), Qt::Key_Delete, Qt::ControlModifier);
        // Still two boxes, so no question was asked, yet the graphic is gone from the file and the
        // list.
        QCOMPARE(m_boxes->boxes.size(), 2);
        QCOMPARE(EntryNames(path), QStringList{"c"});
        QCOMPARE(ItemTexts(List()), QStringList{"c"});

        // Nothing selected: nothing.
        List()->clearSelection();
        m_browser->on_pbDeleteGraphic_clicked();
        QCOMPARE(m_boxes->boxes.size(), 2);
    }

    void importsSaveOnTheWay()
    {
        // Pictures of noise, which no compression shrinks.
        const QString picture = Path("noise.png");
        QVERIFY(GreyNoise(2500, 2500, 7, 3780).save(picture));
        ArtLibrary scratch;
        QVERIFY(scratch.Create(Path("scratch.kwart")));
        QVERIFY(scratch.ImportFile(picture));
        // The size of one picture that waits to be saved, measured with a library that is never
        // written to by the browser.
        const qint64 each = scratch.PendingSize();
        QVERIFY(each > 1000000);
        // The division rounds down, so one picture more is needed to pass the threshold and
        // another to remain after the save on the way. With a threshold of 10 and pictures of 3
        // this gives 10 / 3 + 2 = 5: four make 12 and pass it, and the fifth is left for the last
        // save.
        const int count = int(ArtBrowser::ImportSaveThreshold / each) + 2;
        QStringList files;
        for (int i = 0; i < count; ++i)
        {
            files.append(Path(QStringLiteral("noise%1.png").arg(i)));
            // Copies under names of their own, so that each becomes a separate graphic.
            QVERIFY(QFile::copy(picture, files.last()));
        }
        const QString path = MakeLibrary("big.kwart", {});
        Show({path});
        // What the disk holds while the import runs.
        qint64 largestOnTheWay = 0;
        bool running = true;
        QTimer probe;
        // A timer of 0 fires whenever the event loop turns, so the file can be measured only
        // because the import lets events through. `running` keeps out anything measured
        // afterwards.
        connect(&probe, &QTimer::timeout,
                [&]
                {
                    if (running)
                        largestOnTheWay = std::max(largestOnTheWay, QFileInfo(path).size());
                });
        probe.start(0);
        m_browser->ImportFiles(files);
        running = false;
        // The file passed the threshold while the import still ran, which takes a save before the
        // end.
        QVERIFY2(largestOnTheWay > ArtBrowser::ImportSaveThreshold,
                 qPrintable(QString::number(largestOnTheWay)));
        // The final file is larger still, so the size above was not simply that of the finished
        // file.
        QVERIFY(largestOnTheWay < QFileInfo(path).size());
        QCOMPARE(EntryNames(path).size(), count);
        QCOMPARE(List()->count(), count);
        QCOMPARE(m_browser->CurrentLibrary()->PendingSize(), 0);
    }

    // While a drawing is read into a library the window goes on taking
    // input, but the library stays open until the read ended: Unload is
    // refused, a reload from the preferences waits for the read.
    void libraryStaysDuringARead_data()
    {
        // One body serves both cases: false presses Unload during the read, true reloads the
        // preferences.
        QTest::addColumn<bool>("reload");
        QTest::newRow("Unload") << false;
        QTest::newRow("reload from the preferences") << true;
    }
    void libraryStaysDuringARead()
    {
        QFETCH(bool, reload);
        QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300mm\" height=\"300mm\" "
                         "viewBox=\"0 0 300 300\">\n";
        // 5000 small paths make the read last long enough for the timer to find it running. They
        // are spread over a grid 290 wide: path 300 starts at 300 % 290 = 10 and 300 / 290 = 1.
        for (int i = 0; i < 5000; ++i)
            svg += "<path fill=\"none\" stroke=\"#ff0000\" d=\"M" + QByteArray::number(i % 290) + ' ' +
                   QByteArray::number((i / 290) % 290) + " l3 2 1 4 -2 1z\"/>\n";
        svg += "</svg>\n";
        const QString drawing = Path("paths.svg");
        QFile file(drawing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(svg), svg.size());
        file.close();
        const QString path = MakeLibrary("read.kwart", {});
        const QString other = MakeLibrary("other.kwart", {QStringLiteral("a")});
        Show({path});
        QVERIFY(m_browser->CurrentLibrary());
        QCOMPARE(m_browser->CurrentLibrary()->path, path);
        bool used = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout,
                [&]
                {
                    // Acts once only, and only while a read is under way. A tick before or after
                    // it would test an ordinary unload or reload.
                    if (used || !FileReadRunning())
                        return;
                    used = true;
                    if (reload)
                    {
                        m_prefs->ArtLibraries = {other};
                        m_browser->ReloadFromPrefs();
                    }
                    else
                    {
                        Child<QPushButton>("pbUnloadLibrary")->click();
                    }
                });
        probe.start(5);
        m_browser->ImportFiles({drawing});
        probe.stop();
        // Without this a quick machine could pass the test with nothing tried.
        QVERIFY2(used, "the read ended before the browser was used");
        if (reload)
        {
            // Once the read ended the libraries of the preferences come.
            QTRY_COMPARE(Libraries()->topLevelItemCount(), 1);
            // ImportFiles has returned, but the delayed reload may still wait for the event loop,
            // so the result is polled for.
            QTRY_COMPARE(Libraries()->topLevelItem(0)->toolTip(0), other);
            return;
        }
        // Unload was refused: the library is still open, and the drawing arrived in the file as
        // well as in the list.
        QCOMPARE(Libraries()->topLevelItemCount(), 1);
        QCOMPARE(Libraries()->topLevelItem(0)->toolTip(0), path);
        QCOMPARE(EntryNames(path).size(), 1);
        QCOMPARE(List()->count(), 1);
    }

    void addSelection()
    {
        const QString path = MakeLibrary("add.kwart", {});
        Show({path});
        // The project's file name without its ending is what the prompt is expected to propose.
        m_project->filePath = Path("My Design.kwrk");
        // The widths differ, 4 against 9, so the width of the saved graphic tells which of the two
        // shapes it holds.
        std::unique_ptr<PathShape> small(RectanglePath(0, 0, 4, 2));
        std::unique_ptr<PathShape> large(RectanglePath(0, 0, 9, 9));
        SelectionReset reset{m_selection};
        m_selection.SetSelection({small.get()});
        m_names = {QStringLiteral("logo")};
        m_browser->on_pbImportFromProject_clicked();
        QCOMPARE(m_prompts.at(0), (QStringList{"Enter a name for your graphic", "Name:", "52", "My Design"}));
        QCOMPARE(EntryNames(path), QStringList{"logo"});
        QCOMPARE(ItemTexts(List()), QStringList{"logo"});
        QCOMPARE(List()->currentRow(), 0);

        // The name in use: the user declines, then accepts the replacement.
        m_selection.SetSelection({large.get()});
        // "LOGO" collides with the stored "logo", because letter case does not count. Two names
        // and two answers are queued for the two calls below.
        m_names = {QStringLiteral("LOGO"), QStringLiteral("LOGO")};
        m_boxes->yesNo = {false, true};
        m_browser->on_pbImportFromProject_clicked();
        QCOMPARE(m_boxes->boxes.at(0).title, QStringLiteral("Entry already exists"));
        QCOMPARE(m_boxes->boxes.at(0).text,
                 QStringLiteral("A graphic with this name already exists - would you like to replace it?"));
        // Still 4 wide: declining left the old graphic in place.
        QCOMPARE(m_browser->CurrentLibrary()->entries.at(0).width, 4.0f);
        m_browser->on_pbImportFromProject_clicked();
        ArtLibrary saved;
        QVERIFY(saved.Load(path));
        QCOMPARE(saved.entries.size(), 1);
        // The replacement takes over the new spelling along with the new shape, and there is still
        // one entry.
        QCOMPARE(saved.entries.at(0).name, QStringLiteral("LOGO"));
        QCOMPARE(saved.entries.at(0).width, 9.0f);

        // Replacing with nothing to add fails: the old graphic stays.
        m_selection.SetSelection({});
        m_names = {QStringLiteral("logo")};
        // The user agrees to the replacement, but the selection is empty. The old graphic may be
        // given up only once the new one has been added.
        m_boxes->yesNo = {true};
        m_browser->on_pbImportFromProject_clicked();
        QCOMPARE(m_boxes->boxes.last().title, QStringLiteral("Could not update library"));
        QCOMPARE(m_boxes->boxes.last().text,
                 QStringLiteral("The selected shapes could not be added to your Art Library"));
        QCOMPARE(EntryNames(path), QStringList{"LOGO"});
        QCOMPARE(ItemTexts(List()), QStringList{"LOGO"});
        QCOMPARE(m_browser->CurrentLibrary()->entries.size(), 1);

        // Cancelling the name ends it.
        m_names = {QString()};
        // The count is taken first, so that the comparison shows that no further box came up.
        const int boxes = int(m_boxes->boxes.size());
        m_browser->on_pbImportFromProject_clicked();
        QCOMPARE(m_boxes->boxes.size(), boxes);
    }

    void failedSaveIsReported()
    {
        const QString path = MakeLibrary("nospace.kwart", {"kept"});
        Show({path});
        const QByteArray before = ReadBytes(path);
        std::unique_ptr<PathShape> shape(RectanglePath(0, 0, 5, 5));
        SelectionReset reset{m_selection};
        m_selection.SetSelection({shape.get()});
        m_names = {QStringLiteral("new")};
        {
            // A limit on the file size stands in for a full disk. Going past it raises SIGXFSZ,
            // which ends the process by default; with the signal ignored the write fails with an
            // error the program can handle.
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            const auto handler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = saved;
            // 100 bytes more than the present file, too little for a second graphic. Only the soft
            // limit is lowered, so it can be raised again afterwards.
            limit.rlim_cur = rlim_t(before.size() + 100);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
            m_browser->on_pbImportFromProject_clicked();
            // The limit holds for the whole process and must be lifted before the checks, which
            // may write output of their own.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, handler);
        }
        QCOMPARE(m_boxes->Titles(), QStringList{"Could not update library"});
        // Byte for byte the same: a failed save must not touch the library that was there.
        QCOMPARE(ReadBytes(path), before);
        // Read again from the file: the list shows what the file holds.
        QCOMPARE(ItemTexts(List()), QStringList{"kept"});
        // The graphic that could not be saved is dropped, so a later save does not bring it back
        // unasked.
        QCOMPARE(m_browser->CurrentLibrary()->PendingSize(), 0);
    }

    void placeIntoTheProject()
    {
        Show({MakeLibrary("place.kwart", {"gear"})});
        // The fake window's view centre, a point unlike any default, has to come back as the point
        // of the paste.
        m_window->viewCentre = Point2(120.0f, 80.0f);
        QListWidgetItem* item = List()->item(0);
        List()->setCurrentItem(item);
        emit List()->itemDoubleClicked(item);
        QCOMPARE(m_window->pastes.size(), 1);
        // A copy, because the second paste is appended to the same list and the document is
        // compared again further down.
        const RecordingWindow::Paste paste = m_window->pastes.at(0);
        QVERIFY(paste.document.contains("<KerfwerksShapes"));
        QVERIFY(paste.centre && paste.useGivenPoint);
        QCOMPARE(paste.point.x, 120.0f);
        QCOMPARE(paste.point.y, 80.0f);
        Child<QPushButton>("pbAddToProject")->click();
        QCOMPARE(m_window->pastes.size(), 2);

        // The same graphic dragged onto the window.
        std::unique_ptr<QMimeData> data(List()->model()->mimeData({List()->model()->index(0, 0)}));
        QByteArray document;
        QVERIFY(m_browser->DraggedGraphicData(data.get(), document));
        // Dragging onto the window and double-clicking give the same document, so both ways place
        // the same graphic.
        QCOMPARE(document, paste.document);
        QVERIFY(m_browser->IsGraphicsListSource(List()));
        QVERIFY(!m_browser->IsGraphicsListSource(Libraries()));
        QVERIFY(!m_browser->IsGraphicsListSource(nullptr));
    }

    void renaming()
    {
        const QString path = MakeLibrary("names.kwart", {"alpha", "gamma"});
        Show({path});
        List()->setCurrentRow(0);
        m_names = {QStringLiteral("zeta")};
        m_browser->RenameSelectedGraphic();
        // The prompt offers the present name for editing.
        QCOMPARE(m_prompts.at(0).at(3), QStringLiteral("alpha"));
        QCOMPARE(EntryNames(path), (QStringList{"gamma", "zeta"}));
        QCOMPARE(ItemTexts(List()), (QStringList{"gamma", "zeta"}));
        // "zeta" sorts after "gamma", so the renamed graphic moves from row 0 to row 1 and the
        // selection goes with it.
        QCOMPARE(List()->currentRow(), 1);
        // A name in use, in any letter case, changes nothing.
        m_names = {QStringLiteral("GAMMA")};
        m_browser->RenameSelectedGraphic();
        QCOMPARE(EntryNames(path), (QStringList{"gamma", "zeta"}));
        // The refusal is silent; renaming does not offer to replace the other graphic as adding
        // does.
        QVERIFY(m_boxes->boxes.isEmpty());
    }

    void contextMenu()
    {
        Show({MakeLibrary("menu.kwart", {"one"})});
        QStringList texts;
        QList<bool> enabled;
        // The call that opens the menu returns only when the menu is closed, so the look at it is
        // scheduled beforehand and runs while it is open. If no menu is up by then, the lists stay
        // empty and the comparisons fail.
        QTimer::singleShot(50,
                           [&]
                           {
                               if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                               {
                                   for (QAction* a : menu->actions())
                                   {
                                       texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
                                       enabled.append(a->isEnabled());
                                   }
                                   menu->close();
                               }
                           });
        m_browser->on_lwContent_customContextMenuRequested(QPoint());
        QCOMPARE(texts, (QStringList{"Add Selection to Library", "Rename", "-", "Delete"}));
        // No graphic is chosen and the project has no selection, so the three commands are off.
        // The true in third place is the separator, which counts as enabled.
        QCOMPARE(enabled, (QList<bool>{false, false, true, false}));
    }

    void createLoadUnload()
    {
        m_prefs->LastArtLibraryPath = m_dir.path();
        // The reply has no ending; the file checked below is "made.kwart", so the browser adds it.
        m_dialog->Reply({Path("made")});
        Child<QPushButton>("pbNewLibrary")->click();
        // The reference is used only up to the next dialog, whose request is appended to the same
        // list and may move its elements.
        const FileDialogRequest& create = m_dialog->requests.at(0);
        QCOMPARE(create.caption, QStringLiteral("Create new Library"));
        QCOMPARE(create.filters, QStringList{"Art Library Files (*.kwart)"});
        QCOMPARE(create.folder, m_dir.path());
        QCOMPARE(ReadBytes(Path("made.kwart")).size(), 8);
        QCOMPARE(Libraries()->topLevelItemCount(), 1);
        QCOMPARE(m_browser->CurrentLibrary()->path, Path("made.kwart"));

        const QString a = MakeLibrary("loaded a.kwart", {"p"});
        QVERIFY(QDir().mkpath(Path("sub")));
        ArtLibrary b;
        QVERIFY(b.Create(Path("sub/loaded b.kwart")));
        // Three files are chosen, but "made.kwart" is already open. It is not opened twice, so the
        // tree grows from one row to three, not to four.
        m_dialog->Reply({a, Path("made.kwart"), Path("sub/loaded b.kwart")});
        Child<QPushButton>("pbLoadLibrary")->click();
        QCOMPARE(m_dialog->requests.at(1).caption, QStringLiteral("Open Art Library"));
        QCOMPARE(m_dialog->requests.at(1).mode, int(FileDialog_OpenMany));
        QCOMPARE(Libraries()->topLevelItemCount(), 3);
        // The folder of the last chosen file is remembered, here the subfolder and not the one the
        // first two files lie in.
        QCOMPARE(m_prefs->LastArtLibraryPath, Path("sub"));

        // Sorted by name, "loaded a" is the first row, ahead of "loaded b" and "made".
        Libraries()->setCurrentItem(Libraries()->topLevelItem(0));
        QCOMPARE(m_browser->CurrentLibrary()->path, a);
        Child<QPushButton>("pbUnloadLibrary")->click();
        QCOMPARE(ArtLibraries::Count(), 2);
        QCOMPARE(ArtLibraries::IndexOfPath(a), -1);
        QCOMPARE(Libraries()->topLevelItemCount(), 2);
        // Which library is current after unloading is left open here; it only must not be the one
        // just closed.
        QVERIFY(m_browser->CurrentLibrary() == nullptr || m_browser->CurrentLibrary()->path != a);
    }
};

QTEST_MAIN(TestArtBrowser)
#include "tst_artbrowser.moc"
