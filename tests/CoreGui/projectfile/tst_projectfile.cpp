// The project document on disk: its layout, the root and its attributes,
// the value-element rules, loading damaged and foreign files, and saving
// through a device that fails. A read on a worker touches none of the
// program's own state until the window thread applies it, gives the same
// document then, stops when asked, and keeps its link table apart from a
// paste on another thread.

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/TextOutlines.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/foundation/ThreadHandOff.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/BadInputFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/TestData.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <QXmlStreamReader>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace
{
// The names of the root's child elements in file order.
QStringList ChildNames(const QByteArray& xml)
{
    QStringList names;
    QXmlStreamReader reader(xml);
    reader.readNextStartElement();
    while (reader.readNextStartElement())
    {
        names << reader.name().toString();
        reader.skipCurrentElement();
    }
    return names;
}

// A device that takes `limit` bytes and then fails every write.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 limit) : limit(limit) { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        if (qint64(written.size()) + len > limit)
        {
            setErrorString(QStringLiteral("device full"));
            return -1;
        }
        written.append(data, len);
        return len;
    }

private:
    qint64 limit;
};

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The first line where two documents differ, for the failure message.
QString FirstDifference(const QByteArray& a, const QByteArray& b)
{
    const QList<QByteArray> la = a.split('\n');
    const QList<QByteArray> lb = b.split('\n');
    for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i)
        if (la.value(i) != lb.value(i))
            return QStringLiteral("line %1:\n  %2\n  %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(la.value(i).trimmed().left(300)),
                     QString::fromUtf8(lb.value(i).trimmed().left(300)));
    return QString();
}

// A UIPrefs element holding one field element, as the test writes it.
QByteArray UiPrefsFile(const QString& fieldElements)
{
    return ProjectText(QStringLiteral("<UIPrefs>") + fieldElements + QStringLiteral("</UIPrefs>"));
}

QString VariableTextText()
{
    const VariableTextSettings& vt = GetVariableTextSettings();
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(vt.fileName)
        .arg(vt.Start)
        .arg(vt.End)
        .arg(vt.Current)
        .arg(vt.Increment)
        .arg(vt.AutoAdvance)
        .arg(vt.rows.size());
}

// Two bitmaps that name one rectangle as their mask, and two virtual
// arrays that name one source by the same array id.
QByteArray SharedMaskProject()
{
    const QString bitmap = QStringLiteral(
        "<Shape Type=\"Bitmap\" CutIndex=\"0\" MaskID=\"0\" W=\"16\" H=\"8\" Gamma=\"1\" Contrast=\"0\" "
        "Brightness=\"0\" EnhanceAmount=\"0\" EnhanceRadius=\"0\" EnhanceDenoise=\"0\" File=\"\" "
        "Data=\"%1\"><XForm>1 0 0 1 0 0</XForm></Shape>\n")
                               .arg(QString::fromLatin1(FixturePng().toBase64()));
    return ProjectText(QStringLiteral("<Shape Type=\"Rect\" CutIndex=\"0\" ShapeID=\"0\" W=\"10\" H=\"6\" "
                                      "Cr=\"0\"><XForm>1 0 0 1 0 0</XForm></Shape>\n") +
                           bitmap + bitmap,
                       QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"1\""));
}

QByteArray SharedArraySourceProject()
{
    const QString array = QStringLiteral("<Shape Type=\"VirtualArray\" VArrayID=\"0\" numCols=\"3\" numRows=\"2\" "
                                         "colSpace=\"7.5\" rowSpace=\"5\"><XForm>1 0 0 1 0 0</XForm></Shape>\n");
    return ProjectText(QStringLiteral("<Shape Type=\"Rect\" CutIndex=\"0\" VArrayID=\"0\" W=\"4\" H=\"4\" "
                                      "Cr=\"0\"><XForm>1 0 0 1 0 0</XForm></Shape>\n") +
                           array + array,
                       QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"1\""));
}

// `n` rectangles on layer 3 between a path and the text set on it by an
// older file's link number: the pair is made only at the file's end.
QByteArray LinkedAroundRects(int n, const QString& version = QStringLiteral("1.2.00"))
{
    return ProjectText(LinkedAroundRectsShapes(n),
                       QStringLiteral("AppVersion=\"%1\" FormatVersion=\"0\"").arg(version));
}
} // namespace

class TestProjectFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init()
    {
        scope.Start();
        GetVariableTextSettings() = VariableTextSettings();
    }
    void cleanup() { QVERIFY(scope.Finish()); }

    void newDocumentLayout();
    void notesComeBackUnchanged();
    void textsXmlCannotCarryComeBack_data();
    void textsXmlCannotCarryComeBack();
    void escapedTextsInFiles_data();
    void escapedTextsInFiles();
    void layersOnlyWhenUsed();
    void thumbnailWrittenNeverRead();
    void valueRules_data();
    void valueRules();
    void laterRecordOverridesEarlierFieldByField();
    void rootAttributes_data();
    void rootAttributes();
    void versionGate_data();
    void versionGate();
    void legacyFilesGetLayerTabs();
    void peekHeader_data();
    void peekHeader();
    void otherRootIsRefused();
    void emptyAndElementLessStreams_data();
    void emptyAndElementLessStreams();
    void cutOffFileKeepsEarlierShapes();
    void csvBesideTheDocument();
    void missingCsvIsReported();
    void savingTwiceGivesTheSameBytes_data();
    void savingTwiceGivesTheSameBytes();
    void saveOpenSaveGivesTheSameBytes_data();
    void saveOpenSaveGivesTheSameBytes();
    void failingDeviceEndsTheSave();
    void failedSaveKeepsTheOldFile();
    void entityExpansionStaysBounded();
    void workerReadWaitsForTheWindowThread_data();
    void workerReadWaitsForTheWindowThread();
    void stoppedReadEndsEarly();
    void linkTableIsPerThread();
    void workerReadBesidePastes();
    void sharedPartnersLetGoInAnyOrder_data();
    void sharedPartnersLetGoInAnyOrder();
    void fileLinksThatWouldLoop_data();
    void fileLinksThatWouldLoop();
    void longBentTextSavesWhatItShows();
    void oldVersionLongTextKeepsTheLineBound();
    void textOfManyLinesKeepsWhatTheReaderTakes();

private:
    ProjectTestScope scope;
    AppPrefs& prefs = scope.prefs;
};

void TestProjectFile::newDocumentLayout()
{
    Project doc;
    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);

    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.at(1),
             QByteArray("<KerfwerksProject AppVersion=\"2.0.03\" DeviceName=\"\" FormatVersion=\"0\" "
                        "MaterialHeight=\"0\" MirrorX=\"False\" MirrorY=\"False\">"));
    QCOMPARE(lines.at(2), QByteArray("    <VariableText>"));
    QCOMPARE(lines.at(3), QByteArray("        <Start Value=\"0\"/>"));

    // An empty document keeps every layer 0..31 of both lists: the vector
    // list has the two tool layers, the image list only the 30 colours.
    QStringList expected{"VariableText", "UIPrefs"};
    for (int i = 0; i < 32; ++i)
        expected << "CutSetting";
    for (int i = 0; i < 30; ++i)
        expected << "CutSetting_Img";
    expected << "Notes";
    QCOMPARE(ChildNames(bytes), expected);
    QVERIFY(bytes.endsWith("    <Notes ShowOnLoad=\"0\" Notes=\"\"/>\n</KerfwerksProject>\n"));
}

