/*
 * Tests how a numeric entry turns typed text into a number in its current units and how it shows
 * that number again. The data-driven tests feed expressions through Evaluate() or, by Commit(),
 * through a Return key press; the others call the entry directly and compare both its text and its
 * value, since a typed text can differ from the stored number. Each test builds its own entries,
 * which start in millimetres. The decimal and group separators are process-wide instead, so the
 * test that changes them holds a SeparatorGuard.
 */
#include "widgets/QNumEntry.h"

#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

namespace
{
// Types the text into the entry's line edit and commits it with Return.
void Commit(QNumEntry& entry, const QString& text)
{
    entry.lineEdit()->setText(text);
    entry.lineEdit()->setFocus();
    QTest::keyClick(entry.lineEdit(), Qt::Key_Return);
}

// Formats through the default QLocale, so an expected text takes the same decimal point and
// grouping as the locale the test runs in.
QString Fixed(double v, int decimals)
{
    return QLocale().toString(v, 'f', decimals);
}

// Restores the process-wide separators whatever a test does.
struct SeparatorGuard
{
    // Read when the guard is constructed, so a test must make it before assigning the globals. A
    // failing QCOMPARE returns from the test at once, and the destructor still puts the separators
    // back.
    QChar point = LocaleDecimalPoint;
    QChar group = LocaleGroupSeparator;
    ~SeparatorGuard()
    {
        LocaleDecimalPoint = point;
        LocaleGroupSeparator = group;
    }
};
} // namespace

class TestQNumEntry : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot's _data partner first and then the slot once for each row, so the
    // columns added there must match the QFETCH names and types here.
    void evaluate_data();
    void evaluate();
    void commit_data();
    void commit();
    void failedCommitKeepsValueAndText_data();
    void failedCommitKeepsValueAndText();
    void localeSeparators_data();
    void localeSeparators();
    void switchingUnits();
    void conversions();
    void rangesPerUnit();
    void stepping();
    void suffix();
    void backTabAndShortcuts();
};

void TestQNumEntry::evaluate_data()
{
    // Handed to setUnits() as a plain int: rows with 0 are read in millimetres, 1 in inches and 2
    // as plain numbers.
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");

    QTest::newRow("mm: 2in") << 0 << "2in" << true << 50.8;
    // A foot is 12 inches: 1 x 12 x 25.4 = 304.8.
    QTest::newRow("mm: 1ft") << 0 << "1ft" << true << 304.8;
    QTest::newRow("mm: 3 foot mark") << 0 << "3'" << true << 914.4;
    QTest::newRow("mm: 6 inch mark") << 0 << "6\"" << true << 152.4;
    QTest::newRow("mm: 1cm+1mm") << 0 << "1cm+1mm" << true << 11.0;
    QTest::newRow("mm: 10+5") << 0 << "10+5" << true << 15.0;
    QTest::newRow("mm: 3*12.5") << 0 << "3*12.5" << true << 37.5;
    QTest::newRow("mm: 2in+5mm") << 0 << "2in+5mm" << true << 55.8;
    // The unit applies to the whole bracket: (1+1) x 25.4 = 50.8, not 1 + 25.4.
    QTest::newRow("mm: bracket then in") << 0 << "(1+1)in" << true << 50.8;
    QTest::newRow("mm: 50%") << 0 << "50%" << true << 50.0;
    QTest::newRow("mm: sin(0) keeps its in") << 0 << "sin(0)" << true << 0.0;
    QTest::newRow("mm: in opening the text stays") << 0 << "in" << false << 0.0;
    QTest::newRow("mm: MM is no unit") << 0 << "MM" << false << 0.0;
    QTest::newRow("mm: In is no unit") << 0 << "2In" << false << 0.0;
    QTest::newRow("mm: 1/0") << 0 << "1/0" << false << 0.0;
    QTest::newRow("mm: 0/0") << 0 << "0/0" << false << 0.0;
    QTest::newRow("mm: sqrt(-1)") << 0 << "sqrt(-1)" << false << 0.0;
    QTest::newRow("mm: word") << 0 << "abc" << false << 0.0;
    QTest::newRow("mm: empty") << 0 << "" << false << 0.0;
    QTest::newRow("mm: outside Latin-1") << 0 << QString::fromUtf8("2\u20ac") << false << 0.0;
    QTest::newRow("mm: group commas dropped") << 0 << "1,250.5" << true << 1250.5;
    QTest::newRow("in: 25.4mm") << 1 << "25.4mm" << true << 1.0;
    QTest::newRow("in: 1ft") << 1 << "1ft" << true << 12.0;
    QTest::newRow("in: 2in") << 1 << "2in" << true << 2.0;
    QTest::newRow("in: 2.54cm") << 1 << "2.54cm" << true << 1.0;
    QTest::newRow("in: 50%") << 1 << "50%" << true << 50.0;
    // Only plain numbers treat % as an operator: 7 = 2 x 3 + 1 leaves 1, while the millimetre and
    // inch rows read 50% as 50.
    QTest::newRow("plain: 7%3 is a remainder") << 2 << "7%3" << true << 1.0;
    QTest::newRow("plain: 2mm fails") << 2 << "2mm" << false << 0.0;
    QTest::newRow("plain: 2*3") << 2 << "2*3" << true << 6.0;
}

