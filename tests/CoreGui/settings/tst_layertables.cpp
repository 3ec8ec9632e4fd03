#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QtTest>

namespace
{
// The built-in colours by layer, as the layer list shows them.
const QRgb kExpectedColors[32] = {
    0x000000, 0x0000FF, 0xFF0000, 0x00E000, 0xD0D000, 0xFF8000, 0x00E0E0, 0xFF00FF, // 0-7
    0xB4B4B4, 0x0000A0, 0xA00000, 0x00A000, 0xA0A000, 0xC08000, 0x00A0FF, 0xA000A0, // 8-15
    0x808080, 0x7D87B9, 0xBB7784, 0x4A6FE3, 0xD33F6A, 0x8CD78C, 0xF0B98D, 0xF6C4E1, // 16-23
    0xFA9ED4, 0x500A78, 0xB45A00, 0x004754, 0x86FA88, 0xFFDB66, 0xF36926, 0x0C96D9, // 24-31
};
} // namespace

class TestLayerTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void recordTable();
    void vectorList();
    void imageList();
    void cutSettingLookup_data();
    void cutSettingLookup();
    void layerColorLookup_data();
    void layerColorLookup();
    void currentLayer();
    void recordIsShared();
    void copyCutSettingList();
    void settingsClipboard();
    void secondInitKeepsTables();
    void userPalette();
};

void TestLayerTables::initTestCase()
{
    QVERIFY(!LayerTablesReady());
    QVERIFY(!GetCutSetting(0));
    QVERIFY(!GetLayerColor(0));
    QVERIFY(CopyCutSettingList().isEmpty());
    QCOMPARE(GetCurrentLayerIndex(), -1);
    QVERIFY(InitLayerTables());
    QVERIFY(LayerTablesReady());
}

void TestLayerTables::cleanupTestCase()
{
    FreeLayerTables();
    QVERIFY(!LayerTablesReady());
}

void TestLayerTables::cleanup()
{
    SetCurrentLayerIndex(-1);
}

void TestLayerTables::recordTable()
{
    for (int i = 0; i < 32; ++i)
    {
        const LayerRecord* rec = GetLayerColor(i);
        QVERIFY(rec);
        QCOMPARE(rec->index, i);
        QCOMPARE(rec->color, QColor::fromRgb(kExpectedColors[i]));
        QCOMPARE(rec->color.alpha(), 255);
        QCOMPARE(rec->kind, i < 30 ? 1 : 2);
        QVERIFY(!rec->owned);
        QVERIFY(rec->name.isEmpty());
        QCOMPARE(rec->refCount, 0);
        QCOMPARE(rec->refCount2, 0);
    }
    QCOMPARE(DefaultLayerPalette().size(), 32);
    QCOMPARE(DefaultLayerPalette().at(17), QColor(0x7D, 0x87, 0xB9));
}

void TestLayerTables::vectorList()
{
    const QList<CutSetting*> list = CopyCutSettingList(false);
    QCOMPARE(list.size(), 33);
    for (int i = 0; i < 30; ++i)
    {
        const CutSetting* s = list.at(i);
        QCOMPARE(s->name, QString("C%1").arg(i, 2, 10, QChar('0')));
        QCOMPARE(s->SubLayersConst().first().type, CutType_Line);
        QVERIFY(s->doOutput);
        QCOMPARE(s->priority, -1);
        QCOMPARE(s->layer, GetLayerColor(i));
    }
    for (int i = 30; i < 32; ++i)
    {
        const CutSetting* s = list.at(i);
        QCOMPARE(s->name, i == 30 ? QString("T1") : QString("T2"));
        QVERIFY(s->IsTool());
        QVERIFY(!s->doOutput);
        QCOMPARE(s->priority, -1);
        QCOMPARE(s->layer, GetLayerColor(i));
        QCOMPARE(s->layer->kind, 2);
    }

    const CutSetting* virt = list.at(32);
    QCOMPARE(virt->name, QString("VirtArray"));
    QVERIFY(virt->IsTool());
    QVERIFY(!virt->doOutput);
    QCOMPARE(virt->priority, -1);
    QCOMPARE(virt->layer->index, -1);
    QVERIFY(!virt->layer->color.isValid());
    QCOMPARE(virt->layer->kind, 0);
    QVERIFY(!virt->layer->owned);
    QCOMPARE(GetCutSetting(VirtualArrayLayerSlot), virt);
}

