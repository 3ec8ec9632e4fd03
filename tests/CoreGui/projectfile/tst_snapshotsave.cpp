// A save from a copy of the document written a slice at a time: the bytes
// are those the ordinary save writes for every kind of shape, links, arrays
// and tabs in both forms, and a document edited, saved, copied or stripped
// of its pools while the copy is written still comes out as it stood when
// the copy was taken, leaving the document as a plain edit would.

#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/SaveQueue.h"
#include "CoreGui/projectfile/SnapshotSave.h"
#include "CoreGui/raster/ShapeRenderer.h"
#include "support/DocumentSnapshot.h"
#include "support/ProjectFixtures.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{
QImage Picture(int w, int h, int seed)
{
    QImage picture(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgb((x * 13 + y * 5 + seed) % 256, 0, 0));
    return picture;
}

// The states that decide what a save writes besides the shapes' values:
// links (a text on a path, also inside a group; a masked bitmap; a uses flag
// that names nothing), one picture in two bitmaps, tabs placed automatically
// and stale ones, a path that unshared its pooled list and a list only the
// pool still holds.
void AddLinksAndTabs(Project& doc)
{
    CutSetting* l2 = GetCutSetting(2);
    CutSetting* l4 = GetCutSetting(4);

    PathShape* circle = MakeCircle(Point2(0, 0), 20, l2);
    doc.AppendShape(circle, true);
    TextShape* onPath = DejaVuText(QStringLiteral("along the circle"), l2);
    doc.AppendShape(onPath, true);
    JoinShapeLink(onPath, circle);

    auto* bitmap = new BitmapShape;
    bitmap->SetImage(Picture(16, 8, 1), false, false, false);
    bitmap->layer = GetCutSetting(2, true);
    doc.AppendShape(bitmap, true);
    PathShape* mask = MakeSquare(-4, -4, 8, l4);
    doc.AppendShape(mask, true);
    JoinShapeLink(bitmap, mask);
    auto* twin = new BitmapShape;
    twin->SetImage(Picture(16, 8, 1), false, false, false);
    twin->layer = GetCutSetting(2, true);
    twin->SetTransform(XForm(1, 0, 0, 1, 30, 0));
    doc.AppendShape(twin, true);

    TextShape* stray = DejaVuText(QStringLiteral("names nothing"), l2);
    stray->SetFlag(Shape::UsesLink);
    doc.AppendShape(stray, true);

    auto* group = new GroupShape;
    PathShape* inner = MakeSquare(0, 40, 12, l2);
    TextShape* innerText = DejaVuText(QStringLiteral("inside"), l2);
    group->AddChild(inner, false);
    group->AddChild(innerText, false);
    doc.AppendShape(group, true);
    JoinShapeLink(innerText, inner);

    // Layer 4 places its tabs itself; the square's are stale.
    l4->SetTabsEnabled(true);
    l4->manualTabs = false;
    PathShape* tabbed = MakeSquare(30, 30, 10, l4);
    tabbed->SetFlag(Shape::TabsAFlag, false);
    tabbed->MarkTabsDirty();
    doc.AppendShape(tabbed, true);
    PathShape* manual = MakeSquare(60, 30, 10, l2);
    manual->SetTabs({Point2(60, 35), Point2(65, 30)}, true);
    doc.AppendShape(manual, true);

    PathShape* kept = MakeSquare(80, 80, 5, l2);
    PathShape* unshared = MakeSquare(80, 80, 5, l2);
    PathShape* leaving = MakeSquare(90, 90, 3, l2);
    doc.AppendShape(kept, true);
    doc.AppendShape(unshared, true);
    doc.AppendShape(leaving, true);
    doc.ShareAllGeometry();
    // A writable access takes a copy of its own of the same contents.
    unshared->verts[0] = unshared->verts.At(0);
    leaving->verts[1] = leaving->verts.At(1);
    unshared->SetTransform(XForm(1, 0, 0, 1, 3, 3));
}

// Paths enough that the vertex texts are made on threads beside the write.
void AddManyPaths(Project& doc)
{
    for (int i = 0; i < 1200; ++i)
    {
        const float size = i % 3 == 0 ? 4.0f + float(i % 5) : 1.0f + float(i) * 0.013f;
        PathShape* path = MakeCircle(Point2(0, 0), size, GetCutSetting(i % 6));
        path->SetTransform(XForm(1, 0, 0, 1, float(i % 40) * 9.0f, float(i / 40) * 9.0f));
        doc.AppendShape(path, true);
    }
}

