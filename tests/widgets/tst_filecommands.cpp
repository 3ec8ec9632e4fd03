/*
 * Tests how the program opens, places, exports and saves files, with the user's side replaced:
 * message boxes, status messages and file dialogs are recorders or scripts read back afterwards.
 * Two made-up formats, tst and tsw, come from translators whose behaviour is set through globals,
 * the second reading on a worker thread. init() gives each test fresh preferences, fakes and
 * project behind the process-wide pointers, and cleanup() takes them down in the reverse order.
 * Where a dialog is to be answered, the test queues the reply before it calls the command.
 */
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/Translator.h"
#include "formats/TranslatorRegistry.h"
#include "widgets/FileCommands.h"
#include "widgets/FileDialog.h"

#include "support/TestSupport.h"
#include "support/WidgetFakes.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>

namespace
{
// The "tst" format of these tests: its import and export do as the test says.
enum class TstMode
{
    OnePathGroup,
    Nothing,
    Throw,
};
// These globals are the tests' way in: MakeTst() takes no arguments, so a test cannot hand
// settings to the translator that gets made.
TstMode g_mode = TstMode::OnePathGroup;
// Holds the pointers Export() was given, for comparing addresses; the shapes belong elsewhere, and
// this list must not be used to reach or delete them later.
QList<Shape*> g_exported;
bool g_exportSawVariableText = false;
bool g_exportThrows = false;
qsizetype g_exportSize = 3;

// As the two combine, a point goes to (2x + 16, 2y + 13). The other order would give (2x + 13, 2y
// + 9), so a mix-up shows in the expected numbers below.
const XForm kGroupTransform(2.0f, 0.0f, 0.0f, 2.0f, 10.0f, 5.0f);
const XForm kChildTransform(1.0f, 0.0f, 0.0f, 1.0f, 3.0f, 4.0f);

class TstTranslator : public Translator
{
public:
    QString GetName() const override { return QStringLiteral("Test"); }
    // The tests end up owning the group that a load returns. Both special modes leave before any
    // shape is made, so the shape count in throwingTranslator() is not upset by this class.
    Shape* Import(const char*, qsizetype) override
    {
        switch (g_mode)
        {
        case TstMode::Throw:
            throw std::runtime_error("broken file");
        case TstMode::Nothing:
            return nullptr;
        case TstMode::OnePathGroup:
            break;
        }
        auto* path = new PathShape;
        path->AppendLine(Point2(0, 0), Point2(10, 0));
        path->SetTransform(kChildTransform);
        auto* group = new GroupShape;
        group->AddChild(path, true);
        group->SetTransform(kGroupTransform);
        return group;
    }
    bool Export(const QList<Shape*>& shapes, QIODevice* device) override
    {
        // Recorded ahead of the throw, so a test can still see what was passed and whether
        // variable text was switched on when the export fails.
        g_exported = shapes;
        g_exportSawVariableText = EvaluateVariableText;
        if (g_exportThrows)
            throw std::runtime_error("disk on fire");
        const QByteArray bytes = g_exportSize == 3 ? QByteArray("TST") : QByteArray(g_exportSize, 'T');
        return device->write(bytes) == bytes.size();
    }
};

Translator* MakeTst()
{
    return new TstTranslator;
}

// Built before main() runs; no test registers it by hand, and exportSelection() finds it among the
// export filters. It is not const because tests switch importFlag.
TranslatorDescriptor g_tst(QStringLiteral("Test"), {QStringLiteral("tst")}, true, true, &MakeTst);

// The "tsw" format reads on a worker and notes the document and thread it
// found there.
Project* g_workerDocument = nullptr;
QThread* g_workerThread = nullptr;

class TswTranslator : public TstTranslator
{
public:
    bool ReadsOnWorker() const override { return true; }
    Shape* Import(const char* bytes, qsizetype size) override
    {
        g_workerDocument = GetCurrentProject();
        g_workerThread = QThread::currentThread();
        Shape* read = TstTranslator::Import(bytes, size);
        // Its line on the window's first layer, changed as readers change what they make.
        if (read && g_workerLayer)
        {
            // The cast holds because the inherited Import() returns a GroupShape or null.
            Shape* line = static_cast<GroupShape*>(read)->FirstChild();
            line->layer = g_workerLayer;
            line->InvalidateGeometry();
        }
        return read;
    }
    // Null in all tests but workerLeavesTheWindowsLayersAlone(), which sets it for one load and
    // clears it again; init() does not reset it.
    static inline CutSetting* g_workerLayer = nullptr;
};

Translator* MakeTsw()
{
    return new TswTranslator;
}

TranslatorDescriptor g_tsw(QStringLiteral("Test on a worker"), {QStringLiteral("tsw")}, true, false, &MakeTsw);

// Replaces a file of the same name. The QFile closes as the function returns, so the bytes are out
// before the caller opens the path. A failure gives an empty path, and an empty byte array gives
// an empty file, as nothingImported() needs.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table. Empty data gives 0.
quint32 Crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data)
    {
        // The cast stops a signed char from spreading its sign: byte 0x89 must change the low
        // eight bits, not arrive as 0xFFFFFF89.
        crc ^= quint8(c);
        // In the step below, 0u - (crc & 1u) is a mask: a low bit of 1 gives all ones and the
        // polynomial is mixed in, a low bit of 0 gives zero and the value is just shifted.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Length, type, body, checksum, in that order. The length counts the body alone, while the
// checksum covers type and body. QDataStream writes big-endian by default, as PNG wants. An IEND
// with no body comes to 4 + 4 + 0 + 4 = 12 bytes.
QByteArray PngChunk(const QByteArray& type, const QByteArray& body)
{
    QByteArray chunk;
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out << quint32(body.size());
    chunk += type + body;
    QByteArray crc;
    QDataStream c(&crc, QIODevice::WriteOnly);
    c << Crc32(type + body);
    return chunk + crc;
}

// A PNG of a few dozen bytes whose header declares 100000 x 100000 pixels.
QByteArray HugeDeclaredPng()
{
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    // Width, height, then 8 bits a channel and colour type 6, which is RGBA: at 4 bytes a pixel
    // the decoded picture would take 40 GB, far past the limit of 2048 MB set in initTestCase().
    out << quint32(100000) << quint32(100000) << quint8(8) << quint8(6) << quint8(0) << quint8(0)
        << quint8(0);
    // The length 8 is given outright because the IDAT body holds zero bytes, at which a plain C
    // string would end. The whole file comes to 8 + 25 + 20 + 12 = 65 bytes.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
           PngChunk("IEND", QByteArray());
}

QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Point2 Centre(Shape* shape)
{
    const Rect2& b = shape->GetBounds();
    return Point2(b.x + b.width * 0.5f, b.y + b.height * 0.5f);
}
} // namespace