void TestQNumEntry::evaluate()
{
    QFETCH(int, units);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, expected);

    QNumEntry entry;
    entry.setUnits(units);
    const QNumEntry::Evaluation e = entry.Evaluate(text);
    QCOMPARE(e.ok, ok);
    // Failing rows carry 0.0 only to fill the column. The tolerance leaves room for single
    // precision: near 914.4 neighbouring floats are about 0.00006 apart.
    if (ok)
        QVERIFY2(std::fabs(double(e.value) - expected) < 1e-4,
                 qPrintable(QStringLiteral("%1 gave %2").arg(text).arg(double(e.value))));
}

void TestQNumEntry::commit_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("shown");

    QTest::newRow("2in in mm") << 0 << "2in" << 50.8 << Fixed(50.8, 2);
    // Above the default maximum: the maximum, with two decimals.
    QTest::newRow("1e8 clamps") << 0 << "1e8" << 10000000.0 << Fixed(10000000.0, 2);
    QTest::newRow("below zero clamps") << 0 << "-5" << 0.0 << Fixed(0.0, 2);
    // 1e300 is a finite double but far above the largest float, about 3.4e38; it still has to end
    // at the maximum, whereas 1/0 is rejected.
    QTest::newRow("beyond float range clamps") << 0 << "1e300" << 10000000.0 << Fixed(10000000.0, 2);
    QTest::newRow("inches show four decimals") << 1 << "1ft" << 12.0 << Fixed(12.0, 4);
}

void TestQNumEntry::commit()
{
    QFETCH(int, units);
    QFETCH(QString, text);
    QFETCH(double, expected);
    QFETCH(QString, shown);

    QNumEntry entry;
    entry.setUnits(units);
    entry.show();
    QSignalSpy finished(&entry, &QAbstractSpinBox::editingFinished);
    Commit(entry, text);
    QVERIFY(finished.count() >= 1);
    QCOMPARE(entry.lineEdit()->text(), shown);
    // Rounded to float first: 50.8 becomes about 50.7999992, which differs from the double 50.8 by
    // more than QCOMPARE allows.
    QCOMPARE(double(entry.value()), double(float(expected)));
}

void TestQNumEntry::failedCommitKeepsValueAndText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("word") << "abc";
    QTest::newRow("division by zero") << "1/0";
}

void TestQNumEntry::failedCommitKeepsValueAndText()
{
    QFETCH(QString, text);
    QNumEntry entry;
    entry.show();
    entry.setValue(12.5f);
    QSignalSpy finished(&entry, &QAbstractSpinBox::editingFinished);
    Commit(entry, text);
    // A rejected text still ends the edit, so editingFinished alone does not tell a listener that
    // the value changed.
    QVERIFY(finished.count() >= 1);
    QCOMPARE(entry.lineEdit()->text(), text);
    QCOMPARE(entry.value(true), 12.5f);
    // Compared again after value(true), because reading the value must not put 12.5 back over the
    // rejected text.
    QCOMPARE(entry.lineEdit()->text(), text);
}

void TestQNumEntry::localeSeparators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("comma is the decimal point") << "1,5" << 1.5;
    // Group separators are dropped even in front of a single digit, so 1.5 becomes 15.
    QTest::newRow("point is the group separator") << "1.5" << 15.0;
    QTest::newRow("both") << "1.234,5" << 1234.5;
}

