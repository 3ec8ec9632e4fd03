// The print-and-cut wizard: its page follows the process's target flags,
// each button runs the window's operation, Jog shifts the selection's
// centre by the first target's offset, Reset and the align buttons.

#include "dialogs/jobrun/PnCDialog.h"

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/PrintAndCutHooks.h"
#include "CoreGui/geometry/PrintAndCutTargets.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/DocumentFixture.h"
#include "support/RecordingProtocol.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace
{
// The window's print-and-cut operations, recorded; the setters set the
// flags as a successful target set would.
class PnCWindow : public PrintAndCutHooks
{
public:
    // Registers itself for its own lifetime, so the tests declare the window before the dialog:
    // the dialog is then destroyed first and cannot reach a window that is gone. The destructor
    // clears the hooks without looking at who holds them, so two of these must not overlap.
    PnCWindow() { SetPrintAndCutHooks(this); }
    ~PnCWindow() override { SetPrintAndCutHooks(nullptr); }
    void SetFirstPrintAndCutTarget() override
    {
        calls.append(QStringLiteral("first"));
        // Assigns rather than sets, so with succeed false a click also drops a flag that was valid
        // before.
        GetPrintAndCutTargets().first.valid = succeed;
    }
    void SetSecondPrintAndCutTarget() override
    {
        calls.append(QStringLiteral("second"));
        GetPrintAndCutTargets().second.valid = succeed;
    }
    void ResetPrintAndCut() override
    {
        calls.append(QStringLiteral("reset"));
        // Clearing the flags is what lets the dialog fall back to page 0 in flow(); recording the
        // name alone would leave both targets valid.
        GetPrintAndCutTargets().Clear();
    }
    void AlignOutputToTargets() override { calls.append(QStringLiteral("align")); }
    void AlignOutputToTargetsNoScale() override { calls.append(QStringLiteral("align no scale")); }

    QStringList calls;
    bool succeed = true;
};

QPushButton* Button(QDialog& d, const char* name)
{
    // findChild() gives null for an unknown name and the callers use the result at once, so a name
    // has to match the object name in the dialog exactly.
    return d.findChild<QPushButton*>(QLatin1String(name));
}
} // namespace

class TestPnCDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterBuiltInResources(); }
    // The targets belong to the process, not to a dialog; flags left by one test would choose the
    // opening page of the next.
    void cleanup() { GetPrintAndCutTargets().Clear(); }

    void form()
    {
        PnCDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Print and Cut Wizard"));
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog.size(), QSize(303, 265));
        QCOMPARE(dialog.findChild<QStackedWidget*>()->count(), 3);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("label"))->text(),
                 QStringLiteral("Press to Set\nFirst Target Position"));
        QCOMPARE(Button(dialog, "pbReset")->text(), QStringLiteral("Reset Print and Cut"));
        QCOMPARE(dialog.findChild<QDialogButtonBox*>()->standardButtons(), QDialogButtonBox::Close);
        QVERIFY(!dialog.windowIcon().isNull());
        for (const char* name : {"label_6", "label_7", "label_8", "label_9", "label_10"})
            QVERIFY2(!dialog.findChild<QLabel*>(QLatin1String(name))->pixmap().isNull(), name);
    }

    void opensWhereTheTargetsStand_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("second");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("defaultButton");
        QTest::newRow("none") << false << false << 0 << "pbSetFirst";
        QTest::newRow("first only") << true << false << 1 << "pbSetSecond";
        QTest::newRow("both") << true << true << 2 << "";
        // A second target counts for nothing until the first is set, hence page 0. An empty button
        // name, here and in the row above, skips the default button check.
        QTest::newRow("second only") << false << true << 0 << "";
    }
    void opensWhereTheTargetsStand()
    {
        QFETCH(bool, first);
        QFETCH(bool, second);
        QFETCH(int, page);
        QFETCH(QString, defaultButton);
        // Set before the dialog is built, because the page is read straight after construction,
        // with no click or event in between.
        GetPrintAndCutTargets().first.valid = first;
        GetPrintAndCutTargets().second.valid = second;
        PnCDialog dialog;
        QCOMPARE(dialog.CurrentPage(), page);
        if (!defaultButton.isEmpty())
            QVERIFY(Button(dialog, qPrintable(defaultButton))->isDefault());
    }

    void flow()
    {
        PnCWindow window;
        PnCDialog dialog;
        dialog.show();
        // A failed first target keeps page 0.
        window.succeed = false;
        Button(dialog, "pbSetFirst")->click();
        QCOMPARE(dialog.CurrentPage(), 0);
        window.succeed = true;
        Button(dialog, "pbSetFirst")->click();
        QCOMPARE(dialog.CurrentPage(), 1);
        QVERIFY(Button(dialog, "pbSetSecond")->isDefault());
        Button(dialog, "pbSetSecond")->click();
        QCOMPARE(dialog.CurrentPage(), 2);

        LaserEventRecorder events;
        SetEventReceiver(&events);
        Button(dialog, "pbReset")->click();
        // Delivers posted events while the recorder is still registered; the receiver is cleared
        // right after, as the recorder is a local object.
        QCoreApplication::sendPostedEvents();
        SetEventReceiver(nullptr);
        QVERIFY(events.types.contains(1001));
        QCOMPARE(dialog.CurrentPage(), 0);
        QVERIFY(Button(dialog, "pbSetFirst")->isDefault());
        // "first" stands twice because the failed attempt is recorded too: the operation runs on
        // both clicks and only the flag it leaves decides the page.
        QCOMPARE(window.calls, (QStringList{"first", "first", "second", "reset"}));
    }

    void alignButtonsClose_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("call");
        QTest::newRow("scaled") << "pbAlignOutput"
                                << "align";
        QTest::newRow("no scaling") << "pbAlignOutputNoSC"
                                    << "align no scale";
    }
    void alignButtonsClose()
    {
        QFETCH(QString, button);
        QFETCH(QString, call);
        PnCWindow window;
        GetPrintAndCutTargets().first.valid = true;
        GetPrintAndCutTargets().second.valid = true;
        PnCDialog dialog;
        dialog.show();
        // Connected before the click, since finished() is emitted while the click is being
        // handled.
        QSignalSpy finished(&dialog, &QDialog::finished);
        Button(dialog, qPrintable(button))->click();
        QCOMPARE(window.calls, QStringList{call});
        QCOMPARE(finished.count(), 1);
        QVERIFY(!dialog.isVisible());
    }

    void jogToSelection()
    {
        DocumentFixture document;
        DeviceRecord device;
        device.width = 300;
        device.height = 200;
        SetCurrentDevice(&device);
        RecordingProtocol driver;
        SetCurrentProtocol(&driver);
        Core_MachineControl control;
        SetMachineControl(&control);
        PrintAndCutTarget& first = GetPrintAndCutTargets().first;
        // The offset is actual minus centre: (23 - 20, 18 - 20) = (3, -2). Only the first target
        // is valid here, so the jog must work without the second.
        first.centre = Point2(20, 20);
        first.actual = Point2(23, 18);
        first.valid = true;

        PnCDialog dialog;
        // Nothing selected: nothing moves.
        Button(dialog, "pbJogToSel")->click();
        QVERIFY(driver.calls.isEmpty());

        // A 10 x 20 square centred on (100, 50).
        Shape* square = document.Add(MakeSquare(95, 40, 10));
        Shape* tall = document.Add(MakeSquare(95, 50, 10));
        // Together the squares span 95 to 105 in x and 40 to 60 in y. Their common centre (100,
        // 50) plus the offset gives the expected (103, 48); the centre of either square alone
        // would give another y.
        document.selection.SetSelection({square, tall});
        QCoreApplication::sendPostedEvents();
        Button(dialog, "pbJogToSel")->click();
        QStringList jogs;
        // Keeps the command and its two coordinates and drops any further words of the recorded
        // call.
        for (const QString& c : driver.calls)
            if (c.startsWith(QStringLiteral("JogXY")))
                jogs.append(c.section(QLatin1Char(' '), 0, 2));
        QCOMPARE(jogs, QStringList{"JogXY 103 48"});

        // These globals point at locals of this test, so they are cleared before the locals go out
        // of scope.
        SetMachineControl(nullptr);
        SetCurrentProtocol(nullptr);
        SetCurrentDevice(nullptr);
    }
};

QTEST_MAIN(TestPnCDialog)
#include "tst_pncdialog.moc"
