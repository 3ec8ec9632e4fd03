/*
 * Checks the unit factors and labels, the spin-box helpers that convert values to the chosen
 * units, and the workspace setters that announce size changes. Unit tests work mainly on a local
 * Units object, while the converting spin-box tests first choose a system in the shared
 * AppGlobals, since the helpers take no unit argument. The shared choice outlives a test function,
 * so cleanup() puts it back to system 0. The workspace test registers a watcher as event receiver
 * and has to unregister it before the watcher goes out of scope.
 */
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/foundation/Workspace.h"

#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

namespace
{
// Records every lookup so the translation keys can be checked.
class KeyRecorder : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char* disambiguation, int) const override
    {
        // Qt asks for its own keys (layout direction) on installation.
        if (qstrcmp(context, "QGuiApplication") != 0)
            keys.insert(QString("%1|%2|%3").arg(context, source, disambiguation));
        // A null string means "no translation", so the lookup falls back to the source text and
        // the labels stay in English.
        return QString();
    }
    // A translator with no file loaded counts as empty, and installTranslator() returns false for
    // an empty one. Without this override the QVERIFY in translationKeys() would fail.
    bool isEmpty() const override { return false; }
    // Mutable because translate() is const. Being a set, it folds repeated lookups, such as "mm"
    // for systems 0 and 1.
    mutable QSet<QString> keys;
};

// Records the application events and what the work area held when each arrived.
class WorkspaceWatcher : public QObject
{
public:
    // Keeps a reference, so the workspace must outlive the watcher.
    explicit WorkspaceWatcher(const Workspace& ws) : ws(ws) {}
    bool event(QEvent* e) override
    {
        // Qt's own event types lie below QEvent::User and go to the base class, which keeps them
        // out of the recorded list.
        if (e->type() < QEvent::User)
            return QObject::event(e);
        types.append(int(e->type()));
        // Both sizes are copied on arrival, so a test can tell whether a setter stored its value
        // before or after sending the event.
        bedAtEvent.append(ws.bedSize);
        workAtEvent.append(ws.workAreaSize);
        return false;
    }
    const Workspace& ws;
    QList<int> types;
    QList<Point2> bedAtEvent, workAtEvent;
};

// Decimals and range come first because setValue() rounds to the current decimals and clamps to
// the current range. With a box's defaults, 100 would be cut to 99.99 and -3 to 0 before the
// helper under test saw them.
void SetupBox(QDoubleSpinBox& box, double value)
{
    box.setDecimals(6);
    box.setRange(-1e9, 1e9);
    box.setValue(value);
}
} // namespace

