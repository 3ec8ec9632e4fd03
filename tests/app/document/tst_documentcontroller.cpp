// The document controller on a plain window and its form, without the main
// window: it serves the document hooks while it lives; New through the
// form's action asks "Save Project?" for a modified design and keeps it on
// Cancel; Save As writes a file xmllint accepts that loads back, names it on
// the status line and in the recent menu, and opens again; Copy, Paste in
// place and Cut through the copy buffer; auto-save writes the copy and
// "restore.kw" or reports the copy it could not write; Print of an empty
// design says so; the bundle commands run their dialogs through the window
// and the support data goes to the clipboard.

#include "app/document/DocumentController.h"
#include "app/window/ControllerSlots.h"
#include "app/window/MainWindowForm.h"
#include "app/window/MainWindowFormRoles.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/services/SupportData.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoStack.h"
#include "widgets/FileDialog.h"

#include "support/PathFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/WidgetFakes.h"
#include "support/app/FakeDocumentControllerWindow.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The controller as the window builds it: the form on a plain window, the
// controller's slots connected to the form by name, a current document and
// preferences and a settings folder of the test's own.
struct Rig
{
    QTemporaryDir dir;
    AppPrefs prefs;
    QMainWindow mainWindow;
    Ui_MainWindow form;
    std::unique_ptr<FakeDocumentControllerWindow> window;
    std::unique_ptr<DocumentController> controller;
    Project* project = nullptr;
    int connections = 0;

    Rig()
    {
        SetSettingsFolder(dir.path());
        SetAppPrefs(&prefs);
        form.setupUi(&mainWindow);
        window = std::make_unique<FakeDocumentControllerWindow>(&mainWindow);
        SetSelectionHolder(&window->selection);
        controller = std::make_unique<DocumentController>(DocumentWidgetsOf(form), *window, nullptr);
        connections = ConnectControllerSlots(controller.get(), &mainWindow);
        controller->BuildRecentMenu();
        project = new Project();
        SetCurrentProject(project);
        DestroyUndoStack();
    }
    ~Rig()
    {
        controller->WaitForSaves();
        window->selection.Clear();
        DestroyUndoStack();
        Project* current = GetCurrentProject();
        SetCurrentProject(nullptr);
        delete current;
        controller.reset();
        SetSelectionHolder(nullptr);
        SetAppPrefs(nullptr);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    Shape* AddSquare(float x)
    {
        Shape* square = MakeSquare(x, 0, 10);
        GetCurrentProject()->AppendShape(square, true);
        return square;
    }
};

// The save dialog: answers with the queued names (none: cancelled).
struct SaveDialog
{
    QStringList answers;
    SaveDialog()
    {
        SetQtFileDialogRunner(
            [this](const FileDialogRequest& request, QStringList& files, int& selected)
            {
                if (answers.isEmpty())
                    return false;
                files = {answers.takeFirst()};
                selected = request.selectedFilter;
                return true;
            });
    }
    ~SaveDialog() { SetQtFileDialogRunner({}); }
};
} // namespace

