// The window's project file commands: the close prompt and its answers,
// saves that fail (the old file stays byte for byte), the legacy format by
// name, a drawing opened and saved beside an existing project, opening a
// missing file and the recent-project menu; Import with its one undo step,
// several files and the project-file question; the layer usage after New
// and Open; the save's status line going with its document. Long reads run
// on a worker behind a progress dialog: its Cancel leaves the document, its
// undo history, modified flag and layer usage as they were; a finished one
// is one undo step; unreadable files give the boxes they always gave.
// Meanwhile the window takes input (its menu opens, edits stay), the
// commands that would run into the read refuse, and closing the window
// stops the read first. Open of a project file reads on the worker too: it
// gives the document, layers and variable text a read on the window thread
// gives; its Cancel leaves a new document and no recent file; a paste or
// save meanwhile leaves the read alone, and what the user drew meanwhile
// lands on top of the file's shapes; a picture read so is drawn. New and Open
// leave Undo and Redo with nothing to offer.

#include "support/FileSizeLimit.h"
#include "support/JobRoadFakes.h"
#include "support/ProjectFixtures.h"
#include "support/SystemReason.h"
#include "support/TestData.h"

#include "app/canvas/EditWindow.h"
#include "app/document/DocumentController.h"
#include "app/layers/LayerList.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/ShapeDisposal.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerDefaults.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoStack.h"
#include "widgets/FileCommands.h"
#include "widgets/FileDialog.h"
#include "widgets/QDragTreeWidget.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QNetworkDatagram>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

#include <memory>
#include <optional>

namespace
{
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The save dialog: answers with the queued names (none: cancelled) and
// records the filter it preselected.
struct SaveDialog
{
    QStringList answers;
    QList<int> preselected;
    int shown = 0;
    SaveDialog()
    {
        SetQtFileDialogRunner(
            [this](const FileDialogRequest& request, QStringList& files, int& selected)
            {
                ++shown;
                preselected.append(request.selectedFilter);
                if (answers.isEmpty())
                    return false;
                files = {answers.takeFirst()};
                selected = request.selectedFilter;
                return true;
            });
    }
    ~SaveDialog() { SetQtFileDialogRunner({}); }
};

// Two 39 x 19 mm rectangles, 60 mm apart.
const QByteArray kTwoRects =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"20mm\" viewBox=\"0 0 100 20\">\n"
    "<rect x=\"0.5\" y=\"0.5\" width=\"39\" height=\"19\" fill=\"none\" stroke=\"#ff0000\"/>\n"
    "<rect x=\"60.5\" y=\"0.5\" width=\"39\" height=\"19\" fill=\"none\" stroke=\"#ff0000\"/>\n"
    "</svg>\n";

// The open dialog: records each request and answers with the queued lists.
struct OpenDialog
{
    QList<QStringList> answers;
    QList<FileDialogRequest> requests;
    OpenDialog()
    {
        SetQtFileDialogRunner(
            [this](const FileDialogRequest& request, QStringList& files, int& selected)
            {
                requests.append(request);
                if (answers.isEmpty())
                    return false;
                files = answers.takeFirst();
                selected = request.selectedFilter;
                return true;
            });
    }
    ~OpenDialog() { SetQtFileDialogRunner({}); }
};

QList<Shape*> TopLevel()
{
    QList<Shape*> shapes;
    for (Shape* s = GetCurrentProject()->FirstShape(); s; s = static_cast<Shape*>(s->next))
        shapes.append(s);
    return shapes;
}

// Layers with shapes, by their shape counts, as the layer list lists them.
QMap<int, int> Usage()
{
    QMap<int, int> usage;
    for (bool image : {false, true})
        for (CutSetting* setting : CopyCutSettingList(image))
            if (setting->refCount != 0)
                usage.insert(setting->layer ? setting->layer->index : -1, setting->refCount);
    return usage;
}

// The debug lines of the window while the test runs.
struct DebugLines
{
    static inline QStringList lines;
    static inline QtMessageHandler previous = nullptr;
    DebugLines()
    {
        lines.clear();
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text)
            {
                lines.append(text);
                if (previous && type != QtDebugMsg)
                    previous(type, context, text);
            });
    }
    ~DebugLines() { qInstallMessageHandler(previous); }
    static bool Any(const QString& part)
    {
        for (const QString& line : lines)
            if (line.contains(part))
                return true;
        return false;
    }
};

// n stroked paths of four cubic pieces in three colours.
QByteArray ManyPathsSvg(int n)
{
    QByteArray out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300mm\" height=\"300mm\" "
                     "viewBox=\"0 0 300 300\">\n";
    const char* const colours[] = {"#ff0000", "#00ff00", "#0000ff"};
    for (int i = 0; i < n; ++i)
    {
        const QByteArray x = QByteArray::number(i % 290);
        const QByteArray y = QByteArray::number((i / 290) % 290);
        out += "<path fill=\"none\" stroke=\"" + QByteArray(colours[i % 3]) + "\" d=\"M" + x + ' ' + y;
        for (int k = 0; k < 4; ++k)
            out += " c1 2 3 4 5 " + QByteArray::number(k);
        out += "z\"/>\n";
    }
    out += "</svg>\n";
    return out;
}

// A small and a big SVG to import, in a folder of their own.
struct ImportFiles
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("two-rects.svg"));
    const QString large = dir.filePath(QStringLiteral("paths.svg"));

    bool Write(int paths) const { return WriteAll(small, kTwoRects) && WriteAll(large, ManyPathsSvg(paths)); }
};

// n closed polylines of four points, on layers of three colours (ACI 1 to 3).
QByteArray ManyPolylinesDxf(int n)
{
    QByteArray out = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i)
    {
        const double x = i % 290;
        const double y = (i / 290) % 290;
        out += "0\nLWPOLYLINE\n8\n0\n62\n" + QByteArray::number(i % 3 + 1) + "\n90\n4\n70\n1\n";
        for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}})
            out += "10\n" + QByteArray::number(x + dx) + "\n20\n" + QByteArray::number(y + dy) + "\n";
    }
    out += "0\nENDSEC\n0\nEOF\n";
    return out;
}

// The read's progress dialog while it shows; null otherwise.
QProgressDialog* ShownReadProgress()
{
    for (QWidget* top : QApplication::topLevelWidgets())
    {
        auto* dialog = qobject_cast<QProgressDialog*>(top);
        if (dialog && dialog->objectName() == QLatin1String("readProgress") && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Notes that the read's progress dialog was shown, however short the read.
class ProgressShowTap : public QObject
{
public:
    explicit ProgressShowTap(bool& shown) : m_shown(shown) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(watched) &&
            watched->objectName() == QLatin1String("readProgress"))
            m_shown = true;
        return false;
    }

private:
    bool& m_shown;
};

// Watches for the read's progress dialog while a read runs: notes that it
// showed and presses its Cancel once it shows `cancelAt` per mille or more
// (never for a negative value).
struct ProgressWatch
{
    QTimer timer;
    bool shown = false;
    bool pressed = false;
    int valueAtCancel = -1;
    ProgressShowTap tap{shown};
    explicit ProgressWatch(int cancelAt)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout,
                         [this, cancelAt]
                         {
                             QProgressDialog* dialog = ShownReadProgress();
                             if (!dialog)
                                 return;
                             shown = true;
                             if (pressed || cancelAt < 0 || dialog->value() < cancelAt)
                                 return;
                             auto* cancel = dialog->findChild<QPushButton*>();
                             if (!cancel)
                                 return;
                             pressed = true;
                             valueAtCancel = dialog->value();
                             cancel->click();
                         });
        SetReadProgressDelay(0);
        timer.start();
    }
    ~ProgressWatch() { SetReadProgressDelay(500); }
};

// A grey PNG of the size, as base64 for a data URL.
QByteArray GreyPngBase64(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

// An SVG whose first element is a 40 x 20 pixel image clipped by a circle,
// followed by n stroked paths.
QByteArray ClippedImageSvg(int n)
{
    QByteArray out = ManyPathsSvg(n);
    const qsizetype at = out.indexOf("<path");
    out.insert(at < 0 ? out.indexOf("</svg>") : at,
               "<defs><clipPath id=\"c\"><circle cx=\"15\" cy=\"10\" r=\"5\"/></clipPath></defs>\n"
               "<g><image href=\"data:image/png;base64," +
                   GreyPngBase64(40, 20) + "\" x=\"5\" width=\"20\" height=\"10\" clip-path=\"url(#c)\"/></g>\n");
    return out;
}

// `n` paths, then a grey image: read last, after any change made meanwhile.
QByteArray ImageAfterPathsSvg(int n)
{
    QByteArray out = ManyPathsSvg(n);
    out.insert(out.indexOf("</svg>"), "<image href=\"data:image/png;base64," + GreyPngBase64(8, 4) +
                                          "\" x=\"5\" width=\"20\" height=\"10\"/>\n");
    return out;
}

// A grey PNG of one value, as base64 for a data URL.
QByteArray FlatGreyPngBase64(int width, int height, int value)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(QColor(value, value, value));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

// The image store's key of a grey picture of one value: the MD5 of its
// width, height and pixel ratio 1 as decimal text, then `width` bytes of
// every row.
QString FlatGreyKey(int width, int height, int value)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(QByteArray::number(width) + QByteArray::number(height) + "1");
    for (int y = 0; y < height; ++y)
        md5.addData(QByteArray(width, char(value)));
    return QString::fromLatin1(md5.result().toHex());
}

// Two images of one grey picture and one of another, read first, then n
// stroked paths (below y = 250 for n up to 60000); each image 20 x 10 mm,
// 30 mm apart, on the line y = 250.
QByteArray ImagesBeforePathsSvg(int n, const QByteArray& twice, const QByteArray& once)
{
    QByteArray out = ManyPathsSvg(n);
    const qsizetype at = out.indexOf("<path");
    QByteArray images;
    const QByteArray* const sources[] = {&twice, &once, &twice};
    for (int i = 0; i < 3; ++i)
        images += "<image href=\"data:image/png;base64," + *sources[i] + "\" x=\"" + QByteArray::number(10 + 30 * i) +
                  "\" y=\"250\" width=\"20\" height=\"10\"/>\n";
    out.insert(at < 0 ? out.indexOf("</svg>") : at, images);
    return out;
}

// Every bitmap of the document, groups walked through.
QList<BitmapShape*> Bitmaps()
{
    QList<BitmapShape*> found;
    std::function<void(Shape*)> walk = [&](Shape* shape)
    {
        for (; shape; shape = static_cast<Shape*>(shape->next))
        {
            if (shape->GetType() == ShapeType_Bitmap)
                found.append(static_cast<BitmapShape*>(shape));
            else if (shape->GetType() == ShapeType_Group)
                walk(static_cast<GroupShape*>(shape)->FirstChild());
        }
    };
    walk(GetCurrentProject()->FirstShape());
    return found;
}

