/*
 * Tests how a G-code flavour gets its connection settings and block texts. Most cases build a
 * GCodeTemplateSet, hand its address to a GCodeBlocks, choose a flavour, load the default texts
 * and apply them, then read the result back from the set. The data-driven cases pin the shipped
 * values, while others write small JSON files to a temporary directory to exercise parse errors,
 * missing entries and inheritance cycles. The set is declared before the GCodeBlocks that points
 * to it, so it is destroyed after it.
 */
#include "CoreGui/laser/gcode/GCodeBlocks.h"
#include "CoreGui/laser/gcode/GCodeFlavor.h"
#include "CoreGui/laser/gcode/GCodeTemplateSet.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/TestSupport.h"

#include <QtTest>

namespace
{
// The shipped text of one block of a flavour, as compiled.
QString BlockSource(qint32 flavor, const QString& name, bool* compiled = nullptr)
{
    // The order matters: the flavour is chosen and the texts loaded before ApplyDefaults fills the
    // set, which is the only object read afterwards.
    GCodeTemplateSet set;
    GCodeBlocks blocks(&set);
    blocks.SetFlavor(flavor);
    blocks.LoadDefaults();
    blocks.ApplyDefaults(false);
    GCodeTemplate t;
    const bool found = set.GetBlock(name, t);
    // Reports true only if the block exists and its template compiled, so a missing block also
    // counts as not compiled.
    if (compiled)
        *compiled = found && t.ok;
    // The marker keeps a missing block apart from one whose text is empty, since GetBlock succeeds
    // for both shipped and blank texts.
    return found ? t.source : QStringLiteral("<none>");
}

// Returns the full path of the new file, or an empty string if it cannot be opened. The QFile
// closes as the function returns, so the bytes are flushed before the caller hands the path to a
// loader.
QString WriteFile(QTemporaryDir& dir, const char* name, const QByteArray& text)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(text);
    return path;
}

// True when the configuration carries nothing at all, which is how a flavour whose profile could
// not be resolved shows up. Every shipped flavour has at least isTextBased set, so none of them
// passes this check.
bool IsZero(const GCodeFlavorConfig& c)
{
    return !c.allowComms && !c.dwellIsMilliseconds && !c.useHardwareFlow && !c.enableDTR && !c.isTextBased &&
           c.sScale == 0 && c.baudRate == 0 && c.transferMode == 0 && c.targetBufferSize == 0;
}
} // namespace

class TestGCodeBlocks : public QObject
{
    Q_OBJECT

private slots:
    // The positions in both lists must match the order in which shippedConfigurations() gathers
    // the fields.
    void shippedConfigurations_data()
    {
        QTest::addColumn<int>("flavor");
        QTest::addColumn<QList<bool>>("flags");  // comms, dwell ms, flow, DTR, text
        QTest::addColumn<QList<int>>("numbers"); // S scale, baud, transfer, buffer
        const QList<bool> plain{false, false, false, false, true};
        const QList<int> base{1, 115200, 0, 128};
        const QList<bool> grbl{true, false, false, false, true};
        QTest::newRow("base") << 0 << plain << base;
        // Differs from base in three places: comms are allowed, the S scale is 1000 instead of 1,
        // and the buffer is 127 instead of 128.
        QTest::newRow("grbl") << 1 << grbl << QList<int>{1000, 115200, 0, 127};
        // Shares the grbl flags and numbers except for the S scale, 255 against 1000.
        QTest::newRow("grbl_m3") << 2 << grbl << QList<int>{255, 115200, 0, 127};
        QTest::newRow("grblhal as grbl") << 3 << grbl << QList<int>{1000, 115200, 0, 127};
        QTest::newRow("gerbil_stm") << 4 << QList<bool>{true, true, false, false, true}
                                    << QList<int>{1000, 230400, 0, 250};
        QTest::newRow("smoothie") << 5 << QList<bool>{true, true, true, true, true}
                                  << QList<int>{1, 115200, 0, 248};
        QTest::newRow("marlin") << 6 << QList<bool>{true, true, false, false, true}
                                << QList<int>{255, 250000, 0, 127};
        QTest::newRow("linuxcnc") << 7 << plain << base;
        QTest::newRow("uccnc") << 8 << plain << base;
        QTest::newRow("rrf") << 9 << plain << base;
        QTest::newRow("masso as base") << 10 << plain << base;
    }

