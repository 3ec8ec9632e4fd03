#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/Translator.h"
#include "formats/TranslatorRegistry.h"
#include "support/SvgFixtures.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QSet>
#include <QtTest>

#include <memory>
#include <vector>

namespace
{
// A translator that only files colours.
class ColourTable : public Translator
{
public:
    QString GetName() const override { return QStringLiteral("test"); }
};

// The built-in layer colours, by index.
const QRgb kPalette[32] = {
    0x000000, 0x0000FF, 0xFF0000, 0x00E000, 0xD0D000, 0xFF8000, 0x00E0E0, 0xFF00FF,
    0xB4B4B4, 0x0000A0, 0xA00000, 0x00A000, 0xA0A000, 0xC08000, 0x00A0FF, 0xA000A0,
    0x808080, 0x7D87B9, 0xBB7784, 0x4A6FE3, 0xD33F6A, 0x8CD78C, 0xF0B98D, 0xF6C4E1,
    0xFA9ED4, 0x500A78, 0xB45A00, 0x004754, 0x86FA88, 0xFFDB66, 0xF36926, 0x0C96D9,
};

int LayerOf(const Shape* shape)
{
    return shape->layer && shape->layer->layer ? shape->layer->layer->index : -1;
}

// Files one new path per colour and assigns the layers; the layer index of
// each colour's path, in order.
QList<int> Assign(const QList<QColor>& colours)
{
    ColourTable table;
    std::vector<std::unique_ptr<PathShape>> shapes;
    for (const QColor& c : colours)
    {
        shapes.push_back(std::make_unique<PathShape>());
        table.AddShapeColor(c, shapes.back().get());
    }
    table.AssignColorLayers();
    QList<int> layers;
    for (const auto& s : shapes)
        layers.append(LayerOf(s.get()));
    return layers;
}
} // namespace

class TestTranslatorRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { EnsureLayerTables(); }

    void formatsInOrder()
    {
        QStringList names;
        for (TranslatorDescriptor* d = TranslatorRegistry::First(); d; d = d->Next())
            names.append(d->displayName + u':' + QString::number(d->importFlag | (d->exportFlag << 8)));
        QCOMPARE(names, (QStringList{"Illustrator:257", "PDF:1", "SignCut:1", "AutoCAD DXF:257", "GCode File:1",
                                     "HPGL Plot:1", "Ruida UFile:1", "SignCut Pro:1", "SVG:257", "KWRK:1"}));
        QVERIFY(!TranslatorRegistry::List().owns);
    }

    void create_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("forImport");
        QTest::addColumn<QString>("translator"); // empty: none
        QTest::newRow("DXF import") << "DXF" << true << "AutoCAD DXF";
        QTest::newRow("dxf export") << "dxf" << false << "AutoCAD DXF";
        QTest::newRow("a file name's suffix") << "part.dxf" << true << "AutoCAD DXF";
        QTest::newRow("svg import") << "Drawing.SVG" << true << "SVG";
        QTest::newRow("svg export") << "svg" << false << "SVG";
        QTest::newRow("kwrk2 import") << "kwrk2" << true << "KWRK";
        QTest::newRow("spnx import") << "old.spnx" << true << "KWRK";
        QTest::newRow("kwrk export: none") << "kwrk" << false << "";
        QTest::newRow("pdf export: none") << "pdf" << false << "";
        QTest::newRow("gcode export: none") << "gcode" << false << "";
        QTest::newRow("nc import") << "job.nc" << true << "GCode File";
        QTest::newRow("plt import") << "plot.PLT" << true << "HPGL Plot";
        QTest::newRow("rd import") << "job.rd" << true << "Ruida UFile";
        QTest::newRow("scpro2 import") << "sign.scpro2" << true << "SignCut Pro";
        QTest::newRow("unknown") << "zip" << true << "";
        QTest::newRow("image formats are no translators") << "png" << true << "";
    }
    void create()
    {
        QFETCH(QString, name);
        QFETCH(bool, forImport);
        QFETCH(QString, translator);
        std::unique_ptr<Translator> t(TranslatorRegistry::Create(name, forImport));
        QCOMPARE(t ? t->GetName() : QString(), translator);
    }

    void canImport_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("importable");
        QTest::addColumn<bool>("image");
        QTest::newRow("PLT") << "PLT" << true << false;
        QTest::newRow("photo.JPEG") << "photo.JPEG" << true << true;
        QTest::newRow("jpg") << "jpg" << true << true;
        QTest::newRow("webp") << "webp" << true << true;
        QTest::newRow("scan.tiff") << "scan.tiff" << true << true;
        QTest::newRow("a.zip") << "a.zip" << false << false;
        QTest::newRow("x.gz") << "x.tar.gz" << false << false;
        QTest::newRow("part.dxf") << "part.dxf" << true << false;
        QTest::newRow("no suffix") << "Makefile" << false << false;
    }
    void canImport()
    {
        QFETCH(QString, text);
        QFETCH(bool, importable);
        QFETCH(bool, image);
        QCOMPARE(TranslatorRegistry::CanImport(text), importable);
        QCOMPARE(TranslatorRegistry::IsImageFile(text), image);
    }

    void dialogFilters()
    {
        QCOMPARE(TranslatorRegistry::ExportFilters(),
                 (QStringList{"Illustrator Files (*.ai)", "AutoCAD DXF Files (*.dxf)", "SVG Files (*.svg)"}));
        QCOMPARE(TranslatorRegistry::ImportPatterns(),
                 QStringLiteral("*.ai *.pdf *.sc *.dxf *.gc *.gcode *.nc *.hpgl *.plt *.rd *.scpro2 *.svg *.kwrk "
                                "*.kwrk2 *.spnx"));
    }

    void colourGroupsWhileReading()
    {
        ColourTable table;
        PathShape a, b, c;
        table.AddShapeColor(QColor(Qt::red), &a);
        table.AddShapeColor(QColor(Qt::blue), &b);
        table.AddShapeColor(QColor(Qt::red), &c);
        QCOMPARE(table.colorGroups.groups.size(), 2);
        QCOMPARE(a.colorGroup, 1);
        QCOMPARE(b.colorGroup, 2);
        QCOMPARE(c.colorGroup, 1);
        QCOMPARE(table.colorGroups.groups.at(0).shapes, (QList<Shape*>{&a, &c}));
        // An invalid colour files as black.
        PathShape d;
        table.AddShapeColor(QColor(), &d);
        QCOMPARE(table.colorGroups.groups.at(2).red, quint8(0));

        table.RemoveShape(&a);
        table.RemoveShapeColor(QColor(Qt::blue), &b);
        QCOMPARE(table.colorGroups.groups.at(0).shapes, (QList<Shape*>{&c}));
        QVERIFY(table.colorGroups.groups.at(1).shapes.isEmpty());
        QCOMPARE(table.colorGroups.GroupOf(&a), -1);
        table.AssignColorLayers();
        QCOMPARE(c.colorGroup, 0);
        QVERIFY(!a.layer && !b.layer && c.layer);
    }

    // Shapes leave the table one by one, in any order, each in constant
    // time (a scan of its colour's list per shape makes 150000 shapes take
    // minutes); the lists stay exact.
    void withdrawalsKeepTheTableExact()
    {
        ColourTable table;
        std::vector<std::unique_ptr<PathShape>> shapes;
        const QColor colours[3] = {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::green)};
        for (int i = 0; i < 150000; ++i)
        {
            shapes.push_back(std::make_unique<PathShape>());
            table.AddShapeColor(colours[i % 3], shapes.back().get());
        }
        // A filed shape moved to another colour is listed there only.
        table.AddShapeColor(colours[1], shapes[0].get());
        QCOMPARE(table.colorGroups.GroupOf(shapes[0].get()), 1);
        QElapsedTimer timer;
        timer.start();
        // Every third shape from the front, then every other one from the
        // back, then the rest through the colour of its group.
        QSet<Shape*> gone;
        for (size_t i = 0; i < shapes.size(); i += 3)
        {
            table.RemoveShape(shapes[i].get());
            gone.insert(shapes[i].get());
        }
        for (qsizetype i = qsizetype(shapes.size()) - 1; i >= 0; i -= 2)
        {
            table.RemoveShape(shapes[size_t(i)].get());
            gone.insert(shapes[size_t(i)].get());
        }
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        qsizetype listed = 0;
        for (int g = 0; g < 3; ++g)
        {
            const QList<Shape*>& list = table.colorGroups.groups.at(g).shapes;
            listed += list.size();
            for (Shape* s : list)
            {
                QVERIFY(!gone.contains(s));
                QCOMPARE(table.colorGroups.GroupOf(s), g);
            }
            QCOMPARE(QSet<Shape*>(list.cbegin(), list.cend()).size(), list.size());
        }
        QCOMPARE(listed, qsizetype(shapes.size()) - gone.size());
        for (const auto& s : shapes)
            if (!gone.contains(s.get()))
                table.RemoveShapeColor(colours[table.colorGroups.GroupOf(s.get())], s.get());
        for (int g = 0; g < 3; ++g)
            QVERIFY(table.colorGroups.groups.at(g).shapes.isEmpty());
        QVERIFY(table.colorGroups.Filed().isEmpty());
    }

    void firstColourKeepsItsLayer_data()
    {
        QTest::addColumn<bool>("loose");
        QTest::addColumn<QList<int>>("layers");
        // Both nearest to layer 3 (00E000); (0, 216, 0) is then 56^2 = 3136
        // from layer 11 (00A000), within the loose threshold only.
        QTest::newRow("loose: the nearest free colour") << true << QList<int>{3, 11};
        QTest::newRow("strict: the lowest free layer") << false << QList<int>{3, 0};
    }
    void firstColourKeepsItsLayer()
    {
        QFETCH(bool, loose);
        QFETCH(QList<int>, layers);
        AppPrefsScope prefs;
        prefs.prefs.LooseColorMatch = loose;
        QCOMPARE(Assign({QColor(0, 0xe0, 0), QColor(0, 216, 0)}), layers);
    }

    void toolLayers_data()
    {
        QTest::addColumn<bool>("matchTools");
        QTest::addColumn<QList<int>>("layers");
        // T1 and T2 exactly; with the tool layers closed, T1 goes to layer 5
        // (2117 away) and T2 (0C96D9) to layer 14 (00A0FF: 144 + 100 + 1444).
        QTest::newRow("closed") << false << QList<int>{5, 14};
        QTest::newRow("allowed") << true << QList<int>{30, 31};
    }
    void toolLayers()
    {
        QFETCH(bool, matchTools);
        QFETCH(QList<int>, layers);
        AppPrefsScope prefs;
        prefs.prefs.LooseColorMatch = false;
        prefs.prefs.MatchToolLayerColors = matchTools;
        QCOMPARE(Assign({QColor(kPalette[30]), QColor(kPalette[31])}), layers);
    }

    void toolColoursNeverReachToolLayers()
    {
        AppPrefsScope prefs;
        prefs.prefs.MatchToolLayerColors = false;
        // Thirty colour layers taken, then more colours than layers: none of
        // them may land on 30 or 31.
        QList<QColor> colours;
        for (int i = 0; i < 30; ++i)
            colours.append(QColor(kPalette[i]));
        colours.append(QColor(kPalette[30]));
        colours.append(QColor(kPalette[31]));
        colours.append(QColor(1, 2, 3));
        const QList<int> layers = Assign(colours);
        for (int i = 0; i < 30; ++i)
            QCOMPARE(layers.at(i), i);
        // The surplus shares layer 29: no layer was left for the third pass.
        QCOMPARE(layers.mid(30), (QList<int>{29, 29, 29}));
    }

    void surplusSharesTheLayerGivenLast()
    {
        AppPrefsScope prefs;
        prefs.prefs.LooseColorMatch = false;
        // Layers 0 to 28 taken by their own colours; three colours far from
        // every free layer: the first takes the only free layer 29, the
        // others share it.
        QList<QColor> colours;
        for (int i = 0; i < 29; ++i)
            colours.append(QColor(kPalette[i]));
        colours.append(QColor(0x40, 0xff, 0xff));
        colours.append(QColor(0x20, 0x20, 0x60));
        colours.append(QColor(0x60, 0x20, 0x20));
        const QList<int> layers = Assign(colours);
        QCOMPARE(layers.mid(29), (QList<int>{29, 29, 29}));
    }

    void bitmapsTakeImageLayers()
    {
        AppPrefsScope prefs;
        ColourTable table;
        BitmapShape bitmap;
        PathShape path;
        table.AddShapeColor(QColor(kPalette[4]), &bitmap);
        table.AddShapeColor(QColor(kPalette[4]), &path);
        table.AssignColorLayers();
        QCOMPARE(bitmap.layer, GetCutSetting(4, true));
        QCOMPARE(path.layer, GetCutSetting(4, false));
        QVERIFY(bitmap.layer != path.layer);
    }
};

QTEST_MAIN(TestTranslatorRegistry)
#include "tst_translatorregistry.moc"