void TestLayerTables::imageList()
{
    const QList<CutSetting*> list = CopyCutSettingList(true);
    QCOMPARE(list.size(), 30);
    for (int i = 0; i < 30; ++i)
    {
        const CutSetting* s = list.at(i);
        QCOMPARE(s->name, QString::asprintf("C%02d", i));
        QVERIFY(s->IsImage());
        QCOMPARE(s->priority, -1);
        QCOMPARE(s->layer, GetLayerColor(i));
        QVERIFY(s != GetCutSetting(i, false));
    }
}

void TestLayerTables::cutSettingLookup_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("forImage");
    QTest::addColumn<int>("expectedSlot");

    QTest::newRow("vector 5") << 5 << false << 5;
    QTest::newRow("vector tool 31") << 31 << false << 31;
    QTest::newRow("vector 40") << 40 << false << 0;
    QTest::newRow("vector -1") << -1 << false << 0;
    QTest::newRow("vector far negative") << -1000 << false << 0;
    QTest::newRow("image 29") << 29 << true << 29;
    QTest::newRow("image 30") << 30 << true << 0;
    QTest::newRow("image 31") << 31 << true << 0;
    QTest::newRow("image 40") << 40 << true << 0;
    QTest::newRow("image -1") << -1 << true << 0;
}

void TestLayerTables::cutSettingLookup()
{
    QFETCH(int, index);
    QFETCH(bool, forImage);
    QFETCH(int, expectedSlot);

    CutSetting* s = GetCutSetting(index, forImage);
    QCOMPARE(s, CopyCutSettingList(forImage).at(expectedSlot));
    QCOMPARE(s->layer->index, expectedSlot);
    QCOMPARE(s->IsImage(), forImage);
}

void TestLayerTables::layerColorLookup_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expectedIndex");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QColor>("color");

    QTest::newRow("0") << 0 << 0 << 1 << QColor(0, 0, 0);
    QTest::newRow("29") << 29 << 29 << 1 << QColor(0xFF, 0xDB, 0x66);
    QTest::newRow("30 tool") << 30 << 30 << 2 << QColor(0xF3, 0x69, 0x26);
    QTest::newRow("31 tool") << 31 << 31 << 2 << QColor(0x0C, 0x96, 0xD9);
    QTest::newRow("32") << 32 << 0 << 1 << QColor(0, 0, 0);
    QTest::newRow("-1") << -1 << 0 << 1 << QColor(0, 0, 0);
}

void TestLayerTables::layerColorLookup()
{
    QFETCH(int, index);
    QFETCH(int, expectedIndex);
    QFETCH(int, kind);
    QFETCH(QColor, color);

    const LayerRecord* rec = GetLayerColor(index);
    QCOMPARE(rec->index, expectedIndex);
    QCOMPARE(rec->kind, kind);
    QCOMPARE(rec->color, color);
}

void TestLayerTables::currentLayer()
{
    // Nothing picked yet.
    QCOMPARE(GetCurrentLayerIndex(), -1);
    QCOMPARE(GetCurrentCutSetting(false), GetCutSetting(0, false));
    QCOMPARE(GetCurrentCutSetting(true), GetCutSetting(0, true));
    QCOMPARE(GetCurrentLayerColor(), GetLayerColor(0));

    SetCurrentLayerIndex(7);
    QCOMPARE(GetCurrentLayerIndex(), 7);
    QCOMPARE(GetCurrentCutSetting(false)->name, QString("C07"));
    QCOMPARE(GetCurrentCutSetting(true)->name, QString("C07"));
    QVERIFY(GetCurrentCutSetting(true)->IsImage());
    QCOMPARE(GetCurrentLayerColor()->index, 7);

    // A tool layer has no image setting.
    SetCurrentLayerIndex(31);
    QCOMPARE(GetCurrentCutSetting(false)->name, QString("T2"));
    QCOMPARE(GetCurrentCutSetting(true), GetCutSetting(0, true));
    QCOMPARE(GetCurrentLayerColor()->index, 31);

    SetCurrentLayerIndex(50);
    QCOMPARE(GetCurrentCutSetting(false), GetCutSetting(0, false));
    QCOMPARE(GetCurrentLayerColor(), GetLayerColor(0));
}

void TestLayerTables::recordIsShared()
{
    LayerRecord* rec = GetLayerColor(4);
    const QColor before = rec->color;
    rec->color = QColor(1, 2, 3);
    QCOMPARE(GetCutSetting(4, false)->layer->color, QColor(1, 2, 3));
    QCOMPARE(GetCutSetting(4, true)->layer->color, QColor(1, 2, 3));

    // Copies of a table setting keep pointing at the table's record and never
    // free it.
    {
        CutSetting copy(*GetCutSetting(4));
        QCOMPARE(copy.layer, rec);
        std::unique_ptr<CutSetting> job(GetCutSetting(4)->CopyWithSubLayer(0));
        QCOMPARE(job->layer, rec);
        CutSetting assigned;
        assigned = *GetCutSetting(4, true);
        QCOMPARE(assigned.layer, rec);
    }
    QCOMPARE(GetLayerColor(4)->index, 4);
    rec->color = before;
}