    void shippedConfigurations()
    {
        QFETCH(int, flavor);
        QFETCH(QList<bool>, flags);
        QFETCH(QList<int>, numbers);
        GCodeTemplateSet set;
        GCodeBlocks blocks(&set);
        // No profile is loaded and no flavour selected first: the shipped configurations are
        // available as soon as GCodeBlocks is constructed, and FlavorConfig takes the id directly.
        const GCodeFlavorConfig c = blocks.FlavorConfig(flavor);
        // The outer parentheses stop the preprocessor from splitting the braced list at its commas
        // into extra macro arguments.
        QCOMPARE(
            (QList<bool>{c.allowComms, c.dwellIsMilliseconds, c.useHardwareFlow, c.enableDTR, c.isTextBased}),
            flags);
        QCOMPARE((QList<int>{c.sScale, c.baudRate, c.transferMode, c.targetBufferSize}), numbers);
    }

    void shippedBlocks_data()
    {
        QTest::addColumn<int>("flavor");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("text");
        // Ends with M5, whereas the grbl pierce below ends with M4. The smoothie row reuses this
        // text.
        const QString basePierce("M3\nG1 F100 S{power}\nG4 P{dwell}\nG1 S0\nG0\nM5");
        QTest::newRow("grbl_m3 tool on") << 2 << "tool_on"
                                         << "M3";
        QTest::newRow("grbl_m3 keeps grbl's pause") << 2 << "pause"
                                                    << "!";
        QTest::newRow("grbl_m3 keeps grbl's resume") << 2 << "resume"
                                                     << "~";
        QTest::newRow("grbl_m3 keeps grbl's home") << 2 << "home"
                                                   << "$H";
        // The doubled backslash makes the expected text four characters, a backslash followed by
        // x18, and not the single byte 0x18. The block source keeps the escape in written form.
        QTest::newRow("grbl abort") << 1 << "abort"
                                    << "\\x18";
        QTest::newRow("grbl fire on") << 1 << "fire_on"
                                      << "M3\nG1 F100 S{power}";
        QTest::newRow("grbl fire off") << 1 << "fire_off"
                                       << "S0\nG0\nM5";
        QTest::newRow("grbl pierce re-arms M4") << 1 << "pierce"
                                                << "M3\nG1 F100 S{power}\nG4 P{dwell}\nG1 S0\nG0\nM4";
        QTest::newRow("gerbil as grbl") << 4 << "home"
                                        << "$H";
        QTest::newRow("grblhal as grbl") << 3 << "pause"
                                         << "!";
        QTest::newRow("marlin keeps M2") << 6 << "end_cmd"
                                         << "M2";
        QTest::newRow("marlin fire on") << 6 << "fire_on"
                                        << "M106 S{power}";
        QTest::newRow("marlin fire off") << 6 << "fire_off"
                                         << "M106 S0";
        // The move has no S word, because Marlin's power travels in M106. The raster row therefore
        // expects M106 S{power} on a line ahead of this same move.
        QTest::newRow("marlin cut move") << 6 << "move_cut"
                                         << "G1 [X]{x}[Y]{y}[Z]{z}[A]{rot}[F]{speed}";
        QTest::newRow("marlin raster") << 6 << "raster"
                                       << "M106 S{power}\nG1 [X]{x}[Y]{y}[Z]{z}[A]{rot}[F]{speed}";
        QTest::newRow("marlin position") << 6 << "get_pos"
                                         << "M114";
        QTest::newRow("smoothie keeps the base pierce") << 5 << "pierce" << basePierce;
        QTest::newRow("smoothie fire") << 5 << "fire_on"
                                       << "fire {power}";
        QTest::newRow("smoothie air") << 5 << "air_off"
                                      << "M107";
        QTest::newRow("linuxcnc tool off") << 7 << "tool_off"
                                           << "M67 E0 Q0";
        QTest::newRow("uccnc dwell") << 8 << "dwell"
                                     << "G4 P{dwell}";
        QTest::newRow("rrf rapid") << 9 << "move_rapid"
                                   << "G0 [X]{x}[Y]{y}[Z]{z}[A]{rot}";
        QTest::newRow("masso as base") << 10 << "home"
                                       << "G28";
        QTest::newRow("base tool change") << 0 << "tool_change"
                                          << "T{tool}";
    }

    void shippedBlocks()
    {
        QFETCH(int, flavor);
        QFETCH(QString, block);
        QFETCH(QString, text);
        bool compiled = false;
        // The text is compared first, so a wrong or missing block fails with both texts shown
        // before the compile flag is looked at.
        QCOMPARE(BlockSource(flavor, block, &compiled), text);
        QVERIFY(compiled);
    }

    void everyFlavourCompiles()
    {
        for (qint32 id = 0; id < GCodeFlavor_Count; ++id)
        {
            GCodeTemplateSet set;
            GCodeBlocks blocks(&set);
            blocks.SetFlavor(id);
            blocks.LoadDefaults();
            // Passing true leaves user texts out, so only shipped texts are judged.
            blocks.ApplyDefaults(true);
            // On failure the message lists the names of the blocks that did not compile.
            QVERIFY2(set.allCompiled, qPrintable(set.compileErrors.keys().join(' ')));
            // Each flavour must end up with the full 24 blocks, however few of them it words
            // itself. Adding or removing a block means changing this number.
            QCOMPARE(set.compiled.size(), 24);
        }
    }

