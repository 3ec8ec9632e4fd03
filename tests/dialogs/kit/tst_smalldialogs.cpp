/*
 * Checks a group of small dialogs by filling their boxes, pressing their buttons and reading back
 * the results, texts and limits. Most tests build the dialog they need on the spot. The display
 * units are the one state the tests share: they are global, are read by the scan offset dialog,
 * and are put back to 0 after every test. Several tests also compare a dialog's list of slots,
 * because slots named on_object_signal are connected by name and a renamed one would lose its
 * connection.
 */
#include "CoreGui/foundation/AppGlobals.h"
#include "dialogs/shapeops/AlignToolsHelper.h"
#include "dialogs/shapeops/BooleanHelper.h"
#include "dialogs/shapeops/CloseShapesWidget.h"
#include "dialogs/devicesetup/CalibrateSingleAxisDialog.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/kit/EditGenericNumberDialog.h"
#include "dialogs/jobrun/MacroManageDialog.h"
#include "dialogs/shapeops/MeasureToolDialog.h"
#include "dialogs/kit/NumericEntryDialog.h"
#include "dialogs/shapeops/OptimizationSettingsDialog2.h"
#include "dialogs/shapeops/OptimizeShapesDialog.h"
#include "dialogs/devicesettings/ReverseIntervalItemEntry.h"
#include "dialogs/shapeops/SlotResizerDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QtTest>

namespace
{
QPushButton* Ok(QDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
}

// The class's own slots, in the order the meta-object dispatches them.
QStringList OwnSlots(const QObject& object)
{
    QStringList names;
    const QMetaObject* meta = object.metaObject();
    // methodOffset() is where the class's own methods begin, so inherited slots such as QDialog's
    // accept() are left out. An override counts when the class declares it under its slots, as
    // showEvent is in some of these dialogs.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (meta->method(i).methodType() == QMetaMethod::Slot)
            names.append(QString::fromLatin1(meta->method(i).name()));
    return names;
}
} // namespace

class TestSmallDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test, also after one that failed halfway, so inches set by one test cannot
    // leak into the next.
    void cleanup() { GetAppGlobals().units.SetUnits(0); }

    // Every slot named for a form object finds its signal: construction
    // warns of nothing.
    void formsConnectWithoutWarnings()
    {
        // The pattern matches any message with at least one character. It has to be set before the
        // dialogs are built, because Qt prints its warning about an unmatched slot name while
        // connecting them.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        MeasureToolDialog measure;
        OptimizationSettingsDialog2 settings;
        BooleanHelper boolean;
        AlignToolsHelper align;
        OptimizeShapesDialog optimise;
        CloseShapesWidget close;
        SlotResizerDialog resize;
        NumericEntryDialog page;
        EditGenericNumberDialog number;
        ReverseIntervalItemEntry offset;
        // The list type is spelled out because the pointers are of different classes and no common
        // type would be deduced.
        for (QDialog* dialog : std::initializer_list<QDialog*>{&measure, &settings, &boolean, &align, &optimise,
                                                              &close, &resize, &page, &number, &offset})
            QVERIFY2(!dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint),
                     dialog->metaObject()->className());
    }

    // The expected result is current * requested / measured, so the third row gives 2 * 50 / 40 =
    // 2.5. With a measured 0 there is nothing to divide by, and the result is 0.
    void calibration_data()
    {
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("measured");
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("adjusted");
        QTest::newRow("100 over 98") << 100.0 << 98.0 << 1.0 << 100.0 / 98.0;
        QTest::newRow("measured 0") << 100.0 << 0.0 << 1.0 << 0.0;
        QTest::newRow("scaled current") << 50.0 << 40.0 << 2.0 << 2.5;
    }

    void calibration()
    {
        QFETCH(double, requested);
        QFETCH(double, measured);
        QFETCH(double, current);
        QFETCH(double, adjusted);
        CalibrateSingleAxisDialog dialog;
        auto* adjustedBox = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbAdjusted"));
        // A result, not an entry.
        QVERIFY(!adjustedBox->isEnabled());
        QCOMPARE(adjustedBox->decimals(), 2);
        QCOMPARE(adjustedBox->maximum(), 1e7);
        dialog.SetCurrentValue(current);
        // Either box recalculates when it changes, so the result must be right whichever is filled
        // last. Here it is the requested length, and calibrationBackToZero() ends with the
        // measured one.
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbMeasured"))->setValue(measured);
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbRequested"))->setValue(requested);
        // The value handed out is not rounded, while the box shows two decimals: 100 / 98 is
        // returned as 1.020408... and shown as 1.02.
        QVERIFY(std::fabs(dialog.AdjustedValue() - adjusted) < 1e-12);
        QCOMPARE(adjustedBox->value(), std::round(adjusted * 100.0) / 100.0);
        QCOMPARE(dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbCurrent"))->value(), current);
    }

    void calibrationBackToZero()
    {
        CalibrateSingleAxisDialog dialog;
        dialog.SetCurrentValue(1.0);
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbRequested"))->setValue(100.0);
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbMeasured"))->setValue(98.0);
        QVERIFY(std::fabs(dialog.AdjustedValue() - 1.0204) < 1e-4);
        // Going back to 0 must also clear the earlier 1.0204, both in the returned value and in
        // the box.
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbMeasured"))->setValue(0.0);
        QCOMPARE(dialog.AdjustedValue(), 0.0);
        QCOMPARE(dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbAdjusted"))->value(), 0.0);
        // Qt connects these two by name to the boxes sbRequested and sbMeasured, so a box and its
        // slot have to be renamed together.
        QCOMPARE(OwnSlots(dialog),
                 (QStringList{"on_sbRequested_valueChanged", "on_sbMeasured_valueChanged"}));
    }

    void consoleLines()
    {
        ConsoleWidget console;
        auto* view = console.findChild<QPlainTextEdit*>(QStringLiteral("teConsole"));
        QVERIFY(view);
        // Both lines contain characters that HTML would interpret. They must appear as typed, in
        // the plain line and in the coloured one.
        console.AppendLine(QStringLiteral("<b>ok</b>"), false);
        console.AppendLine(QStringLiteral("<a&b>"), true);
        // Two lines make exactly two blocks, so no empty block is left at the start or the end.
        QCOMPARE(view->document()->blockCount(), 2);
        QCOMPARE(view->document()->findBlockByNumber(0).text(), QStringLiteral("<b>ok</b>"));
        const QTextBlock error = view->document()->findBlockByNumber(1);
        QCOMPARE(error.text(), QStringLiteral("<a&b>"));
        // The colour is a property of the text fragment. The plain line below is checked as well,
        // so the error colour must not spread to its neighbour.
        QCOMPARE(error.begin().fragment().charFormat().foreground().color(),
                 QColor(QStringLiteral("darkred")));
        const QTextBlock plain = view->document()->findBlockByNumber(0);
        QVERIFY(plain.begin().fragment().charFormat().foreground().color() !=
                QColor(QStringLiteral("darkred")));
    }

    void genericNumber()
    {
        EditGenericNumberDialog dialog;
        dialog.setLabel(QStringLiteral("Scale X:"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblNumberLabel"))->text(),
                 QStringLiteral("Scale X:"));
        dialog.setRange(-5.0f, 5.0f);
        auto* box = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbValue"));
        QCOMPARE(box->minimum(), -5.0);
        QCOMPARE(box->maximum(), 5.0);
        QCOMPARE(box->decimals(), 1);
        box->setValue(3.25);
        // 3.25 is exact in binary, so this is a true half, and the box rounds it away from zero to
        // 3.3. Below, -2.25 becomes -2.3 by the same rule.
        QCOMPARE(dialog.value(), 3.3f); // one decimal
        box->setValue(9.0);
        // 9 lies above the range and is clamped to the upper limit.
        QCOMPARE(dialog.value(), 5.0f);
        dialog.SetValue(-2.25f);
        QCOMPARE(box->value(), -2.3);
        dialog.setValue(1.0f);
        QCOMPARE(dialog.value(), 1.0f);
        // A new dialog, because the texts and values of the first have been changed above.
        EditGenericNumberDialog fresh;
        QCOMPARE(fresh.windowTitle(), QStringLiteral("Dialog"));
        QCOMPARE(fresh.size(), QSize(328, 84));
        auto* label = fresh.findChild<QLabel*>(QStringLiteral("lblNumberLabel"));
        QCOMPARE(label->text(), QStringLiteral("Label"));
        QVERIFY(label->alignment().testFlag(Qt::AlignRight));
    }

    void pageChoiceForm()
    {
        NumericEntryDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
        QCOMPARE(dialog.size(), QSize(315, 123));
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblCaption"))->text(),
                 QStringLiteral(
                     "The file you are trying to load is a multi-page document.\nWhich page would you like "
                     "to load?"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblEntryLabel"))->text(),
                 QStringLiteral("Page Number (0 to N): "));
        auto* box = dialog.findChild<QSpinBox*>(QStringLiteral("sbPageIndex"));
        QCOMPARE(box->minimum(), 0);
        QCOMPARE(box->maximum(), 99);
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("lblStatus"))->text().isEmpty());
        // As the page prompt sets it up: the entry is typed over.
        dialog.setRange(1, 7);
        dialog.setLabel(QStringLiteral("Page Number (1 to 7)"));
        dialog.setValue(1);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // With the text selected, typing 5 replaces the 1. Without it the digits would be joined
        // to the old entry, and 15 or 51 is beyond 7.
        dialog.selectText();
        QTest::keyClicks(box, QStringLiteral("5"));
        QCOMPARE(box->value(), 5);
        // A page beyond the range is not taken.
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QStringLiteral("9"));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(dialog.Accepted());
        // What remains after the refused 9 is left open. The check asks that the accepted value
        // lies within 1 to 7.
        QVERIFY(dialog.Value() >= 1 && dialog.Value() <= 7);
    }

    void pageChoice()
    {
        NumericEntryDialog dialog;
        // A dialog nobody has answered counts as not accepted, so a caller can tell it apart from
        // a chosen page 0.
        QVERIFY(!dialog.Accepted());
        QCOMPARE(dialog.Value(), 0);
        dialog.findChild<QSpinBox*>(QStringLiteral("sbPageIndex"))->setValue(4);
        Ok(dialog)->click();
        QVERIFY(dialog.Accepted());
        QCOMPARE(dialog.Value(), 4);
        NumericEntryDialog cancelled;
        cancelled.reject();
        QVERIFY(!cancelled.Accepted());
        // The slot listens to the dialog's own accepted() signal. Qt finds it through the dialog's
        // object name, so that name is part of the connection.
        QCOMPARE(OwnSlots(dialog), QStringList{"on_NumericEntryDialog_accepted"});
    }

    // Walks through the first, last and middle of three rows: Up needs a row above, Down a row
    // below, and Edit and Delete a current row.
    void macroButtons()
    {
        MacroManageDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Manage Macros"));
        dialog.show();
        QVERIFY(!dialog.EditButton()->isEnabled());
        QVERIFY(!dialog.UpButton()->isEnabled());
        for (const char* label : {"Home", "Air", "Focus"})
            dialog.List()->addItem(QString::fromLatin1(label));
        dialog.List()->setCurrentRow(0);
        QVERIFY(dialog.EditButton()->isEnabled() && dialog.DeleteButton()->isEnabled());
        QVERIFY(!dialog.UpButton()->isEnabled());
        QVERIFY(dialog.DownButton()->isEnabled());
        dialog.List()->setCurrentRow(2);
        QVERIFY(dialog.UpButton()->isEnabled());
        QVERIFY(!dialog.DownButton()->isEnabled());
        dialog.List()->setCurrentRow(1);
        QVERIFY(dialog.UpButton()->isEnabled() && dialog.DownButton()->isEnabled());
        // Showing again reads the list's row itself.
        dialog.hide();
        // Blocks the list's signals while the selection is cleared, so the dialog is not told
        // about it. The buttons can then be right only if the next show looks at the list again.
        dialog.List()->blockSignals(true);
        dialog.List()->setCurrentRow(-1);
        dialog.List()->blockSignals(false);
        dialog.show();
        QVERIFY(!dialog.EditButton()->isEnabled() && !dialog.DownButton()->isEnabled());
        // The order is that of the declarations in the class, so moving a slot there changes this
        // list too.
        QCOMPARE(OwnSlots(dialog),
                 (QStringList{"showEvent", "onAddClicked", "onEditClicked", "onDeleteClicked", "onUpClicked",
                              "onDownClicked", "onCurrentRowChanged", "onItemDoubleClicked", "onEditFinished",
                              "onAddFinished"}));
    }

    // The buttons carry no text of their own, so the labels and the tool tips are all that tells
    // the operations apart. The two subtractions differ in order: A - B keeps the first shape, B -
    // A the second.
    void booleanTexts()
    {
        BooleanHelper dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Boolean Assistant"));
        const QList<QPair<QString, QString>> tips = {
            {"pbUnion",
             "Keeps the full area covered by either of the two selected shapes (similar to weld)."},
            {"pbIntersection", "Keeps the common area shared by the two selected shapes."},
            {"pbDiff1", "Subtracts the second shape from the first."},
            {"pbDiff2", "Subtracts the first shape from the second."},
            {"pbReset", "Reset to the original shapes"}};
        for (const auto& [name, tip] : tips)
        {
            auto* button = dialog.findChild<QPushButton*>(name);
            QVERIFY2(button, qPrintable(name));
            QCOMPARE(button->toolTip(), tip);
            QVERIFY(button->text().isEmpty());
        }
        const QList<QPair<QString, QString>> labels = {{"label", "Union\nA or B"},
                                                       {"label_2", "Intersection\nA and B"},
                                                       {"label_3", "Subtract\nA - B"},
                                                       {"label_4", "Subtract\nB - A"},
                                                       {"label_6", "Reset"}};
        for (const auto& [name, text] : labels)
            QCOMPARE(dialog.findChild<QLabel*>(name)->text(), text);
        QCOMPARE(
            dialog.findChild<QLabel*>(QStringLiteral("label_5"))->text(),
            QStringLiteral("Press a button to view the action.\nPress 'Ok' to keep the result, or 'Cancel' "
                           "to discard it."));
    }

    void scanOffsetRoundTrip_data()
    {
        QTest::addColumn<int>("units");
        QTest::newRow("millimetres") << 0;
        QTest::newRow("inches per second") << 2;
        QTest::newRow("inches per minute") << 3;
        QTest::newRow("millimetres per minute") << 1;
    }
    // Shows an entry in each display unit, accepts it untouched, then accepts an edit that is too
    // large. The entry itself always stays in millimetres and mm/s.
    void scanOffsetRoundTrip()
    {
        QFETCH(int, units);
        // Set before the dialog is built, because the unit labels are already checked before the
        // first show.
        GetAppGlobals().units.SetUnits(units);
        const Units& u = GetAppGlobals().units;
        ReverseIntervalItemEntry dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Scan Offset Entry"));
        QCOMPARE(dialog.entry.speed, 100.0f);
        QCOMPARE(dialog.entry.lineShift, 0.0f);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblSpeedUnits"))->text(), u.speedName);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblShiftUnits"))->text(), u.lengthAbbrev);
        // Written before show(), which is when the boxes are filled from the entry.
        dialog.entry.lineShift = 0.5f;
        dialog.entry.startAdjust = -1.25f;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* speed = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbSpeed"));
        auto* shift = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbLineShift"));
        // Shown in display units, to the boxes' decimals.
        QVERIFY(std::fabs(speed->value() - 100.0 * double(u.speedFactor)) <=
                0.5 * std::pow(10.0, -speed->decimals()));
        QVERIFY(std::fabs(shift->value() - 0.5 * double(u.lengthFactor)) <=
                0.5 * std::pow(10.0, -shift->decimals()));
        // Limits in millimetres whatever the display: 0 to 5000 mm/s, -50 to 50 mm.
        QVERIFY(std::fabs(speed->maximum() / double(u.speedFactor) - 5000.0) < 0.05);
        QCOMPARE(speed->minimum(), 0.0);
        QVERIFY(std::fabs(shift->maximum() / double(u.lengthFactor) - 50.0) < 1e-3);
        QVERIFY(std::fabs(shift->minimum() / double(u.lengthFactor) + 50.0) < 1e-3);
        // Accepted without edits: the entry comes back as it was.
        Ok(dialog)->click();
        // Compared exactly, so untouched boxes must not be converted back. In inches per minute
        // 100 mm/s is 236.2205; a box with one decimal would show 236.2, and that gives 99.99.
        QCOMPARE(dialog.entry.speed, 100.0f);
        QCOMPARE(dialog.entry.lineShift, 0.5f);
        QCOMPARE(dialog.entry.startAdjust, -1.25f);
        // An edited box is read back; beyond the range it is clamped.
        dialog.show();
        // Far above the limit, so the box clamps it to its maximum. The limit is rounded in
        // display units, hence the small tolerance around 5000. The shift, left alone, must stay
        // exactly 0.5.
        speed->setValue(1e9);
        Ok(dialog)->click();
        QVERIFY2(std::fabs(dialog.entry.speed - 5000.0f) < 0.05f,
                 qPrintable(QString::number(dialog.entry.speed)));
        QCOMPARE(dialog.entry.lineShift, 0.5f);
    }

    void scanOffsetInMillimetres()
    {
        // Inches and inches per minute.
        GetAppGlobals().units.SetUnits(3);
        // Inches per minute for each mm/s: 60 seconds over 25.4 mm, about 2.362.
        QCOMPARE(GetAppGlobals().units.speedFactor, 60.0f / 25.4f);
        ReverseIntervalItemEntry dialog;
        // 60 inches per minute is 1 inch per second, or 25.4 mm/s. The two lengths below are plain
        // inches: 0.01 * 25.4 = 0.254 mm and -0.5 * 25.4 = -12.7 mm.
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbSpeed"))->setValue(60.0);
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbLineShift"))->setValue(0.01);
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbStartOffset"))->setValue(-0.5);
        // The dialog was never shown, so accepting must read edited boxes without relying on the
        // show event.
        Ok(dialog)->click();
        QVERIFY(std::fabs(dialog.entry.speed - 25.4f) < 1e-4f);
        QVERIFY(std::fabs(dialog.entry.lineShift - 0.254f) < 1e-5f);
        QVERIFY(std::fabs(dialog.entry.startAdjust + 12.7f) < 1e-4f);
        QCOMPARE(OwnSlots(dialog), (QStringList{"showEvent", "on_buttonBox_accepted"}));
    }
};

QTEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"