void TestLayerTables::copyCutSettingList()
{
    QList<CutSetting*> copy = CopyCutSettingList(false);
    CutSetting* s = GetCutSetting(3, false);
    const float oldSpeed = s->SubLayersConst().first().speed;
    s->SubLayers().first().speed = 7.0f;
    QCOMPARE(copy.at(3)->SubLayersConst().first().speed, 7.0f);
    s->SubLayers().first().speed = oldSpeed;

    // Entries added or removed on one side stay there.
    copy.removeFirst();
    CutSetting extra;
    copy.append(&extra);
    QCOMPARE(CopyCutSettingList(false).size(), 33);
    QCOMPARE(GetCutSetting(0)->name, QString("C00"));
    QCOMPARE(GetCutSetting(32)->name, QString("VirtArray"));
    QCOMPARE(copy.first()->name, QString("C01"));

    // A lookup after the copy was taken leaves the copy unchanged.
    QList<CutSetting*> image = CopyCutSettingList(true);
    QCOMPARE(GetCutSetting(2, true), image.at(2));
    image.clear();
    QCOMPARE(CopyCutSettingList(true).size(), 30);

    // Lookups write nothing to the tables: a copy taken before them still
    // shares the tables' entries (readers on workers look up while the
    // window thread copies).
    for (bool forImage : {false, true})
    {
        const QList<CutSetting*> before = CopyCutSettingList(forImage);
        QVERIFY(GetCutSetting(5, forImage));
        QVERIFY(GetCutSetting(-1, forImage));
        QCOMPARE(CopyCutSettingList(forImage).constData(), before.constData());
    }
}

void TestLayerTables::settingsClipboard()
{
    CutSetting& vec = GetSettingsClipboard(false);
    CutSetting& img = GetSettingsClipboard(true);
    QVERIFY(&vec != &img);
    QVERIFY(!vec.IsImage());
    QVERIFY(img.IsImage());
    QCOMPARE(&GetSettingsClipboard(false), &vec);

    vec = *GetCutSetting(2);
    vec.SubLayers().first().speed = 3.0f;
    QCOMPARE(GetSettingsClipboard(false).GetSpeed(), 3.0f);
    QVERIFY(GetCutSetting(2)->GetSpeed() != 3.0f);
}

void TestLayerTables::secondInitKeepsTables()
{
    CutSetting* before = GetCutSetting(5);
    LayerRecord* rec = GetLayerColor(5);
    QVERIFY(!InitLayerTables({QColor(9, 9, 9)}));
    QCOMPARE(GetCutSetting(5), before);
    QCOMPARE(GetLayerColor(5), rec);
    QCOMPARE(GetLayerColor(0)->color, QColor(0, 0, 0));
}

void TestLayerTables::userPalette()
{
    SetCurrentLayerIndex(3);
    FreeLayerTables();
    QVERIFY(!LayerTablesReady());
    QCOMPARE(GetCurrentLayerIndex(), -1);
    QVERIFY(!GetCutSetting(3));
    QVERIFY(!GetCurrentLayerColor());

    // Valid colours replace the built-in ones; invalid or missing ones keep them.
    QList<QColor> palette(32);
    palette[1] = QColor(0x12, 0x34, 0x56);
    palette[30] = QColor(0xAB, 0xCD, 0xEF);
    palette.resize(31);
    QVERIFY(InitLayerTables(palette));
    QCOMPARE(GetLayerColor(1)->color, QColor(0x12, 0x34, 0x56));
    QCOMPARE(GetCutSetting(1)->layer->color, QColor(0x12, 0x34, 0x56));
    QCOMPARE(GetLayerColor(30)->color, QColor(0xAB, 0xCD, 0xEF));
    QCOMPARE(GetLayerColor(2)->color, QColor(0xFF, 0x00, 0x00));
    QCOMPARE(GetLayerColor(31)->color, QColor(0x0C, 0x96, 0xD9));
    QCOMPARE(DefaultLayerPalette().at(1), QColor(0, 0, 0xFF));
    QCOMPARE(CopyCutSettingList(false).size(), 33);
}

QTEST_GUILESS_MAIN(TestLayerTables)
#include "tst_layertables.moc"