    void userBlocks()
    {
        GCodeTemplateSet set;
        GCodeBlocks blocks(&set);
        blocks.SetFlavor(GCodeFlavor_Grbl);
        // The set learns the flavour id from SetFlavor itself, before any texts are loaded.
        QCOMPARE(set.flavorId, qint32(GCodeFlavor_Grbl));
        // Three cases: a replacement for a known block, a name no block has, and an empty text.
        blocks.customBlocks = {{"raster", "G1 [X]{x}[S]{power}"}, {"nowhere", "M0"}, {"home", ""}};
        blocks.LoadDefaults();
        blocks.ApplyDefaults(false);
        GCodeTemplate t;
        QVERIFY(set.GetBlock("raster", t));
        QCOMPARE(t.source, QString("G1 [X]{x}[S]{power}"));
        // A user text only replaces an existing block. An unknown name does not create one.
        QVERIFY(!set.GetBlock("nowhere", t));
        // The defaults alone leave the user's texts out.
        blocks.ApplyDefaults(true);
        // The block is still found although its text is now empty: grbl has a raster block with
        // nothing in it, so GetBlock's result says nothing about the content.
        QVERIFY(set.GetBlock("raster", t));
        QVERIFY(t.source.isEmpty());
    }

    void storeUserBlocks()
    {
        GCodeTemplateSet set;
        GCodeBlocks blocks(&set);
        blocks.SetFlavor(GCodeFlavor_Grbl);
        blocks.LoadDefaults();
        blocks.ApplyDefaults(false);
        DeviceRecord device;
        device.settings.insert("GCodeBlocks", QJsonObject{{"pause", "old"}, {"resume", "gone"}});
        // The new map replaces the stored object and is not merged into it, so resume disappears
        // although nothing mentions it. Of the four entries, pause and ghost are stored, while
        // tool_on and the empty home are not.
        blocks.StoreUserBlocks({{"tool_on", "M4"}, {"home", ""}, {"pause", "!!"}, {"ghost", "M0"}}, &device);
        QCOMPARE(device.settings.value("GCodeBlocks").toObject(),
                 (QJsonObject{{"pause", "!!"}, {"ghost", "M0"}}));
        GCodeTemplate t;
        // The set already holds the new text, with no further ApplyDefaults call.
        QVERIFY(set.GetBlock("pause", t));
        QCOMPARE(t.source, QString("!!"));
        // The shipped text stays beside the override, so it can still be shown or restored.
        QCOMPARE(t.defaultText, QString("!"));
        QVERIFY(set.GetBlock("home", t));
        QCOMPARE(t.source, QString("$H")); // an empty text never blanks a block
    }

    void flavourNames()
    {
        // Base has an empty key, and an id past the last flavour gives an empty name, not an
        // error.
        QCOMPARE(GCodeBlocks::FlavorKey(0), QString());
        QCOMPARE(GCodeBlocks::FlavorName(11), QString());
        QCOMPARE(GCodeBlocks::FlavorKey(1), QString("grbl"));
        QCOMPARE(GCodeBlocks::FlavorName(9), QString("Duet / RRF"));
        QCOMPARE(GCodeBlocks::FlavorKey(10), QString("masso"));
        // Only id 2, grbl_m3, starts without variable power.
        for (qint32 id = 0; id <= 10; ++id)
            QCOMPARE(GCodeBlocks::DefaultVariablePower(id), id != 2);
    }