void TestQNumEntry::localeSeparators()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    SeparatorGuard guard;
    LocaleDecimalPoint = QLatin1Char(',');
    LocaleGroupSeparator = QLatin1Char('.');
    QNumEntry entry;
    const QNumEntry::Evaluation e = entry.Evaluate(text);
    QVERIFY(e.ok);
    QCOMPARE(double(e.value), double(float(expected)));
}

void TestQNumEntry::switchingUnits()
{
    QNumEntry entry;
    entry.setValue(25.4f);
    entry.setUnits(QNumEntry::Inches);
    QCOMPARE(entry.lineEdit()->text(), Fixed(1.0, 4));
    QCOMPARE(entry.value(), 1.0f);
    // The text typed counts when switching, not the stored value.
    entry.lineEdit()->setText(QStringLiteral("2"));
    entry.setUnits(QNumEntry::Millimetres);
    // The typed 2 counts as inches: 2 x 25.4 = 50.80. The stored 1 would have given 25.40.
    QCOMPARE(entry.lineEdit()->text(), Fixed(50.8, 2));

    // Into and out of plain numbers the number stays; the metric decimals show.
    entry.setUnits(QNumEntry::Inches);
    QCOMPARE(entry.lineEdit()->text(), Fixed(2.0, 4));
    entry.setUnits(QNumEntry::NoUnits);
    QCOMPARE(entry.lineEdit()->text(), Fixed(2.0, 2));
    QCOMPARE(entry.units(), int(QNumEntry::NoUnits));
    entry.setUnits(QNumEntry::Inches);
    QCOMPARE(entry.value(), 2.0f);
    // The same units again change nothing, not even a typed text.
    entry.lineEdit()->setText(QStringLiteral("3"));
    entry.setUnits(QNumEntry::Inches);
    QCOMPARE(entry.lineEdit()->text(), QStringLiteral("3"));
}

void TestQNumEntry::conversions()
{
    QNumEntry entry;
    entry.setUnits(QNumEntry::Inches);
    entry.setValueInUnits(50.8f, QNumEntry::Millimetres);
    QCOMPARE(entry.value(), 2.0f);
    QCOMPARE(entry.valueInUnits(QNumEntry::Millimetres), 50.8f);
    QCOMPARE(entry.valueInUnits(QNumEntry::Inches), 2.0f);
    // NoUnits means no conversion in both directions: the 2 comes back as it stands, and the 3 set
    // below is taken as 3 inches.
    QCOMPARE(entry.valueInUnits(QNumEntry::NoUnits), 2.0f);
    entry.setValueInUnits(3.0f, QNumEntry::NoUnits);
    QCOMPARE(entry.value(), 3.0f);

    entry.setUnits(QNumEntry::Millimetres);
    entry.setValueInUnits(1.0f, QNumEntry::Inches);
    QCOMPARE(entry.value(), 25.4f);
    QCOMPARE(entry.valueInUnits(QNumEntry::Inches), 1.0f);
}

void TestQNumEntry::rangesPerUnit()
{
    QNumEntry entry;
    entry.setValue(500.0f);
    // Setting a range neither clamps nor reformats.
    entry.setRange(0.0f, 100.0f, 0.5f, 1, QNumEntry::Millimetres);
    QCOMPARE(entry.lineEdit()->text(), Fixed(500.0, 2));
    entry.setRange(0.0f, 2.0f, 0.1f, 3, QNumEntry::Inches);
    entry.setRange(-1.0f, 1.0f, 1.0f, 0, 7); // no such units: stored nowhere
    // Still the millimetre range from the first call: neither the inch range nor the one for units
    // 7 may leak into the units in use.
    QCOMPARE(entry.minimum(), 0.0f);
    QCOMPARE(entry.decimals(), 1);

    entry.setValue(500.0f);
    QCOMPARE(entry.value(), 100.0f);
    QCOMPARE(entry.lineEdit()->text(), Fixed(100.0, 1));
    entry.setUnits(QNumEntry::Inches); // 100 mm is 3.937 in, above 2
    QCOMPARE(entry.value(), 2.0f);
    QCOMPARE(entry.lineEdit()->text(), Fixed(2.0, 3));
    QCOMPARE(entry.singleStep(), 0.1f);
    const int width = entry.minimumWidth();
    entry.setRange(0.0f, 123456789.0f, 1.0f, 2, QNumEntry::Millimetres);
    // Inches are in use here, yet the longer millimetre maximum widens the entry, so its width
    // must allow for units not currently shown.
    QVERIFY(entry.minimumWidth() > width);
}