// Paths enough that their copies are made on threads, in blocks: layers
// met only in later blocks still decide what the file says of them.
void AddPathsCopiedOnThreads(Project& doc)
{
    static const int kLater[] = {5, 1, 3};
    for (int i = 0; i < 70000; ++i)
    {
        PathShape* path = MakeSquare(float(i % 250), float(i / 250), 0.5f,
                                     GetCutSetting(i < 40000 ? 2 : kLater[i % 3]));
        doc.AppendShape(path, true);
    }
}

using Build = std::function<void(Project&)>;

Build Builder(const QString& name)
{
    if (name == QLatin1String("every kind"))
        return AddEveryKind;
    if (name == QLatin1String("links and tabs"))
        return AddLinksAndTabs;
    if (name == QLatin1String("paths copied on threads"))
        return AddPathsCopiedOnThreads;
    return [](Project& doc)
    {
        AddManyPaths(doc);
        AddEveryKind(doc);
    };
}

// A document as the window holds one: sharing geometry, current.
struct Document
{
    Project doc;
    explicit Document(const Build& build)
    {
        doc.SetGeometrySharing(true);
        SetCurrentProject(&doc);
        build(doc);
        doc.ShareAllGeometry();
    }
    ~Document()
    {
        if (GetCurrentProject() == &doc)
            SetCurrentProject(nullptr);
    }
    QByteArray Saved(qint32 format)
    {
        SetCurrentProject(&doc);
        return SaveToBytes(doc, format, QStringLiteral("Bench"));
    }
};

// The first line where two documents differ, for a readable failure.
QString FirstDifference(const QByteArray& a, const QByteArray& b)
{
    const QList<QByteArray> left = a.split('\n');
    const QList<QByteArray> right = b.split('\n');
    for (qsizetype i = 0; i < qMin(left.size(), right.size()); ++i)
        if (left.at(i) != right.at(i))
            return QStringLiteral("line %1:\n%2\n%3")
                .arg(i + 1)
                .arg(QString::fromUtf8(left.at(i).left(300)), QString::fromUtf8(right.at(i).left(300)));
    return QStringLiteral("lengths %1 and %2").arg(a.size()).arg(b.size());
}

// How a copy is written: a slice at a time here, or on the pool into memory
// or into a save stream (which keeps the text back while the thumbnail is
// drawn beside it).
enum class Road
{
    Slices,
    AsideToMemory,
    AsideToStream,
};

QString RoadName(Road road)
{
    switch (road)
    {
    case Road::Slices:
        return QStringLiteral("slices");
    case Road::AsideToMemory:
        return QStringLiteral("on the pool, into memory");
    default:
        return QStringLiteral("on the pool, into a save stream");
    }
}