Q_DECLARE_METATYPE(XForm)

class TestFileCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made anew by init() for each test and each row of its table. The fakes are constructed there
    // and no call here hands them to the commands; tests queue replies on them and read their
    // lists.
    std::unique_ptr<AppPrefs> m_prefs;
    std::unique_ptr<RecordingBoxes> m_boxes;
    std::unique_ptr<RecordingWindow> m_window;
    std::unique_ptr<ScriptedFileDialog> m_dialog;
    std::unique_ptr<Project> m_project;
    SelectionHolder m_selection;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // As the program sets it at start-up.
        QImageReader::setAllocationLimit(2048);
        // The layer tables last for the whole run, so what a test does to a layer or to the
        // current layer index is still there for the next one unless it is put back.
        InitLayerTables();
        SetSelectionHolder(&m_selection);
    }
    void cleanupTestCase()
    {
        SetSelectionHolder(nullptr);
        FreeLayerTables();
    }
    void init()
    {
        // The settings are put right here and not at the end of a test, since a failed check
        // returns from the test at once and would skip such lines.
        g_mode = TstMode::OnePathGroup;
        g_exported.clear();
        g_exportThrows = false;
        g_exportSize = 3;
        g_tst.importFlag = 1;
        m_prefs = std::make_unique<AppPrefs>();
        SetAppPrefs(m_prefs.get());
        m_boxes = std::make_unique<RecordingBoxes>();
        m_window = std::make_unique<RecordingWindow>();
        m_dialog = std::make_unique<ScriptedFileDialog>();
        m_project = std::make_unique<Project>();
        SetCurrentProject(m_project.get());
    }
    void cleanup()
    {
        // The selection goes first, while the shapes it names still exist, and each global pointer
        // is cleared before the object behind it is freed.
        m_selection.Clear();
        SetCurrentProject(nullptr);
        m_project.reset();
        m_dialog.reset();
        m_window.reset();
        m_boxes.reset();
        SetAppPrefs(nullptr);
        m_prefs.reset();
    }

    void unknownSuffix()
    {
        g_tst.importFlag = 0; // the format exports only: nothing imports tst
        const QString path = WriteFile(m_dir, "drawing.tst", "data");
        QCOMPARE(LoadFileAsShape(path, Point2(), false), nullptr);
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes.at(0).title, QStringLiteral("Open failed"));
        QCOMPARE(m_boxes->boxes.at(0).text,
                 QStringLiteral("Kerfwerks doesn't recognize the extension tst\nin filename: ") + path);
        QCOMPARE(m_boxes->boxes.at(0).picture, AlertPicture_Critical);
    }

    void unreadableFile()
    {
        // The suffix is known, so the load gets past the first refusal and fails at opening the
        // file, with a text of its own.
        const QString path = m_dir.filePath("missing.tst");
        QCOMPARE(LoadFileAsShape(path, Point2(), false), nullptr);
        QCOMPARE(m_boxes->Titles(), QStringList{"Open failed"});
        QCOMPARE(m_boxes->boxes.at(0).text, QStringLiteral("There was an error opening ") + path);
    }

    void nothingImported_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mode");
        // The translator is left in the mode that returns a shape for whatever bytes it gets, so a
        // null result here comes from the file being empty.
        QTest::newRow("empty file") << QByteArray() << int(TstMode::OnePathGroup);
        QTest::newRow("translator gives nothing") << QByteArray("data") << int(TstMode::Nothing);
    }

    void nothingImported()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        g_mode = TstMode(mode);
        const QString path = WriteFile(m_dir, "empty.tst", bytes);
        QCOMPARE(LoadFileAsShape(path, Point2(), false), nullptr);
        QCOMPARE(m_window->messages, (QList<QPair<QString, qint32>>{{"Nothing imported", 0}}));
        QVERIFY(m_boxes->boxes.isEmpty());
    }

    // What a reader leaves out is told to the user once the read is over,
    // also when nothing else of the file came in.
    void readerWarningsAreShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QString>("told");
        const QByteArray line = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n";
        // The arc's centre x and radius are 3e38 each, which a float can hold, its limit being
        // about 3.4e38; their sum, 6e38, it cannot. The arc fails on where it reaches, not on a
        // single number in the file.
        const QByteArray arc = "0\nARC\n8\n0\n10\n3e38\n20\n0\n40\n3e38\n50\n0\n51\n90\n";
        const auto dxf = [](const QByteArray& entities)
        { return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n"; };
        QTest::newRow("dxf arc past the float range beside a line")
            << "sums.dxf" << dxf(line + arc) << true
            << "Entities with numbers too large to hold were not imported";
        QTest::newRow("dxf of one arc past the float range")
            << "arc.dxf" << dxf(arc) << false << "Entities with numbers too large to hold were not imported";
        QTest::newRow("svg clone of no element")
            << "clone.svg"
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "width=\"100\" height=\"100\"><rect width=\"10\" height=\"10\"/>"
                          "<use xlink:href=\"#nothing\"/></svg>")
            << true << "1 clones (use elements) were not placed";
        // Groups nested past the reader's bound around a rectangle, beside
        // one it reads.
        QTest::newRow("svg nested past the bound")
            << "nested.svg"
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><rect width=\"10\" "
               "height=\"10\"/>" +
                   QByteArray("<g>").repeated(300) + "<rect width=\"5\" height=\"5\"/>" +
                   QByteArray("</g>").repeated(300) + "</svg>"
            << true << "1 elements nested more than 256 levels deep were not imported";
    }

    void readerWarningsAreShown()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, imported);
        QFETCH(QString, told);
        const QString path = WriteFile(m_dir, name, bytes);
        std::unique_ptr<Shape> shape(LoadFileAsShape(path, Point2(), false));
        QCOMPARE(shape != nullptr, imported);
        QCOMPARE(m_boxes->Titles(), QStringList{"Import warnings:"});
        QVERIFY2(m_boxes->boxes.at(0).text.startsWith(told), qPrintable(m_boxes->boxes.at(0).text));
        QCOMPARE(m_boxes->boxes.at(0).picture, AlertPicture_Warning);
        if (!imported)
            QCOMPARE(m_window->messages, (QList<QPair<QString, qint32>>{{"Nothing imported", 0}}));
        // Not "imported" alone: the status line says parts were left out.
        else
            QVERIFY2(m_window->messages.size() == 1 &&
                         QRegularExpression(QStringLiteral("^File imported in \\d+ milliseconds, with parts left out "
                                                           "\\(see the import warnings\\)$"))
                             .match(m_window->messages.at(0).first)
                             .hasMatch(),
                     qPrintable(m_window->messages.isEmpty() ? QString() : m_window->messages.at(0).first));
    }

    void throwingTranslator()
    {
        g_mode = TstMode::Throw;
        const QString path = WriteFile(m_dir, "broken.tst", "data");
        // Equal counts before and after show that the failed import left no shape behind.
        const qint32 before = Shape::LiveShapeCount();
        QCOMPARE(LoadFileAsShape(path, Point2(), false), nullptr);
        QCOMPARE(Shape::LiveShapeCount(), before);
        QCOMPARE(m_boxes->Titles(), QStringList{"Import Crash"});
        QCOMPARE(m_boxes->boxes.at(0).text,
                 QStringLiteral(
                     "The import failed spectacularly.\nThe crash has been averted, but we recommend that "
                     "you save and restart Kerfwerks."));
        QVERIFY(m_window->messages.isEmpty());
    }

    // A reader on a worker finds a document of its own where it looks for
    // the current one: the window's stays the window thread's alone.
    void workerReadsIntoADocumentOfItsOwn()
    {
        const QString path = WriteFile(m_dir, "read.tsw", "data");
        // Cleared so that a value from an earlier test cannot pass the checks. The pointers are
        // compared and not followed: the worker's document and thread may be gone once the load
        // has returned.
        g_workerDocument = nullptr;
        g_workerThread = nullptr;
        std::unique_ptr<Shape> shape(LoadFileAsShape(path, Point2(), false));
        QVERIFY(shape);
        QVERIFY(g_workerThread && g_workerThread != QThread::currentThread());
        QVERIFY(g_workerDocument);
        QVERIFY(g_workerDocument != m_project.get());
        QCOMPARE(GetCurrentProject(), m_project.get());
    }

    // A shape read on a worker comes back placed as the window would place
    // it: centred on the point unless not asked or Shift is held as the
    // import begins, the group's transform carried into its children (where
    // an ungroup puts them), their bounds worked out. The one line, (0,0) to
    // (10,0) under (x + 3) * 2 + 10 and (y + 4) * 2 + 5, spans x 16 to 36 at
    // y 13, its centre (26, 13).
    void workerReadShapeIsPlaced_data()
    {
        QTest::addColumn<bool>("placeAtPoint");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<XForm>("world");
        // Centring moves the line's centre from (26, 13) to (100, 50), a step of (74, 37), which
        // takes the offsets (16, 13) to (90, 50).
        const XForm centred(2.0f, 0.0f, 0.0f, 2.0f, 90.0f, 50.0f);
        const XForm asRead(2.0f, 0.0f, 0.0f, 2.0f, 16.0f, 13.0f);
        QTest::newRow("centred") << true << false << false << centred;
        QTest::newRow("not placed") << false << false << false << asRead;
        QTest::newRow("Shift held") << true << true << false << asRead;
        QTest::newRow("one shape, its group gone") << true << false << true << centred;
    }
    void workerReadShapeIsPlaced()
    {
        QFETCH(bool, placeAtPoint);
        QFETCH(bool, shift);
        QFETCH(bool, grouped);
        QFETCH(XForm, world);
        const QString path = WriteFile(m_dir, "placed.tsw", "data");
        m_prefs->GroupImportedShapes = grouped;
        QWidget focus;
        focus.show();
        if (shift)
            QTest::keyPress(&focus, Qt::Key_Shift, Qt::ShiftModifier);
        std::unique_ptr<Shape> shape(LoadFileAsShape(path, Point2(100.0f, 50.0f), placeAtPoint));
        // Released before the first check, so a failure cannot leave Shift held for later tests.
        if (shift)
            QTest::keyRelease(&focus, Qt::Key_Shift, Qt::NoModifier);
        QVERIFY(shape);
        Shape* line = shape.get();
        if (!grouped)
        {
            // With GroupImportedShapes off, a single line keeps its group, but the group's
            // transform has moved into the line, so the line's world transform is the same in both
            // cases.
            QCOMPARE(shape->GetType(), ShapeType_Group);
            QVERIFY(shape->transform.IsIdentity());
            line = static_cast<GroupShape*>(shape.get())->FirstChild();
            QVERIFY(line);
            QVERIFY(!line->TestDirty(Shape::BoundsStale));
        }
        QCOMPARE(line->GetType(), ShapeType_Path);
        QCOMPARE(line->GetWorldTransform(), world);
    }

    // What a worker's shapes do to their layer stays with them: the window's
    // layer is marked for new tabs when they join the document.
    void workerLeavesTheWindowsLayersAlone()
    {
        const QString path = WriteFile(m_dir, "layered.tsw", "data");
        CutSetting* layer = GetCutSetting(0, false);
        QVERIFY(layer);
        layer->tabsDirty = false;
        TswTranslator::g_workerLayer = layer;
        std::unique_ptr<Shape> shape(LoadFileAsShape(path, Point2(), false));
        TswTranslator::g_workerLayer = nullptr;
        QVERIFY(shape);
        QVERIFY2(!layer->tabsDirty, "the worker marked the window's layer");
        m_project->AppendShape(shape.get(), true);
        QVERIFY(layer->tabsDirty);
        // The unique_ptr still owns the shape; taking it out of the project keeps the two from
        // both deleting it.
        m_project->RemoveShape(shape.get(), true);
    }

    void oneShapeGroups()
    {
        const QString path = WriteFile(m_dir, "one.tst", "data");
        // With this on, a file of one shape yields that shape without a parent; the group is
        // dropped and its transform folded into the child.
        m_prefs->GroupImportedShapes = true;
        std::unique_ptr<Shape> shape(LoadFileAsShape(path, Point2(), false));
        QVERIFY(shape);
        QCOMPARE(shape->GetType(), ShapeType_Path);
        QCOMPARE(shape->parent, nullptr);
        // The child's own transform, then the group's: (x + 3) * 2 + 10.
        QCOMPARE(shape->transform, XForm(2.0f, 0.0f, 0.0f, 2.0f, 16.0f, 13.0f));
        QCOMPARE(m_window->messages.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^File imported in \\d+ milliseconds$"))
                    .match(m_window->messages.at(0).first)
                    .hasMatch());

        m_prefs->GroupImportedShapes = false;
        std::unique_ptr<Shape> group(LoadFileAsShape(path, Point2(), false));
        QCOMPARE(group->GetType(), ShapeType_Group);
        // Here, with tst, the group keeps its own transform; the tsw reads above hand back a group
        // with the identity instead.
        QCOMPARE(group->transform, kGroupTransform);
    }

    void placedAtPoint()
    {
        const QString path = WriteFile(m_dir, "placed.tst", "data");
        std::unique_ptr<Shape> placed(LoadFileAsShape(path, Point2(100.0f, 50.0f), true));
        const Point2 c = Centre(placed.get());
        QVERIFY(std::fabs(c.x - 100.0f) < 1e-3f && std::fabs(c.y - 50.0f) < 1e-3f);
        std::unique_ptr<Shape> unplaced(LoadFileAsShape(path, Point2(100.0f, 50.0f), false));
        const Point2 where = Centre(unplaced.get());
        // The unplaced centre is at x = 26, so it lies 74 from the point asked for.
        QVERIFY(std::fabs(where.x - 100.0f) > 1.0f);
        // Shift held: the shape stays where the translator put it.
        QWidget focus;
        focus.show();
        QTest::keyPress(&focus, Qt::Key_Shift, Qt::ShiftModifier);
        // Proves that the simulated key reaches the state Qt reports; without this, a load that
        // ignored Shift and a key that did not arrive would look alike.
        QVERIFY(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
        std::unique_ptr<Shape> held(LoadFileAsShape(path, Point2(100.0f, 50.0f), true));
        QTest::keyRelease(&focus, Qt::Key_Shift, Qt::NoModifier);
        QCOMPARE(Centre(held.get()).x, where.x);
        QCOMPARE(Centre(held.get()).y, where.y);
    }

    void corruptImages_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        // The content is no picture in either row; only the size changes the text. The rows show
        // that 150 MB counts as large and 1 MB does not, but not where between them the line is
        // drawn.
        QTest::newRow("150 MB") << qint64(150000000)
                                << "Unable to open image 'scan.png', file is possibly too large or corrupt";
        QTest::newRow("1 MB") << qint64(1000000)
                              << "Unable to open image 'scan.png', file is possibly corrupt";
    }

    void corruptImages()
    {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        const QString path = m_dir.filePath("scan.png");
        {
            // The block closes the file before the load opens it. resize() pads the few bytes to
            // the full size, so the test need not build that much data itself.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a picture");
            QVERIFY(file.resize(size));
        }
        QCOMPARE(LoadFileAsShape(path, Point2(), true), nullptr);
        QCOMPARE(m_boxes->Titles(), QStringList{"Open failed"});
        QCOMPARE(m_boxes->boxes.at(0).text, text);
        QFile::remove(path);
    }

    void hugeDeclaredImageIsRefused()
    {
        const QString path = WriteFile(m_dir, "bomb.png", HugeDeclaredPng());
        QImageReader probe(path);
        // The header must be readable: had the probe found no size, the refusal below would say
        // nothing about the declared dimensions.
        QCOMPARE(probe.size(), QSize(100000, 100000));
        QCOMPARE(LoadFileAsShape(path, Point2(), true), nullptr);
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes.at(0).text,
                 QStringLiteral("Unable to open image 'bomb.png', file is possibly corrupt"));
        QCOMPARE(QImageReader::allocationLimit(), 2048);
    }

    void imagesArePlacedOnTheImageLayer()
    {
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::gray);
        const QString path = WriteFile(m_dir, "grey.png", PngBytes(image));
        SetCurrentLayerIndex(3);
        std::unique_ptr<Shape> shape(LoadFileAsShape(path, Point2(40.0f, -20.0f), false));
        QVERIFY(shape);
        QCOMPARE(shape->GetType(), ShapeType_Bitmap);
        QCOMPARE(shape->layer, GetCutSetting(3, true));
        // The last argument was false, yet the picture is centred on the point: an image goes
        // there even so, unlike the vector file in placedAtPoint().
        const Point2 c = Centre(shape.get());
        QVERIFY(std::fabs(c.x - 40.0f) < 1e-3f && std::fabs(c.y + 20.0f) < 1e-3f);
        SetCurrentLayerIndex(-1);
    }

    void exportSelection()
    {
        auto* a = new PathShape;
        a->AppendLine(Point2(0, 0), Point2(5, 5));
        auto* b = new PathShape;
        b->AppendLine(Point2(1, 1), Point2(2, 2));
        m_project->AppendShape(a, false);
        m_project->AppendShape(b, false);
        m_selection.SetSelection({b});
        const QString target = m_dir.filePath("export/out");
        QVERIFY(QDir().mkpath(m_dir.filePath("export")));
        const QStringList filters = TranslatorRegistry::ExportFilters();
        const int tst = int(filters.indexOf(QStringLiteral("Test Files (*.tst)")));
        QVERIFY(tst >= 0);
        // The name has no suffix; it is the chosen filter that adds .tst, as the file opened below
        // shows.
        m_dialog->Reply({target}, tst);
        ExportVectors();

        QCOMPARE(m_dialog->requests.size(), 1);
        const FileDialogRequest& r = m_dialog->requests.at(0);
        QCOMPARE(r.caption, QStringLiteral("Export selected vectors to file"));
        QCOMPARE(r.filters, filters);
        QCOMPARE(r.selectedFilter, -1); // nothing remembered
        QCOMPARE(r.folder, DocumentsFolder());
        QCOMPARE(r.mode, int(FileDialog_Save));
        QCOMPARE(g_exported, (QList<Shape*>{b}));
        // Variable text is evaluated during the export and switched off again after it.
        QVERIFY(g_exportSawVariableText);
        QVERIFY(!EvaluateVariableText);
        QFile written(target + QStringLiteral(".tst"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("TST"));
        QCOMPARE(m_prefs->LastExportPath, m_dir.filePath("export"));
        QCOMPARE(m_prefs->LastExportType, QStringLiteral("Test Files (*.tst)"));

        // Nothing selected: the whole project, and the remembered filter
        // and folder are offered.
        m_selection.SetSelection({});
        // The reference r must not be read from here on: the next request may move the entries of
        // the list it points into.
        m_dialog->Reply({target + QStringLiteral(".tst")});
        ExportVectors();
        const FileDialogRequest& again = m_dialog->requests.at(1);
        QCOMPARE(again.caption, QStringLiteral("Export project vectors to file"));
        QCOMPARE(again.selectedFilter, tst);
        QCOMPARE(again.folder, m_dir.filePath("export"));
        QCOMPARE(g_exported, (QList<Shape*>{a, b}));
    }

    void exportThatThrowsStillClearsVariableText()
    {
        auto* a = new PathShape;
        a->AppendLine(Point2(0, 0), Point2(5, 5));
        m_project->AppendShape(a, false);
        const QString target = m_dir.filePath("throw.tst");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Opening the target for writing would already cut it to nothing, so these bytes can
        // survive only if the export leaves the target alone until the translator has finished.
        old.write("old contents");
        old.close();
        g_exportThrows = true;
        m_dialog->Reply({target});
        bool thrown = false;
        try
        {
            // The exception travels out of ExportVectors(), unlike that of a failing import, which
            // LoadFileAsShape() turns into a box.
            ExportVectors();
        }
        catch (const std::runtime_error&)
        {
            thrown = true;
        }
        QVERIFY(thrown);
        QVERIFY(g_exportSawVariableText);
        QVERIFY(!EvaluateVariableText);
        // The file that was there is left as it was.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old contents"));
    }

    void exportThatCannotBeWrittenIsReported()
    {
        auto* a = new PathShape;
        a->AppendLine(Point2(0, 0), Point2(5, 5));
        m_project->AppendShape(a, false);
        const QString target = m_dir.filePath("full.tst");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        old.close();
        // More than the disk takes.
        g_exportSize = 200000;
        m_dialog->Reply({target});
        {
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            // Writing past the limit raises SIGXFSZ, which ends the process by default; ignored,
            // it lets the write fail with an error instead. The 200000 bytes are four times the
            // limit.
            const auto handler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = saved;
            // Only the soft limit is lowered. With the hard limit left alone, the old value can be
            // set again without special rights.
            limit.rlim_cur = 50000;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
            ExportVectors();
            // Put back before the results are checked, since the limit holds for the whole process
            // and a failed check would leave it in force.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, handler);
        }
        QCOMPARE(m_boxes->Titles(), QStringList{"Save failed"});
        QCOMPARE(m_boxes->boxes.at(0).text,
                 QStringLiteral("Kerfwerks was unable to create '%1'").arg(target));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old contents"));
    }

    void exportOneBitmap()
    {
        // Top half black, bottom half white, as the user sees it.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                picture.setPixelColor(x, y, Qt::black);
        auto* bitmap = new BitmapShape;
        QVERIFY(bitmap->LoadFromData(PngBytes(picture), true));
        m_project->AppendShape(bitmap, false);
        m_selection.SetSelection({bitmap});

        const QString target = m_dir.filePath("bitmap.png");
        m_dialog->Reply({target}, 0);
        ExportVectors();
        const QStringList filters = m_dialog->requests.at(0).filters;
        QCOMPARE(filters.mid(filters.size() - 3),
                 (QStringList{"PNG file (*.png)", "JPG file (*.jpg)", "BMP file (*.bmp)"}));
        const QImage saved(target);
        QVERIFY(!saved.isNull());
        QCOMPARE(saved.size(), QSize(8, 8));
        // The source of the bitmap, upright: the black half on top.
        QCOMPARE(qGray(saved.pixel(3, 1)), 0);
        // Row 1 lies in the black half and row 6 in the white one; a picture saved upside down
        // would swap the two values.
        QCOMPARE(qGray(saved.pixel(3, 6)), 255);
    }

    void saveBitmap()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        m_dialog->Reply({m_dir.filePath("scan")});
        // An empty name makes SaveBitmapFile() ask; the reply has no suffix and comes back in this
        // variable with .png added.
        QString name;
        SaveBitmapFile(nullptr, image, name);
        const FileDialogRequest& r = m_dialog->requests.at(0);
        QCOMPARE(r.caption, QStringLiteral("Save bitmap"));
        QCOMPARE(r.filters, QStringList{"Bitmap files (*.png *.bmp)"});
        QCOMPARE(name, m_dir.filePath("scan.png"));
        QCOMPARE(QImageReader(name).format(), QByteArray("png"));
        QCOMPARE(m_prefs->LastExportPath, m_dir.path());
        QVERIFY(m_boxes->boxes.isEmpty());

        // Cancelled: nothing.
        QString none;
        // No reply is queued, which the scripted dialog takes as a cancel.
        SaveBitmapFile(nullptr, image, none);
        QVERIFY(none.isEmpty());

        // A name given beforehand needs no dialog: no reply is queued, and a cancel would have
        // ended without the box expected here.
        QString nowhere = m_dir.filePath("no/such/folder/scan.png");
        SaveBitmapFile(nullptr, image, nowhere);
        QCOMPARE(m_boxes->Titles(), QStringList{"Save failed"});
        QCOMPARE(m_boxes->boxes.at(0).text,
                 QStringLiteral("Kerfwerks was unable to create '%1'").arg(nowhere));
    }

    void askImageFileName()
    {
        m_prefs->LastImportPath = QStringLiteral("/pictures");
        m_dialog->Reply({QStringLiteral("/pictures/a.jpg"), QStringLiteral("/pictures/b.jpg")});
        QCOMPARE(AskImageFileName(nullptr), QStringLiteral("/pictures/a.jpg"));
        const FileDialogRequest& r = m_dialog->requests.at(0);
        QCOMPARE(r.caption, QStringLiteral("Import an image"));
        QCOMPARE(r.filters, QStringList{QStringLiteral("Image files (%1)").arg(ImageFilePatterns())});
        QCOMPARE(r.folder, QStringLiteral("/pictures"));
        QCOMPARE(r.mode, int(FileDialog_Open));
        QCOMPARE(AskImageFileName(nullptr), QString());
    }

    void barCodeLogo()
    {
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20mm\" height=\"10mm\" "
                               "viewBox=\"0 0 20 10\"><rect x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>"
                               "<rect x=\"10\" y=\"2\" width=\"4\" height=\"4\"/>"
                               "<line x1=\"0\" y1=\"9\" x2=\"20\" y2=\"9\" stroke=\"black\"/></svg>";
        const QString path = WriteFile(m_dir, "logo.svg", svg);
        m_dialog->Reply({path});
        std::unique_ptr<PathShape> logo(LoadBarCodeLogo(nullptr));
        QVERIFY(logo);
        QCOMPARE(m_dialog->requests.at(0).caption, QStringLiteral("Load SVG File"));
        QCOMPARE(m_dialog->requests.at(0).filters, QStringList{"SVG files (*.svg)"});
        // Two closed squares of four sides; the open line is left out.
        QList<Shape*> contours;
        // The split hands out new shapes that the caller must delete, hence qDeleteAll().
        logo->SplitSubpaths(contours);
        QCOMPARE(contours.size(), 2);
        qDeleteAll(contours);
        QCOMPARE(m_prefs->LastImportPath, m_dir.path());
        QCOMPARE(LoadBarCodeLogo(nullptr), nullptr); // cancelled
    }

    void presetsFolder()
    {
        const QString settings = m_dir.filePath("settings");
        SetSettingsFolder(settings);
        QCOMPARE(PresetsFolder(), settings + QStringLiteral("/presets/"));
        // Nothing else in the test creates the folder, so the call to PresetsFolder() above must
        // have made it, along with its parent; the order of the two checks matters.
        QVERIFY(QFileInfo(settings + QStringLiteral("/presets")).isDir());
        QCOMPARE(ImagePresetsFile(), settings + QStringLiteral("/presets/image_presets.kwimg"));
    }
};

QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
