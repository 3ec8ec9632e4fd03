// The galvo field size dialog with the tests playing its opener: the field,
// the two scales, the largest field they allow and the rescaled scales.

#include "camera/tools/CalibrateGalvoFieldDialog.h"

#include <QDoubleSpinBox>
#include <QtTest>

#include <algorithm>

namespace
{
// The opener's steps up to running the dialog (sizes in millimetres).
void Open(CalibrateGalvoFieldDialog& dialog, float field, float scale1Percent, float scale2Percent)
{
    // Both fields start equal and the adjusted scales equal the given ones, so nothing is rescaled
    // until a new field is entered.
    dialog.currentField = dialog.newField = field;
    dialog.galvo1Scale = dialog.adjustedGalvo1Scale = scale1Percent / 100.0f;
    dialog.galvo2Scale = dialog.adjustedGalvo2Scale = scale2Percent / 100.0f;
    // The larger scale reaches 100 % first and so limits the field: 110 at 95 and 90 % allows 110
    // / 0.95 = 115.789. With both scales zero the box's maximum is used, so it has to be read
    // before it is overwritten below.
    const float larger = std::max(dialog.galvo1Scale, dialog.galvo2Scale);
    dialog.maximumField = larger > 0.0f ? field / larger : float(dialog.sbNewField->maximum());
    dialog.sbMaximumField->setValue(double(dialog.maximumField));
    // The range is set before the value, as a spin box clamps a value to the range it has at that
    // moment.
    dialog.sbNewField->setMaximum(double(dialog.maximumField));
    {
        // Keeps the box from signalling this first value as if it were an entry. The block ends
        // with the scope, so the tests' own entries do signal.
        const QSignalBlocker block(dialog.sbNewField);
        dialog.sbNewField->setValue(double(field));
    }
    dialog.sbCurrentField->setValue(double(field));
    dialog.sbG1Scale->setValue(double(scale1Percent));
    dialog.sbG2Scale->setValue(double(scale2Percent));
}

QString Shown(const QDoubleSpinBox* box)
{
    // Gives the number with the box's decimals but without its suffix: "110.000", not "110.000mm".
    return box->textFromValue(box->value());
}
} // namespace

class TestCalibrateGalvoField : public QObject
{
    Q_OBJECT

private slots:
    void form()
    {
        // Checks the dialog as constructed, before any of the opener's steps.
        CalibrateGalvoFieldDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Adjust Galvo Field Size"));
        QCOMPARE(dialog.currentField, 100.0f);
        QCOMPARE(dialog.newField, 100.0f);
        QCOMPARE(dialog.adjustedGalvo1Scale, 1.0f);
        QVERIFY(!dialog.sbCurrentField->isEnabled());
        QVERIFY(dialog.sbMaximumField->isReadOnly());
        QCOMPARE(dialog.sbNewField->decimals(), 3);
        QCOMPARE(dialog.sbG1Scale->decimals(), 4);
        QCOMPARE(dialog.sbG1Scale->value(), 100.0);
        QCOMPARE(dialog.sbNewField->suffix(), QStringLiteral("mm"));
    }

    void rescale_data()
    {
        QTest::addColumn<float>("field");
        QTest::addColumn<float>("scale1");
        QTest::addColumn<float>("scale2");
        QTest::addColumn<double>("entered");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QString>("shownField");
        QTest::addColumn<QString>("shown1");
        QTest::addColumn<QString>("shown2");
        // Each scale is multiplied by new field over current field: 100 * 100 / 110 = 90.9091 and
        // 95 * 100 / 110 = 86.3636.
        QTest::newRow("110 at 100 and 95 %, 100 entered")
            << 110.0f << 100.0f << 95.0f << 100.0 << "110.000" << "100.000" << "90.9091" << "86.3636";
        // The expected scales belong to the unrounded maximum, 110 / 0.95 = 115.78947. Calculated
        // from the 115.789 shown in the box, the first would be 99.9996 instead of 100.0000.
        QTest::newRow("110 at 95 and 90 %, the maximum entered")
            << 110.0f << 95.0f << 90.0f << 115.789 << "115.789" << "115.789" << "100.0000" << "94.7368";
        // The box clamps 300 to 110, the value it already holds, so the scales stay as they were
        // opened.
        QTest::newRow("above the maximum shows the maximum")
            << 110.0f << 100.0f << 95.0f << 300.0 << "110.000" << "110.000" << "100.0000" << "95.0000";
    }
    void rescale()
    {
        QFETCH(float, field);
        QFETCH(float, scale1);
        QFETCH(float, scale2);
        QFETCH(double, entered);
        QFETCH(QString, maximum);
        QFETCH(QString, shownField);
        QFETCH(QString, shown1);
        QFETCH(QString, shown2);
        CalibrateGalvoFieldDialog dialog;
        Open(dialog, field, scale1, scale2);
        QCOMPARE(Shown(dialog.sbMaximumField), maximum);
        // Stands for the user's entry: the box's change signal makes the dialog rescale, and the
        // checks below read the results.
        dialog.sbNewField->setValue(entered);
        QCOMPARE(Shown(dialog.sbNewField), shownField);
        // The current field keeps the opened value; only the new field follows the entry.
        QCOMPARE(Shown(dialog.sbCurrentField), QString::number(double(field), 'f', 3));
        QCOMPARE(Shown(dialog.sbG1Scale), shown1);
        QCOMPARE(Shown(dialog.sbG2Scale), shown2);
        // Scale over field stays the same per galvo.
        QCOMPARE(dialog.adjustedGalvo1Scale / dialog.newField, (scale1 / 100.0f) / field);
    }

    // Neither scale gives a field: the box's own maximum, and no division.
    void zeroScales()
    {
        // With both scales at zero the field can be raised from 110 to 200, and the adjusted
        // scales stay zero.
        CalibrateGalvoFieldDialog dialog;
        Open(dialog, 110.0f, 0.0f, 0.0f);
        QCOMPARE(dialog.maximumField, 1000.0f);
        dialog.sbNewField->setValue(200.0);
        QCOMPARE(dialog.newField, 200.0f);
        QCOMPARE(dialog.adjustedGalvo1Scale, 0.0f);
        QCOMPARE(dialog.adjustedGalvo2Scale, 0.0f);
    }

    // A lowered box minimum reaches the dialog's own floor of 1.
    void floorOfOne()
    {
        CalibrateGalvoFieldDialog dialog;
        Open(dialog, 20.0f, 100.0f, 100.0f);
        dialog.sbNewField->setMinimum(0.0);
        dialog.sbNewField->setValue(0.5);
        QCOMPARE(dialog.newField, 1.0f);
        QCOMPARE(dialog.sbNewField->value(), 1.0);
        // The scale follows the raised value, not the entered 0.5: 1 / 20 of 100 % is 0.05.
        QCOMPARE(dialog.adjustedGalvo1Scale, 0.05f);
    }
};

// The dialog is built inside this process, so a full widget application is needed.
QTEST_MAIN(TestCalibrateGalvoField)
#include "tst_calibrategalvofield.moc"