// Writes the copy by `road`; `pause` runs between slices or, on the pool's
// roads, from this thread's events meanwhile. Empty when the write failed.
QByteArray WriteBy(SnapshotSave& save, Road road, const std::function<void()>& pause)
{
    if (road == Road::Slices)
    {
        QByteArray bytes;
        save.RenderThumbnail(pause, 0);
        return save.Write(bytes, pause, 0) ? bytes : QByteArray();
    }
    QTimer turns;
    turns.setInterval(0);
    if (pause)
        QObject::connect(&turns, &QTimer::timeout, pause);
    turns.start();
    if (road == Road::AsideToMemory)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        return save.WriteAside(&buffer, {}) ? bytes : QByteArray();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copy.kwrk2"));
    SaveQueue queue;
    bool ok = false;
    std::unique_ptr<SaveStream> stream = queue.Stream(path, {}, [&ok](const SaveResult& r) { ok = r.ok; });
    const bool written = save.WriteAside(stream.get(), {});
    turns.stop();
    if (!written)
    {
        stream->Cancel();
        queue.Wait();
        return QByteArray();
    }
    stream->Finish();
    queue.Wait();
    QFile file(path);
    return ok && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A document's shapes as the reader gives them back: everything but the
// layers' use counts (they count the shapes of every document open) and a
// text's outline kept only in memory (a text without a saved backup path);
// numbers to the six digits a float keeps through the file's text.
QString ShapesOf(const Project& doc)
{
    QStringList lines = DocumentSnapshot::Of(doc, nullptr).split(QLatin1Char('\n'));
    // The link table is the window's, made anew as links are resolved;
    // each shape's own line names its partner.
    lines.removeIf([](const QString& line)
                   { return line.startsWith(QLatin1String("layer uses")) || line.startsWith(QLatin1String("links")); });
    static const QRegularExpression number(QStringLiteral("-?\\d+\\.\\d+(e[-+]?\\d+)?"));
    for (QString& line : lines)
    {
        // What the file leaves out by its rules: the lock of a shape inside
        // a group, a link flag that names no partner.
        QStringList fields = line.split(QLatin1String(" | "));
        if (fields.size() > 5)
        {
            int flags = fields[5].toInt();
            if (line.startsWith(QLatin1Char(' ')))
                flags &= ~int(Shape::Locked);
            if (line.contains(QLatin1String("| path - |")))
                flags &= ~int(Shape::UsesLink);
            fields[5] = QString::number(flags);
            line = fields.join(QLatin1String(" | "));
        }
        if (const qsizetype unsaved = line.indexOf(QLatin1String("| backup 0 |")); unsaved >= 0)
            if (const qsizetype cached = line.indexOf(QLatin1String(" | verts "), unsaved); cached >= 0)
                line.truncate(cached);
        QString rounded;
        qsizetype at = 0;
        for (QRegularExpressionMatchIterator it = number.globalMatch(line); it.hasNext();)
        {
            const QRegularExpressionMatch match = it.next();
            rounded += line.mid(at, match.capturedStart() - at);
            rounded += QString::number(match.captured().toDouble(), 'g', 6);
            at = match.capturedEnd();
        }
        line = rounded + line.mid(at);
    }
    return lines.join(QLatin1Char('\n'));
}

// The first line where two descriptions differ.
QString FirstLineApart(const QString& a, const QString& b)
{
    return FirstDifference(a.toUtf8(), b.toUtf8());
}

#define KW_COMPARE_BYTES(actual, expected)                                                                   \
    QVERIFY2((actual) == (expected), qPrintable(FirstDifference(actual, expected)))

// An edit made while the copy is written.
void Edit(Project& doc, const QString& edit)
{
    const QList<Shape*> top = [&doc]
    {
        QList<Shape*> list;
        for (Shape* shape : MinListRange<Shape>(doc.shapes))
            list.append(shape);
        return list;
    }();
    if (edit == QLatin1String("moved"))
    {
        for (Shape* shape : top)
            shape->SetTransform(shape->transform * XForm(1, 0, 0, 1, 7, -3));
    }
    else if (edit == QLatin1String("deleted"))
    {
        for (qsizetype i = 0; i < top.size(); i += 2)
        {
            doc.RemoveShapeLinks(top.at(i));
            doc.RemoveShape(top.at(i), true);
            delete top.at(i);
        }
    }
    else if (edit == QLatin1String("added"))
    {
        for (int i = 0; i < 40; ++i)
        {
            PathShape* path = MakeCircle(Point2(float(i), 0), 0.5f + float(i) * 0.25f, GetCutSetting(3));
            doc.AppendShape(path, true);
            doc.AddToGeometryPools(path);
        }
    }
    else if (edit == QLatin1String("saved"))
    {
        SaveToBytes(doc, 0, QStringLiteral("Other"));
    }
    else if (edit == QLatin1String("copied"))
    {
        ShapesToBytes(doc, top.mid(0, 5));
    }
    else if (edit == QLatin1String("sharing off"))
    {
        doc.SetGeometrySharing(false);
    }
    else if (edit == QLatin1String("notes and layers"))
    {
        doc.SetNotes(QStringLiteral("changed meanwhile"));
        for (Shape* shape : top)
            if (shape->layer && !shape->layer->IsImage())
                shape->layer = GetCutSetting(7);
    }
}
} // namespace

class TestSnapshotSave : public QObject
{
    Q_OBJECT

    ProjectTestScope scope;

private slots:
    void init()
    {
        scope.Start();
        // Fresh tables: a row turns automatic tabs on for one layer.
        FreeLayerTables();
        InitLayerTables();
    }
    void cleanup() { QVERIFY(scope.Finish()); }

