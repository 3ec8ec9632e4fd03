#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/raster/PaletteImage.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/Protocol_Topwisdom.h"
#include "laser/dsp/Protocol_Trocen.h"

#include "support/DspFixtures.h"
#include "support/DspPlanFixtures.h"
#include "support/FakeRuidaController.h"
#include "support/TestSupport.h"

#include <QTest>

namespace
{
// Five 7-bit groups of the value's sign-extended bits.
QByteArray Wide35(qint32 v)
{
    const qint64 wide = v;
    QByteArray out;
    for (int shift : {28, 21, 14, 7, 0})
        out.append(char((wide >> shift) & 0x7F));
    return out;
}

// Where each occurrence of `bytes` starts.
QList<qsizetype> FindAll(const QByteArray& s, const QByteArray& bytes)
{
    QList<qsizetype> at;
    for (qsizetype i = s.indexOf(bytes); i >= 0; i = s.indexOf(bytes, i + 1))
        at.append(i);
    return at;
}

qint32 Value14(const QByteArray& s, qsizetype at)
{
    return ((quint8(s[at]) & 0x7F) << 7) | (quint8(s[at + 1]) & 0x7F);
}

QByteArray Generate(Protocol& driver, JobPlan& plan, const JobOptions& options = JobOptions(),
                    bool file = false)
{
    QByteArray out;
    if (!driver.GenerateCuts(plan.builder, options, out, file))
        return QByteArray();
    return out;
}
} // namespace

class TestXorJobs : public QObject
{
    Q_OBJECT

private slots:
    void topwisdomLengthNameAndChecksum();
    void topwisdomMirrorAndAnchor();
    void topwisdomCutsAreRelativeToTheOrigin();
    void trocenLayerTableValues();
    void trocenFillPlusLineWritesTwoRecords();
    void trocenLaserOneOff();
    void trocenCutCountAndChecksum();
    void machineFilesAreXoredWithTheKey();
    void machineFileNeedsAKey();
    void paletteOfOneColour();
    void paletteStopsBelowTheWhiteIndex();
    void colourPreviewBlock();
    void colourPreviewOfAJob();
};

void TestXorJobs::topwisdomLengthNameAndChecksum()
{
    Protocol_Topwisdom topwisdom;
    JobPlan plan;
    plan.Path({{1, 1}, {30, 1}, {30, 20}}, true, plan.Layer(0));
    const QByteArray s = Generate(topwisdom, plan);
    QVERIFY(s.size() > 20);
    QCOMPARE(s.left(1), QByteArray::fromHex("e2"));
    QCOMPARE(s.mid(1, 5), Wide35(qint32(s.size() - 20)));
    QCOMPARE(s.mid(6, 2), QByteArray::fromHex("e201"));
    QCOMPARE(s.mid(8, 8), QByteArray("KerfWrks"));
    QCOMPARE(s.mid(16, 4), QByteArray::fromHex("00c50000"));
    // E3 02 and the XOR of 0xEF with every byte from 17 before it.
    quint8 x = 0xEF;
    for (qsizetype i = 17; i < s.size() - 4; ++i)
        x ^= quint8(s[i]);
    QCOMPARE(s.right(4),
             QByteArray::fromHex("e302") + QByteArray(1, char((x >> 7) & 1)) + QByteArray(1, char(x & 0x7F)));
    QVERIFY(s.contains(QByteArray::fromHex("e000d0e302")));
}

void TestXorJobs::topwisdomMirrorAndAnchor()
{
    Protocol_Topwisdom topwisdom;
    JobPlan plan;
    plan.Path({{0, 0}, {25, 0}, {25, 10}}, true, plan.Layer(0));
    JobOptions options;
    options.mirrorX = true;
    options.anchorH = 2;
    options.anchorV = 1;
    const QByteArray s = Generate(topwisdom, plan, options);
    // Width 25 mm: mirrored, the first pair carries +w, then -h.
    const qsizetype at = s.indexOf(QByteArray::fromHex("e3010002"));
    QVERIFY(at > 0);
    QCOMPARE(s.mid(at, 18), QByteArray::fromHex("e3010002") + Wide35(25000) +
                                QByteArray::fromHex("e3010102") + Wide35(-10000));
    QVERIFY(s.contains(QByteArray::fromHex("e00a02")));
    QVERIFY(s.contains(QByteArray::fromHex("e00b05")));
    QVERIFY(s.contains(QByteArray::fromHex("d119d100"))); // absolute coordinates
}

