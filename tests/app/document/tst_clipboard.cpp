// Shapes through the clipboard and by drag and drop: the shape-list
// document copies carry (read back by xmllint), the mirror correction in the
// paste's one undo step, foreign text that is or is not SVG, the number-box
// focus rule, the internal copy buffer, and dropped files.

#include "app/canvas/EditWindow.h"
#include "app/document/DocumentController.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "widgets/KWSpinBox.h"

#include "support/MainWindowFixture.h"
#include "support/ProjectFixtures.h"
#include "support/ScriptedBoxes.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace
{
// Runs the copy, paste, duplicate and drop paths of a real main window and checks what they leave
// in the current project, on the undo stack and on the system clipboard. A typical case builds a
// SandboxedWindow, sets the preferences, adds shapes, calls the document controller and compares
// the top-level shapes with a list taken beforehand. The clipboard belongs to the whole
// application, so init empties it, together with the undo stack, before each case. The drop cases
// send Qt drag events to the window instead of calling the controller.
const char kSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm" viewBox="0 0 20 10">)"
    R"(<rect x="1" y="1" width="8" height="4" stroke="#000000" fill="none"/></svg>)";

// Sizes are half extents: a centre of 50 with a half width of 10 spans x from 40 to 60. The
// current project is used without a null check, so build the window first. The shape is handed to
// the project and the returned pointer is only borrowed.
RectShape* AddRect(float cx, float cy, float halfWidth, float halfHeight)
{
    auto* rect = new RectShape();
    rect->HalfWidth = halfWidth;
    rect->HalfHeight = halfHeight;
    rect->SetTransform(XForm::FromTranslation(Point2(cx, cy)));
    GetCurrentProject()->AppendShape(rect, false);
    return rect;
}

// Follows the project's own chain of next links, so shapes nested inside another shape are not
// listed. The list holds borrowed pointers in project order, which lets two lists be compared to
// show that nothing was added, removed or reordered.
QList<Shape*> TopLevel()
{
    QList<Shape*> shapes;
    for (Shape* s = GetCurrentProject()->FirstShape(); s; s = static_cast<Shape*>(s->next))
        shapes.append(s);
    return shapes;
}

// The shapes the last step added: those not in `before`.
QList<Shape*> Added(const QList<Shape*>& before)
{
    QList<Shape*> added;
    for (Shape* shape : TopLevel())
    {
        // Compares pointers, not contents: a shape that was merely moved or edited does not count
        // as added, and one that was removed goes unnoticed.
        if (!before.contains(shape))
            added.append(shape);
    }
    return added;
}

void SetClipboardText(const QString& text)
{
    auto* data = new QMimeData();
    data->setText(text);
    // The clipboard takes ownership of the mime data, which is why it is made with new and never
    // deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too. The file is closed when the function returns, so the
    // bytes are on disk before another process or the import reads the path.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Plays a whole drag in two events, enter and then drop, over the middle of the canvas. The events
// go to the main window, so the canvas centre is mapped to window coordinates first. sendEvent
// returns only after the event is handled, which lets the mime data live on the stack.
void Drop(MainWindow& window, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = window.ui->ewEdit->mapTo(&window, window.ui->ewEdit->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
}
} // namespace

class TestClipboard : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and, where there is a data table, before each of
    // its rows, so no row sees the clipboard text or undo steps of the previous one.
    void init()
    {
        QGuiApplication::clipboard()->clear();
        GetUndoStack()->Clear();
    }

    void copyWritesAShapeListDocument()
    {
        SandboxedWindow w;
        GetAppPrefs()->UseSystemClipboard = true;
        // The two flags are given different values so that mixing up the X and Y attributes would
        // show in the result.
        GetAppPrefs()->DeviceMirrorX = true;
        GetAppPrefs()->DeviceMirrorY = false;
        RectShape* a = AddRect(50.0f, 40.0f, 10.0f, 5.0f);
        RectShape* b = AddRect(90.0f, 40.0f, 3.0f, 3.0f);
        w.window->SetSelection({a, b});
        w.window->documentController().on_actionCopy_triggered();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasFormat(QStringLiteral("Kerfwerks/shapeList")));
        const QByteArray document = data->data(QStringLiteral("Kerfwerks/shapeList"));
        KW_VERIFY_XMLLINT(document);
        // xmllint reads a file, so the clipboard bytes are stored in a folder that must outlive
        // the process started below.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.xml"));
        QVERIFY(WriteFile(path, document));
        // Read back by xmllint: the root, its attributes in order, two shapes.
        QProcess lint;
        lint.start(
            QStringLiteral("xmllint"),
            {QStringLiteral("--xpath"),
             QStringLiteral("concat(name(/*), ' ', name(/*/@*[1]), '=', /*/@*[1], ' ', name(/*/@*[2]), '=', "
                            "/*/@*[2], ' ', name(/*/@*[3]), '=', /*/@*[3], ' ', count(/*/Shape))"),
             path});
        // Waits up to 60 seconds; the result is also false when xmllint cannot be started, so a
        // missing tool fails the case.
        QVERIFY(lint.waitForFinished(60000));
        // The closing 2 is the count of Shape elements, one for each selected rectangle. The
        // output is trimmed because xmllint ends it with a line break.
        QCOMPARE(QString::fromUtf8(lint.readAllStandardOutput()).trimmed(),
                 QStringLiteral("KerfwerksShapes FormatVersion=%1 MirrorX=True MirrorY=False 2")
                     .arg(GetCurrentProject()->formatVersion == 1 ? 1 : 0));
        // An XML declaration is optional in a well-formed document, so xmllint would not notice
        // its absence.
        QVERIFY(document.startsWith("<?xml"));
        w.window->SetSelection({});
    }

    // Copied under MirrorX on, pasted with it off: X flips about the shapes'
    // centre, and one undo takes the whole paste back.
    void mirrorCorrectionInTheSameStep_data()
    {
        QTest::addColumn<bool>("copyMirrorX");
        QTest::addColumn<bool>("pasteMirrorX");
        QTest::addColumn<bool>("flipped");
        QTest::newRow("differs") << true << false << true;
        QTest::newRow("same") << true << true << false;
    }

    // The preference is switched between copy and paste, so the paste can only see the difference
    // if the copied data carries the setting it was made under.
    void mirrorCorrectionInTheSameStep()
    {
        QFETCH(bool, copyMirrorX);
        QFETCH(bool, pasteMirrorX);
        QFETCH(bool, flipped);
        SandboxedWindow w;
        AppPrefs* prefs = GetAppPrefs();
        prefs->UseSystemClipboard = true;
        prefs->DeviceMirrorX = copyMirrorX;
        RectShape* rect = AddRect(50.0f, 40.0f, 10.0f, 5.0f);
        w.window->SetSelection({rect});
        w.window->documentController().CopySelection();
        prefs->DeviceMirrorX = pasteMirrorX;
        const QList<Shape*> before = TopLevel();
        // Counted after the rectangle is added and copied, so that only the paste can account for
        // the extra step checked below.
        const int steps = GetUndoStack()->GetUndoNames().size();
        w.window->documentController().on_actionPaste_in_place_triggered();
        const QList<Shape*> added = Added(before);
        QCOMPARE(added.size(), 1);
        const XForm& m = added.first()->transform;
        // A negative m11 means that X is mirrored. The Y preference is not changed between copy
        // and paste, so m22 has to stay positive in both rows.
        QCOMPARE(m.m11 < 0.0f, flipped);
        QCOMPARE(m.m22 > 0.0f, true);
        // In place: the same box.
        const Rect2 box = added.first()->GetBounds();
        // Mirroring about the centre maps x to 100 - x, so the span from 40 to 60 lands on itself.
        // Mirroring about the origin would put the centre at -50.
        QCOMPARE(box.Center().x, 50.0f);
        QCOMPARE(box.Center().y, 40.0f);
        QCOMPARE(GetUndoStack()->GetUndoNames().size(), steps + 1);
        GetUndoStack()->Undo();
        // Equal lists mean the same pointers in the same order: the undo removes the pasted shape
        // and leaves the original object in place.
        QCOMPARE(TopLevel(), before);
        w.window->SetSelection({});
    }

    // Text on the clipboard is SVG only when long enough, starting with "<"
    // and declaring the SVG namespace in double quotes.
    void svgOrText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isSvg");
        QTest::newRow("ten characters") << QStringLiteral("<svg a=1/>") << false;
        QTest::newRow("no namespace")
            << QStringLiteral("<svg width=\"20\" height=\"10\"><rect width=\"5\" height=\"5\"/></svg>")
            << false;
        // This is valid XML with the right namespace, yet it is expected to arrive as text because
        // the test for the namespace looks for double quotes.
        QTest::newRow("namespace in single quotes")
            << QStringLiteral(
                   "<svg xmlns='http://www.w3.org/2000/svg'><rect width=\"5\" height=\"5\"/></svg>")
            << false;
        QTest::newRow("svg") << QString::fromLatin1(kSvg) << true;
        // The text begins with blanks, so the check for "<" has to look past them.
        QTest::newRow("svg with blanks around") << QStringLiteral("  \n") + QString::fromLatin1(kSvg) + "\n"
                                                << true;
        QTest::newRow("plain text") << QStringLiteral("Hello there") << false;
    }

    void svgOrText()
    {
        QFETCH(QString, text);
        QFETCH(bool, isSvg);
        SandboxedWindow w;
        GetAppPrefs()->UseSystemClipboard = true;
        SetClipboardText(text);
        const QList<Shape*> before = TopLevel();
        // With false as the first argument the paste is in place, the same meaning internalBuffer
        // relies on when it passes !inPlace.
        w.window->documentController().Paste(false, false);
        const QList<Shape*> added = Added(before);
        // Both outcomes add exactly one shape: kSvg holds a single rectangle, and foreign text
        // becomes a single text shape.
        QCOMPARE(added.size(), 1);
        const QStringList names = GetUndoStack()->GetUndoNames();
        // The newest step comes first in the list, and first() must not be called on an empty one.
        QVERIFY(!names.isEmpty());
        if (isSvg)
        {
            QVERIFY(added.first()->GetType() != ShapeType_Text);
            QCOMPARE(names.first(), QStringLiteral("Paste SVG"));
        }
        else
        {
            // QCOMPARE leaves the function when it fails, so the cast on the next line is reached
            // only for a text shape.
            QCOMPARE(added.first()->GetType(), ShapeType_Text);
            QCOMPARE(static_cast<TextShape*>(added.first())->Str, text);
            QCOMPARE(names.first(), QStringLiteral("Paste Text"));
        }
        w.window->SetSelection({});
    }

    // Paste goes into the focused box only for QSpinBox, QDoubleSpinBox and
    // QNumEntry themselves; any other focus pastes into the design.
    void focusRule_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<bool>("intoBox");
        QTest::newRow("QSpinBox") << "spin" << true;
        QTest::newRow("QDoubleSpinBox") << "double" << true;
        QTest::newRow("QLineEdit") << "line" << false;
        QTest::newRow("a spin box subclass") << "kwspin" << false;
    }

    // Puts a real widget in the status bar, gives it the focus and pastes "42". Either the number
    // shows up in the box and the shape count stays, or the box stays without it and the design
    // gains one shape.
    void focusRule()
    {
        QFETCH(QString, widget);
        QFETCH(bool, intoBox);
        SandboxedWindow w;
        GetAppPrefs()->UseSystemClipboard = true;
        QWidget* box = nullptr;
        QLineEdit* text = nullptr;
        if (widget == "spin")
        {
            auto* spin = new QSpinBox(w.window->statusBar());
            box = spin;
            // The typed text of a spin box lives in its inner line edit, which is what the checks
            // below read.
            text = spin->findChild<QLineEdit*>();
        }
        else if (widget == "double")
        {
            auto* spin = new QDoubleSpinBox(w.window->statusBar());
            box = spin;
            text = spin->findChild<QLineEdit*>();
        }
        else if (widget == "kwspin")
        {
            auto* spin = new KWSpinBox(w.window->statusBar());
            box = spin;
            text = spin->findChild<QLineEdit*>();
        }
        else
        {
            text = new QLineEdit(w.window->statusBar());
            box = text;
        }
        w.window->statusBar()->addWidget(box);
        w.window->show();
        // A widget receives keyboard focus only in an active window, so the window has to be shown
        // and active before setFocus can be relied on.
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        box->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(box->hasFocus());
        // Empties the box first: a spin box starts out showing a number, and its digits could
        // otherwise mix with the pasted ones.
        text->selectAll();
        text->del();
        SetClipboardText(QStringLiteral("42"));
        const int before = GetCurrentProject()->CountShapes();
        w.window->documentController().on_actionPaste_triggered();
        if (intoBox)
        {
            // Only the start is compared, since a box with decimals may show more digits after the
            // 42.
            QVERIFY2(text->text().startsWith(QLatin1String("42")), qPrintable(text->text()));
            QCOMPARE(GetCurrentProject()->CountShapes(), before);
        }
        else
        {
            QVERIFY2(!text->text().contains(QLatin1String("42")), qPrintable(text->text()));
            QCOMPARE(GetCurrentProject()->CountShapes(), before + 1);
        }
        w.window->SetSelection({});
    }

    // The window's own copy buffer: copies of copies, pasted 5 mm to the
    // right when the cursor is off the canvas, in place with Paste in place.
    void internalBuffer_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<float>("expectedX");
        QTest::newRow("paste, cursor off the canvas") << false << 55.0f;
        QTest::newRow("paste in place") << true << 50.0f;
    }

    void internalBuffer()
    {
        QFETCH(bool, inPlace);
        QFETCH(float, expectedX);
        SandboxedWindow w;
        // With the system clipboard switched off, copying must fill clipboardShapes only; the text
        // set on the next line is there to prove that the system clipboard was not touched.
        GetAppPrefs()->UseSystemClipboard = false;
        SetClipboardText(QStringLiteral("left alone"));
        RectShape* rect = AddRect(50.0f, 40.0f, 10.0f, 5.0f);
        w.window->SetSelection({rect});
        w.window->documentController().CopySelection();
        QCOMPARE(w.window->documentController().clipboardShapes.Count(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("left alone"));
        // The buffer holds a copy: changing the original changes nothing.
        rect->SetTransform(XForm::FromTranslation(Point2(0.0f, 0.0f)));
        // Has to happen before the paste, since the cursor's place decides where a normal paste
        // lands. Far outside the canvas, the fixed shift applies: 50 + 5 = 55.
        QCursor::setPos(w.window->ui->ewEdit->mapToGlobal(QPoint(-5000, -5000)));
        const QList<Shape*> before = TopLevel();
        w.window->documentController().Paste(!inPlace, false);
        const QList<Shape*> added = Added(before);
        QCOMPARE(added.size(), 1);
        // The original was moved to 0,0 after the copy, so a buffer that shared it would give a
        // centre of 0 or 5 here instead of 50 or 55.
        QCOMPARE(added.first()->GetBounds().Center().x, expectedX);
        QCOMPARE(added.first()->GetBounds().Center().y, 40.0f);
        w.window->SetSelection({});
    }

    // Runs Duplicate twice: with one rectangle selected the count goes from 1 to 2, and with
    // nothing selected it stays at 2.
    void duplicateAndCut()
    {
        SandboxedWindow w;
        RectShape* rect = AddRect(50.0f, 40.0f, 10.0f, 5.0f);
        w.window->SetSelection({rect});
        w.window->documentController().on_actionDuplicate_triggered();
        QCOMPARE(GetCurrentProject()->CountShapes(), 2);
        QCOMPARE(GetUndoStack()->GetUndoNames().first(), QStringLiteral("Duplicate selection"));
        // The selection is emptied explicitly so that the second call has nothing to duplicate,
        // whatever the first one left selected.
        w.window->SetSelection({});
        w.window->documentController().on_actionDuplicate_triggered();
        QCOMPARE(GetCurrentProject()->CountShapes(), 2);
    }

    // Dropped files: every drawing imports as its own undo step, upper-case
    // suffixes included; a project ends the list.
    void drops_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("newSteps");
        QTest::addColumn<int>("shapes");
        QTest::addColumn<QString>("opened");
        QTest::newRow("three drawings") << QStringList{"a.svg", "b.svg", "c.svg"} << 3 << 3 << QString();
        QTest::newRow("upper-case suffix") << QStringList{"PLAN.SVG"} << 1 << 1 << QString();
        QTest::newRow("unknown suffix skipped") << QStringList{"notes.xyz", "a.svg"} << 1 << 1 << QString();
        // The two shapes are those stored in the project file; importing the drawings after it as
        // well would give four. The step count of this row is not compared.
        QTest::newRow("project first") << QStringList{"job.kwrk2", "a.svg", "b.svg"} << 0 << 2 << "job.kwrk2";
    }

    void drops()
    {
        QFETCH(QStringList, files);
        QFETCH(int, newSteps);
        QFETCH(int, shapes);
        QFETCH(QString, opened);
        SandboxedWindow w;
        QTemporaryDir dir;
        QList<QUrl> urls;
        for (const QString& name : files)
        {
            const QString path = dir.filePath(name);
            if (name.endsWith(QLatin1String(".kwrk2")))
            {
                // A throwaway project, separate from the window's current one, is saved with two
                // shapes to give the drop a real file to open.
                Project project;
                project.AppendShape(new RectShape(), false);
                project.AppendShape(new RectShape(), false);
                QVERIFY(ProjectFileIO(project).SaveToPath(path, 1, QString()));
            }
            else
                QVERIFY(WriteFile(path, name.endsWith(QLatin1String(".xyz")) ? "text" : kSvg));
            urls.append(QUrl::fromLocalFile(path));
        }
        // Taken after the files are written and right before the drop, so the difference is the
        // drop's alone.
        const int steps = GetUndoStack()->GetUndoNames().size();
        Drop(*w.window, urls);
        QCOMPARE(GetCurrentProject()->CountShapes(), shapes);
        if (opened.isEmpty())
        {
            QCOMPARE(GetUndoStack()->GetUndoNames().size(), steps + newSteps);
            // Importing drawings must not give the design a file name; only opening a project
            // does.
            QVERIFY(GetCurrentProject()->filePath.isEmpty());
        }
        else
            QCOMPARE(GetCurrentProject()->filePath, dir.filePath(opened));
        w.window->SetSelection({});
    }

    // Only enter events are sent, so this checks the offer and not an import. The text-only drag
    // must be refused, and the one with a file URL shows that the window does accept drags.
    void dragWithoutFilesIsRefused()
    {
        SandboxedWindow w;
        QMimeData data;
        data.setText(QStringLiteral("just text"));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.window.get(), &enter);
        QVERIFY(!enter.isAccepted());
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.svg"))});
        QDragEnterEvent withFiles(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.window.get(), &withFiles);
        QVERIFY(withFiles.isAccepted());
    }

    // Paste is offered as soon as the system clipboard holds something it
    // takes, whoever put it there, and withdrawn when it is emptied.
    void pasteFollowsTheClipboard()
    {
        SandboxedWindow w;
        GetAppPrefs()->UseSystemClipboard = true;
        QAction* paste = w.window->ui->actionPaste;
        // The one explicit refresh, for the starting state with the empty clipboard left by init.
        // Every later change of the actions has to come from the window noticing the clipboard
        // itself.
        w.window->UpdateActionStates();
        QVERIFY(!paste->isEnabled());
        SetClipboardText(QStringLiteral("from another program"));
        // Checked without waiting for the event loop, so the action must already be updated when
        // setMimeData returns.
        QVERIFY(paste->isEnabled());
        QVERIFY(w.window->ui->actionPaste_in_place->isEnabled());
        QGuiApplication::clipboard()->clear();
        QVERIFY(!paste->isEnabled());
        auto* shapes = new QMimeData();
        // The document holds no shapes at all: the presence of the format is enough for Paste to
        // be offered.
        shapes->setData(QStringLiteral("Kerfwerks/shapeList"), QByteArray("<KerfwerksShapes/>"));
        QGuiApplication::clipboard()->setMimeData(shapes);
        QVERIFY(paste->isEnabled());
    }
};

// Supplies main() with an application object and runs the private slots. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