    void bytesMatchThePlainSave_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<qint32>("format");
        // Memory made beforehand for the paths' copies: none, a block for
        // each shape, or for half of them (the document grew since).
        QTest::addColumn<int>("memory");
        QTest::addColumn<Road>("road");
        for (const Road road : {Road::Slices, Road::AsideToMemory, Road::AsideToStream})
            for (const char* name : {"every kind", "links and tabs", "many paths"})
                for (const qint32 format : {0, 1})
                    QTest::addRow("%s, %s, %s", name, format == 0 ? "kwrk" : "kwrk2", qPrintable(RoadName(road)))
                        << QString::fromLatin1(name) << format << 0 << road;
        QTest::addRow("many paths, memory for each") << QStringLiteral("many paths") << 1 << 2 << Road::Slices;
        QTest::addRow("many paths, memory for half") << QStringLiteral("many paths") << 1 << 1 << Road::Slices;
        QTest::addRow("every kind, memory for each") << QStringLiteral("every kind") << 1 << 2 << Road::Slices;
        QTest::addRow("many paths, memory for each, on the pool")
            << QStringLiteral("many paths") << 1 << 2 << Road::AsideToStream;
        QTest::addRow("many paths, memory for half, on the pool")
            << QStringLiteral("many paths") << 1 << 1 << Road::AsideToMemory;
        QTest::addRow("paths copied on threads, kwrk2")
            << QStringLiteral("paths copied on threads") << 1 << 0 << Road::AsideToStream;
        QTest::addRow("paths copied on threads, memory for half")
            << QStringLiteral("paths copied on threads") << 1 << 1 << Road::Slices;
    }
    void bytesMatchThePlainSave()
    {
        QFETCH(QString, document);
        QFETCH(qint32, format);
        QFETCH(int, memory);
        QFETCH(Road, road);
        const Build build = Builder(document);
        QByteArray expected;
        {
            // With the thumbnail a save draws of the document itself.
            Document twin(build);
            RenderProjectThumbnail(twin.doc);
            expected = twin.Saved(format);
        }
        QVERIFY(expected.size() > 1000);

        Document live(build);
        QByteArray bytes;
        int pauses = 0;
        {
            std::unique_ptr<CopyMemory> blocks;
            if (memory > 0)
            {
                const qsizetype shapes = live.doc.CountShapes();
                blocks = std::make_unique<CopyMemory>(memory == 2 ? shapes : shapes / 2);
                QTRY_VERIFY(blocks->Ready());
            }
            SnapshotSave save(live.doc, format, QStringLiteral("Bench"), blocks.get(), true);
            if (memory > 0)
                QVERIFY(save.PathCount() > 0);
            bytes = WriteBy(save, road, [&pauses] { ++pauses; });
            QVERIFY(!bytes.isEmpty());
            // The thumbnail drawn is the one the document draws of itself.
            QCOMPARE(save.Thumbnail(), [&]
                     {
                         Document twin(build);
                         RenderProjectThumbnail(twin.doc);
                         return twin.doc.thumbnail;
                     }());
        }
        if (road == Road::Slices)
            QVERIFY(pauses > 10);
        KW_COMPARE_BYTES(bytes, expected);
        KW_VERIFY_XMLLINT(bytes);
        // The document keeps its own form and device; it saves as before.
        QCOMPARE(live.doc.formatVersion, 0);
        QCOMPARE(live.doc.deviceName, QString());
        RenderProjectThumbnail(live.doc);
        KW_COMPARE_BYTES(live.Saved(format), expected);
    }

    void aDocumentChangedMeanwhileIsWrittenAsItWas_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("changesTheFile");
        QTest::addColumn<Road>("road");
        const std::pair<const char*, bool> edits[] = {{"moved", true},  {"deleted", true}, {"added", true},
                                                     {"saved", false}, {"copied", false}, {"sharing off", true},
                                                     {"notes and layers", true}};
        for (const Road road : {Road::Slices, Road::AsideToMemory, Road::AsideToStream})
            for (const auto& [edit, changes] : edits)
                QTest::addRow("%s, %s", edit, qPrintable(RoadName(road)))
                    << QString::fromLatin1(edit) << changes << road;
    }
    void aDocumentChangedMeanwhileIsWrittenAsItWas()
    {
        QFETCH(QString, edit);
        QFETCH(bool, changesTheFile);
        QFETCH(Road, road);
        const Build build = [](Project& doc)
        {
            AddManyPaths(doc);
            AddEveryKind(doc);
            AddLinksAndTabs(doc);
        };
        QByteArray before;
        QByteArray after;
        {
            Document twin(build);
            before = twin.Saved(1);
            // The same edit without a copy being written.
            Edit(twin.doc, edit);
            after = twin.Saved(1);
        }
        QCOMPARE(before != after, changesTheFile);

        Document live(build);
        QByteArray bytes;
        int pauses = 0;
        bool edited = false;
        {
            SnapshotSave save(live.doc, 1, QStringLiteral("Bench"));
            // On the pool's roads the first event already comes while the
            // copy is written (the wait for it runs the events).
            const int editAt = road == Road::Slices ? 3 : 0;
            bytes = WriteBy(save, road,
                            [&]
                            {
                                // The document is the current one while
                                // events run.
                                QCOMPARE(GetCurrentProject(), &live.doc);
                                if (pauses++ == editAt)
                                {
                                    Edit(live.doc, edit);
                                    edited = true;
                                }
                            });
            save.Discard({});
        }
        QVERIFY(edited);
        KW_COMPARE_BYTES(bytes, before);
        // Once the copy is gone the document is as the edit alone left it.
        KW_COMPARE_BYTES(live.Saved(1), after);
    }

    // The file made on the pool reads back whole with the program's
    // reader: every shape, in its place, with the values the document held
    // when the copy was taken.
    void fileReadsBackAsTheDocumentStood_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<qint32>("format");
        QTest::addColumn<Road>("road");
        // (Tabs placed as the file is written are the bytes test's.)
        for (const Road road : {Road::AsideToMemory, Road::AsideToStream})
            for (const char* name : {"every kind", "many paths"})
                for (const qint32 format : {0, 1})
                    QTest::addRow("%s, %s, %s", name, format == 0 ? "kwrk" : "kwrk2", qPrintable(RoadName(road)))
                        << QString::fromLatin1(name) << format << road;
    }
    void fileReadsBackAsTheDocumentStood()
    {
        QFETCH(QString, document);
        QFETCH(qint32, format);
        QFETCH(Road, road);
        Document live(Builder(document));
        QString expected;
        QByteArray bytes;
        qint32 shapes = 0;
        {
            SnapshotSave save(live.doc, format, QStringLiteral("Bench"), nullptr, true);
            // What the document holds once the save took its steps on it.
            expected = ShapesOf(live.doc);
            shapes = live.doc.CountShapes();
            bytes = WriteBy(save, road, {});
            save.Discard({});
        }
        QVERIFY(!bytes.isEmpty());
        QVERIFY(shapes > 10);
        Project back;
        SetCurrentProject(&back);
        QVERIFY(LoadFromBytes(back, bytes));
        QCOMPARE(back.loadMessages, QStringList());
        QCOMPARE(back.CountShapes(), shapes);
        const QString read = ShapesOf(back);
        SetCurrentProject(&live.doc);
        QVERIFY2(read == expected, qPrintable(FirstLineApart(read, expected)));
    }

    // Deleting the copy a piece at a time lets events in; what it held of
    // the pools leaves them with it.
    void discardLetsEventsIn()
    {
        Document live(AddManyPaths);
        const qsizetype lists = live.doc.vertexPool->Count();
        QByteArray bytes;
        int pauses = 0;
        {
            SnapshotSave save(live.doc, 1, QString());
            QVERIFY(save.Write(bytes));
            // Every path of the document goes while the copy still holds them.
            QList<Shape*> all = live.doc.CollectAllShapes(false);
            DeleteFromCurrentProject(all);
            QCOMPARE(live.doc.vertexPool->Count(), lists);
            save.Discard([&pauses] { ++pauses; }, 0);
            QVERIFY(pauses > 100);
            QCOMPARE(save.Copy().CountShapes(), 0);
        }
        QCOMPARE(live.doc.vertexPool->Count(), 0);
        QCOMPARE(live.doc.primPool->Count(), 0);
    }
};

QTEST_MAIN(TestSnapshotSave)
#include "tst_snapshotsave.moc"