void TestProjectFile::notesComeBackUnchanged()
{
    Project doc;
    const QString notes = QStringLiteral("line one\nline two\r\n\tindented & <quoted> \"text\"\n");
    doc.SetNotes(notes);
    doc.SetShowNotesOnLoad(1);
    doc.materialHeight = 3.1234567f;
    const QByteArray bytes = SaveToBytes(doc, 1, QStringLiteral("Shop <laser>"));
    KW_VERIFY_XMLLINT(bytes);
    QVERIFY(bytes.contains("MaterialHeight=\"3.1234567\""));

    Project back;
    QVERIFY(LoadFromBytes(back, bytes));
    QCOMPARE(back.notes, notes);
    QCOMPARE(back.showNotesOnLoad, 1);
    QCOMPARE(back.deviceName, QStringLiteral("Shop <laser>"));
    QCOMPARE(back.formatVersion, 1);
    QCOMPARE(back.materialHeight, 3.1234567f);
    QVERIFY(back.loadMessages.isEmpty());
}

// One control character must not leave the document unsavable: each comes
// back as it was, and the file is well-formed XML.
void TestProjectFile::textsXmlCannotCarryComeBack_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("kwrk") << 0;
    QTest::newRow("kwrk2") << 1;
}

void TestProjectFile::textsXmlCannotCarryComeBack()
{
    QFETCH(int, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(format == 0 ? QStringLiteral("job.kwrk") : QStringLiteral("job.kwrk2"));
    const QString device = QString::fromUtf16(u"dev\u001b");
    const QString csv = QString::fromUtf16(u"/data/rows\u0003.csv");
    Project doc;
    AddControlCharacterShapes(doc);
    GetVariableTextSettings().fileName = csv;
    const bool saved = ProjectFileIO(doc).SaveToPath(path, format, device);
    const QByteArray bytes = ReadFile(path);
    const QStringList before = DescribeDocument(doc);
    GetCutSetting(2)->name.clear();
    GetVariableTextSettings() = VariableTextSettings();
    QVERIFY(saved);
    KW_VERIFY_XMLLINT(bytes);

    Project back;
    QVERIFY(LoadFromBytes(back, bytes));
    // The reader tells of the CSV file and the font it does not find.
    const QStringList told{QStringLiteral("Could not load CSV file %1").arg(csv),
                           QStringLiteral("Could not find font '%1' installed on this system.")
                               .arg(QString::fromUtf16(u"Gone\u0002Font"))};
    QCOMPARE(back.loadMessages, told);
    QCOMPARE(GetVariableTextSettings().fileName, csv);
    QCOMPARE(DescribeDocument(back), before);
    QCOMPARE(back.notes, doc.notes);
    QCOMPARE(back.deviceName, device);
    QCOMPARE(GetCutSetting(2)->name, QString::fromUtf16(u"cut\u0001one"));
    GetCutSetting(2)->name.clear();
    QCOMPARE(static_cast<TextShape*>(ShapeAt(back, 0))->Str, QString::fromUtf16(u"a\u0001b"));
    QCOMPARE(static_cast<TextShape*>(ShapeAt(back, 1))->Str, QString::fromUtf16(u"line\u000Bbreak"));
    QCOMPARE(static_cast<TextShape*>(ShapeAt(back, 2))->backupFontName,
             QString::fromUtf16(u"Gone\u0002Font,10,-1,5,50,0,0,0,0,0"));
    QCOMPARE(static_cast<BarCodeShape*>(ShapeAt(back, 3))->Content,
             QByteArrayLiteral("(01)09501101020917\x1D(10)AB12"));
    QCOMPARE(static_cast<BitmapShape*>(ShapeAt(back, 4))->FileName,
             QString::fromUtf16(u"/scans/left\u0008right.png"));
}

// The escape the writer uses is read back by any later version, and a text
// that holds the escape character itself does not turn into something else.
void TestProjectFile::escapedTextsInFiles_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    const QChar esc(0xFDD0);
    QTest::newRow("control character")
        << QString(esc) + QStringLiteral("0001x") << QString::fromUtf16(u"\u0001x");
    QTest::newRow("escape itself") << QString(esc) + QStringLiteral("FDD0") << QString(esc);
    QTest::newRow("lone escape") << QStringLiteral("a") + esc + QStringLiteral("b")
                                 << QStringLiteral("a") + esc + QStringLiteral("b");
    QTest::newRow("not four hex digits")
        << QString(esc) + QStringLiteral("00g1") << QString(esc) + QStringLiteral("00g1");
    QTest::newRow("lower-case hex") << QString(esc) + QStringLiteral("001d")
                                    << QString(esc) + QStringLiteral("001d");
    QTest::newRow("at the end") << QStringLiteral("x") + esc + QStringLiteral("000")
                                << QStringLiteral("x") + esc + QStringLiteral("000");
}

void TestProjectFile::escapedTextsInFiles()
{
    QFETCH(QString, written);
    QFETCH(QString, read);
    QString attribute = written.toHtmlEscaped();
    Project doc;
    QVERIFY(LoadFromBytes(
        doc, ProjectText(QStringLiteral("<Notes ShowOnLoad=\"0\" Notes=\"%1\"/>").arg(attribute))));
    QCOMPARE(doc.notes, read);
    // Saved again, the notes read back the same.
    Project again;
    QVERIFY(LoadFromBytes(again, SaveToBytes(doc, 1)));
    QCOMPARE(again.notes, read);
}

void TestProjectFile::layersOnlyWhenUsed()
{
    Project doc;
    doc.AppendShape(MakeSquare(0, 0, 5, GetCutSetting(3)), true);
    auto* group = new GroupShape;
    group->AddChild(MakeSquare(0, 0, 5, GetCutSetting(30)), false);
    doc.AppendShape(group, true);
    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    QCOMPARE(ChildNames(bytes),
             (QStringList{"VariableText", "UIPrefs", "CutSetting", "CutSetting", "Shape", "Shape", "Notes"}));
    QVERIFY(bytes.contains("<index Value=\"3\"/>"));
    QVERIFY(bytes.contains("<index Value=\"30\"/>"));
}

void TestProjectFile::thumbnailWrittenNeverRead()
{
    Project doc;
    doc.thumbnail = QByteArray("\x89PNG fake bytes", 15);
    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    QCOMPARE(ChildNames(bytes).first(), QStringLiteral("Thumbnail"));
    QVERIFY(bytes.contains("<Thumbnail Source=\"" + doc.thumbnail.toBase64() + "\"/>"));

    Project back;
    QVERIFY(LoadFromBytes(back, bytes));
    QVERIFY(back.thumbnail.isEmpty());
    QVERIFY(back.loadMessages.isEmpty());
}

void TestProjectFile::valueRules_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected"); // the record's value afterwards

    // Held values before reading: ByLayer 7, InnerToOuter off, OverlapDist 0.5.
    QTest::newRow("int") << "<Optimize_ByLayer Value=\"5\"/>"
                         << "5 0 0.5";
    QTest::newRow("Value not first") << "<Optimize_ByLayer Other=\"1\" Value=\"5\"/>"
                                     << "7 0 0.5";
    QTest::newRow("no attribute") << "<Optimize_ByLayer/>"
                                  << "7 0 0.5";
    QTest::newRow("int beyond 32 bits") << "<Optimize_ByLayer Value=\"99999999999\"/>"
                                        << "7 0 0.5";
    QTest::newRow("int with spaces") << "<Optimize_ByLayer Value=\" 5\"/>"
                                     << "7 0 0.5";
    QTest::newRow("negative int") << "<Optimize_ByLayer Value=\"-3\"/>"
                                  << "-3 0 0.5";
    QTest::newRow("bool 2") << "<Optimize_InnerToOuter Value=\"2\"/>"
                            << "7 1 0.5";
    QTest::newRow("bool word") << "<Optimize_InnerToOuter Value=\"true\"/>"
                               << "7 0 0.5";
    QTest::newRow("float exponent") << "<Optimize_OverlapDist Value=\"1e3\"/>"
                                    << "7 0 1000";
    QTest::newRow("float text") << "<Optimize_OverlapDist Value=\"wide\"/>"
                                << "7 0 0.5";
    QTest::newRow("other field")
        << "<Optimize_Unknown Value=\"5\"><Optimize_ByLayer Value=\"9\"/></Optimize_Unknown>"
        << "7 0 0.5";
}

