// Save from the window's road: the file holds the bytes the document's own
// writer gives for the document as it stood when Save began (every kind of
// shape, links, groups, many paths, both forms, the device's name) and the
// thumbnail it would draw; the window's events run while the text is made;
// the changed mark stays in the title until the file is on disk, and after
// it when the design was edited meanwhile or the write failed; New and Quit
// asked for meanwhile wait for the save, its progress shown.

#include "support/FileContents.h"
#include "support/FileSizeLimit.h"
#include "support/JobRoadFakes.h"
#include "support/ProjectFixtures.h"
#include "support/SystemReason.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/ShapeRecords.h"
#include "CoreGui/raster/ShapeRenderer.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "app/document/DocumentController.h"
#include "app/window/MainWindow.h"

#include <QLabel>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <functional>

namespace
{
// The designs: every kind of shape; a text on a path and one in a group
// with its path; paths enough that the texts of their lists are made on
// threads.
void Build(Project& doc, const QString& design)
{
    if (design.contains(QLatin1String("every kind")))
        AddEveryKind(doc);
    if (design.contains(QLatin1String("links")))
    {
        PathShape* circle = MakeCircle(Point2(0, 0), 20, GetCutSetting(2));
        doc.AppendShape(circle, true);
        TextShape* onPath = DejaVuText(QStringLiteral("along the circle"), GetCutSetting(2));
        doc.AppendShape(onPath, true);
        JoinShapeLink(onPath, circle);
        auto* group = new GroupShape;
        PathShape* inner = MakeSquare(0, 40, 12, GetCutSetting(3));
        TextShape* innerText = DejaVuText(QStringLiteral("inside"), GetCutSetting(3));
        group->AddChild(inner, false);
        group->AddChild(innerText, false);
        doc.AppendShape(group, true);
        JoinShapeLink(innerText, inner);
    }
    if (design.contains(QLatin1String("many paths")))
        for (int i = 0; i < 1500; ++i)
        {
            PathShape* path = MakeCircle(Point2(0, 0), i % 3 == 0 ? 4.0f : 1.0f + float(i) * 0.011f,
                                         GetCutSetting(i % 6));
            path->SetTransform(XForm(1, 0, 0, 1, float(i % 40) * 9.0f, float(i / 40) * 9.0f));
            doc.AppendShape(path, true);
        }
    doc.ShareAllGeometry();
}

// Runs `step` once, from the save's own event turns, once it writes shapes.
struct DuringSave
{
    QTimer timer;
    bool ran = false;
    DuringSave(const DocumentController& documents, std::function<void()> step)
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout,
                         [this, &documents, step]
                         {
                             if (ran || documents.SaveWrittenShapes() < 10)
                                 return;
                             ran = true;
                             timer.stop();
                             step();
                         });
        timer.start();
    }
};

// The document's own writer on the document as it stands, with the
// thumbnail it draws now.
QByteArray WritersBytes(Project& doc, qint32 format, const QString& device)
{
    RenderProjectThumbnail(doc);
    return SaveToBytes(doc, format, device);
}
} // namespace

class TestWindowSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterJobDriverType(); }

    void fileHoldsTheWritersBytes_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("suffix");
        for (const char* design : {"every kind", "links", "many paths, every kind, links"})
            for (const char* suffix : {"kwrk", "kwrk2"})
                QTest::addRow("%s, %s", design, suffix)
                    << QString::fromLatin1(design) << QString::fromLatin1(suffix);
    }
    void fileHoldsTheWritersBytes()
    {
        QFETCH(QString, design);
        QFETCH(QString, suffix);
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        Project* doc = GetCurrentProject();
        Build(*doc, design);
        const QString path = dir.filePath(QStringLiteral("job.") + suffix);
        doc->filePath = path;
        doc->modified = true;
        // What the window does of a new design happens first (its layer
        // list numbers the layers in use).
        QCoreApplication::processEvents();
        const qint32 format = suffix == QLatin1String("kwrk2") ? 1 : 0;
        const QByteArray expected = WritersBytes(*doc, format, QStringLiteral("Bench"));
        const QByteArray thumbnail = doc->thumbnail;
        doc->thumbnail.clear();
        DocumentController& documents = w->documentController();
        // The copy is let go with events between every two shapes.
        documents.saveSliceMs = 0;
        // The window's turns while the text is being made.
        int turns = 0;
        QTimer counter;
        counter.setInterval(0);
        QObject::connect(&counter, &QTimer::timeout,
                         [&turns, &documents]
                         {
                             if (documents.SaveWrittenShapes() > 0)
                                 ++turns;
                         });
        counter.start();
        QVERIFY(documents.SaveProject(false));
        counter.stop();
        QVERIFY(documents.WaitForSaves());
        // A design of a few shapes may be written before the window's first
        // turn; one of many paths is not.
        if (design.contains(QLatin1String("many paths")))
            QVERIFY(turns > 0);
        QVERIFY(boxes.boxes.isEmpty());
        const QByteArray written = ReadAll(path);
        // The save drew the thumbnail the document draws of itself.
        QVERIFY(!thumbnail.isEmpty());
        QCOMPARE(doc->thumbnail, thumbnail);
        QVERIFY2(written == expected,
                 qPrintable(QStringLiteral("%1 bytes written, %2 expected").arg(written.size()).arg(expected.size())));
        KW_VERIFY_XMLLINT(written);
        QVERIFY(!doc->modified);
        QVERIFY(!w->windowTitle().contains(QLatin1String(" *")));
    }

    // What changes while the text is made is not in the file; the mark
    // stays while the save runs, and after it only when something changed.
    void editsMeanwhile_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("a move meanwhile") << true;
        QTest::newRow("nothing meanwhile") << false;
    }
    void editsMeanwhile()
    {
        QFETCH(bool, edit);
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        Project* doc = GetCurrentProject();
        Build(*doc, QStringLiteral("many paths, links"));
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        doc->filePath = path;
        doc->modified = true;
        w->UpdateWindowTitle(true);
        QCoreApplication::processEvents();
        const QByteArray before = WritersBytes(*doc, 1, QStringLiteral("Bench"));
        DocumentController& documents = w->documentController();
        documents.saveSliceMs = 0;
        bool markedMeanwhile = false;
        DuringSave during(documents,
            [&]
            {
                markedMeanwhile = w->windowTitle().contains(QLatin1String(" *"));
                if (edit)
                    GetUndoStack()->Push(new UndoMoveShapes(doc->FirstShape(), Point2(5, 5)));
            });
        QVERIFY(documents.SaveProject(false));
        QVERIFY(during.ran);
        QVERIFY(documents.WaitForSaves());
        QVERIFY(markedMeanwhile);
        const QByteArray written = ReadAll(path);
        QVERIFY2(written == before,
                 qPrintable(QStringLiteral("%1 bytes written, %2 expected").arg(written.size()).arg(before.size())));
        QCOMPARE(doc->modified, edit);
        QCOMPARE(w->windowTitle().contains(QLatin1String(" *")), edit);
        if (edit)
            QVERIFY(WritersBytes(*doc, 1, QStringLiteral("Bench")) != before);
    }

    // A save that lasts shows how far it is in the status line, the shapes
    // written against all of them, and the line clears once the text is
    // made; the window's events run meanwhile.
    void progressInTheStatusLine()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        Project* doc = GetCurrentProject();
        Build(*doc, QStringLiteral("many paths, every kind"));
        doc->filePath = dir.filePath(QStringLiteral("job.kwrk2"));
        doc->modified = true;
        QCoreApplication::processEvents();
        DocumentController& documents = w->documentController();
        // Every save counts as a long one.
        documents.saveProgressAfterMs = 0;
        QStringList lines;
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout,
                         [&]
                         {
                             const QString text = w->messageLabel->text();
                             if (documents.SaveRunning() && (lines.isEmpty() || lines.last() != text))
                                 lines.append(text);
                         });
        look.start();
        QVERIFY(documents.SaveProject(false));
        look.stop();
        QVERIFY(documents.WaitForSaves());
        const QRegularExpression progress(QStringLiteral("^Saving job\\.\\.\\. (\\d+)%$"));
        QList<int> shown;
        for (const QString& line : std::as_const(lines))
            if (const QRegularExpressionMatch match = progress.match(line); match.hasMatch())
                shown.append(match.captured(1).toInt());
        QVERIFY2(!shown.isEmpty(), qPrintable(lines.join(QLatin1String(" | "))));
        for (qsizetype i = 1; i < shown.size(); ++i)
            QVERIFY(shown[i] >= shown[i - 1]);
        QVERIFY(shown.last() <= 100);
        QVERIFY(!progress.match(w->messageLabel->text()).hasMatch());
        QVERIFY(!doc->modified);
    }

    // A write the disk refuses says so and keeps the mark.
    void failedWriteKeepsTheMark()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        Project* doc = GetCurrentProject();
        Build(*doc, QStringLiteral("every kind"));
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        doc->filePath = path;
        doc->modified = true;
        bool saved = true;
        {
            FileSizeLimit limit(100);
            QVERIFY(limit.Ok());
            saved = w->documentController().SaveProject(false) && w->documentController().WaitForSaves();
        }
        QVERIFY(!saved);
        // The limit fails the write as a full disk would, with its reason.
        QCOMPARE(boxes.boxes,
                 QStringList{QStringLiteral("critical | Save failed | Kerfwerks encountered an error "
                                            "when saving '%1'\n%2")
                                 .arg(path, SystemReason(EFBIG))});
        QVERIFY(doc->modified);
        QCOMPARE(doc->savesOnTheirWay, 0);
        QVERIFY(w->windowTitle().contains(QLatin1String(" *")));
        QVERIFY(!QFile::exists(path));
    }

    // A name the file system takes is one Save writes, up to its longest
    // (255 bytes): 81 to 83 characters of three bytes each with the
    // extension. The file reads back as the design.
    void longNamesSave_data()
    {
        QTest::addColumn<QString>("name");
        const QString character = QString::fromUtf8("\xe8\xa8\xad"); // three bytes in UTF-8
        QTest::newRow("250 bytes") << character.repeated(81) + QStringLiteral("a.kwrk2");
        QTest::newRow("252 bytes") << character.repeated(82) + QStringLiteral(".kwrk2");
        QTest::newRow("255 bytes") << character.repeated(83) + QStringLiteral(".kwrk2");
    }
    void longNamesSave()
    {
        QFETCH(QString, name);
        QVERIFY(QFile::encodeName(name).size() >= 250 && QFile::encodeName(name).size() <= 255);
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        Project* doc = GetCurrentProject();
        Build(*doc, QStringLiteral("every kind"));
        const int shapes = doc->CountShapes();
        const QString path = dir.filePath(name);
        // The file system takes the name.
        QVERIFY(Write(path, "an older file"));
        doc->filePath = path;
        doc->modified = true;
        QCoreApplication::processEvents();
        const QByteArray expected = WritersBytes(*doc, 1, QStringLiteral("Bench"));
        DocumentController& documents = w->documentController();
        QVERIFY(documents.SaveProject(false) && documents.WaitForSaves());
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        QCOMPARE(Entries(dir.path()), QStringList{name});
        QVERIFY(ReadAll(path) == expected);
        QVERIFY(!doc->modified);

        documents.OpenProject(path, true, false, false);
        QVERIFY(GetCurrentProject());
        QCOMPARE(GetCurrentProject()->filePath, path);
        QCOMPARE(GetCurrentProject()->CountShapes(), shapes);
        QVERIFY(boxes.boxes.isEmpty());
    }

    // A save killed half way leaves its temporary file beside the project
    // ("job.kwrk2.", six letters and digits, ".part"); the next save of the
    // project removes it, and nothing else beside it.
    void leftoversOfKilledSavesGo()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        Project* doc = GetCurrentProject();
        Build(*doc, QStringLiteral("every kind"));
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        const QStringList leftovers{QStringLiteral("job.kwrk2.Xq3Zr9.part"),
                                    QStringLiteral("job.kwrk2.aaaaaa.part")};
        const QStringList others{
            QStringLiteral("job.kwrk2.Xq3Zr9.part.mine"), QStringLiteral("job.kwrk2.Xq3Z.part"),
            QStringLiteral("job.kwrk2.Xq3-r9.part"),      QStringLiteral("job.kwrk.Xq3Zr9.part"),
            QStringLiteral("other.kwrk2.Xq3Zr9.part"),    QStringLiteral("job.kwrk2_backup.kwrk2")};
        for (const QString& file : leftovers + others)
            QVERIFY(Write(dir.filePath(file), "half a project"));
        doc->filePath = path;
        doc->modified = true;
        QVERIFY(w->documentController().SaveProject(false) && w->documentController().WaitForSaves());
        QVERIFY(boxes.boxes.isEmpty());
        QStringList expected = others;
        expected << QStringLiteral("job.kwrk2");
        expected.sort();
        QCOMPARE(Entries(dir.path()), expected);
        for (const QString& file : others)
            QCOMPARE(ReadAll(dir.filePath(file)), QByteArray("half a project"));
        KW_VERIFY_XMLLINT(ReadAll(path));
    }

    // New and Quit asked for while the text is made wait for the save, with
    // its progress; then they go on.
    void commandsWaitForTheSave_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("New") << QStringLiteral("new");
        QTest::newRow("Quit") << QStringLiteral("quit");
    }
    void commandsWaitForTheSave()
    {
        QFETCH(QString, command);
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        w->show();
        Project* doc = GetCurrentProject();
        Build(*doc, QStringLiteral("many paths"));
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        doc->filePath = path;
        doc->modified = true;
        QCoreApplication::processEvents();
        const QByteArray before = WritersBytes(*doc, 1, QStringLiteral("Bench"));
        DocumentController& documents = w->documentController();
        documents.saveSliceMs = 0;
        bool progressShown = false;
        bool stillOpen = false;
        DuringSave during(documents,
            [&]
            {
                if (command == QLatin1String("new"))
                    documents.on_action_New_triggered();
                else
                    w->close();
                // Nothing closed yet: the save still runs.
                stillOpen = GetCurrentProject() == doc && w->isVisible();
                auto* progress = w->findChild<QProgressDialog*>(QStringLiteral("saveProgress"));
                progressShown = progress && progress->isVisible();
            });
        QVERIFY(documents.SaveProject(false));
        QVERIFY(during.ran);
        QVERIFY(stillOpen);
        QVERIFY(progressShown);
        // A new document may take the freed one's address: it is told by
        // what it holds.
        if (command == QLatin1String("new"))
            QTRY_VERIFY(GetCurrentProject() && GetCurrentProject()->CountShapes() == 0 &&
                        GetCurrentProject()->filePath.isEmpty());
        else
            QTRY_VERIFY(!w->isVisible());
        QVERIFY(boxes.boxes.isEmpty());
        const QByteArray written = ReadAll(path);
        QVERIFY2(written == before,
                 qPrintable(QStringLiteral("%1 bytes written, %2 expected").arg(written.size()).arg(before.size())));
        QTRY_VERIFY(!w->findChild<QProgressDialog*>(QStringLiteral("saveProgress")));
    }
};

QTEST_MAIN(TestWindowSave)
#include "tst_windowsave.moc"