// Once the read's progress dialog shows, runs `during` once on the window's
// thread, where the user's input would come in, and notes whether the read
// still ran then.
struct WhileReading
{
    QTimer timer;
    bool ran = false;
    bool duringRead = false;
    explicit WhileReading(std::function<void()> during)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout,
                         [this, during]
                         {
                             if (ran || !ShownReadProgress())
                                 return;
                             ran = true;
                             duringRead = FileReadRunning();
                             during();
                         });
        SetReadProgressDelay(0);
        timer.start();
    }
    ~WhileReading() { SetReadProgressDelay(500); }
};

bool Queued(const MainWindow& window, const QString& text)
{
    for (const auto& message : window.messageQueue)
        if (message.text == text)
            return true;
    return false;
}

// What an import must leave as it was when cancelled.
struct DocumentState
{
    int topLevel = 0;
    qint32 liveShapes = 0;
    QStringList undoNames;
    QStringList redoNames;
    bool modified = false;
    QMap<int, int> usage;
};

const QString kClosePrompt = QStringLiteral(
    "warning | Save Project? | Your project has been modified\n\nWould you like to save before closing?");

QString VariableTextText()
{
    const VariableTextSettings& vt = GetVariableTextSettings();
    QString rows;
    for (const QStringList& row : vt.rows)
        rows += row.join(QLatin1Char(',')) + QLatin1Char(';');
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(QFileInfo(vt.fileName).fileName())
        .arg(vt.Start)
        .arg(vt.End)
        .arg(vt.Current)
        .arg(vt.Increment)
        .arg(vt.AutoAdvance)
        .arg(rows);
}

// A project of `n` rectangles on layer 3 with variable text and two layers
// of its own, between a path and the text an older file's link number sets
// on it: the pair is made only at the file's end.
QByteArray BigProject(int n, const QString& csv = QString())
{
    QString children =
        QStringLiteral(
            "<VariableText><Start Value=\"3\"/><End Value=\"40\"/><Current Value=\"7\"/>"
            "<Increment Value=\"2\"/>%1</VariableText>\n"
            "<CutSetting type=\"Cut\"><index Value=\"0\"/><name Value=\"Lines\"/><speed Value=\"33\"/>"
            "</CutSetting>\n"
            "<CutSetting type=\"Scan\"><index Value=\"3\"/><name Value=\"Boxes\"/><priority Value=\"4\"/>"
            "<interval Value=\"0.2\"/></CutSetting>\n")
            .arg(csv.isEmpty() ? QString() : QStringLiteral("<Filename Value=\"%1\"/>").arg(csv));
    children += LinkedAroundRectsShapes(n);
    return ProjectText(children, QStringLiteral("AppVersion=\"1.2.00\" FormatVersion=\"0\""));
}

// The text of the big project sits on its path.
bool TextOnItsPath()
{
    Project* doc = GetCurrentProject();
    Shape* text = nullptr;
    for (Shape* shape = doc->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
        if (shape->GetType() == ShapeType_Text)
            text = shape;
    return text && text->TestFlag(Shape::UsesLink) && PartnerUsedBy(text) == doc->FirstShape();
}

// A saved document without the outlines stored for texts: laid out anew
// from the font on every read, a text on a path differs there in the last
// digits from one read to the next, on any thread.
QByteArray WithoutTextOutlines(const QByteArray& bytes)
{
    QByteArray out;
    bool inside = false;
    for (const QByteArray& line : bytes.split('\n'))
    {
        if (line.trimmed().startsWith("<BackupPath"))
            inside = true;
        if (!inside)
            out += line + '\n';
        if (line.trimmed().startsWith("</BackupPath>"))
            inside = false;
    }
    return out;
}

// What Open gave for a project: the saved bytes, layers, counts, variable
// text, warning boxes and modified flag.
struct Opened
{
    QByteArray bytes;
    QString layers;
    QString variableText;
    QMap<int, int> usage;
    QStringList boxes;
    bool modified = false;
};

// The project opened in a new document of the window, on the worker or, as
// Open read before reads moved to a worker, on the window's thread.
Opened OpenThroughTheWindow(MainWindow& window, ScriptedBoxes& boxes, const QString& path, bool onWorker)
{
    // The document before goes without a save: it must not write the file.
    GetCurrentProject()->modified = false;
    window.ui->action_New->trigger();
    GetVariableTextSettings().Reset();
    boxes.boxes.clear();
    window.documentController().projectReadsOnWorker = onWorker;
    window.documentController().OpenProject(path, true, true, false);
    window.documentController().projectReadsOnWorker = true;
    Opened seen;
    seen.boxes = boxes.boxes;
    seen.modified = GetCurrentProject()->modified;
    seen.bytes = SaveToBytes(*GetCurrentProject(), GetCurrentProject()->formatVersion);
    seen.layers = LayerListsText();
    seen.variableText = VariableTextText();
    seen.usage = Usage();
    return seen;
}
} // namespace

class TestProjectFileCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterJobDriverType(); }

    void closePrompt_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        QTest::newRow("&Save") << 0 << true << true;
        QTest::newRow("&Discard") << 1 << true << false;
        QTest::newRow("&Cancel") << 2 << false << false;
    }
    void closePrompt()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        Project* before = GetCurrentProject();
        const quint64 beforeSerial = DocumentSerial(before);
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        before->filePath = path;
        w.AddRect(10, 10, 20, 10);
        before->modified = true;
        boxes.answers.insert(QStringLiteral("Save Project?"), answer);
        w->documentController().on_action_New_triggered();
        QCOMPARE(boxes.boxes, QStringList{kClosePrompt});
        QCOMPARE(boxes.buttons.first(), (QStringList{QStringLiteral("&Save"), QStringLiteral("&Discard"),
                                                     QStringLiteral("&Cancel")}));
        QCOMPARE(boxes.defaults.first(), QStringLiteral("&Save"));
        QCOMPARE(QFile::exists(path), written);
        if (closed)
        {
            QVERIFY(DocumentSerial(GetCurrentProject()) != beforeSerial);
            QCOMPARE(GetCurrentProject()->CountShapes(), 0);
            QVERIFY(!GetCurrentProject()->modified);
            QVERIFY(GetCurrentProject()->filePath.isEmpty());
        }
        else
        {
            QCOMPARE(DocumentSerial(GetCurrentProject()), beforeSerial);
            QVERIFY(before->modified);
            QCOMPARE(before->CountShapes(), 1);
        }
        if (written)
            KW_VERIFY_XMLLINT(ReadAll(path));
    }

    void modifiedWithoutShapesClosesSilently()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        GetCurrentProject()->modified = true;
        Project* before = GetCurrentProject();
        const quint64 beforeSerial = DocumentSerial(before);
        w->documentController().on_action_New_triggered();
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(DocumentSerial(GetCurrentProject()) != beforeSerial);
    }

    // A save that fails stops the command that asked for it.
    void failingSaveStops_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("New") << QStringLiteral("new");
        QTest::newRow("Open") << QStringLiteral("open");
        QTest::newRow("Close") << QStringLiteral("close");
    }
    void failingSaveStops()
    {
        QFETCH(QString, command);
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("other.kwrk2"));
        QVERIFY(WriteAll(other, "<?xml version=\"1.0\"?>\n<KerfwerksProject/>\n"));
        Project* before = GetCurrentProject();
        const quint64 beforeSerial = DocumentSerial(before);
        const QString missingFolder = dir.filePath(QStringLiteral("gone/job.kwrk2"));
        before->filePath = missingFolder;
        w.AddRect(10, 10, 20, 10);
        before->modified = true;
        boxes.answers.insert(QStringLiteral("Save Project?"), 0);
        if (command == QLatin1String("new"))
            w->documentController().on_action_New_triggered();
        else if (command == QLatin1String("open"))
            w->documentController().OpenProject(other, true, true, false);
        else
            QVERIFY(!w->documentController().CloseProject());
        QCOMPARE(boxes.boxes,
                 (QStringList{kClosePrompt, QStringLiteral("critical | Save failed | Kerfwerks was "
                                                           "unable to create '%1'\n%2")
                                                .arg(missingFolder, SystemReason(ENOENT))}));
        QCOMPARE(DocumentSerial(GetCurrentProject()), beforeSerial);
        QVERIFY(before->modified);
        QVERIFY(!GetAppPrefs()->RecentFiles.contains(other));
    }

    // The file system refuses the new copy after 100 bytes: the old file
    // stays byte for byte.
    void failedWriteKeepsTheOldFile()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        const QByteArray old("<?xml version=\"1.0\"?>\n<KerfwerksProject FormatVersion=\"1\"/>\n");
        QVERIFY(WriteAll(path, old));
        GetCurrentProject()->filePath = path;
        for (int i = 0; i < 20; ++i)
            w.AddRect(10 + i, 10, 20, 10);
        GetCurrentProject()->modified = true;
        bool saved = true;
        {
            FileSizeLimit limit(100);
            QVERIFY(limit.Ok());
            saved = w->documentController().SaveProject(false) && w->documentController().WaitForSaves();
        }
        QVERIFY(!saved);
        QCOMPARE(boxes.boxes,
                 QStringList{QStringLiteral("critical | Save failed | Kerfwerks encountered an error "
                                            "when saving '%1'\n%2")
                                 .arg(path, SystemReason(EFBIG))});
        QCOMPARE(ReadAll(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("job.kwrk2")});
        QVERIFY(GetCurrentProject()->modified);
        QVERIFY(w->autoSaveTimerId != 0);

        // The same save without the limit goes through and leaves no copy.
        QVERIFY(w->documentController().SaveProject(false) && w->documentController().WaitForSaves());
        QVERIFY(!GetCurrentProject()->modified);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("job.kwrk2")});
        KW_VERIFY_XMLLINT(ReadAll(path));
    }

    // Save hands the file to the worker; closing waits for it. A write that
    // fails keeps the document modified, so closing asks again.
    void closeWaitsForTheWrite_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("written") << false;
        QTest::newRow("refused by the disk") << true;
    }
    void closeWaitsForTheWrite()
    {
        QFETCH(bool, fails);
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        const QByteArray old("<?xml version=\"1.0\"?>\n<KerfwerksProject FormatVersion=\"1\"/>\n");
        QVERIFY(WriteAll(path, old));
        Project* before = GetCurrentProject();
        const quint64 beforeSerial = DocumentSerial(before);
        before->filePath = path;
        for (int i = 0; i < 500; ++i)
            w.AddRect(10 + i, 10, 20, 10);
        before->modified = true;
        boxes.answers.insert(QStringLiteral("Save Project?"), 2);
        bool closed = false;
        {
            FileSizeLimit limit(fails ? 100 : RLIM_INFINITY);
            QVERIFY(limit.Ok());
            // A refusal met while the text is still being made fails the
            // save itself; one met later, the write on the worker: the user
            // sees the same either way.
            const bool saved = w->documentController().SaveProject(false);
            if (!fails)
                QVERIFY(saved);
            closed = w->documentController().CloseProject();
        }
        if (!fails)
        {
            QVERIFY(closed);
            QVERIFY(boxes.boxes.isEmpty());
            const QByteArray written = ReadAll(path);
            KW_VERIFY_XMLLINT(written);
            QCOMPARE(written.count("<Shape "), 500);
            return;
        }
        QVERIFY(!closed);
        QCOMPARE(boxes.boxes,
                 (QStringList{QStringLiteral("critical | Save failed | Kerfwerks encountered an error "
                                             "when saving '%1'\n%2")
                                  .arg(path, SystemReason(EFBIG)),
                              kClosePrompt}));
        QCOMPARE(DocumentSerial(GetCurrentProject()), beforeSerial);
        QVERIFY(before->modified);
        QCOMPARE(ReadAll(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("job.kwrk2")});
    }

    // Groups nested deeper than other XML tools read are saved dissolved at
    // that depth; the first save of the document says so, later ones stay
    // quiet.
    void deepGroupsAreToldOnce()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("deep.kwrk2"));
        Project* doc = GetCurrentProject();
        GroupShape* group = nullptr;
        for (int level = 0; level < Project::MaxWrittenGroupDepth + 10; ++level)
        {
            auto* inner = new GroupShape;
            auto* rect = new RectShape;
            rect->HalfWidth = 1;
            rect->HalfHeight = 1;
            rect->layer = GetCutSetting(0);
            inner->AddChild(rect, false);
            if (group)
                group->AddChild(inner, false);
            else
                doc->AppendShape(inner, true);
            group = inner;
        }
        doc->filePath = path;
        QVERIFY(w->documentController().SaveProject(false));
        QVERIFY(w->documentController().WaitForSaves());
        KW_VERIFY_XMLLINT(ReadAll(path));
        QCOMPARE(boxes.boxes, QStringList{QStringLiteral("warning | Project file warnings: | ") +
                                          doc->saveMessages.value(0)});
        QVERIFY(doc->saveMessages.value(0).contains(QString::number(Project::MaxWrittenGroupDepth)));
        QVERIFY(w->documentController().SaveProject(false));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(doc->saveMessages.size(), 1);
    }

    // Save As to "X.KWRK" writes the legacy format; the next Save As
    // preselects the current format again.
    void legacyByName()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        SaveDialog dialog;
        w.AddRect(10, 10, 20, 10);
        const QString legacy = dir.filePath(QStringLiteral("X.KWRK"));
        const QString current = dir.filePath(QStringLiteral("Y.kwrk2"));
        dialog.answers = {legacy, current};
        GetAppPrefs()->ProjectSaveVersion = 1;
        QVERIFY(w->documentController().SaveProject(true) && w->documentController().WaitForSaves());
        QCOMPARE(GetAppPrefs()->ProjectSaveVersion, 0);
        const QByteArray legacyBytes = ReadAll(legacy);
        QVERIFY(legacyBytes.contains("FormatVersion=\"0\""));
        KW_VERIFY_XMLLINT(legacyBytes);
        QVERIFY(w->documentController().SaveProject(true) && w->documentController().WaitForSaves());
        QCOMPARE(dialog.preselected, (QList<int>{1, 1}));
        QCOMPARE(GetAppPrefs()->ProjectSaveVersion, 1);
        const QByteArray currentBytes = ReadAll(current);
        QVERIFY(currentBytes.contains("FormatVersion=\"1\""));
        KW_VERIFY_XMLLINT(currentBytes);
        // With the preference still saying "current" and a legacy name,
        // the legacy filter comes first.
        GetCurrentProject()->filePath = legacy;
        GetAppPrefs()->ProjectSaveVersion = 1;
        QVERIFY(!w->documentController().SaveProject(true));
        QCOMPARE(dialog.preselected.last(), 0);
        QCOMPARE(GetAppPrefs()->RecentFiles.mid(0, 2), (QStringList{current, legacy}));
    }

    // A drawing opened and saved: beside it as "<name>.kwrk2", asking for a
    // name only when that project exists already.
    void drawingSavedBeside_data()
    {
        QTest::addColumn<bool>("projectExists");
        QTest::newRow("free name") << false;
        QTest::newRow("name taken") << true;
    }
    void drawingSavedBeside()
    {
        QFETCH(bool, projectExists);
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        SaveDialog dialog;
        const QString svg = dir.filePath(QStringLiteral("drawing.svg"));
        QVERIFY(WriteAll(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"50mm\" "
                              "viewBox=\"0 0 100 50\"><rect x=\"10\" y=\"10\" width=\"30\" height=\"20\" "
                              "fill=\"none\" stroke=\"black\"/></svg>"));
        const QString project = dir.filePath(QStringLiteral("drawing.kwrk2"));
        const QByteArray old("<?xml version=\"1.0\"?>\n<KerfwerksProject/>\n");
        if (projectExists)
            QVERIFY(WriteAll(project, old));
        w->documentController().OpenProject(svg, true, true, false);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join('\n')));
        QVERIFY(GetCurrentProject()->CountShapes() > 0);
        QCOMPARE(GetCurrentProject()->filePath, project);
        QCOMPARE(GetAppPrefs()->RecentFiles.value(0), svg);
        const QString chosen = dir.filePath(QStringLiteral("renamed.kwrk2"));
        dialog.answers = {chosen};
        QVERIFY(w->documentController().SaveProject(false) && w->documentController().WaitForSaves());
        QCOMPARE(dialog.shown, projectExists ? 1 : 0);
        if (projectExists)
        {
            QCOMPARE(ReadAll(project), old);
            KW_VERIFY_XMLLINT(ReadAll(chosen));
            // Named now: the next Save asks nothing.
            QVERIFY(w->documentController().SaveProject(false) && w->documentController().WaitForSaves());
            QCOMPARE(dialog.shown, 1);
        }
        else
        {
            KW_VERIFY_XMLLINT(ReadAll(project));
        }
    }

    void missingFile()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        const QStringList recent = GetAppPrefs()->RecentFiles;
        const QString path = QStringLiteral("/nowhere/at/all.kwrk2");
        w.AddRect(1, 1, 2, 2);
        GetCurrentProject()->modified = true;
        boxes.answers.insert(QStringLiteral("Save Project?"), 1);
        w->documentController().OpenProject(path, true, true, false);
        QCOMPARE(boxes.boxes,
                 (QStringList{kClosePrompt, QStringLiteral("critical | Project not found | The file "
                                                           "'%1' could not be found")
                                                .arg(path)}));
        QCOMPARE(GetCurrentProject()->CountShapes(), 0);
        QVERIFY(GetCurrentProject()->filePath.isEmpty());
        QCOMPARE(GetAppPrefs()->RecentFiles, recent);
    }

    // Import: the file dialog, then one undo step named after the file
    // whatever the grouping and selecting preferences make of it.
    void importIsOneStep_data()
    {
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("group");
        QTest::addColumn<int>("topLevel");
        QTest::newRow("selected, ungrouped") << true << false << 2;
        QTest::newRow("selected, grouped") << true << true << 1;
        QTest::newRow("unselected, ungrouped") << false << false << 2;
        QTest::newRow("unselected, grouped") << false << true << 1;
    }
    void importIsOneStep()
    {
        QFETCH(bool, select);
        QFETCH(bool, group);
        QFETCH(int, topLevel);
        JobWindow w;
        ScriptedBoxes boxes;
        OpenDialog dialog;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("two-rects.svg"));
        QVERIFY(WriteAll(path, kTwoRects));
        AppPrefs* prefs = GetAppPrefs();
        prefs->SelectImportedShapes = select;
        prefs->GroupImportedShapes = group;
        prefs->CenterImportedShapes = false;
        prefs->LastImportPath = QStringLiteral("/where/it/was");
        // A view away from the bed's centre.
        w->ui->ewEdit->SetView(w->ui->ewEdit->Zoom(), Point2(260.0f, 70.0f));
        const Point2 centre = w->documentController().ViewCenter();
        dialog.answers.append({path});
        w->ui->actionImport->trigger();

        QCOMPARE(dialog.requests.size(), 1);
        QCOMPARE(dialog.requests.first().caption, QStringLiteral("Import a file"));
        QCOMPARE(dialog.requests.first().mode, int(FileDialog_OpenMany));
        QCOMPARE(dialog.requests.first().folder, QStringLiteral("/where/it/was"));
        QCOMPARE(prefs->LastImportPath, dir.path());
        QCOMPARE(GetUndoStack()->GetUndoNames(), QStringList{QStringLiteral("Import two-rects")});
        QCOMPARE(TopLevel().size(), topLevel);
        QCOMPARE(w->selection.IsEmpty(), !select);
        const Rect2 box = GetShapeListBounds(TopLevel());
        QVERIFY2(qAbs(box.Center().x - centre.x) < 0.01f && qAbs(box.Center().y - centre.y) < 0.01f,
                 qPrintable(QStringLiteral("%1, %2").arg(box.Center().x).arg(box.Center().y)));
        QVERIFY(qAbs(box.width - 99.0f) < 0.01f && qAbs(box.height - 19.0f) < 0.01f);
        // The selection's bounds, however it came by them, are the shapes'.
        if (select)
            QCOMPARE(w->selection.Bounds(), box);
        QVERIFY(boxes.boxes.isEmpty());
        // One Undo takes it all back.
        w->ui->actionUndo->trigger();
        QCOMPARE(GetCurrentProject()->CountShapes(), 0);
        QVERIFY(!GetUndoStack()->CanUndo());
    }

    // A long read cancelled through its progress dialog, early (during the
    // parse) or half-way, leaves the document exactly as it was.
    void cancelledReadLeavesTheDocument_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("cancelAt");
        const QByteArray svg = ManyPathsSvg(40000);
        const QByteArray dxf = ManyPolylinesDxf(40000);
        QTest::newRow("SVG at once") << QStringLiteral("paths.svg") << svg << 0;
        QTest::newRow("SVG half-way") << QStringLiteral("paths.svg") << svg << 500;
        QTest::newRow("DXF at once") << QStringLiteral("lines.dxf") << dxf << 0;
        QTest::newRow("DXF half-way") << QStringLiteral("lines.dxf") << dxf << 500;
    }
    void cancelledReadLeavesTheDocument()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, cancelAt);
        JobWindow w;
        ScriptedBoxes boxes;
        OpenDialog dialog;
        QTemporaryDir dir;
        const QString small = dir.filePath(QStringLiteral("two-rects.svg"));
        const QString large = dir.filePath(name);
        QVERIFY(WriteAll(small, kTwoRects));
        QVERIFY(WriteAll(large, bytes));
        GetAppPrefs()->GroupImportedShapes = false;
        // A document with an undo step, a redo step and shapes on a layer.
        w.AddRect(10, 10, 20, 10);
        QVERIFY(w->documentController().ImportFile(small, Point2(100.0f, 100.0f), true, false));
        QVERIFY(w->documentController().ImportFile(small, Point2(150.0f, 100.0f), true, false));
        w->ui->actionUndo->trigger();
        auto state = []
        {
            DocumentState now;
            now.topLevel = int(TopLevel().size());
            now.liveShapes = Shape::LiveShapeCount();
            now.undoNames = GetUndoStack()->GetUndoNames();
            now.redoNames = GetUndoStack()->GetRedoNames();
            now.modified = GetCurrentProject()->modified;
            now.usage = Usage();
            return now;
        };
        const DocumentState before = state();
        QCOMPARE(before.undoNames, QStringList{QStringLiteral("Import two-rects")});
        QCOMPARE(before.redoNames, QStringList{QStringLiteral("Import two-rects")});
        QVERIFY(!before.usage.isEmpty());

        ProgressWatch watch(cancelAt);
        dialog.answers.append({large});
        w->ui->actionImport->trigger();
        QVERIFY(watch.shown);
        QVERIFY2(watch.pressed, "the read ended before its Cancel was pressed");
        QVERIFY(watch.valueAtCancel >= cancelAt);
        QVERIFY(w->documentController().importCancelled);
        const DocumentState after = state();
        QCOMPARE(after.topLevel, before.topLevel);
        QCOMPARE(after.liveShapes, before.liveShapes);
        QCOMPARE(after.undoNames, before.undoNames);
        QCOMPARE(after.redoNames, before.redoNames);
        QCOMPARE(after.modified, before.modified);
        QCOMPARE(after.usage, before.usage);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        // The redo step the document had still redoes.
        w->ui->actionRedo->trigger();
        QCOMPARE(int(TopLevel().size()), before.topLevel + 2);
    }

    // Open of a drawing closes the document first; a cancelled read leaves
    // an empty untitled one and no recent file.
    void cancelledOpenOfADrawing()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("paths.svg"));
        QVERIFY(WriteAll(path, ManyPathsSvg(40000)));
        const QStringList recent = GetAppPrefs()->RecentFiles;
        const qint32 live = Shape::LiveShapeCount();
        ProgressWatch watch(0);
        w->documentController().OpenProject(path, true, true, false);
        QVERIFY(watch.pressed);
        QVERIFY(w->documentController().importCancelled);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        QCOMPARE(GetCurrentProject()->CountShapes(), 0);
        QVERIFY(GetCurrentProject()->filePath.isEmpty());
        QVERIFY(!GetCurrentProject()->modified);
        QVERIFY(!GetUndoStack()->CanUndo());
        QCOMPARE(GetAppPrefs()->RecentFiles, recent);
        QCOMPARE(Shape::LiveShapeCount(), live);
    }

    // A long read that ends behind its progress dialog comes in as the one
    // undo step Import always made.
    void finishedReadIsOneStep_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("shapes");
        QTest::newRow("SVG") << QStringLiteral("paths.svg") << ManyPathsSvg(6000) << 6000;
        QTest::newRow("DXF") << QStringLiteral("lines.dxf") << ManyPolylinesDxf(6000) << 6000;
    }
    void finishedReadIsOneStep()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, shapes);
        JobWindow w;
        ScriptedBoxes boxes;
        OpenDialog dialog;
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(WriteAll(path, bytes));
        GetAppPrefs()->GroupImportedShapes = false;
        w.AddRect(10, 10, 20, 10);
        GetCurrentProject()->modified = false;
        const QStringList undoBefore = GetUndoStack()->GetUndoNames();
        ProgressWatch watch(-1);
        dialog.answers.append({path});
        w->ui->actionImport->trigger();
        QVERIFY(watch.shown);
        QVERIFY(!w->documentController().importCancelled);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        QCOMPARE(int(TopLevel().size()), shapes + 1);
        QVERIFY(GetCurrentProject()->modified);
        QCOMPARE(GetUndoStack()->GetUndoNames(),
                 QStringList{QStringLiteral("Import ") + QFileInfo(name).baseName()} + undoBefore);
        // Three colours, three layers besides the rectangle's.
        QCOMPARE(Usage().size(), 4);
        w->ui->actionUndo->trigger();
        QCOMPARE(int(TopLevel().size()), 1);
        QCOMPARE(GetUndoStack()->GetUndoNames(), undoBefore);
    }

    // Files that cannot be read give the boxes they gave before reads moved
    // to a worker, and leave nothing behind.
    void unreadableFileBoxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("folder");
        QTest::newRow("SVG not well-formed") << QStringLiteral("broken.svg")
                                             << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\">\n"
                                                           "<rect width=\"2\" height=\"3\"/>\n<g>\n</svg>\n")
                                             << false;
        QTest::newRow("folder named like an SVG") << QStringLiteral("folder.svg") << QByteArray() << true;
        QTest::newRow("folder named like a DXF") << QStringLiteral("folder.dxf") << QByteArray() << true;
    }
    void unreadableFileBoxes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, folder);
        JobWindow w;
        ScriptedBoxes boxes;
        OpenDialog dialog;
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QString expected;
        if (folder)
        {
            QVERIFY(QDir().mkpath(path));
            expected = QStringLiteral("critical | Open failed | There was an error opening %1").arg(path);
        }
        else
        {
            QVERIFY(WriteAll(path, bytes));
            // The XML reader's own words for the file.
            QXmlStreamReader xml(bytes);
            while (!xml.atEnd())
                xml.readNext();
            QVERIFY(xml.hasError());
            expected =
                QStringLiteral("critical | Error parsing SVG | An error occurred while reading:\n%1 - on "
                               "line %2, column %3")
                    .arg(xml.errorString())
                    .arg(xml.lineNumber())
                    .arg(xml.columnNumber());
        }
        w.AddRect(10, 10, 20, 10);
        const QStringList undoBefore = GetUndoStack()->GetUndoNames();
        const qint32 live = Shape::LiveShapeCount();
        ProgressWatch watch(-1);
        dialog.answers.append({path});
        w->ui->actionImport->trigger();
        QCOMPARE(boxes.boxes, QStringList{expected});
        QVERIFY(!w->documentController().importCancelled);
        QCOMPARE(int(TopLevel().size()), 1);
        QCOMPARE(Shape::LiveShapeCount(), live);
        QCOMPARE(GetUndoStack()->GetUndoNames(), undoBefore);
    }

    void severalFilesEachTheirStep()
    {
        JobWindow w;
        OpenDialog dialog;
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("first.svg"));
        const QString b = dir.filePath(QStringLiteral("second.svg"));
        QVERIFY(WriteAll(a, kTwoRects));
        QVERIFY(WriteAll(b, kTwoRects));
        dialog.answers.append({a, b});
        w->ui->actionImport->trigger();
        QCOMPARE(GetUndoStack()->GetUndoNames(),
                 (QStringList{QStringLiteral("Import second"), QStringLiteral("Import first")}));
        QCOMPARE(GetCurrentProject()->CountShapes(), 4);
    }

    // A project file imported into an empty design asks first.
    void projectFileQuestion_data()
    {
        QTest::addColumn<bool>("designHasShapes");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("shapes");
        QTest::addColumn<bool>("opened");
        QTest::newRow("&Open") << false << 0 << true << 2 << true;
        QTest::newRow("&Import") << false << 1 << true << 2 << false;
        QTest::newRow("&Cancel") << false << 2 << true << 0 << false;
        QTest::newRow("shapes there: no question") << true << 2 << false << 3 << false;
    }
    void projectFileQuestion()
    {
        QFETCH(bool, designHasShapes);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(int, shapes);
        QFETCH(bool, opened);
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        // A project of two rectangles, written by the window.
        const QString project = dir.filePath(QStringLiteral("pair.kwrk2"));
        {
            SaveDialog save;
            save.answers.append(project);
            w.AddRect(10, 10, 20, 10);
            w.AddRect(40, 10, 20, 10);
            QVERIFY(w->documentController().SaveProject(true));
        }
        QVERIFY(w->documentController().CloseProject());
        w->documentController().NewProject();
        OpenDialog dialog;
        if (designHasShapes)
            w.AddRect(100, 100, 5, 5);
        boxes.answers.insert(QStringLiteral("Import Kerfwerks Project?"), answer);
        dialog.answers.append({project});
        w->ui->actionImport->trigger();
        QCOMPARE(boxes.Titles().contains(QStringLiteral("Import Kerfwerks Project?")), asked);
        if (asked)
        {
            QCOMPARE(boxes.buttons.first(), (QStringList{QStringLiteral("&Open"), QStringLiteral("&Import"),
                                                         QStringLiteral("&Cancel")}));
            QCOMPARE(boxes.defaults.first(), QStringLiteral("&Open"));
            QVERIFY(boxes.boxes.first().contains(
                QStringLiteral("Did you mean to 'Open' the project file instead?")));
        }
        QCOMPARE(GetCurrentProject()->CountShapes(), shapes);
        QCOMPARE(GetCurrentProject()->filePath == project, opened);
    }

    // New and Open list exactly the layers the shapes use.
    void layerUsageFollowsTheDocument()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        DebugLines log;
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("layers.kwrk2"));
        for (int i = 0; i < 3; ++i)
            w.AddRect(10.0f + 30.0f * i, 10, 20, 10);
        w->layerList().RefreshCutSettingsList();
        QCOMPARE(Usage(), (QMap<int, int>{{0, 3}}));
        {
            SaveDialog save;
            save.answers.append(project);
            QVERIFY(w->documentController().SaveProject(true));
        }
        GetCurrentProject()->modified = true;
        boxes.answers.insert(QStringLiteral("Save Project?"), 1);
        w->ui->action_New->trigger();
        QVERIFY(Usage().isEmpty());
        QCOMPARE(w->ui->tvCutSettings->topLevelItemCount(), 0);
        // Opened twice: the counts do not pile up.
        for (int i = 0; i < 2; ++i)
        {
            w->documentController().OpenProject(project, true, true, false);
            QCOMPARE(Usage(), (QMap<int, int>{{0, 3}}));
            QCOMPARE(w->ui->tvCutSettings->topLevelItemCount(), 1);
        }
        w->layerList().RefreshCutSettingsList();
        QVERIFY2(!DebugLines::Any(QStringLiteral("RefCount mismatch")),
                 qPrintable(DebugLines::lines.join('\n')));
    }

    // The count of shapes a close leaves is taken once the closed
    // document's shapes, freed in the background, are gone: none left
    // writes no line; a shape kept alive on purpose is counted, and the
    // next document's shapes are not.
    void shapeCountAfterClose_data()
    {
        QTest::addColumn<bool>("keepOne");
        QTest::newRow("all freed") << false;
        QTest::newRow("one kept alive") << true;
    }
    void shapeCountAfterClose()
    {
        QFETCH(bool, keepOne);
        constexpr int kShapes = 100000;
        JobWindow w;
        ScriptedBoxes boxes;
        ImportFiles files;
        QVERIFY(files.Write(kShapes));
        AppPrefs* prefs = GetAppPrefs();
        prefs->GroupImportedShapes = false;
        DocumentController& documents = w->documentController();
        ShapeDisposal::Finish();
        QCOMPARE(Shape::LiveShapeCount(), 0);
        QVERIFY(documents.ImportFile(files.large, Point2(150.0f, 150.0f), false, true));
        QCOMPARE(GetCurrentProject()->CountShapes(), kShapes);
        std::unique_ptr<Shape> kept;
        if (keepOne)
            kept.reset(GetCurrentProject()->FirstShape()->Clone());
        const QString line = QStringLiteral("Shape count after close (should be zero):");
        DebugLines log;
        GetCurrentProject()->modified = false;
        QVERIFY(documents.CloseProject());
        // Many shapes: freed after the close returned.
        QVERIFY(!ShapeDisposal::Idle());
        QVERIFY2(!DebugLines::Any(line), qPrintable(DebugLines::lines.join('\n')));
        // The next document's shapes are made while the freeing goes on.
        documents.NewProject();
        w.AddRect(10, 10, 20, 10);
        QVERIFY(QTest::qWaitFor([] { return ShapeDisposal::Idle(); }, 120000));
        QCoreApplication::processEvents();
        QStringList counts;
        for (const QString& text : std::as_const(DebugLines::lines))
            if (text.contains(line))
                counts.append(text);
        if (keepOne)
            QCOMPARE(counts, QStringList{line + QStringLiteral(" 1")});
        else
            QVERIFY2(counts.isEmpty(), qPrintable(counts.join('\n')));
    }

    // "Project file saved as ..." names the document it saved: it goes
    // with that document.
    void saveMessageGoesWithItsDocument()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.kwrk2"));
        const QString second = dir.filePath(QStringLiteral("second.kwrk2"));
        // A G-code driver: its ordinary lines go to the console, not the
        // status line, so nothing else replaces the old text there.
        w.driver->textCommands = true;
        w.AddRect(10, 10, 20, 10);
        {
            SaveDialog save;
            save.answers.append(second);
            QVERIFY(w->documentController().SaveProject(true) && w->documentController().WaitForSaves());
            save.answers.append(first);
            QVERIFY(w->documentController().SaveProject(true) && w->documentController().WaitForSaves());
        }
        w->DrainDriverMessages();
        QCOMPARE(w->messageLabel->text(), QStringLiteral("Project file saved as first."));
        w->documentController().OpenProject(second, true, true, false);
        w->DrainDriverMessages();
        QVERIFY2(!w->messageLabel->text().contains(QStringLiteral("saved as")),
                 qPrintable(w->messageLabel->text()));
    }

    // While a long read runs the window takes input, but the commands that
    // would replace the document or start a second read do not run into it:
    // no close prompt, no file dialog, the document stays, and the read's
    // shapes come in as the one step Import makes.
    void commandsWaitForTheRead_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("told");
        QTest::newRow("New") << QStringLiteral("New") << true;
        QTest::newRow("Open") << QStringLiteral("Open") << true;
        QTest::newRow("Open Recent") << QStringLiteral("Open Recent") << true;
        QTest::newRow("Import") << QStringLiteral("Import") << true;
        QTest::newRow("file import") << QStringLiteral("file import") << true;
        QTest::newRow("drop of a file") << QStringLiteral("drop") << true;
        QTest::newRow("open of a named file") << QStringLiteral("open path") << true;
        QTest::newRow("command port LOADFILE") << QStringLiteral("LOADFILE") << false;
    }
    void commandsWaitForTheRead()
    {
        QFETCH(QString, command);
        QFETCH(bool, told);
        JobWindow w;
        ScriptedBoxes boxes;
        OpenDialog dialog;
        ImportFiles files;
        QVERIFY(files.Write(20000));
        const QString& small = files.small;
        const QString& large = files.large;
        const QString other = files.dir.filePath(QStringLiteral("other.kwrk2"));
        QVERIFY(WriteAll(other, "<?xml version=\"1.0\"?>\n<KerfwerksProject/>\n"));
        AppPrefs* prefs = GetAppPrefs();
        prefs->GroupImportedShapes = false;
        prefs->RecentFiles = {other};
        w->documentController().UpdateRecentProjectsMenu();
        // A modified document with shapes: closing it would ask.
        w.AddRect(10, 10, 20, 10);
        GetCurrentProject()->modified = true;
        Project* const project = GetCurrentProject();
        const QStringList undoBefore = GetUndoStack()->GetUndoNames();
        const QString busy = QStringLiteral("A file is still being read");

        QVERIFY(w->m_commandPort->socket);
        // A file handed over during the start-up would wait for its end.
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_commandPort->StartupRunning(), 20000);
        QUdpSocket client;
        QVERIFY(client.bind(QHostAddress::LocalHost, 0));
        w->m_commandPort->replyPort = client.localPort();
        QByteArray reply;
        bool toldNow = false;
        WhileReading during(
            [&]
            {
                if (command == QLatin1String("New"))
                    w->ui->action_New->trigger();
                else if (command == QLatin1String("Open"))
                    w->ui->action_Open->trigger();
                else if (command == QLatin1String("Open Recent"))
                    w->documentController().recentActions[0]->trigger();
                else if (command == QLatin1String("Import"))
                    w->ui->actionImport->trigger();
                else if (command == QLatin1String("file import"))
                    w->documentController().ImportFile(small);
                else if (command == QLatin1String("open path"))
                    w->documentController().OpenProject(other, true, true, false);
                else if (command == QLatin1String("drop"))
                {
                    QMimeData data;
                    data.setUrls({QUrl::fromLocalFile(small)});
                    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
                    w->documentController().Drop(&drop);
                }
                else if (command == QLatin1String("LOADFILE"))
                {
                    client.writeDatagram("LOADFILE:" + other.toUtf8(), QHostAddress::LocalHost,
                                         w->m_commandPort->socket->localPort());
                    if (w->m_commandPort->socket->waitForReadyRead(5000) ||
                        w->m_commandPort->socket->hasPendingDatagrams())
                        w->m_commandPort->readCommandData();
                    if (client.waitForReadyRead(5000))
                        reply = client.receiveDatagram().data();
                }
                toldNow = Queued(w.Window(), busy);
            });
        dialog.answers.append({large});
        w->ui->actionImport->trigger();
        QVERIFY(during.ran);
        QVERIFY2(during.duringRead, "the read ended before the command was given");
        QCOMPARE(toldNow, told);
        // A file handed over is never refused: it waits for the read's end.
        if (command == QLatin1String("LOADFILE"))
            QCOMPARE(reply, QByteArray());
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        QCOMPARE(dialog.requests.size(), 1);
        QCOMPARE(GetCurrentProject(), project);
        QVERIFY(!w->documentController().importCancelled);
        QCOMPARE(int(TopLevel().size()), 20000 + 1);
        QCOMPARE(GetUndoStack()->GetUndoNames(), QStringList{QStringLiteral("Import paths")} + undoBefore);
        QCOMPARE(prefs->RecentFiles, QStringList{other});
        QVERIFY(!FileReadRunning());
        // Once the read ended the same command runs again.
        w->documentController().ImportFile(small);
        QCOMPARE(int(TopLevel().size()), 20000 + 3);
        if (command == QLatin1String("LOADFILE"))
        {
            // The file that waited opens now, and only then is it answered.
            GetCurrentProject()->modified = false;
            QTRY_VERIFY_WITH_TIMEOUT(client.hasPendingDatagrams(), 20000);
            QCOMPARE(client.receiveDatagram().data(), QByteArray("OK"));
            QCOMPARE(QFileInfo(GetCurrentProject()->filePath).canonicalFilePath(),
                     QFileInfo(other).canonicalFilePath());
        }
    }

    // A big import goes in in parts with the window's events between them.
    // Meanwhile the read still counts as running: a second import is
    // refused, an auto-save waits, and what waits for the read's end runs
    // after the finished step. The step is the one undo step of the import,
    // every shape in and selected.
    void bigImportGoesInInParts()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        ImportFiles files;
        QVERIFY(files.Write(300));
        const QString& small = files.small;
        const QString& large = files.large;
        AppPrefs* prefs = GetAppPrefs();
        prefs->GroupImportedShapes = false;
        prefs->SelectImportedShapes = true;
        w.AddRect(10, 10, 20, 10);
        const QStringList undoBefore = GetUndoStack()->GetUndoNames();
        DocumentController& documents = w->documentController();
        documents.importInPartsFrom = 2;
        QVERIFY(documents.autoSavePath.isEmpty());

        int turns = 0;
        bool readRunning = true;
        bool refused = false;
        bool autoSaveWaited = false;
        bool inButNotSelected = false;
        bool afterwardsRan = false;
        int shapesAfterwards = -1;
        QStringList namesAfterwards;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout,
                         [&]
                         {
                             if (!documents.insertingImport)
                                 return;
                             ++turns;
                             readRunning &= FileReadRunning();
                             inButNotSelected |= TopLevel().size() == 301 && w->selection.Count() != 300;
                             if (turns != 1)
                                 return;
                             const int before = int(TopLevel().size());
                             refused = !documents.ImportFile(small, Point2(100.0f, 100.0f), true, false) &&
                                       int(TopLevel().size()) == before &&
                                       Queued(w.Window(), QStringLiteral("A file is still being read"));
                             AfterFileRead(
                                 [&]
                                 {
                                     afterwardsRan = true;
                                     shapesAfterwards = int(TopLevel().size());
                                     namesAfterwards = GetUndoStack()->GetUndoNames();
                                 });
                             GetCurrentProject()->modified = true;
                             documents.DoAutoSave();
                             autoSaveWaited = documents.autoSavePath.isEmpty() && !documents.autoSaveWriting;
                         });
        tick.start();
        QVERIFY(documents.ImportFile(large, Point2(100.0f, 100.0f), true, false));
        tick.stop();
        // Events ran before, between and after the parts.
        QVERIFY2(turns >= 4, qPrintable(QString::number(turns)));
        QVERIFY(readRunning);
        QVERIFY(refused);
        QVERIFY(autoSaveWaited);
        QVERIFY(inButNotSelected);
        QVERIFY(!FileReadRunning());
        QVERIFY(!documents.insertingImport);
        QCOMPARE(int(TopLevel().size()), 301);
        QCOMPARE(w->selection.Count(), 300);
        QCOMPARE(GetUndoStack()->GetUndoNames(), QStringList{QStringLiteral("Import paths")} + undoBefore);
        QVERIFY(!afterwardsRan);
        QTRY_VERIFY(afterwardsRan);
        QCOMPARE(shapesAfterwards, 301);
        QCOMPARE(namesAfterwards, QStringList{QStringLiteral("Import paths")} + undoBefore);
        w->ui->actionUndo->trigger();
        QCOMPARE(int(TopLevel().size()), 1);
        QVERIFY(w->selection.IsEmpty());
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
    }

    // The window takes input while a read runs: its menu opens on a click,
    // and an edit made meanwhile stays, the read's shapes coming in after it
    // as one step of their own.
    void windowTakesInputDuringARead()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        OpenDialog dialog;
        ImportFiles files;
        QVERIFY(files.Write(20000));
        const QString& small = files.small;
        const QString& large = files.large;
        AppPrefs* prefs = GetAppPrefs();
        prefs->GroupImportedShapes = false;
        prefs->SelectImportedShapes = true;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.Window()));
        QVERIFY(w->documentController().ImportFile(small, Point2(100.0f, 100.0f), true, false));
        QCOMPARE(int(TopLevel().size()), 2);
        QVERIFY(!w->selection.IsEmpty());
        QStringList namesAfterEdit;
        bool menuOpened = false;
        bool blocked = true;
        WhileReading during(
            [&]
            {
                // No modal dialog keeps the window's input away.
                blocked = QApplication::activeModalWidget() != nullptr;
                QMenuBar* bar = w->menuBar();
                const QRect file = bar->actionGeometry(w->ui->menu_File->menuAction());
                QTest::mouseClick(bar, Qt::LeftButton, {}, file.center());
                menuOpened = w->ui->menu_File->isVisible();
                w->ui->menu_File->hide();
                // The two rectangles, selected, deleted.
                w->ui->actionDelete->trigger();
                namesAfterEdit = GetUndoStack()->GetUndoNames();
            });
        dialog.answers.append({large});
        w->ui->actionImport->trigger();
        QVERIFY(during.ran);
        QVERIFY2(during.duringRead, "the read ended before the input was given");
        QVERIFY2(!blocked, "a modal dialog blocked the window during the read");
        QVERIFY2(menuOpened, "the File menu did not open during the read");
        QCOMPARE(namesAfterEdit.size(), 2);
        QCOMPARE(namesAfterEdit.last(), QStringLiteral("Import two-rects"));
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        QCOMPARE(int(TopLevel().size()), 20000);
        QCOMPARE(GetUndoStack()->GetUndoNames(),
                 QStringList{QStringLiteral("Import paths")} + namesAfterEdit);
        // One Undo takes the read back, the next one the delete.
        w->ui->actionUndo->trigger();
        QCOMPARE(int(TopLevel().size()), 0);
        w->ui->actionUndo->trigger();
        QCOMPARE(int(TopLevel().size()), 2);
    }

    // Closing the window during a read stops the read; the window closes,
    // with the document's own prompt, once the worker ended.
    void closeDuringAReadCancelsIt()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        OpenDialog dialog;
        QTemporaryDir dir;
        const QString large = dir.filePath(QStringLiteral("paths.svg"));
        QVERIFY(WriteAll(large, ManyPathsSvg(40000)));
        GetAppPrefs()->GroupImportedShapes = false;
        w.AddRect(10, 10, 20, 10);
        GetCurrentProject()->modified = true;
        boxes.answers.insert(QStringLiteral("Save Project?"), 1);
        const qint32 live = Shape::LiveShapeCount();
        bool closedAtOnce = true;
        WhileReading during(
            [&]
            {
                w->close();
                closedAtOnce = w->windowClosed;
            });
        dialog.answers.append({large});
        w->ui->actionImport->trigger();
        QVERIFY(during.ran);
        QVERIFY(during.duringRead);
        QVERIFY2(!closedAtOnce, "the window closed with the read still running");
        QVERIFY(w->documentController().importCancelled);
        QVERIFY(!FileReadRunning());
        QCOMPARE(int(TopLevel().size()), 1);
        QCOMPARE(Shape::LiveShapeCount(), live);
        QVERIFY(boxes.boxes.isEmpty());
        // The close comes once the read returned: the prompt, then the window goes.
        QTRY_VERIFY(w->windowClosed);
        QCOMPARE(boxes.boxes, QStringList{kClosePrompt});
        QVERIFY(!GetCurrentProject() || GetCurrentProject()->CountShapes() == 0);
    }

    // A clipped image read on the worker keeps its mask as its partner in
    // the document; a cancelled read leaves no link behind.
    void clippedImageOnTheWorker_data()
    {
        QTest::addColumn<int>("paths");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("kept") << 0 << false;
        QTest::newRow("kept after a long read") << 6000 << false;
        QTest::newRow("cancelled half-way") << 40000 << true;
    }
    void clippedImageOnTheWorker()
    {
        QFETCH(int, paths);
        QFETCH(bool, cancel);
        JobWindow w;
        ScriptedBoxes boxes;
        OpenDialog dialog;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clipped.svg"));
        QVERIFY(WriteAll(path, ClippedImageSvg(paths)));
        GetAppPrefs()->GroupImportedShapes = false;
        ProgressWatch watch(cancel ? 500 : -1);
        dialog.answers.append({path});
        w->ui->actionImport->trigger();
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        const QMap<Shape*, Shape*> links = GetCurrentProject()->linkTable;
        if (cancel)
        {
            QVERIFY2(watch.pressed, "the read ended before its Cancel was pressed");
            QVERIFY(w->documentController().importCancelled);
            QCOMPARE(GetCurrentProject()->CountShapes(), 0);
            QVERIFY2(links.isEmpty(), "the cancelled read left links to its shapes");
            return;
        }
        QVERIFY(!w->documentController().importCancelled);
        const QList<BitmapShape*> bitmaps = Bitmaps();
        QCOMPARE(bitmaps.size(), 1);
        Shape* mask = bitmaps.first()->Mask;
        QVERIFY(mask);
        QCOMPARE(links.size(), 2);
        QCOMPARE(links.value(bitmaps.first()), mask);
        QCOMPARE(links.value(mask), static_cast<Shape*>(bitmaps.first()));
    }

    // Images read on the worker go into a document of the worker's own: the
    // window's image store holds none of them while the read runs, as the
    // window clones and deletes a bitmap of its own. Put in, they share the
    // window's store (an image it held already is not held twice), are
    // drawn, and are written once for each picture.
    void imagesReadOnTheWorkerStayOutOfTheWindowStore()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        OpenDialog dialog;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("images.svg"));
        const int twiceGrey = 0x60;
        const int onceGrey = 0xc0;
        QVERIFY(WriteAll(path, ImagesBeforePathsSvg(40000, FlatGreyPngBase64(8, 4, twiceGrey),
                                                    FlatGreyPngBase64(6, 3, onceGrey))));
        const QString twiceKey = FlatGreyKey(8, 4, twiceGrey);
        const QString onceKey = FlatGreyKey(6, 3, onceGrey);
        AppPrefs* prefs = GetAppPrefs();
        prefs->GroupImportedShapes = false;
        prefs->SelectImportedShapes = false;
        prefs->CenterImportedShapes = false;
        Project* doc = GetCurrentProject();
        // The window's own bitmap, of the picture the file holds once.
        QImage picture(6, 3, QImage::Format_Grayscale8);
        picture.fill(QColor(onceGrey, onceGrey, onceGrey));
        auto* own = new BitmapShape;
        QVERIFY(own->SetImage(picture, false, false, false));
        own->layer = GetCutSetting(0, true);
        doc->AppendShape(own, true);
        QCOMPARE(doc->imageStore.UseCount(onceKey), 1);
        QCOMPARE(doc->imageStore.UseCount(twiceKey), 0);

        int ticksDuringRead = 0;
        int worstTwice = 0;
        int worstOnce = 0;
        QTimer clones;
        clones.setInterval(2);
        QObject::connect(&clones, &QTimer::timeout,
                         [&]
                         {
                             if (!FileReadRunning())
                                 return;
                             ++ticksDuringRead;
                             std::unique_ptr<Shape> copy(own->Clone());
                             worstOnce = std::max(worstOnce, doc->imageStore.UseCount(onceKey) - 1);
                             copy.reset();
                             worstTwice = std::max(worstTwice, doc->imageStore.UseCount(twiceKey));
                         });
        clones.start();
        ProgressWatch watch(-1);
        dialog.answers.append({path});
        w->documentController().ImportFile(path, Point2(0.0f, 0.0f), true, false);
        clones.stop();
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        QVERIFY2(ticksDuringRead > 0, "the read ended before the window cloned a bitmap");
        QCOMPARE(worstTwice, 0);
        QCOMPARE(worstOnce, 1);

        QCOMPARE(GetCurrentProject(), doc);
        QList<BitmapShape*> bitmaps = Bitmaps();
        bitmaps.removeAll(own);
        QCOMPARE(bitmaps.size(), 3);
        for (BitmapShape* bitmap : std::as_const(bitmaps))
            QVERIFY(doc->imageStore.Holds(bitmap->GetSourceImage()));
        QCOMPARE(doc->imageStore.UseCount(twiceKey), 2);
        QCOMPARE(doc->imageStore.UseCount(onceKey), 2);
        QCOMPARE(bitmaps.at(0)->GetSourceImage(), bitmaps.at(2)->GetSourceImage());
        QCOMPARE(bitmaps.at(1)->GetSourceImage(), own->GetSourceImage());

        // Each imported bitmap shows its grey at its centre.
        const Rect2 images = GetShapeListBounds({bitmaps.at(0), bitmaps.at(1), bitmaps.at(2)});
        w->ui->ewEdit->ZoomToRect(Point2(images.x, images.y),
                                  Point2(images.x + images.width, images.y + images.height));
        const QImage frame = w->ui->ewEdit->grab().toImage();
        if (qEnvironmentVariableIsSet("KW_WINDOW_SHOTS"))
            frame.save(qEnvironmentVariable("KW_WINDOW_SHOTS") + QStringLiteral("/imported-images.png"));
        const int greys[] = {twiceGrey, onceGrey, twiceGrey};
        for (int i = 0; i < 3; ++i)
        {
            const Point2 centre = bitmaps.at(i)->GetBounds().Center();
            const Point2 at = w->ui->ewEdit->MapToScreen(centre);
            const QColor seen = frame.pixelColor(int(at.x), int(at.y));
            QVERIFY2(qAbs(seen.red() - greys[i]) <= 2 && qAbs(seen.green() - greys[i]) <= 2,
                     qPrintable(QStringLiteral("bitmap %1 at %2, %3: %4").arg(i).arg(at.x).arg(at.y).arg(seen.name())));
        }

        // Written once for each picture, read back whole.
        const QByteArray saved = SaveToBytes(*doc, 1);
        QCOMPARE(saved.count(" Data=\""), 2);
        {
            Project read;
            const ScopedThreadProject reading(&read);
            QVERIFY(LoadFromBytes(read, saved));
            QList<int> greysRead;
            for (Shape* shape : read.CollectAllShapes(false))
                if (const QImage* image = shape->GetType() == ShapeType_Bitmap
                                              ? static_cast<BitmapShape*>(shape)->GetSourceImage()
                                              : nullptr)
                    greysRead.append(image->isNull() ? -1 : qGray(image->pixel(0, 0)));
            QCOMPARE(greysRead, (QList<int>{onceGrey, twiceGrey, onceGrey, twiceGrey}));
        }

        // Undone and dropped, the imported bitmaps give their uses back once
        // the many dropped shapes are freed, between the window's events.
        w->ui->actionUndo->trigger();
        GetUndoStack()->Clear();
        QVERIFY(QTest::qWaitFor([] { return ShapeDisposal::Idle(); }, 120000));
        QCOMPARE(doc->imageStore.UseCount(twiceKey), 0);
        QCOMPARE(doc->imageStore.UseCount(onceKey), 1);
    }

    // The read goes on with the preferences it began with: the mirroring
    // the user switches meanwhile is for the next read.
    void readKeepsThePreferencesItBeganWith()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        OpenDialog dialog;
        QTemporaryDir dir;
        const QString small = dir.filePath(QStringLiteral("image.svg"));
        const QString large = dir.filePath(QStringLiteral("paths-then-image.svg"));
        QVERIFY(WriteAll(small, ImageAfterPathsSvg(0)));
        QVERIFY(WriteAll(large, ImageAfterPathsSvg(40000)));
        AppPrefs* prefs = GetAppPrefs();
        prefs->GroupImportedShapes = false;
        // The image's turn and scale in the document. A mirrored read turns
        // the page and the image alike; an image read with the other
        // mirroring than its page turns against it.
        auto imported = [&](const QString& path) -> std::optional<XForm>
        {
            const QList<BitmapShape*> before = Bitmaps();
            dialog.answers.append({path});
            w->ui->actionImport->trigger();
            QList<BitmapShape*> added = Bitmaps();
            added.removeIf([&](BitmapShape* b) { return before.contains(b); });
            if (added.size() != 1)
                return std::nullopt;
            return added.first()->transform;
        };
        prefs->DeviceMirrorX = false;
        const std::optional<XForm> plain = imported(small);
        QVERIFY(plain);

        // Switched once the page is oriented: past the file's parse, in the
        // walk through its elements.
        bool switched = false;
        bool duringRead = false;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout,
                         [&]
                         {
                             const QProgressDialog* progress = ShownReadProgress();
                             if (switched || !progress || progress->value() < 700)
                                 return;
                             prefs->DeviceMirrorX = true;
                             switched = true;
                             duringRead = FileReadRunning();
                         });
        SetReadProgressDelay(0);
        watch.start();
        const std::optional<XForm> read = imported(large);
        watch.stop();
        SetReadProgressDelay(500);
        prefs->DeviceMirrorX = false;
        QVERIFY2(switched && duringRead, "the read ended before the preference was switched");
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        QVERIFY(read);
        QCOMPARE(read->m11, plain->m11);
        QCOMPARE(read->m12, plain->m12);
        QCOMPARE(read->m21, plain->m21);
        QCOMPARE(read->m22, plain->m22);
    }

    // Open reads a project file on the worker into the document a read on
    // the window thread gives: saved again it gives that read's bytes, the
    // same layers with the same counts, variable text (its CSV file found
    // beside the document) and warnings; it is a recent file.
    void projectOpenOnTheWorker_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("csv");
        for (const QString& folder : {TestDataPath(QStringLiteral("/project")),
                                      TestDataPath(QStringLiteral("/../../resources/misc"))})
            for (const QFileInfo& file :
                 QDir(folder).entryInfoList({"*.kwrk", "*.kwrk2"}, QDir::Files, QDir::Name))
                QTest::newRow(qPrintable(file.fileName())) << file.absoluteFilePath() << QString();
        QTest::newRow("generated, CSV beside it") << QString() << QStringLiteral("/nowhere/names.csv");
        QTest::newRow("generated, CSV missing") << QString() << QStringLiteral("/nowhere/missing.csv");
    }
    void projectOpenOnTheWorker()
    {
        QFETCH(QString, source);
        QFETCH(QString, csv);
        if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
            GetFontRegistry().RegisterSystemFonts();
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        const QString path =
            dir.filePath(source.isEmpty() ? QStringLiteral("generated.kwrk") : QFileInfo(source).fileName());
        QVERIFY(WriteAll(path, source.isEmpty() ? BigProject(3000, csv) : ReadAll(source)));
        QVERIFY(WriteAll(dir.filePath(QStringLiteral("names.csv")), "name,size\nAda,3\nBob,4\n"));
        const Opened expected = OpenThroughTheWindow(w.Window(), boxes, path, false);
        QVERIFY(!expected.bytes.isEmpty());
        QVERIFY(!expected.usage.isEmpty());
        if (csv.contains(QLatin1String("missing")))
            QVERIFY(expected.boxes.join(QString()).contains(QLatin1String("Could not load CSV file")));
        else if (!csv.isEmpty())
            QVERIFY(expected.variableText.contains(QLatin1String("Ada,3;Bob,4;")));
        if (!csv.isEmpty())
            QVERIFY(expected.layers.contains(QLatin1String("Boxes")));

        ProgressWatch watch(-1);
        const Opened opened = OpenThroughTheWindow(w.Window(), boxes, path, true);
        QVERIFY(!FileReadRunning());
        QVERIFY(!w->documentController().importCancelled);
        if (source.isEmpty())
            QVERIFY2(watch.shown, "no progress dialog for the generated project");
        QCOMPARE(opened.boxes, expected.boxes);
        QCOMPARE(opened.modified, expected.modified);
        QCOMPARE(GetCurrentProject()->filePath, path);
        QVERIFY(!GetUndoStack()->CanUndo());
        QCOMPARE(GetAppPrefs()->RecentFiles.value(0), path);
        QCOMPARE(opened.layers, expected.layers);
        QCOMPARE(opened.variableText, expected.variableText);
        QCOMPARE(opened.usage, expected.usage);
        QCOMPARE(opened.bytes.count("<BackupPath"), expected.bytes.count("<BackupPath"));
        QVERIFY2(WithoutTextOutlines(opened.bytes) == WithoutTextOutlines(expected.bytes),
                 "the saved documents differ");
        if (source.isEmpty())
            QVERIFY(TextOnItsPath());
    }

    // Cancel during a project's read, at once or half-way, leaves what a
    // failed Open leaves: a new empty document, its layers as New makes
    // them, no box, no recent file, no shape left over.
    void cancelledProjectOpen_data()
    {
        QTest::addColumn<int>("cancelAt");
        QTest::newRow("at once") << 0;
        QTest::newRow("half-way") << 500;
    }
    void cancelledProjectOpen()
    {
        QFETCH(int, cancelAt);
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.kwrk"));
        QVERIFY(WriteAll(path, BigProject(40000)));
        const qint32 live = Shape::LiveShapeCount();
        w.AddRect(10, 10, 20, 10);
        GetCurrentProject()->modified = false;
        GetVariableTextSettings().Reset();
        const QStringList recent = GetAppPrefs()->RecentFiles;
        ProgressWatch watch(cancelAt);
        w->documentController().OpenProject(path, true, true, false);
        QVERIFY(watch.shown);
        QVERIFY2(watch.pressed, "the read ended before its Cancel was pressed");
        QVERIFY(watch.valueAtCancel >= cancelAt);
        QVERIFY(w->documentController().importCancelled);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        QCOMPARE(GetCurrentProject()->CountShapes(), 0);
        QVERIFY(GetCurrentProject()->filePath.isEmpty());
        QVERIFY(!GetCurrentProject()->modified);
        QVERIFY(!GetUndoStack()->CanUndo());
        QCOMPARE(GetAppPrefs()->RecentFiles, recent);
        QCOMPARE(Shape::LiveShapeCount(), live);
        QVERIFY(Usage().isEmpty());
        const QString cancelledLayers = LayerListsText();
        const QString cancelledText = VariableTextText();
        QVERIFY(!cancelledLayers.contains(QLatin1String("Boxes")));
        QVERIFY(!cancelledText.startsWith(QLatin1String("|3|40|7")));
        w->ui->action_New->trigger();
        QCOMPARE(LayerListsText(), cancelledLayers);
        QCOMPARE(VariableTextText(), cancelledText);
    }

    // While a project reads, New, Open, Import and the rest refuse with a
    // status line; the read then ends as if nothing had been asked.
    void commandsWaitForAProjectRead_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("New") << QStringLiteral("New");
        QTest::newRow("Open") << QStringLiteral("Open");
        QTest::newRow("Import") << QStringLiteral("Import");
        QTest::newRow("file import") << QStringLiteral("file import");
        QTest::newRow("open of a named file") << QStringLiteral("open path");
    }
    void commandsWaitForAProjectRead()
    {
        QFETCH(QString, command);
        if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
            GetFontRegistry().RegisterSystemFonts();
        JobWindow w;
        ScriptedBoxes boxes;
        OpenDialog dialog;
        QTemporaryDir dir;
        const QString small = dir.filePath(QStringLiteral("two-rects.svg"));
        const QString large = dir.filePath(QStringLiteral("big.kwrk"));
        const QString other = dir.filePath(QStringLiteral("other.kwrk2"));
        QVERIFY(WriteAll(small, kTwoRects));
        QVERIFY(WriteAll(large, BigProject(20000)));
        QVERIFY(WriteAll(other, "<?xml version=\"1.0\"?>\n<KerfwerksProject/>\n"));
        dialog.answers.append({small});
        bool told = false;
        WhileReading during(
            [&]
            {
                if (command == QLatin1String("New"))
                    w->ui->action_New->trigger();
                else if (command == QLatin1String("Open"))
                    w->ui->action_Open->trigger();
                else if (command == QLatin1String("Import"))
                    w->ui->actionImport->trigger();
                else if (command == QLatin1String("file import"))
                    w->documentController().ImportFile(small);
                else if (command == QLatin1String("open path"))
                    w->documentController().OpenProject(other, true, true, false);
                told = Queued(w.Window(), QStringLiteral("A file is still being read"));
            });
        w->documentController().OpenProject(large, true, true, false);
        QVERIFY(during.ran);
        QVERIFY2(during.duringRead, "the read ended before the command was given");
        QVERIFY(told);
        QVERIFY(dialog.requests.isEmpty());
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        QCOMPARE(GetCurrentProject()->filePath, large);
        QCOMPARE(int(TopLevel().size()), 20002);
        QCOMPARE(GetAppPrefs()->RecentFiles.value(0), large);
        QVERIFY(!GetUndoStack()->CanUndo());
        QVERIFY(TextOnItsPath());
    }

    // Closing the window while a project reads stops the read; the window
    // closes once the worker ended, and nothing of the file is left.
    void closeDuringAProjectRead()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.kwrk"));
        QVERIFY(WriteAll(path, BigProject(40000)));
        const QStringList recent = GetAppPrefs()->RecentFiles;
        bool closedAtOnce = true;
        WhileReading during(
            [&]
            {
                w->close();
                closedAtOnce = w->windowClosed;
            });
        w->documentController().OpenProject(path, true, true, false);
        QVERIFY(during.ran);
        QVERIFY(during.duringRead);
        QVERIFY2(!closedAtOnce, "the window closed with the read still running");
        QVERIFY(w->documentController().importCancelled);
        QVERIFY(!FileReadRunning());
        QCOMPARE(GetAppPrefs()->RecentFiles, recent);
        QTRY_VERIFY(w->windowClosed);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        QVERIFY(!GetCurrentProject() || GetCurrentProject()->CountShapes() == 0);
    }

    // A paste and a save on the window thread while a project reads: the
    // read keeps its links and gives the document it gives alone; the save
    // wrote what the window showed then (the pasted shapes, under a name
    // asked for, not the file being read); the pasted shapes come on top of
    // the file's, as one step that Undo takes off.
    void pasteAndSaveDuringAProjectRead()
    {
        if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
            GetFontRegistry().RegisterSystemFonts();
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.kwrk"));
        const QString elsewhere = dir.filePath(QStringLiteral("meanwhile.kwrk2"));
        QVERIFY(WriteAll(path, BigProject(20000)));
        const QByteArray fileBefore = ReadAll(path);
        const Opened expected = OpenThroughTheWindow(w.Window(), boxes, path, false);
        QVERIFY(!expected.bytes.isEmpty());
        // Two rectangles as the clipboard holds them.
        RectShape* left = w.AddRect(500, 500, 20, 10);
        RectShape* right = w.AddRect(540, 500, 20, 10);
        const QByteArray clip = ShapesToBytes(*GetCurrentProject(), {left, right});
        GetCurrentProject()->modified = false;
        w->ui->action_New->trigger();
        QCOMPARE(GetCurrentProject()->CountShapes(), 0);
        SaveDialog save;
        save.answers.append(elsewhere);
        bool saved = false;
        int pastedThen = 0;
        QMap<int, int> usageThen;
        WhileReading during(
            [&]
            {
                w->documentController().PasteShapeList(clip, false, false, Point2(), Point2());
                pastedThen = int(TopLevel().size());
                usageThen = Usage();
                saved = w->documentController().SaveProject(false) && w->documentController().WaitForSaves();
            });
        w->documentController().OpenProject(path, true, true, false);
        QVERIFY(during.ran);
        QVERIFY2(during.duringRead, "the read ended before the paste");
        QCOMPARE(pastedThen, 2);
        QCOMPARE(usageThen, (QMap<int, int>{{0, 2}}));
        QVERIFY(saved);
        QCOMPARE(save.shown, 1);
        QCOMPARE(ReadAll(path), fileBefore);
        QCOMPARE(GetCurrentProject()->filePath, path);
        QCOMPARE(int(TopLevel().size()), 20002 + 2);
        QVERIFY(TextOnItsPath());
        QVERIFY(Queued(w.Window(), QStringLiteral("The shapes drawn while the file was read lie on top of it")));
        QCOMPARE(TopLevel().last()->GetType(), ShapeType_Rect);
        QCOMPARE(TopLevel().last()->GetBounds().x, 540.0f);
        QCOMPARE(GetUndoStack()->GetUndoNames().size(), 1);
        // The pasted rectangles count on layer 0 besides the file's shapes.
        QMap<int, int> usage = expected.usage;
        usage[0] += 2;
        QCOMPARE(Usage(), usage);
        w->ui->actionUndo->trigger();
        QCOMPARE(int(TopLevel().size()), 20002);
        const QByteArray resaved = SaveToBytes(*GetCurrentProject(), GetCurrentProject()->formatVersion);
        QVERIFY(WithoutTextOutlines(resaved) == WithoutTextOutlines(expected.bytes));
        // Read last: a read of its own counts its shapes on the layers.
        Project written;
        QVERIFY(LoadFromBytes(written, ReadAll(elsewhere)));
        QCOMPARE(written.CountShapes(), 2);
    }


    void recentList()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        GetAppPrefs()->RecentFiles.clear();
        QStringList paths;
        for (int i = 0; i < 25; ++i)
        {
            paths.append(dir.filePath(QStringLiteral("p%1.kwrk2").arg(i)));
            QVERIFY(WriteAll(paths.last(), "<?xml version=\"1.0\"?>\n<KerfwerksProject/>\n"));
        }
        w->documentController().OpenProject(paths[0], true, true, false);
        w->documentController().OpenProject(paths[1], true, true, false);
        w->documentController().OpenProject(paths[0], true, true, false);
        // Another spelling of the same file is not a second entry.
        QString shouted = paths[0];
        shouted.replace(QStringLiteral("p0.kwrk2"), QStringLiteral("P0.KWRK2"));
        QString backslashed = paths[0];
        backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
        w->documentController().OpenProject(shouted, true, true, false);
        w->documentController().OpenProject(backslashed, true, true, false);
        QCOMPARE(GetAppPrefs()->RecentFiles, (QStringList{paths[0], paths[1]}));
        QCOMPARE(w->documentController().recentActions[0]->text(), QStringLiteral("&1 | %1").arg(paths[0]));
        QCOMPARE(w->documentController().recentActions[0]->data().toString(), paths[0]);
        QVERIFY(!w->documentController().recentActions[2]->isVisible());

        for (int i = 1; i < 25; ++i)
            w->documentController().OpenProject(paths[i], true, true, false);
        const QStringList recent = GetAppPrefs()->RecentFiles;
        QCOMPARE(recent.size(), 24);
        QCOMPARE(recent.first(), paths[24]);
        QVERIFY(!recent.contains(paths[0]));
        for (int i = 0; i < 24; ++i)
        {
            QAction* action = w->documentController().recentActions[i];
            const QString expected = i < 9 ? QStringLiteral("&%1 | %2") : QStringLiteral("%1 | %2");
            QCOMPARE(action->text(), expected.arg(i + 1).arg(recent[i]));
            QVERIFY(action->isVisible());
        }
        QVERIFY(w->documentController().recentMenu->isEnabled());

        // A recent entry opens its file.
        w->documentController().recentActions[3]->trigger();
        QCOMPARE(GetCurrentProject()->filePath, recent[3]);
        QCOMPARE(GetAppPrefs()->RecentFiles.first(), recent[3]);
    }

    // New and Open clear the undo history: Undo and Redo show disabled with
    // their plain texts, though Redo offered the import before.
    void undoAndRedoAfterNewAndOpen_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("New") << QStringLiteral("new");
        QTest::newRow("Open") << QStringLiteral("open");
    }
    void undoAndRedoAfterNewAndOpen()
    {
        QFETCH(QString, command);
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        const QString svg = dir.filePath(QStringLiteral("two-rects.svg"));
        const QString project = dir.filePath(QStringLiteral("boxes.kwrk"));
        QVERIFY(WriteAll(svg, kTwoRects));
        QVERIFY(WriteAll(project, BigProject(3)));
        QVERIFY(w->documentController().ImportFile(svg, Point2(100.0f, 100.0f), true, false));
        w->ui->actionUndo->trigger();
        QCOMPARE(int(TopLevel().size()), 0);
        QVERIFY(w->ui->actionRedo->isEnabled());
        QCOMPARE(w->ui->actionRedo->text(), QStringLiteral("Redo Import two-rects"));

        GetCurrentProject()->modified = false;
        if (command == QLatin1String("new"))
            w->ui->action_New->trigger();
        else
            w->documentController().OpenProject(project, true, true, false);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        QCOMPARE(TopLevel().isEmpty(), command == QLatin1String("new"));
        QVERIFY(!GetUndoStack()->CanRedo());
        QVERIFY(!w->ui->actionUndo->isEnabled());
        QVERIFY(!w->ui->actionRedo->isEnabled());
        QCOMPARE(w->ui->actionUndo->text(), QStringLiteral("Undo"));
        QCOMPARE(w->ui->actionRedo->text(), QStringLiteral("Redo"));
    }

    // An imported picture, saved and opened again (read on the worker), is
    // drawn where it lies as it was drawn before the save; a black picture
    // shows black on the light canvas.
    void bitmapDrawnAfterOpen()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        // 40 x 20 mm at 2 pixels per millimetre.
        QImage picture(80, 40, QImage::Format_RGB32);
        picture.fill(Qt::black);
        picture.setDotsPerMeterX(2000);
        picture.setDotsPerMeterY(2000);
        const QString png = dir.filePath(QStringLiteral("black.png"));
        const QString project = dir.filePath(QStringLiteral("picture.kwrk2"));
        QVERIFY(picture.save(png, "PNG"));
        GetAppPrefs()->SelectImportedShapes = false;
        w->resize(1400, 900);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.Window()));
        EditWindow* canvas = w->ui->ewEdit;
        const Point2 centre(200.0f, 150.0f);
        canvas->ZoomToRect(Point2(150.0f, 120.0f), Point2(250.0f, 180.0f));
        QVERIFY(w->documentController().ImportFile(png, centre, true, false));
        QCOMPARE(Bitmaps().size(), 1);
        auto screen = [&](float dx, float dy)
        {
            const Point2 p = canvas->MapToScreen(centre + Point2(dx, dy));
            return QPoint(int(p.x), int(p.y));
        };
        // Inside the picture, beside it on the bed, and the picture but for
        // a margin at its edges.
        const QPoint inside = screen(15.0f, 7.0f);
        const QPoint beside = screen(35.0f, 0.0f);
        const QRect area = QRect(screen(-18.0f, 8.0f), screen(18.0f, -8.0f)).normalized();
        auto frame = [&] { return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        const QImage imported = frame();
        QVERIFY(area.width() > 100 && imported.rect().contains(area));
        QVERIFY(qGray(imported.pixel(inside)) < 40);
        QVERIFY(qGray(imported.pixel(beside)) > 200);

        GetCurrentProject()->filePath = project;
        QVERIFY(w->documentController().SaveProject(false));
        QVERIFY(w->documentController().WaitForSaves());
        w->ui->action_New->trigger();
        QCOMPARE(Bitmaps().size(), 0);
        QVERIFY(qGray(frame().pixel(inside)) > 200);

        w->documentController().projectReadsOnWorker = true;
        w->documentController().OpenProject(project, true, true, false);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        QCOMPARE(Bitmaps().size(), 1);
        canvas->ZoomToRect(Point2(150.0f, 120.0f), Point2(250.0f, 180.0f));
        const QImage opened = frame();
        QVERIFY2(qGray(opened.pixel(inside)) < 40, "the opened picture is not drawn");
        QCOMPARE(opened.copy(area), imported.copy(area));
    }
};

QTEST_MAIN(TestProjectFileCommands)
#include "tst_projectfilecommands.moc"
