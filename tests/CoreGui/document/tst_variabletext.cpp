/*
 * Checks how patterns for serial numbers, CSV fields, dates and cut settings turn into text. A
 * function ending in _data fills a table of inputs and expected text, and Qt Test runs the slot of
 * the same name without that ending once per row. The CSV and cut setting tests read program-wide
 * tables that initTestCase fills once, so their expected values change with the numbers set there.
 * Tests that switch units or the current device put them back afterwards, since later tests share
 * that state.
 */
#include "CoreGui/document/VariableText.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"

#include <QtTest>

using namespace VariableText;

class TestVariableText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void serial_data();
    void serial();
    void csv_data();
    void csv();
    void csvIgnoreEmpty_data();
    void csvIgnoreEmpty();
    void dateTime_data();
    void dateTime();
    void cutSetting_data();
    void cutSetting();
    void cutSettingDeviceName_data();
    void cutSettingDeviceName();
    void cutSettingWithoutDevice();
};

// Layer 3 is the one handed to ExpandCutSetting, while layers 5 and 0 are reached through C codes
// or the fallback. Their values differ, so a row that reads the wrong layer fails.
void TestVariableText::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QVERIFY(InitLayerTables());
    CutSubLayer& own = GetCutSetting(3)->SubLayers().first();
    own.maxPower = 60.0f;
    own.minPower = 12.5f;
    own.speed = 250.0f;
    own.frequency = 20500;
    own.numPasses = 3;
    own.interval = 0.08f;
    own.zOffset = -1.5f;
    own.QPulseWidth = 200.0f;
    GetCutSetting(3)->name = QStringLiteral("Engrave");
    GetCutSetting(5)->SubLayers().first().speed = 40.0f;
    GetCutSetting(0)->SubLayers().first().maxPower = 77.0f;
    GetCutSetting(0, true)->dpi = 300.0f;
    VariableTextSettings& vt = GetVariableTextSettings();
    // Record 0 has an empty middle column and record 1 a single column; the tests for dropped
    // lines and for other records depend on this.
    vt.rows = {QStringList{"A", "", "C"}, QStringList{"x"}};
}

void TestVariableText::cleanupTestCase()
{
    GetVariableTextSettings() = VariableTextSettings();
    FreeLayerTables();
}

void TestVariableText::serial_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ddd") << "ddd" << 5 << "5";
    QTest::newRow("0ddd") << "0ddd" << 5 << "005";
    // Only the zero directly before the codes pads: the first "0" is copied and "0dd" turns 5 into
    // "05".
    QTest::newRow("00dd: the first zero is literal") << "00dd" << 5 << "005";
    QTest::newRow("quoted prefix") << "'No. '0dddd" << 5 << "No. 0005";
    QTest::newRow("lone zero at the end") << "d-0" << 5 << "5-0";
    QTest::newRow("last digits kept") << "ddd" << 12345 << "345";
    QTest::newRow("lower hex") << "hh" << 255 << "ff";
    QTest::newRow("upper hex padded") << "0HHHH" << 255 << "00FF";
    // A pattern may hold one run of number codes; a second run replaces the whole result with this
    // message.
    QTest::newRow("two numbers") << "dd-dd" << 5 << "bad serial format";
    QTest::newRow("literal around") << "A0-ddd" << 42 << "A0-42";
    QTest::newRow("two quotes give nothing") << "x''d" << 7 << "x7";
    QTest::newRow("open quote runs to the end") << "d'dd" << 7 << "7dd";
    // Padding needs a code right after the zero; here a quote follows, so the zero is copied and
    // the value never appears.
    QTest::newRow("pending zero before a quote") << "0'x'" << 7 << "0x";
}

void TestVariableText::serial()
{
    QFETCH(QString, pattern);
    QFETCH(int, value);
    QFETCH(QString, expected);
    QCOMPARE(ExpandSerial(pattern, value), expected);
}

void TestVariableText::csv_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two fields") << "%0 %2" << 0 << "A C";
    // The pair becomes one percent sign and is used up, so the 0 after it is text and not a
    // column.
    QTest::newRow("percent pair") << "%%0" << 0 << "%0";
    QTest::newRow("missing column") << "[%9]" << 0 << "[]";
    QTest::newRow("missing row") << "[%0]" << 7 << "[]";
    QTest::newRow("negative row") << "[%0]" << -1 << "[]";
    QTest::newRow("lone percent at the end") << "A%" << 0 << "A";
    QTest::newRow("percent and a letter") << "%x" << 0 << "x";
    QTest::newRow("digits without percent") << "12" << 0 << "12";
    // The number does not fit a 32-bit int, and the result is a marker instead of the empty text
    // that a merely missing column gives.
    QTest::newRow("column too large") << "%99999999999" << 0 << "---";
    QTest::newRow("other record") << "%0%0" << 1 << "xx";
}

void TestVariableText::csv()
{
    QFETCH(QString, pattern);
    QFETCH(int, record);
    QFETCH(QString, expected);
    QCOMPARE(ExpandCsv(pattern, record, false), expected);
}

void TestVariableText::csvIgnoreEmpty_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three lines") << "%0\n%1\n%2"
                                 << "A\nC";
    // No break stands before the first line, so the one after it must go, or the text would begin
    // with a blank line.
    QTest::newRow("empty first line takes the next break") << "%1\n%0"
                                                           << "A";
    QTest::newRow("on one line nothing else goes") << "%0 %1 %2"
                                                   << "A  C";
}