class TestDocumentController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables() || LayerTablesReady()); }

    // The bundle exports run their dialog, the vendor's or the plain one,
    // through the window's runner; the import asks for a file first and,
    // when that is cancelled, opens nothing.
    void bundleCommands_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("dialogs");
        QTest::newRow("export") << "actionExport_Bundle" << QStringList{"BundleExportDialog"};
        QTest::newRow("vendor export") << "actionExport_Vendor_Bundle" << QStringList{"BundleExportDialog"};
        QTest::newRow("import cancelled") << "actionImport_Bundle" << QStringList{};
    }
    void bundleCommands()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, dialogs);
        Rig rig;
        SaveDialog files;
        QAction* trigger = rig.mainWindow.findChild<QAction*>(action);
        QVERIFY(trigger);
        trigger->trigger();
        QCOMPARE(rig.window->dialogs, dialogs);
    }

    // Support data goes to the clipboard as the compressed document of the
    // build, the preferences and the system, and a box says so.
    void supportDataToTheClipboard()
    {
        Rig rig;
        RecordingBoxes boxes;
        QGuiApplication::clipboard()->clear();
        rig.form.actionGenerate_Support_Data->trigger();
        const QJsonObject document =
            QJsonDocument::fromJson(DecodeSupportData(QGuiApplication::clipboard()->text())).object();
        for (const char* key : {"build", "prefs", "system"})
            QVERIFY2(document.contains(QLatin1String(key)), key);
        QCOMPARE(boxes.Titles(), QStringList{"Support Data"});
        QVERIFY(rig.window->dialogs.isEmpty());
    }

    void servesTheDocumentHooksWhileItLives()
    {
        {
            Rig rig;
            QCOMPARE(GetDocumentHooks(), static_cast<DocumentHooks*>(rig.controller.get()));
            QVERIFY(rig.connections > 0);
            rig.window->viewCentre = Point2(12.5f, -3.0f);
            const Point2 centre = GetDocumentHooks()->ViewCenter();
            QCOMPARE(centre.x, 12.5f);
            QCOMPARE(centre.y, -3.0f);
            GetDocumentHooks()->QueueMessage(QStringLiteral("from a widget"), 0);
            QCOMPARE(rig.window->QueuedTexts(), QStringList{QStringLiteral("from a widget")});
        }
        QCOMPARE(GetDocumentHooks(), nullptr);
    }

    // New through the form's action: an unmodified design is replaced by an
    // empty one at once; a modified one asks first and Cancel keeps it.
    void newAsksForAModifiedDesign_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer"); // 1 discard, 2 cancel
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("unmodified") << false << 1 << QStringList() << true;
        QTest::newRow("modified, discarded") << true << 1 << QStringList{"Save Project?"} << true;
        QTest::newRow("modified, cancelled") << true << 2 << QStringList{"Save Project?"} << false;
    }
    void newAsksForAModifiedDesign()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(QStringList, titles);
        QFETCH(bool, replaced);
        Rig rig;
        RecordingBoxes boxes;
        boxes.choices = {answer};
        rig.AddSquare(0);
        rig.project->modified = modified;
        const quint64 before = DocumentSerial(rig.project);

        rig.form.action_New->trigger();

        QCOMPARE(boxes.Titles(), titles);
        Project* now = GetCurrentProject();
        QVERIFY(now != nullptr);
        QCOMPARE(DocumentSerial(now) != before, replaced);
        QCOMPARE(TopLevelCount(*now), replaced ? 0 : 1);
        if (replaced)
        {
            QVERIFY(!now->modified);
            QVERIFY(now->filePath.isEmpty());
            // The window's layer counts, controls and start-from box follow.
            QVERIFY(rig.window->calls.contains(QStringLiteral("layer usage")));
            QVERIFY(rig.window->calls.contains(QStringLiteral("protocol controls")));
            QVERIFY(rig.window->calls.contains(QStringLiteral("start from")));
        }
    }

    void saveAsWritesTheFileAndNamesIt()
    {
        Rig rig;
        SaveDialog dialog;
        const QString path = rig.dir.filePath(QStringLiteral("plate.kwrk2"));
        dialog.answers = {path};
        rig.AddSquare(0);
        rig.AddSquare(20);
        rig.project->modified = true;

        rig.form.actionSave_As->trigger();
        QVERIFY(rig.controller->WaitForSaves());

        const QByteArray bytes = ReadAll(path);
        QVERIFY(!bytes.isEmpty());
        KW_VERIFY_XMLLINT(bytes);
        Project loaded;
        QVERIFY(LoadFromBytes(loaded, bytes));
        QCOMPARE(TopLevelCount(loaded), 2);
        QVERIFY(!GetCurrentProject()->modified);
        QCOMPARE(GetCurrentProject()->filePath, path);
        // The auto-save rests while the file is made and counts from the save.
        QVERIFY(rig.window->calls.contains(QStringLiteral("stop auto-save")));
        QVERIFY(rig.window->intervalRestarts > 0);
        QCOMPARE(rig.window->queued.size(), 1);
        QCOMPARE(rig.window->queued.first().first, QStringLiteral("Project file saved as plate."));
        QCOMPARE(rig.prefs.RecentFiles.value(0), path);
        QVERIFY(rig.controller->recentMenu->isEnabled());
        QCOMPARE(rig.controller->recentActions.first()->data().toString(), path);
        QVERIFY(rig.controller->recentActions.first()->isVisible());

        // Opened again through the hooks: the saved shapes under the saved
        // name, unmodified.
        const quint64 saved = DocumentSerial(GetCurrentProject());
        GetDocumentHooks()->OpenProject(path, true, true, false);
        Project* opened = GetCurrentProject();
        QVERIFY(opened != nullptr && DocumentSerial(opened) != saved);
        QCOMPARE(TopLevelCount(*opened), 2);
        QCOMPARE(opened->filePath, path);
        QVERIFY(!opened->modified);
    }

    // The copy buffer (the system clipboard switched off): Copy keeps a
    // copy, Paste in place adds it as one step, Cut copies and hands the
    // delete to the window's edit command.
    void copyPasteAndCutThroughTheBuffer()
    {
        Rig rig;
        rig.prefs.UseSystemClipboard = false;
        Shape* square = rig.AddSquare(30);
        const Rect2 bounds = square->GetBounds();
        rig.window->selection.List().Add(square);
        // The window's action states enable them for a selection.
        for (QAction* action : {rig.form.actionCopy, rig.form.actionCut, rig.form.actionPaste_in_place})
            action->setEnabled(true);

        rig.form.actionCopy->trigger();
        QCOMPARE(rig.controller->clipboardShapes.Count(), 1);
        QVERIFY(rig.window->calls.contains(QStringLiteral("action states")));

        rig.form.actionPaste_in_place->trigger();
        QCOMPARE(TopLevelCount(*rig.project), 2);
        Shape* pasted = rig.project->LastShape();
        QVERIFY(pasted != square);
        QCOMPARE(pasted->GetBounds().Center().x, bounds.Center().x);
        QCOMPARE(pasted->GetBounds().Center().y, bounds.Center().y);
        GetUndoStack()->Undo();
        QCOMPARE(TopLevelCount(*rig.project), 1);

        rig.window->calls.clear();
        rig.form.actionCut->trigger();
        QCOMPARE(rig.window->calls, (QStringList{"action states", "delete cut"}));
        QCOMPARE(rig.controller->clipboardShapes.Count(), 1);
    }

    // The copy lands beside the document as "<name>_backup.kwrk2" and
    // "restore.kw" names the document and its copy; a copy that cannot be
    // written is reported on the status line and named nowhere.
    void autoSaveWritesTheCopyOrSaysWhy_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("written") << true;
        QTest::newRow("folder gone") << false;
    }
    void autoSaveWritesTheCopyOrSaysWhy()
    {
        QFETCH(bool, folderExists);
        Rig rig;
        const QString folder =
            rig.dir.filePath(folderExists ? QStringLiteral("jobs") : QStringLiteral("gone"));
        if (folderExists)
            QVERIFY(QDir().mkpath(folder));
        rig.project->filePath = folder + QStringLiteral("/job.kwrk2");
        rig.AddSquare(0);
        rig.project->modified = true;
        const QString copy = folder + QStringLiteral("/job_backup.kwrk2");
        const QString restore = rig.dir.filePath(QStringLiteral("restore.kw"));
        QCOMPARE(DocumentController::RestoreFilePath(), restore);

        rig.controller->DoAutoSave();
        rig.controller->WaitForSaves();

        QCOMPARE(QFile::exists(copy), folderExists);
        QCOMPARE(QFile::exists(restore), folderExists);
        if (folderExists)
        {
            QCOMPARE(ReadAll(restore),
                     (rig.project->filePath + QLatin1Char('\n') + copy + QLatin1Char('\n')).toUtf8());
            Project loaded;
            QVERIFY(LoadFromBytes(loaded, ReadAll(copy)));
            QCOMPARE(TopLevelCount(loaded), 1);
            QVERIFY(rig.window->statusText.isEmpty());
            // A clean save takes both away again.
            rig.controller->RemoveRestoreFile();
            QVERIFY(!QFile::exists(copy));
            QVERIFY(!QFile::exists(restore));
        }
        else
        {
            QCOMPARE(rig.window->statusText, QStringLiteral("Auto-save failed: %1").arg(copy));
        }
        // The document stays modified: only a save clears that.
        QVERIFY(rig.project->modified);
        QVERIFY(rig.window->highlight.isEmpty());
    }

    void printOfAnEmptyDesignSaysSo()
    {
        Rig rig;
        rig.form.actionPrint->trigger();
        QCOMPARE(rig.window->queued.size(), 1);
        QCOMPARE(rig.window->queued.first().first,
                 QStringLiteral("Nothing to print: the design holds no shapes."));
        QCOMPARE(rig.window->queued.first().second, qint32(ProtocolMsgCallback::Code_StatusLabel));
    }
};

QTEST_MAIN(TestDocumentController)
#include "tst_documentcontroller.moc"
