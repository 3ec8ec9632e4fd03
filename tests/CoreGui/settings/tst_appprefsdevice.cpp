// View settings kept per device as well as in the preferences.

#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QJsonValue>
#include <QtTest>

#include <functional>

// Checks that a view setting accessed through AppPrefs is taken from the current device first and
// kept in the preference field as well, which answers when no device is set. Accessors() ties
// getter, setter and field of a backed setting to its key, so the first two tests can treat them
// alike. The others cover units and the helpers for job origin, alignment mirroring and grid
// snapping. They all meet in one global, the pointer given to SetCurrentDevice(), which has to be
// set before a getter can see the device and reset before the next test.
Q_DECLARE_METATYPE(Point2)

namespace
{
// One device-backed setting seen through its accessors and its field.
struct Backed
{
    // Takes a non-const record because reading can change it: a value found on the device is
    // copied into the field.
    std::function<QVariant(AppPrefs&)> get;
    std::function<void(AppPrefs&, const QVariant&)> set;
    // Looks at the member directly, so a test can tell the stored preference from what the getter
    // answers.
    std::function<QVariant(const AppPrefs&)> field;
};

// Expands to one Backed initialiser, pasting the name onto Get and Set. fromValue() keeps the
// setting's C++ type in the QVariant, and settersWriteBoth() picks its changed value by that type.
#define KW_BACKED(type, name)                                                                                \
    Backed                                                                                                   \
    {                                                                                                        \
        [](AppPrefs& p) { return QVariant::fromValue(p.Get##name()); },                                      \
            [](AppPrefs& p, const QVariant& v) { p.Set##name(v.value<type>()); },                            \
            [](const AppPrefs& p) { return QVariant::fromValue(p.name); }                                    \
    }

QMap<QString, Backed> Accessors()
{
    // Each string must equal the key the accessors use on the device, because the tests insert
    // into and look up device.settings by it.
    return {
        {"AlignH", KW_BACKED(qint32, AlignH)},
        {"AlignV", KW_BACKED(qint32, AlignV)},
        {"CutOrigin", KW_BACKED(qint32, CutOrigin)},
        {"SupportHeight", KW_BACKED(float, SupportHeight)},
        {"GridShade", KW_BACKED(qint32, GridShade)},
        {"GridSpacing", KW_BACKED(float, GridSpacing)},
        {"GridSnap", KW_BACKED(float, GridSnap)},
        {"GridSnapEnabled", KW_BACKED(bool, GridSnapEnabled)},
        {"ObjSnap", KW_BACKED(float, ObjSnap)},
        {"ObjSnapEnabled", KW_BACKED(bool, ObjSnapEnabled)},
        {"ClickSelTolerance", KW_BACKED(float, ClickSelTolerance)},
    };
}
#undef KW_BACKED
} // namespace

class TestAppPrefsDevice : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each test function and data row, also when a failed check returned
    // early. The devices are locals, so without the reset the global would still point to a
    // destroyed record when the next test reads a setting.
    void cleanup() { SetCurrentDevice(nullptr); }

    void deviceValueWins_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("GridSpacing 2") << "GridSpacing" << QJsonValue(2.0) << QVariant(2.0f);
        QTest::newRow("AlignH 1") << "AlignH" << QJsonValue(1.0) << QVariant(1);
        // Integers drop their fraction instead of rounding: 1.9 gives 1.
        QTest::newRow("CutOrigin truncated") << "CutOrigin" << QJsonValue(1.9) << QVariant(1);
        QTest::newRow("SupportHeight") << "SupportHeight" << QJsonValue(3.5) << QVariant(3.5f);
        QTest::newRow("GridSnapEnabled false") << "GridSnapEnabled" << QJsonValue(false) << QVariant(false);
        QTest::newRow("GridSnapEnabled as the number 1")
            << "GridSnapEnabled" << QJsonValue(1.0) << QVariant(true);
        // A value of the wrong type is ignored and the default stands: GridShade stays 224 instead
        // of 100, and ObjSnap below stays 10.
        QTest::newRow("GridShade as a string") << "GridShade" << QJsonValue("100") << QVariant(224);
        QTest::newRow("ObjSnap as a bool") << "ObjSnap" << QJsonValue(true) << QVariant(10.0f);
        QTest::newRow("ClickSelTolerance") << "ClickSelTolerance" << QJsonValue(0.5) << QVariant(0.5f);
    }

    void deviceValueWins()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, stored);
        QFETCH(QVariant, expected);
        const Backed accessor = Accessors().value(key);
        // value() answers an unknown key with a Backed of empty functions, and calling one of
        // those would throw. This turns a misspelt key into a plain failure.
        QVERIFY(accessor.get);
        AppPrefs prefs;
        DeviceRecord device;
        device.settings.insert(key, stored);
        SetCurrentDevice(&device);
        QCOMPARE(accessor.get(prefs), expected);
        // The value read stays as the preference for a run without the device.
        SetCurrentDevice(nullptr);
        QCOMPARE(accessor.field(prefs), expected);
        QCOMPARE(accessor.get(prefs), expected);
    }

    void settersWriteBoth()
    {
        const QMap<QString, Backed> accessors = Accessors();
        for (auto it = accessors.cbegin(); it != accessors.cend(); ++it)
        {
            AppPrefs prefs;
            const QVariant initial = it->field(prefs);
            // The new value differs from the initial one and keeps its type: a switch is inverted,
            // a float of 10 becomes 12.5, an integer of 224 becomes 227.
            QVariant changed = initial.typeId() == QMetaType::Bool    ? QVariant(!initial.toBool())
                               : initial.typeId() == QMetaType::Float ? QVariant(initial.toFloat() + 2.5f)
                                                                      : QVariant(initial.toInt() + 3);
            // Without a device only the preference changes.
            it->set(prefs, changed);
            QVERIFY2(it->get(prefs) == changed, qPrintable(it.key()));

            DeviceRecord device;
            SetCurrentDevice(&device);
            // The field still holds the changed value here, so finding the initial one afterwards
            // proves that the setter reaches the field with a device set too.
            it->set(prefs, initial);
            QVERIFY2(it->field(prefs) == initial, qPrintable(it.key()));
            QVERIFY2(device.settings.value(it.key()).toVariant() == initial ||
                         device.settings.value(it.key()).toDouble() == initial.toDouble(),
                     qPrintable(it.key()));
            // Numbers are stored as JSON numbers, switches as Booleans.
            QCOMPARE(device.settings.value(it.key()).isBool(), initial.typeId() == QMetaType::Bool);
            // The device ends with this pass of the loop, and the next pass starts with a check
            // that needs no device.
            SetCurrentDevice(nullptr);
        }
    }

    void gridSpacingWithoutDevice()
    {
        AppPrefs prefs;
        prefs.SetGridSpacing(5.0f);
        QCOMPARE(prefs.GetGridSpacing(), 5.0f);
    }

    void unitsFollowTheDevice()
    {
        AppPrefs prefs;
        prefs.units = 2;
        QCOMPARE(prefs.GetUnits(), 2);
        QCOMPARE(prefs.CurrentUnits, 2);

        // A device without units adopts the default units and keeps them.
        DeviceRecord device;
        SetCurrentDevice(&device);
        QCOMPARE(prefs.GetUnits(), 2);
        QCOMPARE(device.settings.value(QStringLiteral("Units")).toDouble(), 2.0);
        prefs.SetDefaultUnits(4);
        QCOMPARE(prefs.GetDefaultUnits(), 4);
        QCOMPARE(prefs.GetUnits(), 2);

        // With a device set this changes the device and CurrentUnits but leaves the default at 4,
        // the value that the mistyped entry further down falls back to.
        prefs.SetUnits(1);
        QCOMPARE(prefs.CurrentUnits, 1);
        QCOMPARE(device.settings.value(QStringLiteral("Units")).toDouble(), 1.0);
        QCOMPARE(prefs.GetDefaultUnits(), 4);

        // Units of another type count as none.
        device.settings.insert(QStringLiteral("Units"), QStringLiteral("mm"));
        QCOMPARE(prefs.GetUnits(), 4);
    }

    void jobOrigin_data()
    {
        QTest::addColumn<int>("alignH");
        QTest::addColumn<int>("alignV");
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        // The rectangle (0, 0, 100, 50); y points up, so AlignV 0 is y = 50.
        QTest::newRow("right, top") << 2 << 0 << false << false << 100.0f << 50.0f;
        // Mirroring swaps the two sides of its axis: right, x = 100, becomes left, x = 0, while y
        // keeps its 50.
        QTest::newRow("right, top, X mirrored") << 2 << 0 << true << false << 0.0f << 50.0f;
        QTest::newRow("left, bottom") << 0 << 2 << false << false << 0.0f << 0.0f;
        QTest::newRow("left, bottom, Y mirrored") << 0 << 2 << false << true << 0.0f << 50.0f;
        QTest::newRow("centre") << 1 << 1 << true << true << 50.0f << 25.0f;
        // Neither 5 nor -1 is one of 0, 1 and 2, so both axes take the middle: 100 / 2 = 50 and 50
        // / 2 = 25.
        QTest::newRow("out of range counts as centre") << 5 << -1 << false << false << 50.0f << 25.0f;
    }

    void jobOrigin()
    {
        QFETCH(int, alignH);
        QFETCH(int, alignV);
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(float, x);
        QFETCH(float, y);
        AppPrefs prefs;
        prefs.AlignH = alignH;
        prefs.AlignV = alignV;
        prefs.DeviceMirrorX = mirrorX;
        prefs.DeviceMirrorY = mirrorY;
        const Point2 p = prefs.GetJobOriginPoint(Rect2(0.0f, 0.0f, 100.0f, 50.0f));
        QCOMPARE(p.x, x);
        QCOMPARE(p.y, y);
    }

    void jobOriginReadsTheDevice()
    {
        AppPrefs prefs;
        DeviceRecord device;
        device.SetSettingInt(QLatin1StringView("AlignH"), 0);
        SetCurrentDevice(&device);
        // Rect2 takes a position and a size. AlignH 0 from the device gives the left edge, 10;
        // AlignV is not on the device, so the default applies and gives the top, 20 + 50 = 70.
        const Point2 p = prefs.GetJobOriginPoint(Rect2(10.0f, 20.0f, 100.0f, 50.0f));
        QCOMPARE(p.x, 10.0f);
        QCOMPARE(p.y, 70.0f);
    }

    void mirrorAlignment_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("v");
        QTest::addColumn<int>("outH");
        QTest::addColumn<int>("outV");
        QTest::newRow("no mirror") << false << false << 0 << 2 << 0 << 2;
        // A mirrored axis swaps 0 and 2 and leaves 1 alone; the other axis is not touched.
        QTest::newRow("X") << true << false << 0 << 2 << 2 << 2;
        QTest::newRow("Y") << false << true << 2 << 0 << 2 << 2;
        QTest::newRow("both, centre stays") << true << true << 1 << 1 << 1 << 1;
    }

    void mirrorAlignment()
    {
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(int, h);
        QFETCH(int, v);
        QFETCH(int, outH);
        QFETCH(int, outV);
        AppPrefs prefs;
        prefs.DeviceMirrorX = mirrorX;
        prefs.DeviceMirrorY = mirrorY;
        qint32 ah = h;
        qint32 av = v;
        // Both arguments are changed in place, hence the qint32 copies of the fetched values.
        prefs.MirrorAlignment(ah, av);
        QCOMPARE(ah, outH);
        QCOMPARE(av, outV);
    }

    void snapToGrid_data()
    {
        QTest::addColumn<float>("distance");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<Point2>("in");
        QTest::addColumn<Point2>("out");
        // 3 / 2 = 1.5 steps goes to 2 steps, so 4, and -3 goes to -4 likewise. Rounding halves
        // upwards would give -2 for the second.
        QTest::newRow("halves away from zero") << 2.0f << true << Point2(3.0f, -3.0f) << Point2(4.0f, -4.0f);
        QTest::newRow("nearest") << 2.0f << true << Point2(2.9f, -0.9f) << Point2(2.0f, 0.0f);
        // A distance of 0 gives no grid to round to, so the point must come back unchanged even
        // with snapping enabled.
        QTest::newRow("distance 0") << 0.0f << true << Point2(3.0f, -3.0f) << Point2(3.0f, -3.0f);
        QTest::newRow("snapping off") << 2.0f << false << Point2(3.0f, -3.0f) << Point2(3.0f, -3.0f);
        // 1.1 / 0.25 = 4.4 goes to 4 steps, so 1.0; 1.2 / 0.25 = 4.8 goes to 5 steps, so 1.25.
        QTest::newRow("quarter grid") << 0.25f << true << Point2(1.1f, 1.2f) << Point2(1.0f, 1.25f);
    }

    void snapToGrid()
    {
        QFETCH(float, distance);
        QFETCH(bool, enabled);
        QFETCH(Point2, in);
        QFETCH(Point2, out);
        AppPrefs prefs;
        prefs.GridSnap = distance;
        prefs.GridSnapEnabled = enabled;
        Point2 p = in;
        prefs.SnapToGrid(p);
        QCOMPARE(p.x, out.x);
        QCOMPARE(p.y, out.y);
    }

    void snapReadsTheDevice()
    {
        AppPrefs prefs;
        DeviceRecord device;
        device.SetSettingFloat(QLatin1StringView("GridSnap"), 5.0f);
        device.SetSettingBool(QLatin1StringView("GridSnapEnabled"), true);
        // The preference says the opposite of the device, so the point moves only if the device's
        // switch is the one consulted: 7 / 5 = 1.4 gives 5, and 13 / 5 = 2.6 gives 15.
        prefs.GridSnapEnabled = false;
        SetCurrentDevice(&device);
        Point2 p(7.0f, 13.0f);
        prefs.SnapToGrid(p);
        QCOMPARE(p.x, 5.0f);
        QCOMPARE(p.y, 15.0f);
    }
};

QTEST_MAIN(TestAppPrefsDevice)
#include "tst_appprefsdevice.moc"