void TestProjectFile::valueRules()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);
    Project doc;
    doc.uiPrefs.Optimize_ByLayer = 7;
    doc.uiPrefs.Optimize_InnerToOuter = false;
    doc.uiPrefs.Optimize_OverlapDist = 0.5f;
    QVERIFY(LoadFromBytes(doc, UiPrefsFile(field)));
    QVERIFY2(doc.loadMessages.isEmpty(), qPrintable(doc.loadMessages.join('\n')));
    const QString got = QStringLiteral("%1 %2 %3")
                            .arg(doc.uiPrefs.Optimize_ByLayer)
                            .arg(int(doc.uiPrefs.Optimize_InnerToOuter))
                            .arg(double(doc.uiPrefs.Optimize_OverlapDist));
    QCOMPARE(got, expected);
}

void TestProjectFile::laterRecordOverridesEarlierFieldByField()
{
    Project doc;
    QVERIFY(LoadFromBytes(
        doc, ProjectText("<UIPrefs><Optimize_ByLayer Value=\"1\"/><Optimize_ByGroup Value=\"2\"/>"
                         "</UIPrefs>"
                         "<UIPrefs><Optimize_ByGroup Value=\"5\"/></UIPrefs>")));
    QCOMPARE(doc.uiPrefs.Optimize_ByLayer, 1);
    QCOMPARE(doc.uiPrefs.Optimize_ByGroup, 5);
}

void TestProjectFile::rootAttributes_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("hasMirror");
    QTest::addColumn<bool>("mirrorX");
    QTest::addColumn<bool>("mirrorY");
    QTest::addColumn<float>("height");

    QTest::newRow("nothing") << ""
                             << "0.8.06" << 4 << false << false << false << 0.0f;
    QTest::newRow("empty version") << "AppVersion=\"\""
                                   << "0.8.06" << 4 << false << false << false << 0.0f;
    QTest::newRow("all")
        << "AppVersion=\"1.5.00\" FormatVersion=\"1\" MaterialHeight=\"2.5\" MirrorX=\"True\" "
           "MirrorY=\"False\""
        << "1.5.00" << 1 << true << true << false << 2.5f;
    QTest::newRow("format not a number") << "FormatVersion=\"abc\""
                                         << "0.8.06" << 0 << false << false << false << 0.0f;
    QTest::newRow("format beyond 32 bits") << "FormatVersion=\"4294967297\""
                                           << "0.8.06" << 0 << false << false << false << 0.0f;
    QTest::newRow("empty format keeps") << "FormatVersion=\"\""
                                        << "0.8.06" << 4 << false << false << false << 0.0f;
    QTest::newRow("mirror lower case") << "MirrorX=\"true\""
                                       << "0.8.06" << 4 << true << true << false << 0.0f;
    QTest::newRow("mirror other word") << "MirrorY=\"yes\""
                                       << "0.8.06" << 4 << true << false << false << 0.0f;
    QTest::newRow("height not a number") << "MaterialHeight=\"thick\""
                                         << "0.8.06" << 4 << false << false << false << 0.0f;
    QTest::newRow("order does not matter")
        << "MirrorY=\"TRUE\" MaterialHeight=\"1e-05\" AppVersion=\"2.0.03\""
        << "2.0.03" << 4 << true << false << true << 1e-05f;
}

void TestProjectFile::rootAttributes()
{
    QFETCH(QString, attributes);
    QFETCH(QString, version);
    QFETCH(int, format);
    QFETCH(bool, hasMirror);
    QFETCH(bool, mirrorX);
    QFETCH(bool, mirrorY);
    QFETCH(float, height);
    Project doc;
    doc.formatVersion = 4; // a missing attribute keeps what the document held
    doc.materialHeight = 9;
    QVERIFY(LoadFromBytes(doc, ProjectText(QString(), attributes)));
    QCOMPARE(doc.appVersion, version);
    QCOMPARE(doc.formatVersion, format);
    QCOMPARE(doc.hasMirrorState, hasMirror);
    QCOMPARE(doc.mirrorX, mirrorX);
    QCOMPARE(doc.mirrorY, mirrorY);
    QCOMPARE(doc.materialHeight, height);
}

void TestProjectFile::versionGate_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("atLeast");
    QTest::newRow("same") << "0.9.17" << true;
    QTest::newRow("newer major") << "1.5.00" << true;
    QTest::newRow("patch below") << "0.9.16" << false;
    QTest::newRow("minor as number") << "0.10.0" << true;
    QTest::newRow("two parts") << "1.4" << false;
    QTest::newRow("four parts") << "1.4.0.1" << false;
    QTest::newRow("not numbers") << "1.x.3" << false;
    QTest::newRow("legacy") << "0.8.06" << false;
}

void TestProjectFile::versionGate()
{
    QFETCH(QString, version);
    QFETCH(bool, atLeast);
    QCOMPARE(ProjectFileIO::VersionAtLeast(version, QStringLiteral("0.9.17")), atLeast);
}

void TestProjectFile::legacyFilesGetLayerTabs()
{
    const QString shapes = QStringLiteral("<Shape Type=\"Rect\" CutIndex=\"4\" W=\"10\" H=\"10\" Cr=\"0\">"
                                          "<XForm>1 0 0 1 0 0</XForm><Tabs>5,5 </Tabs></Shape>"
                                          "<Shape Type=\"Rect\" CutIndex=\"6\" W=\"10\" H=\"10\" Cr=\"0\">"
                                          "<XForm>1 0 0 1 0 0</XForm></Shape>");
    for (CutSetting* s : {GetCutSetting(4), GetCutSetting(6)})
        s->SetTabsEnabled(false);

    Project current;
    QVERIFY(LoadFromBytes(current, ProjectText(shapes, QStringLiteral("AppVersion=\"0.9.17\""))));
    QVERIFY(!GetCutSetting(4)->AnySubLayerHasTabs());

    // Older: the layer of the shape with tabs turns them on; the layer whose
    // shape has neither tabs nor automatic placement stays as it was.
    Project legacy;
    QVERIFY(LoadFromBytes(legacy, ProjectText(shapes, QString())));
    QCOMPARE(legacy.appVersion, QStringLiteral("0.8.06"));
    QVERIFY(GetCutSetting(4)->AnySubLayerHasTabs());
    QVERIFY(!GetCutSetting(6)->AnySubLayerHasTabs());

    // A shape with automatic tabs asks for them too.
    Project automatic;
    automatic.AppendShape(MakeSquare(0, 0, 5, GetCutSetting(6)), true);
    automatic.FirstShape()->SetFlag(Shape::TabsAFlag, false);
    ProjectFileIO::EnableLegacyLayerTabs(automatic.shapes);
    QVERIFY(GetCutSetting(6)->AnySubLayerHasTabs());
    for (CutSetting* s : {GetCutSetting(4), GetCutSetting(6)})
        s->SetTabsEnabled(false);
}

void TestProjectFile::peekHeader_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("device");
    QTest::newRow("both") << QByteArray("<?xml version=\"1.0\"?><KerfwerksProject AppVersion=\"1.9.02\" "
                                        "DeviceName=\"Bench\"><Notes/></KerfwerksProject>")
                          << "1.9.02"
                          << "Bench";
    QTest::newRow("no version") << QByteArray("<KerfwerksProject/>") << "0.8.06"
                                << "";
    QTest::newRow("other root") << QByteArray("<KerfwerksShapes AppVersion=\"1.0.0\"/>") << ""
                                << "";
    QTest::newRow("no element") << QByteArray("") << "unchanged"
                                << "unchanged";
}