void TestXorJobs::topwisdomCutsAreRelativeToTheOrigin()
{
    Protocol_Topwisdom topwisdom;
    JobPlan plan;
    plan.Path({{10, 10}, {12, 10}, {12, 20}}, false, plan.Layer(0));
    JobOptions options;
    options.originX = 4.0f;
    options.originY = 5.0f;
    const QByteArray s = Generate(topwisdom, plan, options);
    // Move to (6, 5) mm, start cutting, 2 mm along X, then 10 mm along Y
    // (absolute: 10000 is too far for a relative cut).
    const QByteArray body = QByteArray::fromHex("80") + Wide35(6000) + Wide35(5000) +
                            QByteArray::fromHex("820000") + QByteArray::fromHex("a2") +
                            QByteArray::fromHex("0f50") + QByteArray::fromHex("a0") + Wide35(8000) +
                            Wide35(15000);
    QVERIFY2(s.contains(body), s.toHex().constData());
}

void TestXorJobs::trocenLayerTableValues()
{
    Protocol_Trocen trocen;
    JobPlan plan;
    CutSetting* layer = plan.Layer(0, CutType_Line,
                                   [](CutSubLayer& s)
                                   {
                                       s.maxPower = 33.39f;
                                       s.minPower = 12.0f;
                                       s.speed = 12.34f;
                                   });
    layer->layer->color = QColor(0xF8, 0xFC, 0x08);
    plan.Path({{0, 0}, {5, 0}}, false, layer);
    const QByteArray s = Generate(trocen, plan);
    const qsizetype at = s.indexOf(QByteArray::fromHex("dd000001"));
    QVERIFY(at > 0);
    QCOMPARE(s.mid(at + 4, 3), QByteArray::fromHex("dd0700"));
    // Colour: red 31, green 63, blue 1 in 5-6-5 bits.
    QCOMPARE(s.mid(at + 7, 5), QByteArray::fromHex("dd011f3f01"));
    // Speed in 0.1 mm/s rounded; powers x 10 truncated.
    QCOMPARE(s.mid(at + 12, 2), QByteArray::fromHex("dd02"));
    QCOMPARE(Value14(s, at + 14), 123);
    QCOMPARE(s.mid(at + 16, 2), QByteArray::fromHex("dd03"));
    QCOMPARE(Value14(s, at + 18), 333);
    QCOMPARE(s.mid(at + 20, 2), QByteArray::fromHex("dd04"));
    QCOMPARE(Value14(s, at + 22), 120);
    QVERIFY(s.endsWith(QByteArray::fromHex("dd7fd0")));
}

void TestXorJobs::trocenFillPlusLineWritesTwoRecords()
{
    Protocol_Trocen trocen;
    JobPlan plan;
    plan.Layer(0, CutType_Fill);
    plan.Layer(1, CutType_ScanCut);
    const QByteArray s = Generate(trocen, plan);
    // Records per used layer: number (position + 1), then mode.
    QCOMPARE(FindAll(s, QByteArray::fromHex("dd000001dd0701")).size(), 1);
    const QList<qsizetype> second = FindAll(s, QByteArray::fromHex("dd000002dd07"));
    QCOMPARE(second.size(), 2);
    QCOMPARE(quint8(s[second[0] + 6]), quint8(0));
    QCOMPARE(quint8(s[second[1] + 6]), quint8(1));
    QCOMPARE(FindAll(s, QByteArray::fromHex("dd7f")).size(), 3);
}

void TestXorJobs::trocenLaserOneOff()
{
    Protocol_Trocen trocen;
    JobPlan plan;
    CutSetting* layer = plan.Layer(0, CutType_Line, [](CutSubLayer& s) { s.enableLaser1 = false; });
    plan.Path({{0, 0}, {5, 0}}, false, layer);
    const QByteArray s = Generate(trocen, plan);
    QVERIFY(s.contains(QByteArray::fromHex("c9000000cd000000")));
    QVERIFY(s.contains(QByteArray::fromHex("dd030000dd040000")));
}