class TestUnits : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this after each test function and data row, also after a failed one, so a check
    // that returns early cannot leave inches selected for the next test.
    void cleanup() { GetAppGlobals().units.SetUnits(0); }

    void newUnitsIsMillimetres()
    {
        const Units u;
        QCOMPARE(u.system, 0);
        QCOMPARE(u.lengthFactor, 1.0f);
        QCOMPARE(u.speedFactor, 1.0f);
        QCOMPARE(u.lengthAbbrev, QString("mm"));
        QCOMPARE(u.lengthName, QString("millimeters"));
        QCOMPARE(u.speedName, QString("mm/sec"));
        QCOMPARE(u.shortSpeedName, QString("mm/s"));
        QCOMPARE(GetAppGlobals().units.system, 0);
        // Tests change the units through one call and the helpers read them through another, so
        // both calls must reach the same object.
        QCOMPARE(&GetAppGlobals(), &GetAppGlobals());
    }

    void systems_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<float>("lengthFactor");
        QTest::addColumn<float>("speedFactor");
        QTest::addColumn<QString>("abbrev");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("speedName");
        QTest::addColumn<QString>("shortSpeed");
        QTest::addColumn<bool>("inches");
        QTest::newRow("0 mm, mm/s") << 0 << 1.0f << 1.0f << "mm"
                                    << "millimeters"
                                    << "mm/sec"
                                    << "mm/s" << false;
        QTest::newRow("1 mm, mm/min") << 1 << 1.0f << 60.0f << "mm"
                                      << "millimeters"
                                      << "mm/min"
                                      << "mm/m" << false;
        QTest::newRow("2 in, in/s") << 2 << 0.03937008f << 0.03937008f << "in"
                                    << "inches"
                                    << "in/sec"
                                    << "in/s" << true;
        // The per-minute factor is the per-second one times 60: 0.03937008 * 60 = 2.3622048.
        QTest::newRow("3 in, in/min") << 3 << 0.03937008f << 2.3622048f << "in"
                                      << "inches"
                                      << "in/min"
                                      << "in/m" << true;
        // Systems 4 and 5 mix inch lengths with metric speeds, so the speed factor cannot be
        // derived from the length unit.
        QTest::newRow("4 in, mm/s") << 4 << 0.03937008f << 1.0f << "in"
                                    << "inches"
                                    << "mm/sec"
                                    << "mm/s" << true;
        QTest::newRow("5 in, mm/min") << 5 << 0.03937008f << 60.0f << "in"
                                      << "inches"
                                      << "mm/min"
                                      << "mm/m" << true;
    }
    // Starting from system 3 matters most for row 0: a fresh Units already holds those values, so
    // a SetUnits() that did nothing would pass. The factors are compared with == because QCOMPARE
    // lets floats differ slightly.
    void systems()
    {
        QFETCH(int, system);
        QFETCH(float, lengthFactor);
        QFETCH(float, speedFactor);
        QFETCH(QString, abbrev);
        QFETCH(QString, name);
        QFETCH(QString, speedName);
        QFETCH(QString, shortSpeed);
        QFETCH(bool, inches);
        Units u;
        u.SetUnits(3); // start from something else
        u.SetUnits(system);
        QCOMPARE(u.system, system);
        // The single-precision factors exactly.
        QVERIFY2(u.lengthFactor == lengthFactor, qPrintable(QString::number(u.lengthFactor, 'g', 9)));
        QVERIFY2(u.speedFactor == speedFactor, qPrintable(QString::number(u.speedFactor, 'g', 9)));
        QCOMPARE(u.lengthAbbrev, abbrev);
        QCOMPARE(u.lengthName, name);
        QCOMPARE(u.speedName, speedName);
        QCOMPARE(u.shortSpeedName, shortSpeed);
        // Follows the length unit alone, hence true for systems 4 and 5 although their speeds are
        // in millimetres.
        QCOMPARE(u.IsInches(), inches);
    }

    void outOfRangeStoresNumberOnly_data()
    {
        QTest::addColumn<int>("system");
        QTest::newRow("6") << 6;
        QTest::newRow("-1") << -1;
        QTest::newRow("large") << 1000;
    }
    // Outside 0..5 the number is stored, but factors and labels keep their previous values. After
    // SetUnits(3) and SetUnits(6), system is 6 while the speed factor is still 2.3622048, so
    // system must not be used as an index without a check.
    void outOfRangeStoresNumberOnly()
    {
        QFETCH(int, system);
        Units u;
        u.SetUnits(3);
        u.SetUnits(system);
        QCOMPARE(u.system, system);
        QCOMPARE(u.lengthFactor, 0.03937008f);
        QCOMPARE(u.speedFactor, 2.3622048f);
        QCOMPARE(u.lengthAbbrev, QString("in"));
        QCOMPARE(u.speedName, QString("in/min"));
        QCOMPARE(u.shortSpeedName, QString("in/m"));
    }

    void translationKeys()
    {
        KeyRecorder tr;
        QVERIFY(QCoreApplication::installTranslator(&tr));
        Units u;
        for (int s = 0; s < 6; ++s)
            u.SetUnits(s);
        // Uninstalled before the comparison, so later lookups cannot reach the recorded set.
        QCoreApplication::removeTranslator(&tr);
        // The disambiguation text is part of the key, down to its spelling. Changing one character
        // of it in the unit code makes this comparison fail.
        const QSet<QString> expected{
            "QObject|mm|abbreviation for millimeters",
            "QObject|millimeters|metric unit of measurement",
            "QObject|in|abbreviation for inches",
            "QObject|inches|imperial unit of measurement",
            "QObject|mm/sec|abbreviation for millmeters per second",
            "QObject|mm/s|abbreviation for millimeters per second, but shorter than mm/sec",
            "QObject|mm/min|abbreviation for millmeters per minute",
            "QObject|mm/m|abbreviation for millmeters per minute, but shorter than mm/min",
            "QObject|in/sec|abbreviation for inches per second",
            "QObject|in/s|abbreviation for inches per second, but shorter than in/sec",
            "QObject|in/min|abbreviation for inches per minute",
            "QObject|in/m|abbreviation for inches per minute, but shorter than in/min",
        };
        QCOMPARE(tr.keys, expected);
    }

    // The value already in the box is taken as millimetres and converted: 25.4 * 0.03937008 gives
    // 1.0. Limits and step are scaled too, and the 1 decimal asked for becomes 3.
    void lengthBoxInInches()
    {
        GetAppGlobals().units.SetUnits(2);
        QDoubleSpinBox box;
        SetupBox(box, 25.4);
        UnitSpinBox::SetLengthValue(&box, 0, 50, 0.1f, 1);
        QCOMPARE(box.decimals(), 3);
        QCOMPARE(box.minimum(), 0.0);
        // 1.9685 in, shown by the box to its 3 decimals.
        QCOMPARE(box.maximum(), 1.969);
        // The step is not rounded to the box's decimals as the maximum is, so 0.1 mm stays near
        // 0.003937 and is checked with a tolerance.
        QVERIFY2(qAbs(box.singleStep() - 0.003937) < 1e-6, qPrintable(QString::number(box.singleStep())));
        QCOMPARE(box.value(), 1.0);
    }

    // Factor 60 applies to the minimum, maximum, step and value: 0.02 becomes 1.2, 15000 becomes
    // 900000, 5 becomes 300 and 100 becomes 6000. Larger numbers need fewer places, so 2 decimals
    // drop to 1.
    void speedBoxPerMinute()
    {
        GetAppGlobals().units.SetUnits(1);
        QDoubleSpinBox box;
        SetupBox(box, 100);
        UnitSpinBox::SetSpeedValue(&box, 0.02f, 15000, 5, 2);
        QCOMPARE(box.decimals(), 1);
        QCOMPARE(box.minimum(), 1.2);
        QCOMPARE(box.maximum(), 900000.0);
        QCOMPARE(box.singleStep(), 300.0);
        QCOMPARE(box.value(), 6000.0);
    }

    void decimalsRule_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("lengthShift");
        QTest::addColumn<int>("speedShift");
        QTest::newRow("0") << 0 << 0 << 0;
        QTest::newRow("1") << 1 << 0 << -1;
        QTest::newRow("2") << 2 << 2 << 2;
        QTest::newRow("3") << 3 << 2 << 0;
        QTest::newRow("4") << 4 << 2 << 0;
        QTest::newRow("5") << 5 << 2 << -1;
    }
    // The shift depends on the size of the factor: 0.03937008 adds two places, 1 and 2.3622048 add
    // none, and 60 removes one.
    void decimalsRule()
    {
        QFETCH(int, system);
        QFETCH(int, lengthShift);
        QFETCH(int, speedShift);
        GetAppGlobals().units.SetUnits(system);
        const Units& u = GetAppGlobals().units;
        for (int d = 0; d <= 6; ++d)
        {
            // ScaledDecimals() itself has no lower limit: 0 decimals with factor 60 gives -1,
            // which the box then turns into 0.
            QCOMPARE(UnitSpinBox::ScaledDecimals(d, u.lengthFactor), d + lengthShift);
            QCOMPARE(UnitSpinBox::ScaledDecimals(d, u.speedFactor), d + speedShift);

            QDoubleSpinBox length, speed;
            SetupBox(length, 1);
            SetupBox(speed, 1);
            UnitSpinBox::SetLengthValue(&length, 0, 1000, 1, d);
            UnitSpinBox::SetSpeedValue(&speed, 0, 1000, 1, d);
            // The box cannot show fewer than 0 decimals.
            QCOMPARE(length.decimals(), qMax(0, d + lengthShift));
            QCOMPARE(speed.decimals(), qMax(0, d + speedShift));
        }
    }

    void millimetreSystemLeavesValues()
    {
        QDoubleSpinBox box;
        SetupBox(box, 12.5);
        UnitSpinBox::SetLengthValue(&box, -10, 300, 0.5f, 3);
        QCOMPARE(box.decimals(), 3);
        QCOMPARE(box.minimum(), -10.0);
        QCOMPARE(box.maximum(), 300.0);
        QCOMPARE(box.singleStep(), 0.5);
        QCOMPARE(box.value(), 12.5);
    }

    void clamping_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("above") << 25.0 << 10.0;
        QTest::newRow("below") << -3.0 << 2.0;
        QTest::newRow("inside") << 7.0 << 7.0;
        QTest::newRow("at maximum") << 10.0 << 10.0;
    }
    // Apply() gets the value as an argument, while SetValueRaw() works on the value already in the
    // box. Both limit it to 2..10 without any unit scaling.
    void clamping()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QDoubleSpinBox box;
        UnitSpinBox::Apply(&box, float(value), 2, 10, 1, 2);
        QCOMPARE(box.value(), expected);

        QDoubleSpinBox raw;
        SetupBox(raw, value);
        UnitSpinBox::SetValueRaw(&raw, 2, 10, 1, 2);
        QCOMPARE(raw.value(), expected);
        QCOMPARE(raw.decimals(), 2);
    }

    void applyOrder()
    {
        // Range before value: 50 is kept although the old range ended at 10.
        QDoubleSpinBox box;
        box.setRange(0, 10);
        box.setDecimals(2);
        UnitSpinBox::Apply(&box, 50, 0, 100, 1, 4);
        QCOMPARE(box.value(), 50.0);
        // Decimals before value: the value keeps four places, not the old two.
        UnitSpinBox::Apply(&box, 1.23456f, 0, 100, 1, 4);
        QCOMPARE(box.value(), 1.2346);
        QCOMPARE(box.singleStep(), 1.0);
    }

    void signalsStayBlocked()
    {
        QDoubleSpinBox box;
        QSignalSpy spy(&box, &QDoubleSpinBox::valueChanged);
        UnitSpinBox::Apply(&box, 5, 0, 10, 1, 1);
        QCOMPARE(box.value(), 5.0);
        GetAppGlobals().units.SetUnits(2);
        UnitSpinBox::SetLengthValue(&box, 0, 100, 1, 1);
        // The three calls take the value from 0 to 5, to about 0.197, and then to the new maximum
        // 0.1. Each change would normally emit valueChanged, so a count of 0 shows the blocking
        // works.
        UnitSpinBox::SetValueRaw(&box, 0, 0.1f, 0.01f, 2);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!box.signalsBlocked());
        box.setValue(0.05);
        QCOMPARE(spy.count(), 1); // signals work again afterwards

        // The helper must restore the earlier blocking state, not simply unblock: a caller that
        // blocked the signals itself still finds them blocked.
        box.blockSignals(true);
        UnitSpinBox::Apply(&box, 1, 0, 10, 1, 1);
        QVERIFY(box.signalsBlocked());
        QCOMPARE(box.value(), 1.0);

        // A missing box is tolerated (the sanitizer run would catch a dereference).
        UnitSpinBox::Apply(nullptr, 1, 0, 10, 1, 1);
        UnitSpinBox::SetValueRaw(nullptr, 0, 10, 1, 1);
        UnitSpinBox::SetLengthValue(nullptr, 0, 10, 1, 1);
        UnitSpinBox::SetSpeedValue(nullptr, 0, 10, 1, 1);
    }

    void workspaceStartsEmpty()
    {
        const Workspace ws;
        QCOMPARE(ws.activeOrigin, Point2(0, 0));
        QCOMPARE(ws.activeSize, Point2(0, 0));
        QCOMPARE(ws.bedSize, Point2(0, 0));
        QCOMPARE(ws.workAreaSize, Point2(0, 0));
    }

    void workspaceSettersAnnounce()
    {
        Workspace ws;
        WorkspaceWatcher watcher(ws);
        SetEventReceiver(&watcher);

        ws.SetBedSize(Point2(600, 400));
        QCOMPARE(watcher.types, QList<int>{LaserEvent_BedSizeChanged});
        QCOMPARE(watcher.bedAtEvent.last(), Point2(600, 400)); // stored before the event
        QCOMPARE(ws.workAreaSize, Point2(0, 0));

        // A non-zero origin is planted here so that its reset by SetWorkAreaSize() becomes
        // visible.
        ws.activeOrigin = Point2(5, 7);
        ws.SetWorkAreaSize(Point2(500, 300));
        QCOMPARE(watcher.types, (QList<int>{LaserEvent_BedSizeChanged, LaserEvent_WorkAreaChanged}));
        QCOMPARE(watcher.workAtEvent.last(), Point2(500, 300));
        QCOMPARE(ws.activeOrigin, Point2(0, 0));
        QCOMPARE(ws.activeSize, Point2(500, 300));
        QCOMPARE(ws.workAreaSize, Point2(500, 300));
        QCOMPARE(ws.bedSize, Point2(600, 400));

        // Unregistered while the watcher still exists. The count of 2 at the end shows that the
        // later setters no longer reach it.
        SetEventReceiver(nullptr);
        // Without a receiver the sizes are still stored.
        ws.SetBedSize(Point2(1, 2));
        ws.SetWorkAreaSize(Point2(3, 4));
        QCOMPARE(ws.bedSize, Point2(1, 2));
        QCOMPARE(ws.activeSize, Point2(3, 4));
        QCOMPARE(watcher.types.size(), 2);
    }
};

// Spin boxes are widgets and need the application object this macro creates. The moc file is
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestUnits)
#include "tst_units.moc"