void TestProjectFile::peekHeader()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, version);
    QFETCH(QString, device);
    Project doc;
    doc.loadMessages << "old";
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QString gotVersion = QStringLiteral("unchanged");
    QString gotDevice = QStringLiteral("unchanged");
    ProjectFileIO(doc).PeekHeader(&buffer, gotVersion, gotDevice);
    QCOMPARE(gotVersion, version);
    QCOMPARE(gotDevice, device);
    QVERIFY(doc.loadMessages.isEmpty());
}

void TestProjectFile::otherRootIsRefused()
{
    Project doc;
    doc.AppendShape(MakeSquare(0, 0, 1), true);
    doc.notes = QStringLiteral("kept");
    const QByteArray shapeList = "<?xml version=\"1.0\"?>\n<KerfwerksShapes FormatVersion=\"0\">"
                                 "<Shape Type=\"Ellipse\" Rx=\"1\" Ry=\"1\"/></KerfwerksShapes>";
    QVERIFY(!LoadFromBytes(doc, shapeList));
    QCOMPARE(TopLevelCount(doc), 1);
    QCOMPARE(doc.notes, QStringLiteral("kept"));
}

void TestProjectFile::emptyAndElementLessStreams_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("warnings");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("declaration only") << QByteArray("<?xml version=\"1.0\"?>\n") << 0;
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << 1;
}

void TestProjectFile::emptyAndElementLessStreams()
{
    QFETCH(QByteArray, file);
    QFETCH(int, warnings);
    Project doc;
    QVERIFY(LoadFromBytes(doc, file));
    QCOMPARE(TopLevelCount(doc), 0);
    QCOMPARE(doc.loadMessages.size(), warnings);
}

void TestProjectFile::cutOffFileKeepsEarlierShapes()
{
    Project doc;
    for (int i = 0; i < 3; ++i)
    {
        auto* rect = new RectShape;
        rect->HalfWidth = float(i + 1);
        rect->HalfHeight = 1;
        rect->layer = GetCutSetting(1);
        doc.AppendShape(rect, true);
    }
    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    // Cut inside the third shape's transform.
    const qsizetype third = bytes.indexOf("W=\"6\"");
    QVERIFY(third > 0);
    const qsizetype cut = bytes.indexOf("<XForm>", third) + 10;
    const QByteArray damaged = bytes.left(cut);
    const int lastLine = int(damaged.count('\n')) + 1;

    Project back;
    QVERIFY(LoadFromBytes(back, damaged));
    QCOMPARE(TopLevelCount(back), 2);
    QCOMPARE(static_cast<RectShape*>(ShapeAt(back, 1))->HalfWidth, 2.0f);
    QVERIFY(!back.loadMessages.isEmpty());
    const QRegularExpression lineWarning(QStringLiteral("^.+ \\(line (\\d+)\\?\\)$"));
    const QRegularExpressionMatch match = lineWarning.match(back.loadMessages.last());
    QVERIFY2(match.hasMatch(), qPrintable(back.loadMessages.last()));
    QCOMPARE(match.captured(1).toInt(), lastLine);
}

void TestProjectFile::csvBesideTheDocument()
{
    QTemporaryDir dir;
    const QString projectPath = dir.filePath(QStringLiteral("job.kwrk"));
    const QString csvBeside = dir.filePath(QStringLiteral("names.csv"));
    QVERIFY(WriteFile(csvBeside, "a,b\nc,d\n\n"));
    // The file names a CSV in a folder that no longer exists.
    const QString gone = QStringLiteral("/nonexistent-folder-of-the-test/names.csv");
    const QByteArray file =
        ProjectText(QStringLiteral("<VariableText><Start Value=\"3\"/><Filename Value=\"%1\"/>"
                                   "</VariableText>")
                        .arg(gone));

    Project doc;
    doc.filePath = projectPath;
    SetCurrentProject(&doc);
    QVERIFY(LoadFromBytes(doc, file));
    QVERIFY2(doc.loadMessages.isEmpty(), qPrintable(doc.loadMessages.join('\n')));
    const VariableTextSettings& vt = GetVariableTextSettings();
    QCOMPARE(vt.fileName, csvBeside);
    QCOMPARE(vt.rows, (QList<QStringList>{{"a", "b"}, {"c", "d"}}));
    // The loaded file sets the counter afresh.
    QCOMPARE(vt.Start, 0);
    QCOMPARE(vt.End, 1);

    const QByteArray saved = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(saved);
    QVERIFY(saved.contains("<Filename Value=\"" + csvBeside.toUtf8() + "\"/>"));
}

void TestProjectFile::missingCsvIsReported()
{
    Project doc;
    QVERIFY(
        LoadFromBytes(doc, ProjectText("<VariableText><Filename Value=\"/no/such/rows.csv\"/></VariableText>"
                                       "<Shape Type=\"Ellipse\" Rx=\"1\" Ry=\"1\"/>")));
    QCOMPARE(doc.loadMessages, QStringList{"Could not load CSV file /no/such/rows.csv"});
    QCOMPARE(TopLevelCount(doc), 1);
}

void TestProjectFile::savingTwiceGivesTheSameBytes_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("sharing");
    QTest::newRow("kwrk") << 0 << false;
    QTest::newRow("kwrk2 shared") << 1 << true;
    QTest::newRow("kwrk2 unshared") << 1 << false;
}

void TestProjectFile::savingTwiceGivesTheSameBytes()
{
    QFETCH(int, format);
    QFETCH(bool, sharing);
    Project doc;
    doc.SetGeometrySharing(sharing);
    AddEveryKind(doc);
    const QByteArray first = SaveToBytes(doc, format);
    KW_VERIFY_XMLLINT(first);
    const QByteArray second = SaveToBytes(doc, format);
    QCOMPARE(second, first);
    QVERIFY(first.contains("VArrayID=\"0\""));
}

void TestProjectFile::saveOpenSaveGivesTheSameBytes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("sharing");
    QStringList files;
    for (const QString& folder : {TestDataPath(QStringLiteral("/project")),
                                  TestDataPath(QStringLiteral("/../../resources/misc"))})
        for (const QFileInfo& file :
             QDir(folder).entryInfoList({"*.kwrk", "*.kwrk2"}, QDir::Files, QDir::Name))
            files << file.absoluteFilePath();
    QVERIFY(files.size() >= 4);
    for (int format : {0, 1})
    {
        QTest::addRow("every kind, form %d", format) << QString() << format << true;
        QTest::addRow("every kind, form %d, unshared", format) << QString() << format << false;
        QTest::addRow("empty document, form %d", format) << QStringLiteral("-") << format << true;
        for (const QString& file : std::as_const(files))
            QTest::addRow("%s, form %d", qPrintable(QFileInfo(file).fileName()), format)
                << file << format << true;
    }
}

// The document is saved (a file first opened); opening what was saved and
// saving it again gives the same bytes, as does every cycle after.
void TestProjectFile::saveOpenSaveGivesTheSameBytes()
{
    QFETCH(QString, source);
    QFETCH(int, format);
    QFETCH(bool, sharing);
    if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
        GetFontRegistry().RegisterSystemFonts();
    QByteArray saved;
    {
        Project doc;
        SetCurrentProject(&doc);
        doc.SetGeometrySharing(sharing);
        if (source.isEmpty())
            AddEveryKind(doc);
        else if (source != QLatin1String("-"))
            QVERIFY2(LoadFromBytes(doc, ReadFile(source)), qPrintable(source));
        saved = SaveToBytes(doc, format);
        SetCurrentProject(nullptr);
    }
    QVERIFY(!saved.isEmpty());
    KW_VERIFY_XMLLINT(saved);
    for (int cycle = 1; cycle <= 2; ++cycle)
    {
        Project again;
        SetCurrentProject(&again);
        again.SetGeometrySharing(sharing);
        QVERIFY(LoadFromBytes(again, saved));
        const QByteArray resaved = SaveToBytes(again, format);
        SetCurrentProject(nullptr);
        QVERIFY2(resaved == saved,
                 qPrintable(QStringLiteral("cycle %1, ").arg(cycle) + FirstDifference(saved, resaved)));
    }
}