void TestXorJobs::trocenCutCountAndChecksum()
{
    Protocol_Trocen trocen;
    JobPlan plan;
    // Three short cuts and one long one: 2 + 2 + 2 + 1.
    plan.Path({{0, 0}, {1, 0}, {1, 1}, {2, 2}, {20, 2}}, false, plan.Layer(0));
    const QByteArray s = Generate(trocen, plan);
    QCOMPARE(s.left(8), QByteArray::fromHex("d812d800d401e805"));
    QCOMPARE(s.mid(8, 5), fake_ruida::Value35(7));
    const qsizetype sumAt = s.indexOf(QByteArray::fromHex("e800d810"));
    QVERIFY(sumAt > 0);
    quint32 sum = 0;
    for (qsizetype i = 4; i < sumAt + 2; ++i)
        sum += quint8(s[i]);
    QCOMPARE(s.mid(sumAt + 4, 5), fake_ruida::Value35(qint32(sum)));
    QCOMPARE(s.mid(sumAt + 9, 2), QByteArray::fromHex("d9d1"));
}

void TestXorJobs::machineFilesAreXoredWithTheKey()
{
    DeviceRecord device;
    device.SetSettingInt(QLatin1StringView("ControllerKey"), 0xA5);
    Protocol_Trocen trocen;
    trocen.SetDevice(&device);
    Protocol_Topwisdom topwisdom;
    topwisdom.SetDevice(&device);
    for (Protocol* driver : {static_cast<Protocol*>(&trocen), static_cast<Protocol*>(&topwisdom)})
    {
        JobPlan plan;
        plan.Path({{0, 0}, {5, 0}, {5, 5}}, true, plan.Layer(0));
        const QByteArray plain = Generate(*driver, plan);
        const QByteArray file = Generate(*driver, plan, JobOptions(), true);
        QCOMPARE(file.size(), plain.size());
        QByteArray back = file;
        for (char& c : back)
            c = char(quint8(c) ^ 0xA5);
        QCOMPARE(back, plain);
    }
    QCOMPARE(trocen.GetMachineFileExtensions(), QStringList{QStringLiteral("ud5")});
    QCOMPARE(topwisdom.GetMachineFileExtensions(), QStringList{QStringLiteral("out")});
}

void TestXorJobs::machineFileNeedsAKey()
{
    // Without a key the file would be unreadable for the controller.
    RecordingCallback messages;
    Protocol_Trocen trocen;
    trocen.messageCallback = &messages;
    JobPlan plan;
    plan.Path({{0, 0}, {5, 0}}, false, plan.Layer(0));
    QByteArray out;
    QVERIFY(!trocen.GenerateCuts(plan.builder, JobOptions(), out, true));
    QVERIFY(out.isEmpty());
    QCOMPARE(messages.lines.size(), 1);
    // The plain stream for the preview needs none.
    QVERIFY(trocen.GenerateCuts(plan.builder, JobOptions(), out, false));
}

