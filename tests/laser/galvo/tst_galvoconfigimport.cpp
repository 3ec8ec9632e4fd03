/*
 * Imports configuration files of two marking programs, EZCad and SeaCad, and checks what becomes
 * of them. Each test writes a small installation into a temporary folder, and RunImport takes its
 * markcfg through reading, correction file, summary and device record. The tests then compare the
 * raw values, the HTML summary and the resulting settings. Correction files are copied into the
 * settings folder, which is global to the process; initTestCase points it at a temporary folder
 * and cleanup empties it, so a test can count the copies. The last two tests call the key lists
 * and the section reader directly.
 */
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/galvo/GalvoConfigImport.h"

#include "support/CorrectionFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace
{
// An installation of the marking software in a temporary folder: files are
// written below it by relative path.
struct Install
{
    // The folder and all files in it go when the Install is destroyed, so it has to live until the
    // import and the checks on its files are done.
    QTemporaryDir root;

    QString Write(const QString& relative, const QByteArray& bytes) const
    {
        const QString path = root.filePath(relative);
        // Creates the folders in between, so a test can name a path such as
        // EZCad/PARAM/MarkParam.lib straight away.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A half-written fixture would make the import fail for the wrong reason, so the whole
        // test program stops here. The file is closed, and its bytes flushed, when it goes out of
        // scope at the return.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
};

// Runs the import in the order the new-device wizard does; false when the
// read fails (nothing further then).
struct Imported
{
    // Kept after the run because tests still ask it for values, ErrorText and WarningText.
    std::unique_ptr<GalvoConfigImport> importer;
    bool read = false;
    QString summary;
    // Stays a default record when the read fails or an error blocks the import.
    DeviceRecord device;
};

// With applyEvenIfBlocked the device is filled although ErrorText is set. The laserTypes test
// needs this to see which type a refused code is turned into.
Imported RunImport(const QString& path, bool seaCad, bool applyEvenIfBlocked = false)
{
    Imported r;
    if (seaCad)
        r.importer = std::make_unique<SeaCadConfig>(path);
    else
        r.importer = std::make_unique<EZCadConfig>(path);
    r.read = r.importer->Read();
    if (!r.read)
        return r;
    // The correction file has to come before the summary and the device, since an accepted one
    // supplies the name shown and replaces the field size of the markcfg. It also adds the
    // warnings the summary prints at its top.
    r.importer->ImportCorrectionFile();
    r.summary = r.importer->BuildSummary();
    // Only an error holds the import back. A warning, such as a correction file that was not
    // found, does not.
    if (r.importer->ErrorText().isEmpty() || applyEvenIfBlocked)
        r.importer->ApplyToDevice(r.device);
    return r;
}

// Renders the HTML as a reader would see it: tags vanish and entities turn back into characters.
// Text from a file that was not escaped would therefore lose its angle brackets here.
QString PlainText(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// JSON numbers are doubles, and 0.985 as a double is not equal to 0.985f. Narrowing to float first
// lets tests compare with float literals. A missing key is undefined, hence not a number, and
// stops the program as well.
float SettingFloat(const DeviceRecord& device, const char* key)
{
    const QJsonValue v = device.settings.value(QLatin1StringView(key));
    if (!v.isDouble())
        qFatal("%s is not a number", key);
    return float(v.toDouble());
}

// Hidden files are listed too, so that a leftover whose name starts with a dot is counted and
// cleaned up like the rest.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class TestGalvoConfigImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        // Has to be set before the first import, because accepted correction files are copied to
        // this folder.
        SetSettingsFolder(m_settings.path());
    }

    // Qt Test calls this after every data row as well as after every test, so copies from one row
    // do not count in the next.
    void cleanup()
    {
        for (const QString& name : FilesIn(m_settings.path()))
            QFile::remove(m_settings.filePath(name));
    }

    // The header must start its line and match in case, while text after it does no harm. Each
    // program takes its own header: [LMC_CFG] for EZCad, [default] for SeaCad.
    void sectionHeaderLine_data()
    {
        QTest::addColumn<bool>("seaCad");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("EZCad header") << false << QByteArray("; x\n[LMC_CFG]\nGALVOASPECT0=98.5\n") << true;
        QTest::newRow("EZCad header, text after it")
            << false << QByteArray("[LMC_CFG] v2\nGALVOASPECT0=98.5\n") << true;
        QTest::newRow("EZCad header indented")
            << false << QByteArray("  [LMC_CFG]\nGALVOASPECT0=98.5\n") << false;
        QTest::newRow("EZCad header in small letters")
            << false << QByteArray("[lmc_cfg]\nGALVOASPECT0=98.5\n") << false;
        QTest::newRow("EZCad file with the SeaCad header")
            << false << QByteArray("[default]\nGALVOASPECT0=1\n") << false;
        QTest::newRow("SeaCad header") << true << QByteArray("[default]\r\nLEN_SCALEX=90\r\n") << true;
        QTest::newRow("SeaCad file without a header") << true << QByteArray("LEN_SCALEX=90\n") << false;
    }
    void sectionHeaderLine()
    {
        QFETCH(bool, seaCad);
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        Install install;
        MessageCapture capture;
        // Both programs' texts go under the same file name, so the result depends on the content
        // and the importer class alone.
        const Imported r = RunImport(install.Write("cfg/markcfg7", text), seaCad);
        QCOMPARE(r.read, accepted);
        const QString message = seaCad ? "Invalid SeaCad Config!" : "Invalid EZCad Config!";
        QCOMPARE(capture.DebugTexts().contains(message), !accepted);
        // A refused file leaves no values behind. An accepted row has exactly one entry, which
        // also shows that the header and the comment line are not taken for entries.
        QCOMPARE(r.importer->values.isEmpty(), !accepted);
        if (accepted)
            QCOMPARE(r.importer->values.size(), 1);
    }

    void missingFileIsInvalid()
    {
        MessageCapture capture;
        // A file that cannot be opened ends with the same message as one with the wrong header.
        const Imported r = RunImport(m_settings.filePath("no-such-markcfg"), false);
        QVERIFY(!r.read);
        QVERIFY(capture.DebugTexts().contains("Invalid EZCad Config!"));
    }

    void entriesOfTheFile()
    {
        Install install;
        // One file holds the parsing cases together: a line before the header, blanks around a
        // line and before the equals sign, a repeated key, an empty value, plain text, two equals
        // signs and a second section.
        const QString path = install.Write("cfg/markcfg7", "GALVOASPECT1=1\n"
                                                           "[LMC_CFG]\n"
                                                           "GALVOASPECT0=50\n"
                                                           "  GALVOASPECT1=70  \n"
                                                           "FIELDSIZE =110\n"
                                                           "MAXPWMFREQ=60000\n"
                                                           "MAXPWMFREQ=\n"
                                                           "NAME=abc\n"
                                                           "A=B=C\n"
                                                           "CORFILE=C:\\cor\\x.cor\n"
                                                           "[OTHER]\n"
                                                           "MINPWMFREQ=1000\n"
                                                           "GALVOASPECT0=98.5\n");
        const Imported r = RunImport(path, false);
        QVERIFY(r.read);
        const QMap<QString, QVariant>& v = r.importer->values;
        // Later sections join, and the last entry of a key wins.
        QCOMPARE(v.value("GALVOASPECT0").toFloat(), 98.5f);
        // This entry stands under [OTHER], so entries are not limited to the section that
        // identifies the file.
        QCOMPARE(v.value("MINPWMFREQ").toFloat(), 1000.0f);
        // The line is trimmed, the key before "=" is not.
        QCOMPARE(v.value("GALVOASPECT1").toFloat(), 70.0f);
        QCOMPARE(v.value("FIELDSIZE ").toFloat(), 110.0f);
        QVERIFY(!v.contains("FIELDSIZE"));
        // An empty value replaces the number before it and is then dropped.
        QVERIFY(!v.contains("MAXPWMFREQ"));
        // Text that is not a number is dropped, and so is a line with two equals signs. CORFILE,
        // which names a file, keeps its text.
        QVERIFY(!v.contains("NAME"));
        QVERIFY(!v.contains("A"));
        QCOMPARE(v.value("CORFILE").toString(), QString("C:\\cor\\x.cor"));
        QCOMPARE(v.value("CORFILE").typeId(), QMetaType::QString);
        // What remains is GALVOASPECT0, GALVOASPECT1, the field size key with its blank, CORFILE
        // and MINPWMFREQ.
        QCOMPARE(v.size(), 5);

        // The key with a blank matches no row: no field size anywhere.
        QVERIFY(!r.summary.contains("Field Size"));
        QCOMPARE(r.device.width, 0.0f);
        // Percentages become factors, 98.5 to 0.985 and 70 to 0.7. Frequencies are divided by
        // 1000, so 1000 is stored as 1.
        QCOMPARE(SettingFloat(r.device, "Galvo_1_Scale"), 0.985f);
        QCOMPARE(SettingFloat(r.device, "Galvo_2_Scale"), 0.7f);
        QCOMPARE(SettingFloat(r.device, "Laser_MinFreq"), 1.0f);
        QVERIFY(!r.device.settings.contains("Laser_MaxFreq"));
        // CORFILE is set but ENABLECORFILE is not in the file, so no correction file is used.
        QVERIFY(!r.device.settings.contains("CorrectionFile"));
    }

    void ezcadFiberMachine()
    {
        Install install;
        // The library is found from the markcfg's place, in the PARAM folder beside cfg. Only its
        // [Default] section counts: the ENDTC under [Other] is ignored, and the end delay falls
        // back to 100. POLYTC is not a number and falls back to 100 too.
        install.Write("EZCad/PARAM/MarkParam.lib", "[Default]\n"
                                                   "STARTTC=55.7\n"
                                                   "LASEROFFTC=-20.9\n"
                                                   "POLYTC=abc\n"
                                                   "JUMPSPEED=3000.5\n"
                                                   "m_nMinJumpDelayTCUs=80\n"
                                                   "m_dJumpLengthLimit=12.5\n"
                                                   "[Other]\n"
                                                   "ENDTC=1\n");
        // The port flags say "low valid" while the device stores "high", so they turn round: 1 for
        // the start port gives Low and false, 0 for the door gives High and true. A port of -1 is
        // shown as None.
        const QString path = install.Write("EZCad/cfg/markcfg7", "[LMC_CFG]\n"
                                                                 "LASERTYPE=3\n"
                                                                 "m_nIPGSerialNo=0\n"
                                                                 "FIELDSIZE=110\n"
                                                                 "FIELDANGLE=90\n"
                                                                 "GALVOX=0\n"
                                                                 "GALVOASPECT0=98.5\n"
                                                                 "GALVOASPECT1=101.25\n"
                                                                 "GALVONEGATE0=1\n"
                                                                 "GALVONEGATE1=0\n"
                                                                 "GALVODISTOR0=1.02\n"
                                                                 "MAXPWMFREQ=60000\n"
                                                                 "MINPWMFREQ=1000\n"
                                                                 "m_nIPGOpenMoDelayTimeMs=0.5\n"
                                                                 "ENCO2FPK=1\n"
                                                                 "PWMTICKPERIOD=20000\n"
                                                                 "STARTMARKPORT=-1\n"
                                                                 "DOORINPORT=5\n"
                                                                 "m_nMarkStartPortLowValid=1\n"
                                                                 "m_nDoorInportLowValid=0\n"
                                                                 "m_nMarkFinishPulseTimeMs=20.8\n"
                                                                 "REDALWAYSSHOW=1\n"
                                                                 "Default_End_TC=7\n"
                                                                 "ENABLECORFILE=0\n"
                                                                 "CORFILE=D:\\lens.cor\n");
        const Imported r = RunImport(path, false);
        QVERIFY(r.read);
        QCOMPARE(r.importer->ErrorText(), QString());
        QCOMPARE(r.importer->WarningText(), QString());

        const QString& s = r.summary;
        QVERIFY(
            s.startsWith("<h4>EZCad Config Summary:</h4> Click Next if settings are correct.<br/>Otherwise "
                         "import another config or cancel.<ul>"));
        QVERIFY(s.endsWith("</ul>\n"));
        // The expected lines in the order the summary must have them. Key order means the order of
        // the setting names and not of the labels: Default_JumpSpeed comes before
        // Default_LaserOff_TC, and DoneMarkDuration follows all the Default_ keys.
        const QStringList lines = {
            "<li><b>Laser Type</b>: <span style='color:green;'><b>Fiber</b></span> </li>\n",
            "<li><b>Fiber Source Type</b>: <span style='color:blue;'><b>IPG_YLP</b></span> </li>\n",
            "<li><b>Field Size</b>: 110 mm</li>\n",
            QString::fromUtf8("<li><b>Field Angle</b>: 90 \u00b0</li>\n"),
            "<li><b>Min Freq</b>: 1 kHz</li>\n",
            "<li><b>Max Freq</b>: 60 kHz</li>\n",
            "<li><b>Open MO Delay</b>: 500 ms</li>\n",
            "<li><b>Galvo 1 is X</b>: Yes </li>\n",
            "<li><b>Galvo 1 Negate</b>: Yes </li>\n",
            "<li><b>Galvo 1 Scale</b>: 0.985 %</li>\n",
            "<li><b>Galvo 1 Bulge</b>: 1.02 </li>\n",
            "<li><b>Galvo 2 Negate</b>: No </li>\n",
            "<li><b>Galvo 2 Scale</b>: 1.0125 %</li>\n",
            "<li><b>Red Dot Always On</b>: Yes </li>\n",
            "<li><b>Start Marking Port</b>: None </li>\n",
            "<li><b>Start Mark High/Low</b>: Low </li>\n",
            "<li><b>Door Protect Switch Input</b>: 5 </li>\n",
            "<li><b>Door Protect High/Low</b>: High </li>\n",
            // The rest of the table in key order.
            "<li><b>End Delay uS</b>: 100 uS</li>\n",
            "<li><b>Jump Speed</b>: 3000.5 mm/sec</li>\n",
            "<li><b>Laser Off Delay uS</b>: -20 uS</li>\n",
            "<li><b>Laser On Delay uS</b>: 55 uS</li>\n",
            "<li><b>Max Jump Delay uS</b>: 200 uS</li>\n",
            "<li><b>Max Jump Distance</b>: 12 mm</li>\n",
            "<li><b>Min Jump Delay uS</b>: 80 uS</li>\n",
            "<li><b>Polygon Delay uS</b>: 100 uS</li>\n",
            "<li><b>Done Mark Pulse Duration (ms)</b>: 20 </li>\n",
        };
        qsizetype at = 0;
        for (const QString& line : lines)
        {
            // A missing line gives -1 and one that comes too early gives a position before at, so
            // the single comparison below catches both.
            const qsizetype found = s.indexOf(line);
            QVERIFY2(found >= at, qPrintable(line));
            at = found + line.size();
        }
        // The loop proves that each expected line is there; the count proves that there is no
        // other.
        QCOMPARE(s.count("<li>"), lines.size());
        // CO2 and tickle rows of a fiber machine, the switch and the
        // correction file while it is switched off have no line.
        QVERIFY(!s.contains("FPK") && !s.contains("Tickle") && !s.contains("COR") &&
                !s.contains("Correction"));

        const QString text = PlainText(s);
        QVERIFY2(text.contains("Galvo 1 Scale: 0.985 %"), qPrintable(text));
        QVERIFY(text.contains("Laser Type: Fiber"));

        // The device record, written out and parsed back.
        DeviceRecord device = r.device;
        // The record goes through JSON text and back, so the checks see what would be read from a
        // stored file and not just the values in memory.
        QJsonObject written;
        QVERIFY(device.WriteJson(written));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QJsonDocument(written).toJson(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.object().value("Width").toDouble(), 110.0);
        // The file gives one field size, which becomes both width and height.
        QCOMPARE(doc.object().value("Height").toDouble(), 110.0);
        const QJsonObject set = doc.object().value("Settings").toObject();
        QCOMPARE(float(set.value("Galvo_1_Scale").toDouble()), 0.985f);
        QCOMPARE(float(set.value("Galvo_2_Scale").toDouble()), 1.0125f);
        // A negate flag of 1 becomes the sign -1, and 0 becomes 1.
        QCOMPARE(set.value("Galvo_1_Sign").toDouble(), -1.0);
        QCOMPARE(set.value("Galvo_2_Sign").toDouble(), 1.0);
        QCOMPARE(set.value("Galvo_1_is_X"), QJsonValue(true));
        // The codes are translated and not copied: LASERTYPE 3 is stored as laser type 1, and
        // serial number code 0 as fiber type 2.
        QCOMPARE(set.value("Laser_Type"), QJsonValue(1));
        QCOMPARE(set.value("Laser_FiberType"), QJsonValue(2));
        QCOMPARE(set.value("Laser_MaxFreq").toDouble(), 60.0);
        QCOMPARE(set.value("Laser_OpenMODelay").toDouble(), 500.0);
        QCOMPARE(set.value("StartMarkPortBit"), QJsonValue(-1));
        QCOMPARE(set.value("DoorProtectPortBit"), QJsonValue(5));
        QCOMPARE(set.value("StartMarkBitHigh"), QJsonValue(false));
        QCOMPARE(set.value("DoorProtectBitHigh"), QJsonValue(true));
        QCOMPARE(set.value("DoneMarkDuration"), QJsonValue(20));
        QCOMPARE(set.value("FieldAngle").toDouble(), 90.0);
        // Applied although the summary does not show them.
        QCOMPARE(set.value("Laser_CO2FPKEnable"), QJsonValue(true));
        QCOMPARE(set.value("Laser_TickleFreq").toDouble(), 20.0);
        // The library replaces the markcfg's own delay, fills what it lacks
        // with the defaults and cuts fractions off the whole numbers.
        QCOMPARE(set.value("Default_End_TC"), QJsonValue(100));
        QCOMPARE(set.value("Default_LaserOn_TC"), QJsonValue(55));
        // Fractions are cut towards zero, so -20.9 gives -20 where rounding would give -21. The
        // jump speed is not a whole-number setting and keeps its 3000.5.
        QCOMPARE(set.value("Default_LaserOff_TC"), QJsonValue(-20));
        QCOMPARE(set.value("Default_Polygon_TC"), QJsonValue(100));
        QCOMPARE(set.value("Default_JumpSpeed").toDouble(), 3000.5);
        QCOMPARE(set.value("Default_MinJumpDelay"), QJsonValue(80));
        QCOMPARE(set.value("Default_MaxJumpDelay"), QJsonValue(200));
        QCOMPARE(set.value("Default_MaxJumpDistance"), QJsonValue(12));
        // With ENABLECORFILE=0 neither the switch nor the path reaches the device, although
        // CORFILE names a file.
        QVERIFY(!set.contains("EnableCorFile"));
        QVERIFY(!set.contains("CorrectionFile"));
    }

    void parameterLibrary_data()
    {
        QTest::addColumn<QString>("libraryPath");
        QTest::addColumn<QByteArray>("library");
        QTest::addColumn<bool>("delays");
        QTest::newRow("in PARAM") << "E/PARAM/MarkParam.lib" << QByteArray("[Default]\nENDTC=3\n") << true;
        // The library may also lie directly in the folder above cfg when there is no PARAM folder.
        QTest::newRow("beside, without a PARAM folder")
            << "E/MarkParam.lib" << QByteArray("[Default]\nENDTC=3\n") << true;
        QTest::newRow("without a Default section")
            << "E/PARAM/MarkParam.lib" << QByteArray("[Pens]\nENDTC=3\n") << false;
        // An empty [Default] section counts as none: the entry under [Pens] is not used, and no
        // defaults are filled in either.
        QTest::newRow("Default section without entries")
            << "E/PARAM/MarkParam.lib" << QByteArray("[Default]\n[Pens]\nENDTC=3\n") << false;
        QTest::newRow("no library") << "" << QByteArray() << false;
    }
    void parameterLibrary()
    {
        QFETCH(QString, libraryPath);
        QFETCH(QByteArray, library);
        QFETCH(bool, delays);
        Install install;
        if (!libraryPath.isEmpty())
            install.Write(libraryPath, library);
        else
            QDir().mkpath(install.root.filePath("E/PARAM"));
        // LASERTYPE=0 is a valid type that needs no fiber source, so nothing but the library can
        // affect the result.
        const QString path = install.Write("E/cfg/markcfg7", "[LMC_CFG]\nLASERTYPE=0\n");
        MessageCapture capture;
        const Imported r = RunImport(path, false);
        QVERIFY(r.read);
        QCOMPARE(r.importer->ErrorText(), QString());
        // Either all delay settings appear or none do. The jump speed stands for the settings the
        // library did not name.
        QCOMPARE(r.summary.contains("Delay uS"), delays);
        QCOMPARE(r.device.settings.contains("Default_JumpSpeed"), delays);
        if (delays)
        {
            // ENDTC=3 comes from the library. The other two values are defaults, filled in because
            // a usable [Default] section was found.
            QCOMPARE(r.device.settings.value("Default_End_TC"), QJsonValue(3));
            QCOMPARE(r.device.settings.value("Default_JumpSpeed").toDouble(), 4000.0);
            QCOMPARE(r.device.settings.value("Default_MaxJumpDistance"), QJsonValue(10));
        }
        // The debug message depends on whether the file could be opened. A library without a
        // usable section is opened, gives no delays and causes no message.
        const bool opened = !libraryPath.isEmpty();
        bool complained = false;
        for (const QString& t : capture.DebugTexts())
            complained |= t.startsWith("Couldn't open") && t.endsWith("for reading");
        QCOMPARE(complained, !opened);
    }

    // The code is what the file says, laserType what the device stores, and shown the label in the
    // summary. An empty label marks a code that blocks the import.
    void laserTypes_data()
    {
        QTest::addColumn<bool>("seaCad");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("laserType");
        QTest::addColumn<QString>("shown");
        QTest::newRow("EZCad 0 CO2") << false << 0 << 0 << "CO2";
        QTest::newRow("EZCad 1 UV") << false << 1 << 2 << "UV/YAG";
        QTest::newRow("EZCad 2 UV") << false << 2 << 2 << "UV/YAG";
        QTest::newRow("EZCad 3 fiber") << false << 3 << 1 << "Fiber";
        // Stored type 3 is refused here but accepted for SeaCad code 5 below, so the same stored
        // type can have a different outcome in each program.
        QTest::newRow("EZCad 4 SPI") << false << 4 << 3 << "";
        QTest::newRow("EZCad 7 unknown") << false << 7 << -1 << "";
        QTest::newRow("EZCad -1 unknown") << false << -1 << -1 << "";
        QTest::newRow("SeaCad 0 CO2") << true << 0 << 0 << "CO2";
        QTest::newRow("SeaCad 1 fiber") << true << 1 << 1 << "Fiber";
        QTest::newRow("SeaCad 2 fiber") << true << 2 << 1 << "Fiber";
        QTest::newRow("SeaCad 3 MOPA") << true << 3 << 1 << "Fiber";
        QTest::newRow("SeaCad 4 UV") << true << 4 << 2 << "UV";
        QTest::newRow("SeaCad 5 SPI") << true << 5 << 3 << "Fiber";
        // SeaCad codes outside 0 to 5 are treated as fiber, whereas unknown EZCad codes give -1
        // and an error.
        QTest::newRow("SeaCad 9 other") << true << 9 << 1 << "Fiber";
        QTest::newRow("SeaCad -2 other") << true << -2 << 1 << "Fiber";
    }
    void laserTypes()
    {
        QFETCH(bool, seaCad);
        QFETCH(int, code);
        QFETCH(int, laserType);
        QFETCH(QString, shown);
        Install install;
        const QByteArray text = (seaCad ? "[default]\n" : "[LMC_CFG]\n") + QByteArray("LASERTYPE=") +
                                QByteArray::number(code) + "\n";
        // The last argument applies the import despite an error; without it the rows with an empty
        // label would have no Laser_Type to compare.
        const Imported r = RunImport(install.Write("cfg/markcfg7", text), seaCad, true);
        QVERIFY(r.read);
        QCOMPARE(r.device.settings.value("Laser_Type"), QJsonValue(laserType));
        if (shown.isEmpty())
        {
            QCOMPARE(r.importer->ErrorText(), QString("No valid laser type found.<br/>"));
            QVERIFY(r.summary.contains(
                "<li><b>Laser Type</b>: <span style='color:red;'>Invalid Laser Type</span> </li>"));
            // The error is repeated in a paragraph of its own above the heading, besides the red
            // text in the laser type line.
            QVERIFY(r.summary.startsWith(
                "<p style='color:red; font-size:1.5em'><b>No valid laser type found.<br/></b></p>\n<h4>"));
        }
        else
        {
            QCOMPARE(r.importer->ErrorText(), QString());
            QVERIFY2(r.summary.contains(QString("<li><b>Laser Type</b>: <span style='color:green;'><b>%1</b>"
                                                "</span> </li>")
                                            .arg(shown)),
                     qPrintable(r.summary));
        }
    }

    // The serial code picks the source by a table: 0 gives 2, 7 gives 1, 2 gives 0 and 3 gives 4.
    // Code 14 has no entry and gives -1.
    void ezcadFiberSources_data()
    {
        QTest::addColumn<int>("laserCode");
        QTest::addColumn<int>("serial");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("stored");
        QTest::newRow("IPG YLP") << 3 << 0 << "<span style='color:blue;'><b>IPG_YLP</b></span>"
                                 << "" << 2;
        QTest::newRow("JPT") << 3 << 7 << "<span style='color:blue;'><b>JPT</b></span>"
                             << "" << 1;
        QTest::newRow("RAYCUS") << 3 << 2 << "<span style='color:blue;'><b>RAYCUS</b></span>"
                                << "" << 0;
        QTest::newRow("Quantel unsupported")
            << 3 << 3 << "<span style='color:red;'>QUANTEL_M20HF (Unsupported)</span>"
            << "Laser type QUANTEL_M20HF is not currently supported.<br/>" << 4;
        QTest::newRow("code 9 as itself")
            << 3 << 9 << "<span style='color:red;'>QUANTEL_M20EG (Unsupported)</span>"
            << "Laser type QUANTEL_M20EG is not currently supported.<br/>" << 9;
        QTest::newRow("code beyond the table")
            << 3 << 14 << "<span style='color:red;'>Invalid Laser Type</span>"
            << "No valid laser type found.<br/>" << -1;
        // Serial code 3 blocks a fiber machine, but for a CO2 or UV laser it causes neither an
        // error nor a summary line. Its translated value 4 is still stored.
        QTest::newRow("CO2 has no source") << 0 << 3 << ""
                                           << "" << 4;
        QTest::newRow("UV has no source") << 1 << 3 << ""
                                          << "" << 4;
    }
    void ezcadFiberSources()
    {
        QFETCH(int, laserCode);
        QFETCH(int, serial);
        QFETCH(QString, line);
        QFETCH(QString, error);
        QFETCH(int, stored);
        Install install;
        const QByteArray text = "[LMC_CFG]\nLASERTYPE=" + QByteArray::number(laserCode) +
                                "\nm_nIPGSerialNo=" + QByteArray::number(serial) + "\n";
        const Imported r = RunImport(install.Write("cfg/markcfg7", text), false);
        QVERIFY(r.read);
        // The expected error must be the whole text, so a second message added to it would fail
        // the row.
        QCOMPARE(r.importer->ErrorText(), error);
        if (line.isEmpty())
            QVERIFY(!r.summary.contains("Fiber Source Type"));
        else
            QVERIFY2(r.summary.contains("<li><b>Fiber Source Type</b>: " + line + " </li>"),
                     qPrintable(r.summary));
        // A blocked import applies nothing.
        if (error.isEmpty())
            QCOMPARE(r.device.settings.value("Laser_FiberType"), QJsonValue(stored));
        else
            QVERIFY(r.device.settings.isEmpty());
    }

    // The file's FIBERTYPE of 5 survives only for the CO2 and UV codes in these rows. For the
    // fiber codes the laser code decides, and 3 for MOPA is the one that gives source 1.
    void seaCadFiberSourceFollowsTheLaserCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("fiberType");
        QTest::newRow("0 CO2 keeps the file's") << 0 << 5;
        QTest::newRow("4 UV keeps the file's") << 4 << 5;
        QTest::newRow("3 MOPA") << 3 << 1;
        QTest::newRow("2 fiber") << 2 << 0;
        QTest::newRow("1 fiber") << 1 << 0;
        QTest::newRow("5 SPI") << 5 << 0;
    }
    void seaCadFiberSourceFollowsTheLaserCode()
    {
        QFETCH(int, code);
        QFETCH(int, fiberType);
        Install install;
        const QByteArray text = "[default]\nFIBERTYPE=5\nLASERTYPE=" + QByteArray::number(code) + "\n";
        const Imported r = RunImport(install.Write("seacad/default.cfg", text), true);
        QVERIFY(r.read);
        QCOMPARE(r.importer->ErrorText(), QString());
        QCOMPARE(r.device.settings.value("Laser_FiberType"), QJsonValue(fiberType));
        // The source has a summary line for MOPA alone; the other rows must not have this one.
        QCOMPARE(r.summary.contains("<li><b>Fiber Source Type</b>: MOPA </li>"), code == 3);
    }

    // SeaCad files give values for X and Y, and LEN_XYFLIP tells which galvo moves which axis.
    // With 1, galvo 1 is Y, so the Y values go to galvo 1 and the X values to galvo 2.
    void seaCadGivesAxesWhereTheDeviceGivesGalvos_data()
    {
        QTest::addColumn<int>("flip");
        QTest::newRow("galvo 1 is Y") << 1;
        QTest::newRow("galvo 1 is X") << 0;
    }
    void seaCadGivesAxesWhereTheDeviceGivesGalvos()
    {
        QFETCH(int, flip);
        Install install;
        // Each pair has different values for X and Y, so a value that ends up at the wrong galvo
        // is noticed.
        const QByteArray text = "[default]\nLEN_XYFLIP=" + QByteArray::number(flip) +
                                "\nLEN_SCALEX=90\nLEN_SCALEY=95\n"
                                "LEN_XINVERT=1\nLEN_YINVERT=0\n"
                                "LEN_BUCKETX=1.1\nLEN_BUCKETY=1.2\n"
                                "LEN_PRRLX=0.9\nLEN_PRRLY=0.8\n"
                                "LEN_TRAPEX=1.01\nLEN_TRAPEY=1.02\n"
                                "LEN_WORKSIZE=150\nSTARTMARKPORT=3\nMKENDOUTPORT=-1\n";
        const Imported r = RunImport(install.Write("seacad/default.cfg", text), true);
        QVERIFY(r.read);
        QCOMPARE(r.importer->ErrorText(), QString());
        QVERIFY(r.summary.startsWith("<h4>BSL/SeaCad Config Summary:</h4> Click Next if settings are correct."
                                     "<br/>Otherwise import another config or cancel.<ul>"));
        // The summary shows the file's values per axis.
        QVERIFY(r.summary.contains("<li><b>Galvo 1 Scale</b>: 0.9 %</li>"));
        // An output port of -1 is shown as None and stored as -1, the same as for an input port.
        QVERIFY(r.summary.contains("<li><b>Done Mark Port</b>: None </li>"));
        const bool swapped = flip == 1;
        QCOMPARE(r.device.settings.value("Galvo_1_is_X"), QJsonValue(!swapped));
        // LEN_SCALEX=90 and LEN_SCALEY=95 become 0.9 and 0.95. In the swapped row galvo 1 gets Y's
        // 0.95, although the summary above shows 0.9 for it.
        QCOMPARE(SettingFloat(r.device, "Galvo_1_Scale"), swapped ? 0.95f : 0.9f);
        QCOMPARE(SettingFloat(r.device, "Galvo_2_Scale"), swapped ? 0.9f : 0.95f);
        // LEN_XINVERT=1 makes the sign of X negative. The -1 follows the axis, to galvo 2 in the
        // swapped row and to galvo 1 in the other.
        QCOMPARE(SettingFloat(r.device, "Galvo_1_Sign"), swapped ? 1.0f : -1.0f);
        QCOMPARE(SettingFloat(r.device, "Galvo_2_Sign"), swapped ? -1.0f : 1.0f);
        QCOMPARE(SettingFloat(r.device, "Galvo_1_Bulge"), swapped ? 1.2f : 1.1f);
        QCOMPARE(SettingFloat(r.device, "Galvo_1_Skew"), swapped ? 0.8f : 0.9f);
        QCOMPARE(SettingFloat(r.device, "Galvo_2_Trapezoid"), swapped ? 1.01f : 1.02f);
        QCOMPARE(r.device.width, 150.0f);
        QCOMPARE(SettingFloat(r.device, "StartMarkPortBit"), 3.0f);
        QCOMPARE(SettingFloat(r.device, "DoneMarkPortBit"), -1.0f);
        // The file has no entry for this port, so no setting is made up for it.
        QVERIFY(!r.device.settings.contains("StartFramePortBit"));
    }

    void correctionFileIsCopiedIntoTheSettingsFolder()
    {
        Install install;
        const QByteArray cor =
            CorrectionFixtures::Version2File(595.78, 4225, [](int i, bool y) { return y ? -i : i; });
        install.Write("x.cor", cor);
        // CORFILE uses backslashes and is relative to the markcfg's folder: from EZCad/cfg two
        // levels up leads to the x.cor in the root. FIELDSIZE differs from the size in the
        // correction file, so the checks can tell which one was used.
        const QString path = install.Write("EZCad/cfg/markcfg7", "[LMC_CFG]\nLASERTYPE=0\nFIELDSIZE=100\n"
                                                                 "ENABLECORFILE=1\nCORFILE=..\\..\\x.cor\n");
        // The listing is taken before the import and compared afterwards, to show that no entry
        // was added or removed at the top of the installation.
        const QStringList installBefore =
            QDir(install.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const Imported r = RunImport(path, false);
        QVERIFY(r.read);
        QCOMPARE(r.importer->WarningText(), QString());
        QCOMPARE(r.importer->ErrorText(), QString());

        const QStringList copies = FilesIn(m_settings.path());
        QCOMPARE(copies.size(), 1);
        // The copy gets six letters or digits and an underscore in front of its old name; the
        // summary still shows the plain x.cor.
        QVERIFY2(QRegularExpression("^[A-Za-z0-9]{6}_x\\.cor$").match(copies[0]).hasMatch(),
                 qPrintable(copies[0]));
        QFile copy(m_settings.filePath(copies[0]));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), cor);
        QCOMPARE(QDir(install.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), installBefore);

        QVERIFY(r.summary.contains("<li><b>Correction File</b>: x.cor </li>"));
        // The field size comes from the accepted file.
        QVERIFY(r.summary.contains("<li><b>Field Size</b>: 110 mm</li>"));
        // 65536 / 595.78 is about 110.0003 and not exactly 110, hence the tolerance. The summary
        // shows it rounded, as 110.
        QVERIFY(qAbs(r.device.width - 65536.0f / 595.78f) < 1e-3f);
        QCOMPARE(r.device.height, r.device.width);
        QString stored;
        QVERIFY(r.device.GetSettingString(QLatin1StringView("CorrectionFile"), stored));
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link, which would make two spellings of one file differ.
        QCOMPARE(QFileInfo(stored).canonicalFilePath(), QFileInfo(copy).canonicalFilePath());
        QVERIFY(QFileInfo(stored).isAbsolute());
        // The switch only steers the import; it is not a setting of the device.
        QVERIFY(!r.device.settings.contains("EnableCorFile"));
    }

    // Two warnings are told apart. "Unable to locate" covers files that do not exist and names
    // that are refused as such; "corrupt" covers a path that exists but does not hold a usable
    // correction file.
    void correctionFileProblems_data()
    {
        QTest::addColumn<QByteArray>("corFile");
        QTest::addColumn<QString>("sourceName"); // written beside the markcfg; empty: none
        QTest::addColumn<QByteArray>("sourceBytes");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("copies");
        const QByteArray valid = CorrectionFixtures::Version2File(595.78, 0);
        QByteArray tooLarge = valid;
        // The start of the file stays valid and zeros bring it to 131073 bytes, one more than 128
        // times 1024, so it is the size that gets it refused.
        tooLarge.resize(131073, '\0');
        const QString missing =
            "Unable to locate specified COR file: %1<br/>You will have to manually load your "
            "COR file in Device Settings.<br/>";
        const QString corrupt = "Data in specified COR file appears to be corrupt:<br/>%1<br/>";
        QTest::newRow("missing") << QByteArray("nothere.cor") << "" << QByteArray()
                                 << missing.arg("nothere.cor") << 0;
        // The content is judged after copying, so this row leaves one copy behind. The file that
        // is too large and the folder are turned down earlier and leave none.
        QTest::newRow("not a correction file")
            << QByteArray("junk.cor") << "junk.cor" << QByteArray("LMC1COR_1.0 in bytes")
            << corrupt.arg("junk.cor") << 1;
        QTest::newRow("too large") << QByteArray("big.cor") << "big.cor" << tooLarge << corrupt.arg("big.cor")
                                   << 0;
        QTest::newRow("a folder") << QByteArray("sub") << "sub/inner.cor" << valid << corrupt.arg("sub") << 0;
        // In these three rows nothing usable follows the last separator, which may be a slash or a
        // backslash. The warning quotes the configured text in full and not just the last part.
        QTest::newRow("name ..") << QByteArray("lens\\..") << "" << QByteArray() << missing.arg("lens\\..")
                                 << 0;
        QTest::newRow("name .") << QByteArray("lens/.") << "" << QByteArray() << missing.arg("lens/.") << 0;
        QTest::newRow("no name") << QByteArray("lens\\") << "" << QByteArray() << missing.arg("lens\\") << 0;
        // A valid file of exactly this name lies beside the markcfg, so it is the drive letter and
        // colon that get it refused and not a missing file.
        QTest::newRow("drive in the name")
            << QByteArray("C:x.cor") << "C:x.cor" << valid << missing.arg("C:x.cor") << 0;
        // The dot ends the hex escape, so the name is x, the character 1 and then .cor. This file
        // too exists and is valid.
        QTest::newRow("control character")
            << QByteArray("x\x01.cor") << "x\x01.cor" << valid << missing.arg("x\x01.cor") << 0;
    }
    void correctionFileProblems()
    {
        QFETCH(QByteArray, corFile);
        QFETCH(QString, sourceName);
        QFETCH(QByteArray, sourceBytes);
        QFETCH(QString, warning);
        QFETCH(int, copies);
        Install install;
        if (!sourceName.isEmpty())
            install.Write("cfg/" + sourceName, sourceBytes);
        const QString path =
            install.Write("cfg/markcfg7", "[LMC_CFG]\nLASERTYPE=0\nFIELDSIZE=100\nENABLECORFILE=1\n"
                                          "CORFILE=" +
                                              corFile + "\n");
        const Imported r = RunImport(path, false);
        QVERIFY(r.read);
        QCOMPARE(r.importer->WarningText(), warning);
        // The import goes on without the file.
        QCOMPARE(r.importer->ErrorText(), QString());
        QVERIFY(
            r.summary.startsWith("<p style='color:red; font-size:1.5em'><b>" + warning + "</b></p>\n<h4>"));
        // The line quotes the configured text in escaped form, so markup characters in a file name
        // are shown as they are.
        QVERIFY(r.summary.contains("<span style='color:red;'>Invalid COR file: " +
                                   QString::fromUtf8(corFile).toHtmlEscaped() + "</span>"));
        QCOMPARE(FilesIn(m_settings.path()).size(), copies);
        QVERIFY(!r.device.settings.contains("CorrectionFile"));
        // The correction file was not accepted, so the width comes from FIELDSIZE=100.
        QCOMPARE(r.device.width, 100.0f);
    }

    // It takes both the switch and a file name for the correction file to be used; each row lacks
    // one of them.
    void switchedOffOrUnnamedCorrectionFileIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::newRow("switched off") << QByteArray("ENABLECORFILE=0\nCORFILE=x.cor\n");
        QTest::newRow("no switch") << QByteArray("CORFILE=x.cor\n");
        QTest::newRow("no file named") << QByteArray("ENABLECORFILE=1\n");
    }
    void switchedOffOrUnnamedCorrectionFileIsLeftAlone()
    {
        QFETCH(QByteArray, entries);
        Install install;
        // A valid file lies ready in every row, so if it is left alone the reason is the entries
        // and not a missing file.
        install.Write("cfg/x.cor", CorrectionFixtures::Version2File(595.78, 0));
        const Imported r =
            RunImport(install.Write("cfg/markcfg7", "[LMC_CFG]\nLASERTYPE=0\n" + entries), false);
        QVERIFY(r.read);
        // This is off in the last row too, where ENABLECORFILE is 1 but no file is named. That
        // case must not give a warning about a missing file.
        QVERIFY(!r.importer->correctionEnabled);
        QCOMPARE(r.importer->WarningText(), QString());
        QVERIFY(!r.summary.contains("COR"));
        QVERIFY(!r.summary.contains("Correction File"));
        QVERIFY(FilesIn(m_settings.path()).isEmpty());
        QVERIFY(!r.device.settings.contains("CorrectionFile"));
    }

    void valuesFromTheFileShowAsText()
    {
        Install install;
        // Accepted: the name is shown; refused: the configured text is.
        install.Write("cfg/a<i>b.cor", CorrectionFixtures::Version2File(595.78, 0));
        const Imported accepted = RunImport(
            install.Write("cfg/markcfg7", "[LMC_CFG]\nLASERTYPE=0\nENABLECORFILE=1\nCORFILE=a<i>b.cor\n"),
            false);
        QVERIFY(accepted.read);
        QCOMPARE(accepted.importer->WarningText(), QString());
        QVERIFY(accepted.summary.contains("<li><b>Correction File</b>: a&lt;i&gt;b.cor </li>"));
        // Rendered as HTML, the name must come back with its angle brackets. Had it been inserted
        // as it is, the i tag would have been swallowed.
        QVERIFY(PlainText(accepted.summary).contains("Correction File: a<i>b.cor"));

        // The second import has a folder of its own, so the file accepted above is not beside this
        // markcfg.
        const Imported refused =
            RunImport(install.Write("cfg2/markcfg7",
                                    "[LMC_CFG]\nLASERTYPE=0\nENABLECORFILE=1\nCORFILE=<b>no</b>.cor\n"),
                      false);
        QVERIFY(refused.read);
        // The slash in the closing tag also acts as a path separator, yet the messages quote the
        // whole configured text. The raw tags must appear neither in the warning paragraph nor in
        // the correction file line.
        QVERIFY(!refused.summary.contains("<b>no</b>"));
        const QString text = PlainText(refused.summary);
        QVERIFY2(text.contains("Invalid COR file: <b>no</b>.cor"), qPrintable(text));
        QVERIFY(text.contains("Unable to locate specified COR file: <b>no</b>.cor"));
    }

    void dialectKeyLists()
    {
        const QStringList& bsl = GalvoConfigKeysBsl();
        const QStringList& other = GalvoConfigKeysOther();
        // The second list has one entry more, at index 1, which has no partner. That shifts every
        // later pair by one, so the last entries are 43 and 44.
        QCOMPARE(bsl.size(), 44);
        QCOMPARE(other.size(), 45);
        QCOMPARE(bsl.first(), QString("LASERTYPE"));
        QCOMPARE(bsl.last(), QString("nRedLightOutportLowValid"));
        QCOMPARE(other.last(), QString("m_nRedLightOutportLowValid"));
        // Entries pair up: the first with the first, then entry i of the
        // first list with entry i + 1 of the second.
        QCOMPARE(bsl[1], QString("LEN_WORKSIZE"));
        // Adding or removing a key in just one list would shift all pairs behind it and assign
        // values to the wrong settings. The checks from the start to the end of the lists would
        // catch that.
        QCOMPARE(other[2], QString("FIELDSIZE"));
        QCOMPARE(bsl[8], QString("COR_FILENAME"));
        QCOMPARE(other[9], QString("CORFILE"));
        // The tickle pulse is the key the SeaCad files write.
        QCOMPARE(bsl[30], QString("OPC_PWMTICKPULSEWIDTH"));
        QCOMPARE(other[31], QString("PWMTICKPULSEWIDTH"));
    }

    void iniSections()
    {
        Install install;
        // Covers entries before the first section, a section without entries, a section that
        // appears twice, an indented header, a repeated key, a line with two equals signs and a
        // blank before the equals sign.
        const QString path = install.Write("a.ini", "top=1\n"
                                                    "[A]\n"
                                                    "x=1\n"
                                                    "[Empty]\n"
                                                    "  [A]  \n"
                                                    "y=two\n"
                                                    "z=-3.5\n"
                                                    "z=4\n"
                                                    "bad=1=2\n"
                                                    "[B]\n"
                                                    "k =v\n");
        QJsonObject out;
        QVERIFY(ReadIniSections(path, out));
        // Entries before any header go under "untitled", and the empty section is left out. The
        // second [A] replaces the first, so x is gone; within it the later z wins. Numbers are
        // stored as numbers, "two" stays text, and the line with two equals signs is dropped. The
        // key "k " keeps its blank.
        const QJsonObject expected = ParseJsonObject(R"({"untitled": {"top": 1},
                                                         "A": {"y": "two", "z": 4},
                                                         "B": {"k ": "v"}})");
        QCOMPARE(out, expected);

        // When the file cannot be opened, the caller's object must stay as it is; the message
        // written for debugging names the path.
        QJsonObject untouched{{"keep", 1}};
        MessageCapture capture;
        QVERIFY(!ReadIniSections(install.root.filePath("none.ini"), untouched));
        QCOMPARE(untouched, (QJsonObject{{"keep", 1}}));
        QCOMPARE(capture.DebugTexts().size(), 1);
        QVERIFY(capture.DebugTexts()[0].startsWith("Couldn't open"));
        QVERIFY(capture.DebugTexts()[0].contains("none.ini"));
    }
};

// PlainText uses QTextDocument, which needs a GUI application for its fonts, so the variant of
// this macro without a GUI would not do.
QTEST_MAIN(TestGalvoConfigImport)
#include "tst_galvoconfigimport.moc"