void TestProjectFile::failingDeviceEndsTheSave()
{
    Project doc;
    AddEveryKind(doc);
    FailingDevice device(100);
    QVERIFY(!ProjectFileIO(doc).Save(&device, 0, QString()));
    QVERIFY(device.written.size() > 0 && device.written.size() <= 100);
    // The numbering of the failed save does not linger.
    QVERIFY(doc.shapeIds.isEmpty());
}

// A file-size limit makes the file system refuse the new copy after 100
// bytes; the file that was there stays as it was.
void TestProjectFile::failedSaveKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
    const QByteArray old("<?xml version=\"1.0\"?>\n<KerfwerksProject/>\n");
    QVERIFY(WriteFile(path, old));

    Project doc;
    AddEveryKind(doc);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 100;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool ok = ProjectFileIO(doc).SaveToPath(path, 1, QString());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!ok);
    QCOMPARE(ReadFile(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"job.kwrk2"});

    // Without the limit the same save goes through.
    QVERIFY(ProjectFileIO(doc).SaveToPath(path, 1, QString()));
    const QByteArray written = ReadFile(path);
    KW_VERIFY_XMLLINT(written);
    Project back;
    QVERIFY(LoadFromBytes(back, written));
    QCOMPARE(DescribeDocument(back), DescribeDocument(doc));
}

void TestProjectFile::entityExpansionStaysBounded()
{
    QByteArray file =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE KerfwerksProject [\n<!ENTITY e0 \"laughlaughlaugh\">\n";
    for (int i = 1; i < 12; ++i)
        file += QStringLiteral("<!ENTITY e%1 \"&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;\">\n")
                    .arg(i)
                    .arg(i - 1)
                    .toUtf8();
    file += "]>\n<KerfwerksProject AppVersion=\"2.0.03\"><Shape Type=\"Ellipse\" Rx=\"1\" Ry=\"1\"/>"
            "<Notes ShowOnLoad=\"0\" Notes=\"&e11;\"/></KerfwerksProject>\n";
    Project doc;
    QVERIFY(LoadFromBytes(doc, file));
    // The reader gives up at its expansion limit: the notes are not filled
    // with 10^11 laughs, and what came before the entity stays.
    QVERIFY(doc.notes.size() < 1000000);
    QCOMPARE(TopLevelCount(doc), 1);
    QVERIFY(!doc.loadMessages.isEmpty());
}

void TestProjectFile::workerReadWaitsForTheWindowThread_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const QString& folder : {TestDataPath(QStringLiteral("/project")),
                                  TestDataPath(QStringLiteral("/../../resources/misc"))})
        for (const QFileInfo& file : QDir(folder).entryInfoList({"*.kwrk", "*.kwrk2"}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(file.fileName())) << ReadFile(file.absoluteFilePath());
    // Variable text, two layers and shapes on them, and a layer list after
    // the shapes: applied in the file's order, the later one wins.
    QTest::newRow("variable text and layers")
        << ProjectText(QStringLiteral(
               "<VariableText><Start Value=\"3\"/><End Value=\"40\"/><Current Value=\"7\"/>"
               "<Increment Value=\"2\"/><AutoAdvance Value=\"1\"/></VariableText>"
               "<CutSetting type=\"Cut\"><index Value=\"2\"/><name Value=\"Outline\"/>"
               "<speed Value=\"33\"/></CutSetting>"
               "<CutSetting type=\"Scan\"><index Value=\"5\"/><name Value=\"Engrave\"/>"
               "<priority Value=\"4\"/><interval Value=\"0.2\"/></CutSetting>"
               "<Shape Type=\"Rect\" LayerIndex=\"2\" W=\"10\" H=\"5\" Cr=\"0\"><XForm>1 0 0 1 0 0</XForm></Shape>"
               "<Shape Type=\"Rect\" LayerIndex=\"5\" W=\"4\" H=\"4\" Cr=\"1\"><XForm>1 0 0 1 20 0</XForm></Shape>"
               "<Shape Type=\"Ellipse\" LayerIndex=\"5\" Rx=\"3\" Ry=\"2\"><XForm>1 0 0 1 30 0</XForm></Shape>"
               "<CutSetting type=\"Cut\"><index Value=\"2\"/><name Value=\"Outline again\"/>"
               "<speed Value=\"44\"/></CutSetting>"),
                       QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"1\""));
    QTest::newRow("older file, links") << LinkedAroundRects(20);
    QTest::newRow("older file, tabs") << LinkedAroundRects(20, QStringLiteral("0.9.10"));
}

// Read on a worker, a file leaves the layers, their counts and the variable
// text as they were; applied on the window thread it gives the document a
// read on the window thread gives, byte for byte when saved, with the same
// layers, counts and variable text.
void TestProjectFile::workerReadWaitsForTheWindowThread()
{
    QFETCH(QByteArray, bytes);
    if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
        GetFontRegistry().RegisterSystemFonts();
    auto freshGlobals = []
    {
        FreeLayerTables();
        GetVariableTextSettings() = VariableTextSettings();
        return InitLayerTables();
    };
    QVERIFY(freshGlobals());
    QByteArray expected;
    QString expectedLayers;
    QString expectedText;
    QStringList expectedMessages;
    {
        Project doc;
        SetCurrentProject(&doc);
        doc.SetGeometrySharing(true);
        QVERIFY(LoadFromBytes(doc, bytes));
        expectedMessages = doc.loadMessages;
        expected = SaveToBytes(doc, doc.formatVersion);
        expectedLayers = LayerListsText();
        expectedText = VariableTextText();
        SetCurrentProject(nullptr);
    }
    QVERIFY(!expected.isEmpty());
    QVERIFY(freshGlobals());
    const QString layersBefore = LayerListsText();
    const QString textBefore = VariableTextText();

    Project current;
    SetCurrentProject(&current);
    Project doc;
    doc.SetGeometrySharing(true);
    QVERIFY(LoadOnWorker(doc, bytes));
    QVERIFY(!doc.readStopped);
    QCOMPARE(GetCurrentProject(), &current);
    QCOMPARE(LayerListsText(), layersBefore);
    QCOMPARE(VariableTextText(), textBefore);

    SetCurrentProject(&doc);
    ProjectFileIO(doc).ApplyDeferredGlobals();
    QCOMPARE(doc.loadMessages, expectedMessages);
    QCOMPARE(LayerListsText(), expectedLayers);
    QCOMPARE(VariableTextText(), expectedText);
    const QByteArray resaved = SaveToBytes(doc, doc.formatVersion);
    QVERIFY2(resaved == expected, qPrintable(FirstDifference(expected, resaved)));
    SetCurrentProject(nullptr);
    QVERIFY(freshGlobals());
}

// A stop asked for ends the read at the next top-level element: Load gives
// false, with readStopped; a read left alone reports the whole file.
void TestProjectFile::stoppedReadEndsEarly()
{
    const QByteArray bytes = LinkedAroundRects(3000);
    std::atomic<int> permille{0};
    {
        Project doc;
        QVERIFY(LoadOnWorker(doc, bytes, nullptr, &permille));
        QCOMPARE(permille.load(), 1000);
        QCOMPARE(doc.CountShapes(), 3002);
    }
    std::atomic<bool> stop{true};
    permille = 0;
    Project doc;
    QVERIFY(!LoadOnWorker(doc, bytes, &stop, &permille));
    QVERIFY(doc.readStopped);
    QCOMPARE(doc.CountShapes(), 0);
    QVERIFY(permille.load() < 1000);
}