void TestXorJobs::paletteOfOneColour()
{
    QImage image(8, 4, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setPixel(2, 1, qRgb(200, 10, 10));
    image.setPixel(5, 3, qRgb(205, 12, 14)); // the same colour once quantised
    QImage indexed;
    QList<QRgb> table;
    QCOMPARE(MakePaletteImage(image, 127, indexed, table), 1);
    QCOMPARE(table.size(), 128);
    QCOMPARE(table[0], qRgb(0xC0, 0x00, 0x00));
    QCOMPARE(table[1], qRgb(0xF0, 0xF0, 0xF0));
    QCOMPARE(table[127], qRgb(0xF0, 0xF0, 0xF0));
    QCOMPARE(int(indexed.pixelIndex(2, 1)), 0);
    QCOMPARE(int(indexed.pixelIndex(5, 3)), 0);
    QCOMPARE(int(indexed.pixelIndex(0, 0)), 127);

    QImage other(3, 1, QImage::Format_ARGB32);
    other.setPixel(0, 0, qRgb(200, 10, 10));
    other.setPixel(1, 0, qRgb(0, 0, 255));
    other.setPixel(2, 0, qRgb(255, 255, 255));
    QImage mapped;
    MapToPalette(other, table, 127, mapped);
    QCOMPARE(int(mapped.pixelIndex(0, 0)), 0);
    QCOMPARE(int(mapped.pixelIndex(1, 0)), 0); // not in the table
    QCOMPARE(int(mapped.pixelIndex(2, 0)), 127);
}

void TestXorJobs::paletteStopsBelowTheWhiteIndex()
{
    // 300 distinct colours: indices 0 to 126 as they appear, then the
    // nearest of those.
    QImage image(300, 1, QImage::Format_ARGB32);
    for (int x = 0; x < 300; ++x)
        image.setPixel(x, 0, qRgb((x % 15) * 16, ((x / 15) % 15) * 16, (x / 225) * 16));
    QImage indexed;
    QList<QRgb> table;
    QCOMPARE(MakePaletteImage(image, 127, indexed, table), 127);
    QCOMPARE(table.size(), 128);
    int highest = 0;
    for (int x = 0; x < 300; ++x)
        highest = std::max(highest, indexed.pixelIndex(x, 0));
    QCOMPARE(highest, 126);
    QCOMPARE(indexed.pixelIndex(126, 0), 126);
    // Colour 127 (red 7 x 16, green 8 x 16) is nearest to colour 112 (red 7,
    // green 7).
    QCOMPARE(indexed.pixelIndex(127, 0), 112);
}

void TestXorJobs::colourPreviewBlock()
{
    QImage large(3, 2, QImage::Format_Indexed8);
    QImage small(2, 1, QImage::Format_Indexed8);
    large.setColorCount(128);
    small.setColorCount(128);
    large.fill(127);
    small.fill(0);
    large.setPixel(1, 0, 0);
    QByteArray out;
    Protocol_Trocen::WriteColourPreview({qRgb(0xF8, 0x00, 0x08), qRgb(1, 2, 3)}, 1, large, small, out);
    QCOMPARE(out.toHex(), QByteArray("d9d11f0001d27f007f7f7f7fd30000de"));
}

void TestXorJobs::colourPreviewOfAJob()
{
    // One colour on white: one palette entry; the pictures hold index 0
    // where the job draws and 127 elsewhere.
    Protocol_Trocen trocen;
    JobPlan plan;
    CutSetting* layer = plan.Layer(0);
    layer->layer->color = QColor(0, 0, 255);
    plan.Path({{0, 0}, {40, 0}, {40, 30}, {0, 30}}, true, layer);
    const QByteArray s = Generate(trocen, plan);
    const qsizetype at = s.indexOf(QByteArray::fromHex("d9d1"));
    QVERIFY(at > 0);
    QCOMPARE(s.mid(at + 2, 4), QByteArray::fromHex("00001ed2")); // blue F0 in 5 bits
    const QByteArray large = s.mid(at + 6, 208 * 208);
    QCOMPARE(s.mid(at + 6 + 208 * 208, 1), QByteArray::fromHex("d3"));
    const QByteArray small = s.mid(at + 7 + 208 * 208, 136 * 136);
    QCOMPARE(s.mid(at + 7 + 208 * 208 + 136 * 136, 1), QByteArray::fromHex("de"));
    for (const QByteArray* picture : {&large, &small})
    {
        QVERIFY(picture->count('\0') > 0);
        QCOMPARE(picture->count('\0') + picture->count('\x7F'), picture->size());
    }
    // A middle row crosses the outline's left and right edges only.
    const QByteArray row = large.mid(104 * 208, 208);
    QVERIFY(row.indexOf('\0') >= 0 && row.indexOf('\0') < 8);
    QVERIFY(row.lastIndexOf('\0') > 200);
    QCOMPARE(row.mid(8, 192).count('\0'), 0);
}

QTEST_GUILESS_MAIN(TestXorJobs)
#include "tst_xorjobs.moc"