void TestQNumEntry::stepping()
{
    QNumEntry entry;
    entry.setRange(0.0f, 10.0f, 2.5f, 2, QNumEntry::Millimetres);
    entry.setValue(5.0f);
    QSignalSpy finished(&entry, &QAbstractSpinBox::editingFinished);
    entry.stepBy(1);
    QCOMPARE(entry.value(), 7.5f);
    QCOMPARE(finished.count(), 1);
    entry.stepBy(3);
    // 7.5 + 3 x 2.5 = 15 is cut to the maximum of 10, and three steps in one call report once.
    QCOMPARE(entry.value(), 10.0f);
    QCOMPARE(finished.count(), 2);
    // At the maximum: stays there and still reports.
    QCOMPARE(entry.stepEnabled() & QAbstractSpinBox::StepUpEnabled, QAbstractSpinBox::StepNone);
    QVERIFY(entry.stepEnabled() & QAbstractSpinBox::StepDownEnabled);
    entry.stepBy(1);
    QCOMPARE(entry.value(), 10.0f);
    QCOMPARE(finished.count(), 3);
    // Stepping starts from the typed text.
    entry.lineEdit()->setText(QStringLiteral("1+1"));
    entry.stepBy(-1);
    // 1+1 gives 2, and 2 - 2.5 = -0.5 is cut to the minimum, 0.
    QCOMPARE(entry.lineEdit()->text(), Fixed(0.0, 2));
    QCOMPARE(entry.stepEnabled() & QAbstractSpinBox::StepDownEnabled, QAbstractSpinBox::StepNone);

    // A text that does not evaluate: nothing happens and nothing steps.
    entry.setValue(4.0f);
    finished.clear();
    entry.lineEdit()->setText(QStringLiteral("oops"));
    QCOMPARE(entry.stepEnabled(), QAbstractSpinBox::StepNone);
    entry.stepBy(1);
    QCOMPARE(entry.lineEdit()->text(), QStringLiteral("oops"));
    QCOMPARE(finished.count(), 0);
    // With a text that cannot be read, value() falls back to the last good number.
    QCOMPARE(entry.value(), 4.0f);
}

void TestQNumEntry::suffix()
{
    QNumEntry entry;
    entry.setValue(50.0f);
    entry.setSuffix(QStringLiteral("%"));
    QCOMPARE(entry.lineEdit()->text(), Fixed(50.0, 2) + QStringLiteral("%"));
    // The shown text still reads back (a "%" counts 1).
    QCOMPARE(entry.value(), 50.0f);
    entry.setSuffix(QString());
    QCOMPARE(entry.lineEdit()->text(), Fixed(50.0, 2));
}

void TestQNumEntry::backTabAndShortcuts()
{
    QWidget row;
    auto* before = new QNumEntry(&row);
    auto* entry = new QNumEntry(&row);
    entry->setBackTabTarget(before);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // Keyboard focus needs an active window, and the window system may grant it late, hence the
    // waiting checks.
    row.activateWindow();
    entry->setFocus();
    QTRY_VERIFY(entry->hasFocus());
    QKeyEvent backTab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(QCoreApplication::sendEvent(entry, &backTab));
    QTRY_VERIFY(before->hasFocus());

    // A plain line edit claims Delete as its own; the entry leaves it to the
    // application's shortcuts.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Delete, Qt::NoModifier);
    // Events are created accepted, so without this isAccepted() would be true whether or not the
    // entry claimed the key.
    override.ignore();
    QCoreApplication::sendEvent(entry, &override);
    QVERIFY(!override.isAccepted());
    QLineEdit plain;
    QKeyEvent plainOverride(QEvent::ShortcutOverride, Qt::Key_Delete, Qt::NoModifier);
    plainOverride.ignore();
    QCoreApplication::sendEvent(&plain, &plainOverride);
    QVERIFY(plainOverride.isAccepted());
}

QTEST_MAIN(TestQNumEntry)
#include "tst_qnumentry.moc"