// Each thread has a link table of its own: what one adds, clears or forgets
// the other never sees. So does each its current document.
void TestProjectFile::linkTableIsPerThread()
{
    RectShape mine;
    RectShape theirs;
    Project here;
    Project there;
    SetCurrentProject(&here);
    LinkRecordTable::Clear();
    LinkRecordTable::Add(&mine, 7);
    bool emptyThere = false;
    bool ownThere = false;
    Project* currentThere = nullptr;
    std::unique_ptr<QThread> worker(QThread::create(
        [&]
        {
            const ScopedThreadProject reading(&there);
            currentThere = GetCurrentProject();
            emptyThere = LinkRecordTable::Records().isEmpty() && !LinkRecordTable::Find(7);
            LinkRecordTable::Add(&theirs, 7);
            ownThere = LinkRecordTable::Find(7) && LinkRecordTable::Find(7)->shape == &theirs;
            LinkRecordTable::Forget(&mine);
            LinkRecordTable::Clear();
        }));
    // Its end is taken over as the thread check sees it.
    MarkThreadEnd(worker.get());
    worker->start();
    QVERIFY(WaitForThreadEnd(worker.get()));
    QVERIFY(emptyThere);
    QVERIFY(ownThere);
    QCOMPARE(currentThere, &there);
    QCOMPARE(GetCurrentProject(), &here);
    QCOMPARE(LinkRecordTable::Records().size(), 1);
    QVERIFY(LinkRecordTable::Find(7));
    QCOMPARE(LinkRecordTable::Find(7)->shape, &mine);
    LinkRecordTable::Clear();
    SetCurrentProject(nullptr);
}

// Pastes and saves on this thread while a worker reads an older file whose
// link pair spans the whole file: the read still pairs the text with its
// path, and every paste gives its own shapes.
void TestProjectFile::workerReadBesidePastes()
{
    if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
        GetFontRegistry().RegisterSystemFonts();
    const QByteArray bytes = LinkedAroundRects(20000);
    Project current;
    SetCurrentProject(&current);
    QVERIFY(LoadFromBytes(current, ReadFile(TestDataPath(QStringLiteral("/project/legacy-links.kwrk")))));
    const QStringList expected = DescribeDocument(current);
    QList<Shape*> all;
    for (Shape* shape = current.FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
        all.append(shape);

    Project doc;
    doc.SetGeometrySharing(true);
    doc.deferGlobals = true;
    bool ok = false;
    std::atomic<bool> done{false};
    const std::shared_ptr<AppPrefs> prefs = CopyAppPrefs();
    std::unique_ptr<QThread> worker(QThread::create(
        [&]
        {
            const ScopedThreadProject reading(&doc);
            const ScopedThreadPrefs own(prefs.get());
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            ok = ProjectFileIO(doc).Load(&buffer);
            done = true;
        }));
    MarkThreadEnd(worker.get());
    worker->start();
    int pastes = 0;
    while (!done || pastes == 0)
    {
        const QByteArray list = ShapesToBytes(current, all);
        Project pasted;
        QVERIFY(ShapesFromBytes(pasted, list));
        QCOMPARE(DescribeDocument(pasted), expected);
        QVERIFY(!SaveToBytes(current, 0).isEmpty());
        ++pastes;
    }
    QVERIFY(WaitForThreadEnd(worker.get()));
    QVERIFY(ok);
    doc.deferGlobals = false;
    QVERIFY2(pastes > 1, "the read ended before the pastes began");
    QCOMPARE(doc.CountShapes(), 20002);
    Shape* path = doc.FirstShape();
    Shape* text = doc.LastShape();
    QCOMPARE(text->GetType(), ShapeType_Text);
    QVERIFY(text->TestFlag(Shape::UsesLink));
    QCOMPARE(PartnerUsedBy(text), path);
    SetCurrentProject(nullptr);
}

// One shape named by two others (two texts on one path, two bitmaps on one
// mask, two arrays of one source), as files may hold them: the three are
// taken out of the document and deleted in the row's order, the partner
// (0) and its users (1, 2), or the document is closed with them. A user
// left behind follows nothing once its partner is gone; a partner left
// behind keeps naming a user that is still there, so the link is saved.
void TestProjectFile::sharedPartnersLetGoInAnyOrder_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("order");
    const QByteArray texts = ReadFile(TestDataPath(QStringLiteral("/project/two-texts-one-path.kwrk2")));
    const QByteArray masks = SharedMaskProject();
    const QByteArray arrays = SharedArraySourceProject();
    for (const auto& [name, file] : {std::pair{"texts", texts}, {"masks", masks}, {"arrays", arrays}})
        for (const char* order : {"close", "012", "021", "102", "120", "201", "210", "2", "1"})
            QTest::addRow("%s, %s", name, order) << file << QString::fromLatin1(order);
}

void TestProjectFile::sharedPartnersLetGoInAnyOrder()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, order);
    if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
        GetFontRegistry().RegisterSystemFonts();
    auto doc = std::make_unique<Project>();
    SetCurrentProject(doc.get());
    QVERIFY(LoadFromBytes(*doc, file));
    QVERIFY2(doc->loadMessages.isEmpty(), qPrintable(doc->loadMessages.join('\n')));
    QCOMPARE(TopLevelCount(*doc), 3);
    Shape* shapes[3] = {ShapeAt(*doc, 0), ShapeAt(*doc, 1), ShapeAt(*doc, 2)};
    const bool arrays = shapes[1]->GetType() == ShapeType_VirtualArray;
    for (int user : {1, 2})
    {
        if (arrays)
            QCOMPARE(static_cast<ArrayShape*>(shapes[user])->sources, QList<Shape*>{shapes[0]});
        else
            QCOMPARE(PartnerUsedBy(shapes[user]), shapes[0]);
        shapes[user]->GetBounds();
    }
    // Of several users the last in the file is the one the shape names.
    if (!arrays)
        QCOMPARE(shapes[0]->usedBy, shapes[2]);
    if (order == QLatin1String("close"))
    {
        doc.reset();
        SetCurrentProject(nullptr);
        return;
    }
    bool gone[3] = {false, false, false};
    for (QChar c : order)
    {
        const int i = c.digitValue();
        doc->RemoveShape(shapes[i], true);
        delete shapes[i];
        gone[i] = true;
        for (int user : {1, 2})
        {
            if (gone[user])
                continue;
            Shape* shape = shapes[user];
            shape->InvalidateContent();
            shape->GetBounds();
            if (arrays)
                QCOMPARE(static_cast<ArrayShape*>(shape)->sources.isEmpty(), gone[0]);
            else
                QCOMPARE(PartnerUsedBy(shape), gone[0] ? nullptr : shapes[0]);
        }
        if (!gone[0] && !arrays && (!gone[1] || !gone[2]))
        {
            Shape* left = gone[1] ? shapes[2] : shapes[1];
            QVERIFY(shapes[0]->TestFlag(Shape::UsedByLink));
            if (gone[1] || gone[2])
                QCOMPARE(shapes[0]->usedBy, left);
        }
    }
    // What is left saves with its links and reads back with them.
    const QByteArray saved = SaveToBytes(*doc, 1);
    QVERIFY(!saved.isEmpty());
    const qsizetype left = TopLevelCount(*doc);
    Project again;
    SetCurrentProject(&again);
    QVERIFY(LoadFromBytes(again, saved));
    // An array without sources is not saved.
    QCOMPARE(TopLevelCount(again), arrays && gone[0] ? 0 : left);
    if (!gone[0] && left > 1)
    {
        for (int i = 1; i < left; ++i)
        {
            Shape* user = ShapeAt(again, i);
            if (arrays)
                QCOMPARE(static_cast<ArrayShape*>(user)->sources, QList<Shape*>{ShapeAt(again, 0)});
            else
                QCOMPARE(PartnerUsedBy(user), ShapeAt(again, 0));
        }
    }
    SetCurrentProject(doc.get());
    doc.reset();
    SetCurrentProject(nullptr);
}

