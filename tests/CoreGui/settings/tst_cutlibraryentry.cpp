// The title a material library entry shows: material, thickness in the
// display units and description.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/CutLibrary.h"

#include <QtTest>

// The unit system is process-wide state: a row selects it before the title is built, and cleanup
// puts it back. The stored thickness stays in millimetres throughout.
class TestCutLibraryEntry : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after every data row, even a failed one, so inches chosen by one row can't
    // leak into the next.
    void cleanup() { GetAppGlobals().units.SetUnits(0); }

    void displayTitle_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<float>("thickness");
        QTest::addColumn<QString>("noThickness");
        QTest::addColumn<QString>("title");
        QTest::newRow("millimetres") << 0 << 3.0f << QString() << "Birch > 3.0000mm > cut";
        QTest::newRow("mm/min") << 1 << 3.0f << QString() << "Birch > 3.0000mm > cut";
        // 3 mm / 25.4 = 0.11811, shown with four decimals as 0.1181; systems 2 to 5 must give the
        // same text.
        for (int system : {2, 3, 4, 5})
            QTest::addRow("inches, system %d", system) << system << 3.0f << QString() << "Birch > 0.1181in > cut";
        // A thickness of -1 means none, and the entry's own title then takes the middle place.
        QTest::newRow("no thickness, titled") << 0 << -1.0f << "any" << "Birch > any > cut";
        QTest::newRow("no thickness") << 0 << -1.0f << QString() << "Birch > no thickness > cut";
        // 25.4 mm is exactly one inch; with a thickness present, "any" must not show.
        QTest::newRow("title kept for a thickness") << 2 << 25.4f << "any" << "Birch > 1.0000in > cut";
    }
    void displayTitle()
    {
        QFETCH(int, system);
        QFETCH(float, thickness);
        QFETCH(QString, noThickness);
        QFETCH(QString, title);
        GetAppGlobals().units.SetUnits(system);
        CutLibraryEntry entry;
        entry.material = QStringLiteral("Birch");
        entry.description = QStringLiteral("cut");
        entry.thickness = thickness;
        entry.noThicknessTitle = noThickness;
        QCOMPARE(entry.DisplayTitle(), title);
        // The key never follows the display units.
        if (thickness == 3.0f)
            QCOMPARE(entry.Key(), QStringLiteral("Birch/3.0000/cut"));
    }
};

QTEST_MAIN(TestCutLibraryEntry)
#include "tst_cutlibraryentry.moc"