void TestVariableText::csvIgnoreEmpty()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(ExpandCsv(pattern, 0, true), expected);
    // Without the option the breaks stay.
    QCOMPARE(ExpandCsv(QStringLiteral("%0\n%1\n%2"), 0, false), QStringLiteral("A\n\nC"));
}

void TestVariableText::dateTime_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("expected");
    const QDateTime newYear(QDate(2021, 1, 2), QTime(14, 5, 9));
    QTest::newRow("ISO date") << "yyyy-MM-dd" << newYear << newYear.date().toString(Qt::ISODate);
    // 2 January 2021 lies in ISO week 53 of 2020.
    QTest::newRow("week number") << "w" << newYear << "53";
    // Saturday 2 January belongs to the week from 28 December to 3 January, whose Thursday is in
    // 2020, so the year differs from the calendar year.
    QTest::newRow("week year and week") << "W" << newYear << "2020/53";
    QTest::newRow("quoted word stays") << "'week 'w" << newYear << "week 53";
    QTest::newRow("time codes") << "hh:mm:ss" << newYear << "14:05:09";
    const QDateTime summer(QDate(2024, 7, 15), QTime(8, 0));
    QTest::newRow("week without padding") << "'w'w" << summer << "w29";
}

void TestVariableText::dateTime()
{
    QFETCH(QString, pattern);
    QFETCH(QDateTime, moment);
    QFETCH(QString, expected);
    QCOMPARE(ExpandDateTime(pattern, moment), expected);
}

// For values with a unit, a capital code adds it and the small one leaves it out. The unitSystem
// column sets lengths and speeds alike: 0 shows mm and mm/sec, 1 shows mm/min and 2 shows inches.
void TestVariableText::cutSetting_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("unitSystem");
    QTest::addColumn<QString>("expected");
    QTest::newRow("max power with unit") << "P" << 0 << "60%";
    QTest::newRow("max power bare") << "p" << 0 << "60";
    QTest::newRow("a word with codes") << "Power" << 0 << "60%ower";
    QTest::newRow("a quoted word") << "'Power'" << 0 << "Power";
    QTest::newRow("name and type") << "c t" << 0 << "Engrave Cut";
    QTest::newRow("min power, passes") << "M n" << 0 << "12.5% 3";
    QTest::newRow("frequency") << "K k" << 0 << "20.5 kHz 20.5";
    QTest::newRow("pulse width") << "Q" << 0 << "200ns";
    QTest::newRow("speed in mm/sec") << "S" << 0 << "250 mm/sec";
    QTest::newRow("speed per minute") << "S" << 1 << "15000 mm/min";
    QTest::newRow("interval and Z in mm") << "I Z" << 0 << "0.08 mm -1.5 mm";
    // -1.5 mm / 25.4 = -0.0590551 inches, cut to six significant digits.
    QTest::newRow("Z in inches") << "z" << 2 << "-0.0590551";
    QTest::newRow("another vector layer") << "C5S" << 0 << "40 mm/sec";
    QTest::newRow("an image layer") << "CI0D" << 0 << "300 DPI";
    QTest::newRow("outside the list uses entry 0") << "C99P" << 0 << "77%";
    QTest::newRow("C without digits keeps the layer") << "CP" << 0 << "60%";
    // C5 holds for the codes after it, so both values come from layer 5. initTestCase sets its
    // speed of 40 but not the power of 20, which comes from the tables' initial values.
    QTest::newRow("layer stays chosen") << "C5p-s" << 0 << "20-40";
}

void TestVariableText::cutSetting()
{
    QFETCH(QString, pattern);
    QFETCH(int, unitSystem);
    QFETCH(QString, expected);
    UnitRecords& units = GetUnitRecords();
    units.length.SetUnits(unitSystem);
    units.speed.SetUnits(unitSystem);
    QCOMPARE(ExpandCutSetting(pattern, GetCutSetting(3)), expected);
    units = UnitRecords();
}

void TestVariableText::cutSettingDeviceName_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole name") << "L"
                                << "Big Laser";
    QTest::newRow("first three") << "L0,3"
                                 << "Big";
    QTest::newRow("from 4") << "L4"
                            << "Laser";
    // A start beyond the nine characters of the name counts as 0, so the length of 3 gives the
    // first word.
    QTest::newRow("start past the end") << "L20,3"
                                        << "Big";
    QTest::newRow("length past the end") << "L4,99"
                                         << "Laser";
    QTest::newRow("then text") << "[L0,1]"
                               << "[B]";
}

void TestVariableText::cutSettingDeviceName()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    DeviceRecord device;
    device.displayName = QStringLiteral("Big Laser");
    SetCurrentDevice(&device);
    // The result is kept and the pointer cleared before comparing, because QCOMPARE returns on
    // failure and would leave the program pointing at the destroyed local device.
    const QString got = ExpandCutSetting(pattern, GetCutSetting(3));
    SetCurrentDevice(nullptr);
    QCOMPARE(got, expected);
}

void TestVariableText::cutSettingWithoutDevice()
{
    QCOMPARE(ExpandCutSetting(QStringLiteral("[L0,3]"), GetCutSetting(3)), QStringLiteral("[]"));
    // Without a layer the value codes give nothing; other letters stay.
    QCOMPARE(ExpandCutSetting(QStringLiteral("P-x-c"), nullptr), QStringLiteral("-x-"));
}

QTEST_GUILESS_MAIN(TestVariableText)
#include "tst_variabletext.moc"