// Links named in a file that the window would not make and that would run
// in a circle (a text on a text on the first, a bitmap masked by a bitmap
// masked by the first, a bitmap masked by its own group, a group mask whose
// masked bitmap takes the other group): the file opens with those users
// following nothing, is shown and saves. Links the window makes are joined.
// `users` lists each user's index in CollectAllShapes(true) and the index
// of its partner, or -1.
void TestProjectFile::fileLinksThatWouldLoop_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("links");
    const QString root = QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"1\"");
    const QString text = QStringLiteral(
        "<Shape Type=\"Text\" CutIndex=\"0\" ShapeID=\"%1\" PathID=\"%2\" Font=\"%3\" Str=\"ab\" H=\"5\" LS=\"0\" "
        "LnS=\"0\" Ah=\"0\" Av=\"0\" Weld=\"0\"><XForm>1 0 0 1 0 0</XForm></Shape>\n");
    auto textOn = [&](int id, int path) { return text.arg(id).arg(path).arg(kFixtureFont); };
    const QString png = QString::fromLatin1(FixturePng().toBase64());
    auto bitmap = [&](int id, int mask)
    {
        return QStringLiteral("<Shape Type=\"Bitmap\" CutIndex=\"0\" ShapeID=\"%1\" MaskID=\"%2\" W=\"16\" H=\"8\" "
                              "Gamma=\"1\" Contrast=\"0\" Brightness=\"0\" EnhanceAmount=\"0\" EnhanceRadius=\"0\" "
                              "EnhanceDenoise=\"0\" File=\"\" Data=\"%3\"><XForm>1 0 0 1 0 0</XForm></Shape>\n")
            .arg(id)
            .arg(mask)
            .arg(png);
    };
    auto group = [](int id, const QString& children)
    {
        return QStringLiteral("<Shape Type=\"Group\" ShapeID=\"%1\"><XForm>1 0 0 1 0 0</XForm><Children>%2"
                              "</Children></Shape>\n")
            .arg(id)
            .arg(children);
    };
    const QString rect = QStringLiteral("<Shape Type=\"Rect\" CutIndex=\"0\" ShapeID=\"%1\" W=\"4\" H=\"4\" "
                                        "Cr=\"0\"><XForm>1 0 0 1 0 0</XForm></Shape>\n");
    QTest::newRow("two texts on each other") << ProjectText(textOn(0, 1) + textOn(1, 0), root) << QList<int>{0, -1, 1, -1};
    QTest::newRow("text on itself") << ProjectText(textOn(0, 0), root) << QList<int>{0, -1};
    QTest::newRow("two bitmaps masking each other")
        << ProjectText(bitmap(0, 1) + bitmap(1, 0), root) << QList<int>{0, -1, 1, -1};
    QTest::newRow("bitmap masked by its group")
        << ProjectText(group(0, bitmap(1, 0)), root) << QList<int>{1, -1};
    QTest::newRow("group masks crossing")
        << ProjectText(group(0, bitmap(1, 2)) + group(2, bitmap(3, 0)), root) << QList<int>{1, -1, 3, -1};
    QTest::newRow("bitmap masked by a text on a path")
        << ProjectText(rect.arg(0) + textOn(1, 0) + bitmap(2, 1), root) << QList<int>{1, 0, 2, 1};
    QTest::newRow("bitmap masked by a group of rectangles")
        << ProjectText(group(0, rect.arg(1) + rect.arg(2)) + bitmap(3, 0), root) << QList<int>{3, 0};
}

void TestProjectFile::fileLinksThatWouldLoop()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, links);
    if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
        GetFontRegistry().RegisterSystemFonts();
    KW_VERIFY_XMLLINT(file);
    Project doc;
    SetCurrentProject(&doc);
    QVERIFY(LoadFromBytes(doc, file));
    const QList<Shape*> all = doc.CollectAllShapes(true);
    for (qsizetype i = 0; i + 1 < links.size(); i += 2)
        QCOMPARE(PartnerUsedBy(all.at(links.at(i))), links.at(i + 1) < 0 ? nullptr : all.at(links.at(i + 1)));
    // Shown: outlines, bounds the way a selection takes them, images.
    for (Shape* shape : all)
    {
        shape->GetPath();
        Rect2 box;
        bool started = false;
        shape->AccumulateBounds(XForm(), box, started, true, true);
        if (auto* image = dynamic_cast<BitmapShape*>(shape))
            image->RebuildPreviews();
    }
    QVERIFY(!SaveToBytes(doc, 1).isEmpty());
    SetCurrentProject(nullptr);
}

// A bent text far longer than its circle (radius 115 mm, about 126
// characters "1," at 12 mm a turn), with the system fonts as the program
// has them: saved with the outline of every character, round and round, so
// that twice the text stores twice the contours, and read back with the
// text whole.
void TestProjectFile::longBentTextSavesWhatItShows()
{
    if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
        GetFontRegistry().RegisterSystemFonts();
    auto storedContours = [](int characters)
    {
        const QString text = QStringLiteral("1,").repeated(characters / 2);
        Project doc;
        SetCurrentProject(&doc);
        LoadFromBytes(doc, TextProject(QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"1\""),
                                       QStringLiteral("Bend=\"1\" BendPX=\"41.2346\" BendPY=\"-7.65432\""), text,
                                       QStringLiteral("12")));
        const QByteArray bytes = SaveToBytes(doc, 1);
        Project again;
        SetCurrentProject(&again);
        int contours = -1;
        if (LoadFromBytes(again, bytes) && TopLevelCount(again) == 1)
        {
            const auto* read = static_cast<TextShape*>(ShapeAt(again, 0));
            if (read->Str == text && read->BackupPath)
            {
                const PathShape& stored = *read->BackupPath;
                contours = 0;
                for (qsizetype i = 0; i < stored.PrimCount(); ++i)
                    if (i == 0 || stored.Prim(i).start != stored.Prim(i - 1).end)
                        ++contours;
            }
        }
        SetCurrentProject(nullptr);
        return contours;
    };
    const int once = storedContours(1000);
    const int twice = storedContours(2000);
    // Each character has a glyph of its own.
    QVERIFY2(once >= 1000, qPrintable(QString::number(once)));
    QCOMPARE(twice, 2 * once);
}

namespace
{
// One text of `pairs` times "%1", 5 mm high and centred, in a file of the
// given version.
QByteArray LongTextProject(int pairs, const QString& version)
{
    return ProjectText(QStringLiteral("<Shape Type=\"Text\" Font=\"DejaVu Sans\" Str=\"%1\" H=\"5\" LS=\"0\" "
                                      "Ah=\"1\" Av=\"0\"><XForm>1 0 0 1 0 0</XForm></Shape>")
                           .arg(QStringLiteral("%1").repeated(pairs)),
                       QStringLiteral("AppVersion=\"%1\" FormatVersion=\"1\"").arg(version));
}

// The outline's vertices and primitives in order, as text.
QString OutlineText(const PathShape& path)
{
    QString out;
    for (const PathVertex& v : path.verts.list)
        out += QStringLiteral("%1 %2 %3 %4 %5 %6;").arg(v.x).arg(v.y).arg(v.outX).arg(v.outY).arg(v.inX).arg(v.inY);
    for (const PathPrim& p : path.prims.list)
        out += QStringLiteral("%1 %2 %3;").arg(p.type).arg(p.start).arg(p.end);
    return out;
}

// Where a stored outline differs from the laid-out one by more than the
// eight digits a file keeps of each number; empty when nowhere.
QString StoredDifference(const PathShape& stored, const PathShape& laid)
{
    if (stored.VertexCount() != laid.VertexCount() || stored.PrimCount() != laid.PrimCount())
        return QStringLiteral("%1 vertices, %2 primitives stored; %3 and %4 laid out")
            .arg(stored.VertexCount())
            .arg(stored.PrimCount())
            .arg(laid.VertexCount())
            .arg(laid.PrimCount());
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-6f * std::max(1.0f, std::fabs(b)); };
    for (qsizetype i = 0; i < laid.VertexCount(); ++i)
    {
        const PathVertex& a = stored.Vertex(i);
        const PathVertex& b = laid.Vertex(i);
        if (!near(a.x, b.x) || !near(a.y, b.y) || !near(a.outX, b.outX) || !near(a.outY, b.outY) ||
            !near(a.inX, b.inX) || !near(a.inY, b.inY))
            return QStringLiteral("vertex %1: (%2, %3) stored, (%4, %5) laid out").arg(i).arg(a.x).arg(a.y).arg(b.x).arg(b.y);
    }
    for (qsizetype i = 0; i < laid.PrimCount(); ++i)
    {
        const PathPrim& a = stored.Prim(i);
        const PathPrim& b = laid.Prim(i);
        if (a.type != b.type || a.start != b.start || a.end != b.end)
            return QStringLiteral("primitive %1").arg(i);
    }
    return QString();
}
} // namespace

