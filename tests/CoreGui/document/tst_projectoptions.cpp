/*
 * Checks how UIPrefsRecord and AutoFeedPrefs are built, copied and compared. Tests that make a
 * UIPrefsRecord open an AppPrefsScope first, because the record's constructors and its comparison
 * depend on the preferences in force at that moment, not just on stored fields. A device set
 * through SetCurrentDevice also takes part when a record is built. Comparison is therefore tried
 * in both directions, and again after a preference changes.
 */
#include "CoreGui/document/ProjectOptions.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/TestSupport.h"

#include <QtTest>

#include <limits>

class TestProjectOptions : public QObject
{
    Q_OBJECT

private slots:
    // The current device is a global pointer, and one test points it at a local DeviceRecord, so
    // each test starts with it cleared.
    void init() { SetCurrentDevice(nullptr); }

    // The preference "Optimize_CutSelected" on, the record's own flag off.
    void copyTakesEffectiveSelection()
    {
        AppPrefsScope scope;
        scope.prefs.Optimize_CutSelected = true;
        UIPrefsRecord source;
        source.Optimize_CutSelected = false;
        const UIPrefsRecord copy(source);
        QVERIFY(copy.Optimize_CutSelected);
        QVERIFY(copy == source);
        // The results fit a comparison that takes the left flag as stored and the right one with
        // the preference applied: true against true above, false against true here. Swapping the
        // operands can therefore change the answer.
        QVERIFY(!(source == copy));

        // Assignment copies the flag as stored.
        UIPrefsRecord assigned;
        assigned = source;
        QVERIFY(!assigned.Optimize_CutSelected);
    }

    void symmetricWithoutSelectionPreferences()
    {
        AppPrefsScope scope;
        UIPrefsRecord source;
        source.Optimize_UseSelectedOrigin = true;
        source.Optimize_OverlapDist = 0.25f;
        const UIPrefsRecord copy(source);
        QVERIFY(copy == source);
        QVERIFY(source == copy);

        // Preferences that are not fields of the record change nothing.
        scope.prefs.Optimize_OptimizeCuts = !scope.prefs.Optimize_OptimizeCuts;
        scope.prefs.Optimize_CutPriority = !scope.prefs.Optimize_CutPriority;
        QVERIFY(copy == source);

        // A selection preference switched on after the copy shows.
        scope.prefs.Optimize_CutSelected = true;
        QVERIFY(!(copy == source));
    }

    void fieldsCompare_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("by layer -1 against 0") << 0;
        QTest::newRow("direction") << 1;
        QTest::newRow("a flag") << 2;
        QTest::newRow("start mode") << 3;
        QTest::newRow("anchor") << 4;
        QTest::newRow("overlap distance") << 5;
    }

    void fieldsCompare()
    {
        QFETCH(int, field);
        AppPrefsScope scope;
        UIPrefsRecord a;
        // Equal before the switch, so the inequality found afterwards comes from the one field the
        // row changes.
        UIPrefsRecord b(a);
        QVERIFY(b == a);
        switch (field)
        {
        case 0:
            a.Optimize_ByLayer = -1;
            b.Optimize_ByLayer = 0;
            break;
        case 1:
            b.Optimize_WhichDirection = a.Optimize_WhichDirection + 1;
            break;
        case 2:
            b.Optimize_HideBacklash = !a.Optimize_HideBacklash;
            break;
        case 3:
            b.CutOrigin = a.CutOrigin + 1;
            break;
        case 4:
            b.AlignV = a.AlignV + 1;
            break;
        default:
            // A step this small must still count as a difference; a comparison with a tolerance of
            // 0.01 would fail here.
            b.Optimize_OverlapDist = a.Optimize_OverlapDist + 0.001f;
            break;
        }
        QVERIFY(!(a == b));
        QVERIFY(!(b == a));
    }

    void overlapDistanceComparesAsFloat()
    {
        AppPrefsScope scope;
        UIPrefsRecord a;
        UIPrefsRecord b(a);
        a.Optimize_OverlapDist = 0.0f;
        // The two zeros differ in their sign bit but are equal as floats, so comparing the records
        // byte by byte would fail.
        b.Optimize_OverlapDist = -0.0f;
        QVERIFY(a == b);
        a.Optimize_OverlapDist = std::numeric_limits<float>::quiet_NaN();
        const UIPrefsRecord same(a);
        QVERIFY(!(same == a)); // a NaN equals nothing, itself included
    }

    void builtFromThePreferences()
    {
        AppPrefsScope scope;
        scope.prefs.Optimize_ByGroup = 3;
        scope.prefs.Optimize_UseSelectedOrigin = true;
        DeviceRecord device;
        device.settings.insert("AlignH", 1);
        scope.prefs.AlignH = 2;
        SetCurrentDevice(&device);
        const UIPrefsRecord record;
        // Cleared before the checks, since a failing check returns at once and would leave the
        // global pointing at the destroyed local device.
        SetCurrentDevice(nullptr);
        QCOMPARE(record.Optimize_ByGroup, 3);
        QVERIFY(record.Optimize_UseSelectedOrigin);
        QCOMPARE(record.AlignH, 1);
        // The preference was 2; by the time the record exists, the device's 1 has replaced it
        // there as well.
        QCOMPARE(scope.prefs.AlignH, 1);
    }

    void feederRecords()
    {
        const AutoFeedPrefs defaults;
        QVERIFY(AutoFeedPrefs() == defaults);
        QCOMPARE(defaults.Feeder_RepeatCount, 1);
        QCOMPARE(defaults.Feeder_DistanceType, qint32(AutoFeedPrefs::JOB_HEIGHT));

        AutoFeedPrefs other;
        other.Feeder_RepeatCount = 2;
        QVERIFY(!(other == defaults));
        other = defaults;
        // Negative zero equals the default only if the default is zero and the fields are compared
        // as floats.
        other.Feeder_ManualDistance = -0.0f;
        other.Feeder_DistanceAdjust = -0.0f;
        QVERIFY(other == defaults);
        other.Feeder_FeedDelay = true;
        QVERIFY(!(other == defaults));
        other = defaults;
        other.Feeder_DistanceAdjust = std::numeric_limits<float>::quiet_NaN();
        // Comparing a record with itself must still look at the fields; a shortcut on equal
        // addresses would answer true.
        QVERIFY(!(other == other));
    }
};

QTEST_GUILESS_MAIN(TestProjectOptions)
#include "tst_projectoptions.moc"