    void brokenResources()
    {
        QTemporaryDir dir;
        // The value after "config" is missing, so parsing stops inside the object.
        const QByteArray broken("{\"base\": {\"config\": }}");
        QJsonParseError reference;
        // Qt parses the same bytes here to supply the expected offset and error text, which keeps
        // the test independent of Qt's wording.
        QJsonDocument::fromJson(broken, &reference);
        const QString profiles = WriteFile(dir, "profiles.json", broken);
        const QString defaults = WriteFile(dir, "defaults.json", broken);

        MessageCapture capture(false);
        GCodeTemplateSet set;
        GCodeBlocks blocks(&set);
        blocks.InitFlavors(profiles);
        blocks.LoadDefaults(defaults);
        blocks.ApplyDefaults(false);
        const QStringList texts = capture.Texts();
        // Each of the three calls above must log exactly one message. Checking the count first
        // also makes the indexing below valid.
        QCOMPARE(texts.size(), 3);
        QVERIFY2(texts[0].startsWith("Error parsing custom gcode profiles:"), qPrintable(texts[0]));
        QVERIFY2(texts[0].endsWith(QString::number(reference.offset)), qPrintable(texts[0]));
        QVERIFY(texts[0].contains(reference.errorString()));
        QVERIFY(texts[1].startsWith("Error parsing custom gcode defaults:"));
        QCOMPARE(texts[2], QString("No base default gcode blocks found!"));
        // A failed parse does not leave the shipped configurations in place: each flavour now
        // reads as all zero.
        for (qint32 id = 0; id < GCodeFlavor_Count; ++id)
            QVERIFY(IsZero(blocks.FlavorConfig(id)));
        QVERIFY(set.compiled.isEmpty());

        // A resource that cannot be read fails the same way.
        capture.Clear();
        // value(0) yields an empty string when nothing was logged, so a silent failure fails the
        // check and does not index past the end.
        blocks.LoadProfiles(dir.filePath("missing.json"));
        QVERIFY(capture.Texts().value(0).startsWith("Error parsing custom gcode profiles:"));
    }

    void flavourWithoutDefaults()
    {
        QTemporaryDir dir;
        // Base and grbl have entries here but masso has none.
        const QString defaults = WriteFile(dir, "defaults.json", R"({"base": {"blocks": {"home": "G28"}},
            "grbl": {"inherits": "base", "blocks": {"home": "$H"}}})");
        GCodeTemplateSet set;
        GCodeBlocks blocks(&set);
        blocks.SetFlavor(GCodeFlavor_Masso);
        blocks.LoadDefaults(defaults);
        blocks.ApplyDefaults(false);
        // Base is not a fallback for a flavour without its own entry: base's G28 is not taken
        // over, and expanding the block reports failure.
        QVERIFY(set.compiled.isEmpty());
        GCodeVarTable vars;
        QByteArray out;
        QVERIFY(!set.ExpandBlock("home", out, vars, false));
    }

    void inheritanceCycleIsRefused()
    {
        QTemporaryDir dir;
        // Covers a cycle of two (grbl and grbl_m3), a flavour inheriting itself (marlin), a chain
        // that runs into a cycle (linuxcnc) and a sound chain (smoothie).
        const QString profiles = WriteFile(dir, "profiles.json", R"({
            "base": {"config": {"BaudRate": 115200}},
            "grbl": {"inherits": "grbl_m3", "config": {"S_Scale": 1000}},
            "grbl_m3": {"inherits": "grbl", "config": {"S_Scale": 255}},
            "marlin": {"inherits": "marlin", "config": {"S_Scale": 255}},
            "linuxcnc": {"inherits": "grbl", "config": {}},
            "smoothie": {"inherits": "base", "config": {"TargetBufferSize": 248}}})");
        MessageCapture capture(false);
        GCodeTemplateSet set;
        GCodeBlocks blocks(&set);
        blocks.InitFlavors(profiles);
        QVERIFY(!capture.Texts().isEmpty());
        QVERIFY2(capture.Texts().join('|').contains("inherits itself"),
                 qPrintable(capture.Texts().join('|')));
        // Refusal is complete: grbl does not even keep the S_Scale of 1000 from its own entry.
        QVERIFY(IsZero(blocks.FlavorConfig(GCodeFlavor_Grbl)));
        QVERIFY(IsZero(blocks.FlavorConfig(GCodeFlavor_GrblM3)));
        QVERIFY(IsZero(blocks.FlavorConfig(GCodeFlavor_Marlin)));
        QVERIFY(IsZero(blocks.FlavorConfig(GCodeFlavor_LinuxCnc))); // its chain leads into the cycle
        // The cycles do not harm other flavours. Smoothie gets 115200 from base and 248 from its
        // own entry.
        QCOMPARE(blocks.FlavorConfig(GCodeFlavor_Smoothie).baudRate, 115200);
        QCOMPARE(blocks.FlavorConfig(GCodeFlavor_Smoothie).targetBufferSize, 248);
    }

    void configurationFallback()
    {
        GCodeTemplateSet set;
        GCodeBlocks blocks(&set);
        // An unknown id falls back to the base configuration.
        QCOMPARE(blocks.FlavorConfig(42).baudRate, 115200); // base
        blocks.configs.clear();
        // With not even base to fall back on, the result is not the all-zero configuration: comms
        // are allowed, but no baud rate is given.
        const GCodeFlavorConfig open = blocks.FlavorConfig(1);
        QVERIFY(open.allowComms);
        QCOMPARE(open.baudRate, 0);
    }
};

// These tests need no GUI, so a QCoreApplication is enough. The .moc include is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestGCodeBlocks)
#include "tst_gcodeblocks.moc"