// A text of an old version is laid out at 100 pixels, today's at 4096; a
// line far longer than a line may be ends at the same place on both (about
// 20 m of 5 mm characters here), so that a file whose text holds 200,000
// times "%1" saves the outline of a file with a tenth of it and the saved
// files differ by the text alone. Each saved form reads back without a
// word, with the text laid out as it was saved.
void TestProjectFile::oldVersionLongTextKeepsTheLineBound()
{
    if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
        GetFontRegistry().RegisterSystemFonts();
    // The text laid out: its width and its outline.
    auto lay = [](Project& doc, int pairs, const QString& version, float& width, QString& outline)
    {
        SetCurrentProject(&doc);
        if (!LoadFromBytes(doc, LongTextProject(pairs, version)) || TopLevelCount(doc) != 1)
            return false;
        auto* text = static_cast<TextShape*>(ShapeAt(doc, 0));
        width = text->GetBounds().width;
        outline = OutlineText(*text->GetPath());
        return true;
    };
    Project today;
    Project old;
    Project tenth;
    // No project is current once they are gone, whatever way the test ends.
    struct Leave
    {
        ~Leave() { SetCurrentProject(nullptr); }
    } leave;
    float todayWidth = 0.0f, oldWidth = 0.0f, tenthWidth = 0.0f;
    QString todayOutline, oldOutline, tenthOutline;
    QVERIFY(lay(today, 200000, QStringLiteral("2.0.03"), todayWidth, todayOutline));
    QVERIFY(lay(old, 200000, QStringLiteral("0.9.00"), oldWidth, oldOutline));
    SetCurrentProject(nullptr);
    QVERIFY(todayWidth > 0.0f);
    // Within a character of each other.
    QVERIFY2(std::fabs(oldWidth - todayWidth) < 10.0f,
             qPrintable(QStringLiteral("%1 mm, today %2 mm").arg(oldWidth).arg(todayWidth)));
    QVERIFY(lay(tenth, 20000, QStringLiteral("0.9.00"), tenthWidth, tenthOutline));
    QCOMPARE(oldOutline, tenthOutline);
    struct Laid
    {
        QString outline;
        QByteArray saved[2];
    };
    Laid laid[2];
    Project* docs[2] = {&tenth, &old};
    for (int k = 0; k < 2; ++k)
    {
        SetCurrentProject(docs[k]);
        laid[k].outline = k == 0 ? tenthOutline : oldOutline;
        for (qint32 form = 0; form < 2; ++form)
            laid[k].saved[form] = SaveToBytes(*docs[k], form);
    }
    SetCurrentProject(nullptr);
    const Laid& shorter = laid[0];
    const Laid& longer = laid[1];
    for (qint32 form = 0; form < 2; ++form)
    {
        QCOMPARE(longer.saved[form].size() - shorter.saved[form].size(), qsizetype(2 * (200000 - 20000)));
        Project again;
        Leave leaveAgain;
        SetCurrentProject(&again);
        QVERIFY(LoadFromBytes(again, longer.saved[form]));
        QCOMPARE(again.loadMessages, QStringList());
        QCOMPARE(TopLevelCount(again), 1);
        auto* text = static_cast<TextShape*>(ShapeAt(again, 0));
        QCOMPARE(OutlineText(*text->GetPath()), longer.outline);
        // The stored outline, its numbers as the file writes them.
        QVERIFY(text->BackupPath);
        const QString stored = StoredDifference(*text->BackupPath, *text->GetPath());
        QVERIFY2(stored.isEmpty(), qPrintable(stored));
    }
}

// A text of more lines than one path of a file may hold (the bound lowered
// to 3,000 vertices here, as the reader's): its outline keeps whole
// contours up to the bound, the first lines first, and what Save writes
// reads back under that bound without a word.
void TestProjectFile::textOfManyLinesKeepsWhatTheReaderTakes()
{
    if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
        GetFontRegistry().RegisterSystemFonts();
    struct Bound
    {
        Bound() { SetMaxTextOutlineVertices(3000); }
        ~Bound() { SetMaxTextOutlineVertices(DefaultBound); }
        qsizetype DefaultBound = MaxTextOutlineVertices();
    };
    auto text = [](const QString& str, const QString& version)
    {
        return ProjectText(QStringLiteral("<Shape Type=\"Text\" Font=\"DejaVu Sans\" Str=\"%1\" H=\"5\" LS=\"0\" "
                                          "Ah=\"0\" Av=\"0\"><XForm>1 0 0 1 0 0</XForm></Shape>")
                               .arg(str),
                           QStringLiteral("AppVersion=\"%1\" FormatVersion=\"1\"").arg(version));
    };
    Project one;
    Project many;
    struct Leave
    {
        ~Leave() { SetCurrentProject(nullptr); }
    } leave;
    SetCurrentProject(&one);
    QVERIFY(LoadFromBytes(one, text(QStringLiteral("Kerf"), QStringLiteral("2.0.03"))));
    PathShape* line = static_cast<TextShape*>(ShapeAt(one, 0))->GetPath();
    const qsizetype perLine = line->VertexCount();
    const float lineTop = line->GetBounds().Top();
    QVERIFY(perLine > 0 && 200 * perLine > 3000);

    const Bound bound;
    SetCurrentProject(&many);
    QVERIFY(LoadFromBytes(many, text(QStringLiteral("Kerf&#10;").repeated(200), QStringLiteral("2.0.03"))));
    PathShape* outline = static_cast<TextShape*>(ShapeAt(many, 0))->GetPath();
    QVERIFY2(outline->VertexCount() <= 3000 && outline->VertexCount() > 3000 - 2 * perLine,
             qPrintable(QString::number(outline->VertexCount())));
    // Every contour kept is whole: it ends where it began.
    for (qsizetype p = 0; p < outline->PrimCount();)
    {
        const qint32 first = outline->Prim(p).start;
        qsizetype q = p;
        while (q + 1 < outline->PrimCount() && outline->Prim(q).end != first &&
               outline->Prim(q + 1).start == outline->Prim(q).end)
            ++q;
        QVERIFY2(outline->Prim(q).end == first, qPrintable(QStringLiteral("contour from primitive %1").arg(p)));
        p = q + 1;
    }
    // The first line is among them: the outline reaches as high.
    QCOMPARE(outline->GetBounds().Top(), lineTop);

    const QByteArray saved = SaveToBytes(many, 1);
    Project again;
    again.maxPathVertices = 3000;
    SetCurrentProject(&again);
    QVERIFY(LoadFromBytes(again, saved));
    QCOMPARE(again.loadMessages, QStringList());
    auto* read = static_cast<TextShape*>(ShapeAt(again, 0));
    QVERIFY(read->BackupPath);
    QCOMPARE(read->BackupPath->VertexCount(), outline->VertexCount());
}

QTEST_MAIN(TestProjectFile)
#include "tst_projectfile.moc"


