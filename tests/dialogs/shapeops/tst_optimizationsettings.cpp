// The cut-order settings: the ordering list built from stored positions and
// the order buttons, Remove, the enabling and forcing rules, both resets,
// Set as Defaults, what OK stores and when it reports a change, the
// optimisation switch, F1 and a construction without connect warnings.

#include "CoreGui/document/ProjectOptions.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/HelpPages.h"
#include "CoreGui/settings/AppPrefs.h"
#include "dialogs/shapeops/OptimizationSettingsDialog2.h"
#include "support/DocumentFixture.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace
{
// Holds everything one test needs: preferences, a document and the dialog. The dialog is not made
// until Open(), so a test can first change the stored records that the dialog loads. The object
// must stay where it was built, because the installed preference pointer and the help opener both
// refer to it.
struct Rig
{
    Rig()
    {
        SetAppPrefs(&prefs);
        UIPrefsRecord& r = document.project->uiPrefs;
        // Each of the three Optimize_By values is a row in the ordering list, and -1 keeps that
        // ordering out of it. With 0, -1 and 1 the dialog starts with Order by Layer, then Order
        // by Priority.
        r.Optimize_ByLayer = 0;
        r.Optimize_ByGroup = -1;
        r.Optimize_ByPriority = 1;
        r.Optimize_WhichDirection = 0;
        r.Optimize_InnerToOuter = true;
        r.Optimize_ByDirection = false;
        r.Optimize_ReduceTravel = true;
        r.Optimize_HideBacklash = false;
        r.Optimize_ReduceDirChanges = false;
        r.Optimize_OptimalEntryPoint = false;
        r.Optimize_ChooseCorners = false;
        r.Optimize_AllowReverse = true;
        r.Optimize_RemoveOverlaps = false;
        r.Optimize_OverlapDist = 0.025f;
        SetHelpPageOpener(
            [this](const QString& key)
            {
                helpKeys.append(key);
                return true;
            });
    }
    // The dialog goes first, while the preferences, the document and the hooks it may use still
    // exist. The hooks are process-wide and the help opener captures this object, so leaving them
    // installed would let the next test call into a destroyed Rig.
    ~Rig()
    {
        dialog.reset();
        SetHelpPageOpener({});
        SetKeyboardModifierQuery({});
        SetAppPrefs(nullptr);
    }
    // On a second call the new dialog is built before the old one is deleted, so both exist for a
    // moment. Widget pointers fetched earlier dangle afterwards and must be looked up again.
    OptimizationSettingsDialog2* Open()
    {
        dialog = std::make_unique<OptimizationSettingsDialog2>();
        return dialog.get();
    }
    // findChild gives null when no child has both this object name and type T, and the callers
    // dereference the result at once, so the names must match the dialog's object names exactly.
    // The default T is enough for checks such as isEnabled().
    template <typename T = QWidget> T* W(const char* name) const
    {
        return dialog->findChild<T*>(QLatin1String(name));
    }
    QCheckBox* Box(const char* name) const { return W<QCheckBox>(name); }
    QStringList Rows() const
    {
        QStringList rows;
        auto* list = W<QListWidget>("lwOpts");
        for (int i = 0; i < list->count(); ++i)
            rows.append(list->item(i)->text());
        return rows;
    }
    // Reads the id behind each row, in list order. orderingList() expects 0 for group, 1 for layer
    // and 2 for priority, independent of the row text.
    QList<int> RowData() const
    {
        QList<int> data;
        auto* list = W<QListWidget>("lwOpts");
        for (int i = 0; i < list->count(); ++i)
            data.append(list->item(i)->data(Qt::UserRole).toInt());
        return data;
    }
    void Ok() { W<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->click(); }
    void Cancel() { W<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Cancel)->click(); }
    // Counts how often 1010 occurs among the event types the fixture collected. The tests expect
    // one after an OK that changed something, and none after Cancel or an unchanged OK.
    int Modified() const { return int(document.events.types.count(1010)); }

    AppPrefs prefs;
    DocumentFixture document;
    std::unique_ptr<OptimizationSettingsDialog2> dialog;
    QStringList helpKeys;
};

// These must equal the dialog's row texts to the letter, since orderingList() both compares the
// rows with them and derives the expected ids from them.
const QString L = QStringLiteral("Order by Layer");
const QString G = QStringLiteral("Order by Group");
const QString P = QStringLiteral("Order by Priority");
} // namespace

// Each test builds its own Rig, and its destructor clears the process-wide hooks, so the tests do
// not depend on the order they run in.
class TestOptimizationSettings : public QObject
{
    Q_OBJECT

private slots:
    void constructionConnectsEverySlot()
    {
        Rig rig;
        // The pattern has to be set before Open(), because Qt prints these warnings while the
        // dialog's constructor connects slots by name. A slot whose widget was renamed would
        // otherwise just stay unconnected.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("connectSlotsByName|No matching signal")));
        rig.Open();
        QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("Cut Optimization Settings"));
        QVERIFY(!rig.dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        // Connected by name: the box slots act on a click.
        rig.Box("cbRemoveOverlaps")->click();
        // The Rig stores Remove Overlaps as off, so the click turns it on, and the enabled
        // distance box is the sign that the slot ran.
        QVERIFY(rig.W("sbOverlapDist")->isEnabled());
    }

    void orderingList_data()
    {
        QTest::addColumn<int>("layer");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("priority");
        QTest::addColumn<QString>("buttons"); // G L P: order buttons, R: remove the current row
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("layer 0, priority 1") << 0 << -1 << 1 << "" << QStringList{L, P};
        QTest::newRow("group appends") << 0 << -1 << 1 << "G" << QStringList{L, P, G};
        // Starting from Layer, Priority, the group button appends Group. Priority is already
        // listed, so its button adds no second row but moves it from row 1 to row 0, giving
        // Priority, Layer, Group.
        QTest::newRow("then priority first") << 0 << -1 << 1 << "GP" << QStringList{P, L, G};
        QTest::newRow("the first again") << 0 << -1 << 1 << "L" << QStringList{L, P};
        QTest::newRow("all three stored") << 2 << 0 << 1 << "" << QStringList{G, P, L};
        QTest::newRow("same position, layer first") << 0 << 0 << -1 << "" << QStringList{L, G};
        // A position of 5 cannot be a row among three orderings, so Layer is left out of the list.
        // After OK it is stored as -1, not as 5.
        QTest::newRow("position out of range") << 5 << -1 << 0 << "" << QStringList{P};
        QTest::newRow("none") << -1 << -1 << -1 << "" << QStringList{};
        QTest::newRow("remove the current row") << 0 << -1 << 1 << "GR" << QStringList{P, G};
    }
    void orderingList()
    {
        QFETCH(int, layer);
        QFETCH(int, group);
        QFETCH(int, priority);
        QFETCH(QString, buttons);
        QFETCH(QStringList, rows);
        Rig rig;
        rig.document.project->uiPrefs.Optimize_ByLayer = layer;
        rig.document.project->uiPrefs.Optimize_ByGroup = group;
        rig.document.project->uiPrefs.Optimize_ByPriority = priority;
        rig.Open();
        // Plays the letters from left to right. R selects row 0 first, because Remove needs a
        // current row, so "GR" turns Layer, Priority, Group into Priority, Group.
        for (const QChar c : buttons)
        {
            if (c == QLatin1Char('R'))
            {
                rig.W<QListWidget>("lwOpts")->setCurrentRow(0);
                rig.W<QPushButton>("pbRemove")->click();
                continue;
            }
            const char* name = c == QLatin1Char('G')   ? "pbOrderByGroup"
                               : c == QLatin1Char('L') ? "pbOrderByLayer"
                                                       : "pbOrderByPriority";
            rig.W<QPushButton>(name)->click();
        }
        QCOMPARE(rig.Rows(), rows);
        QList<int> ids;
        for (const QString& row : rows)
            ids.append(row == G ? 0 : row == L ? 1 : 2);
        QCOMPARE(rig.RowData(), ids);
        QCOMPARE(rig.dialog->OrderingList(), ids);
        // OK stores the positions the list shows.
        rig.Ok();
        const UIPrefsRecord& r = rig.document.project->uiPrefs;
        // indexOf() returns -1 for an id that is not listed, which is also the stored mark for an
        // unused ordering. Rows Priority, Layer, Group give ids 2, 1, 0, so Group is stored as 2,
        // Layer as 1 and Priority as 0. The cast gives QCOMPARE the same type on both sides.
        QCOMPARE(r.Optimize_ByGroup, qint32(ids.indexOf(0)));
        QCOMPARE(r.Optimize_ByLayer, qint32(ids.indexOf(1)));
        QCOMPARE(r.Optimize_ByPriority, qint32(ids.indexOf(2)));
    }

    void removeEverythingStoresMinusOne()
    {
        Rig rig;
        rig.Open();
        auto* list = rig.W<QListWidget>("lwOpts");
        // Without a current row Remove does nothing.
        list->setCurrentRow(-1);
        rig.W<QPushButton>("pbRemove")->click();
        QCOMPARE(list->count(), 2);
        // The loop ends only because each click takes a row out. Selecting the last row each time
        // keeps the current row valid as the list shrinks.
        while (list->count() > 0)
        {
            list->setCurrentRow(list->count() - 1);
            rig.W<QPushButton>("pbRemove")->click();
        }
        rig.Ok();
        const UIPrefsRecord& r = rig.document.project->uiPrefs;
        QCOMPARE(r.Optimize_ByLayer, -1);
        QCOMPARE(r.Optimize_ByGroup, -1);
        QCOMPARE(r.Optimize_ByPriority, -1);
        // Layer and Priority both changed, yet one OK gives one report, not one for each field.
        QCOMPARE(rig.Modified(), 1);
    }

    void hideBacklashForcesFourBoxes()
    {
        Rig rig;
        rig.Open();
        const char* forced[] = {"cbReduceTravel", "cbChooseBestStart", "cbChooseCorners",
                                "cbChooseBestDirection"};
        // Together with the two boxes the Rig already leaves off, all four now start unchecked, so
        // finding them checked later proves the forcing. setChecked() does not emit clicked, so
        // slots bound to a click do not run here.
        rig.Box("cbReduceTravel")->setChecked(false);
        rig.Box("cbChooseBestDirection")->setChecked(false);
        QVERIFY(!rig.Box("cbChooseCorners")->isEnabled()); // Choose Best Starting Point is off
        rig.Box("cbHideBacklash")->click();
        for (const char* name : forced)
        {
            QVERIFY2(rig.Box(name)->isChecked(), name);
            QVERIFY2(!rig.Box(name)->isEnabled(), name);
        }
        // Turning Hide Backlash off releases the four boxes but does not bring back their earlier
        // values: they stay checked. Choose Corners is enabled too, since Choose Best Starting
        // Point is now on.
        rig.Box("cbHideBacklash")->click();
        for (const char* name : forced)
        {
            QVERIFY2(rig.Box(name)->isChecked(), name);
            QVERIFY2(rig.Box(name)->isEnabled(), name);
        }
        // The other boxes only enable their partners.
        rig.Box("cbByDirection")->click();
        QVERIFY(rig.W("rbRightToLeft")->isEnabled());
        rig.Box("cbByDirection")->click();
        QVERIFY(!rig.W("rbRightToLeft")->isEnabled());
    }

    void loadAppliesTheRules()
    {
        Rig rig;
        UIPrefsRecord& r = rig.document.project->uiPrefs;
        // The stored values contradict each other, with Hide Backlash on but two of the boxes it
        // forces off. Loading has to apply the same rules as a click does.
        r.Optimize_HideBacklash = true;
        r.Optimize_OptimalEntryPoint = false;
        r.Optimize_ReduceTravel = false;
        r.Optimize_ByDirection = true;
        // 3 selects Right to Left. The other tests pair 1 with Bottom Up and 2 with Left to Right.
        r.Optimize_WhichDirection = 3;
        r.Optimize_RemoveOverlaps = true;
        r.Optimize_OverlapDist = 0.5f;
        rig.Open();
        for (const char* name :
             {"cbReduceTravel", "cbChooseBestStart", "cbChooseCorners", "cbChooseBestDirection"})
        {
            QVERIFY2(rig.Box(name)->isChecked() && !rig.Box(name)->isEnabled(), name);
        }
        QVERIFY(rig.W<QRadioButton>("rbRightToLeft")->isChecked());
        QVERIFY(rig.W("rbTopDown")->isEnabled());
        QCOMPARE(rig.W<QDoubleSpinBox>("sbOverlapDist")->value(), 0.5);
        QVERIFY(rig.W("lblOverlapDist")->isEnabled());
    }

    void resetToDefaults_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::newRow("saved defaults") << false;
        QTest::newRow("shift: built-in defaults") << true;
    }
    void resetToDefaults()
    {
        QFETCH(bool, shift);
        Rig rig;
        // Saved defaults unlike the built-in ones.
        rig.prefs.Optimize_ByLayer = -1;
        rig.prefs.Optimize_ByGroup = 0;
        rig.prefs.Optimize_ByPriority = -1;
        rig.prefs.Optimize_InnerToOuter = false;
        rig.prefs.Optimize_ReduceTravel = false;
        rig.prefs.Optimize_AllowReverse = false;
        rig.prefs.Optimize_ReduceDirChanges = true;
        rig.prefs.Optimize_RemoveOverlaps = true;
        rig.prefs.Optimize_OverlapDist = 1.5f;
        rig.prefs.Optimize_WhichDirection = 2;
        rig.Open();
        // Forces and disables the four dependent boxes before the reset. The reset must therefore
        // also release them, which the saved case checks by finding Reduce Travel both unchecked
        // and enabled.
        rig.Box("cbHideBacklash")->click();
        // Stands in for the real keyboard state and must be in place before the click that asks
        // for it. ~Rig() removes it again.
        SetKeyboardModifierQuery([shift] { return shift ? Qt::ShiftModifier : Qt::NoModifier; });
        rig.W<QPushButton>("pbResetToDefaults")->click();
        if (shift)
        {
            QCOMPARE(rig.Rows(), (QStringList{L, P}));
            for (const char* on : {"cbInnerToOuter", "cbReduceTravel", "cbChooseBestDirection"})
                QVERIFY2(rig.Box(on)->isChecked(), on);
            for (const char* off : {"cbByDirection", "cbHideBacklash", "cbReduceDirectionChanges",
                                    "cbChooseBestStart", "cbChooseCorners", "cbRemoveOverlaps"})
                QVERIFY2(!rig.Box(off)->isChecked(), off);
            QCOMPARE(rig.W<QDoubleSpinBox>("sbOverlapDist")->value(), 0.025);
            QVERIFY(rig.W<QRadioButton>("rbTopDown")->isChecked());
            QVERIFY(!rig.W("sbOverlapDist")->isEnabled());
            QVERIFY(!rig.W("lblOverlapDist")->isEnabled());
        }
        else
        {
            QCOMPARE(rig.Rows(), (QStringList{G}));
            QVERIFY(!rig.Box("cbInnerToOuter")->isChecked());
            QVERIFY(!rig.Box("cbReduceTravel")->isChecked());
            QVERIFY(rig.Box("cbReduceTravel")->isEnabled());
            QVERIFY(rig.Box("cbReduceDirectionChanges")->isChecked());
            QCOMPARE(rig.W<QDoubleSpinBox>("sbOverlapDist")->value(), 1.5);
            QVERIFY(rig.W("sbOverlapDist")->isEnabled());
            QVERIFY(rig.W<QRadioButton>("rbLeftToRight")->isChecked());
        }
        // Nothing is stored before OK.
        QCOMPARE(rig.document.project->uiPrefs.Optimize_ByPriority, 1);
        rig.Cancel();
        QCOMPARE(rig.document.project->uiPrefs.Optimize_ByPriority, 1);
        QCOMPARE(rig.Modified(), 0);
    }

    void setAsDefaultsThenCancel()
    {
        Rig rig;
        rig.Open();
        rig.W<QPushButton>("pbOrderByGroup")->click();
        rig.Box("cbRemoveOverlaps")->click();
        rig.W<QDoubleSpinBox>("sbOverlapDist")->setValue(0.75);
        // By Direction has to be switched on first: click() does nothing on a disabled button, and
        // the direction buttons are enabled only while this box is checked.
        rig.Box("cbByDirection")->click();
        rig.W<QRadioButton>("rbBottomUp")->click();
        rig.W<QPushButton>("pbSetAsDefaults")->click();
        // Comes after Set as Defaults because switching optimisation off disables that button, and
        // its click would then be ignored.
        rig.Box("cbEnableOptimizing")->click();
        rig.Cancel();
        // The group button appended Group behind Layer and Priority, so its row, and the saved
        // value, is 2.
        QCOMPARE(rig.prefs.Optimize_ByGroup, 2);
        QCOMPARE(rig.prefs.Optimize_RemoveOverlaps, true);
        QCOMPARE(rig.prefs.Optimize_OverlapDist, 0.75f);
        QCOMPARE(rig.prefs.Optimize_WhichDirection, 1);
        QCOMPARE(rig.prefs.Optimize_ByDirection, true);
        // The switch is stored by OK only; the document not at all.
        QCOMPARE(rig.prefs.Optimize_OptimizeCuts, true);
        QCOMPARE(rig.document.project->uiPrefs.Optimize_ByGroup, -1);
        QCOMPARE(rig.document.project->uiPrefs.Optimize_RemoveOverlaps, false);
        QCOMPARE(rig.Modified(), 0);
    }

    void okReportsOnlyAChange_data()
    {
        QTest::addColumn<bool>("change");
        QTest::newRow("unchanged") << false;
        QTest::newRow("one box changed") << true;
    }
    void okReportsOnlyAChange()
    {
        QFETCH(bool, change);
        Rig rig;
        rig.Open();
        if (change)
            rig.Box("cbInnerToOuter")->click();
        rig.Ok();
        QCOMPARE(rig.Modified(), change ? 1 : 0);
        // The Rig stores Inner To Outer as true, so one click leaves false and the expected value
        // is the opposite of change.
        QCOMPARE(rig.document.project->uiPrefs.Optimize_InnerToOuter, !change);
    }

    void switchingOptimisationOff()
    {
        Rig rig;
        rig.Open();
        rig.Box("cbEnableOptimizing")->click();
        for (const char* off :
             {"grpOrders", "grpFlags", "pbResetToDefaults", "pbSetAsDefaults", "pbOrderByLayer", "pbRemove"})
            QVERIFY2(!rig.W(off)->isEnabled(), off);
        // OK has to stay usable while the rest is greyed out, as it is the only way to store the
        // switch.
        QVERIFY(rig.W<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
        rig.Ok();
        // The switch lives in the application preferences, not in the document. The Rig's
        // preferences outlive the first dialog, so the second one can read the value from them.
        QCOMPARE(rig.prefs.Optimize_OptimizeCuts, false);
        // A new dialog starts with it off and greyed out.
        rig.Open();
        QVERIFY(!rig.Box("cbEnableOptimizing")->isChecked());
        QVERIFY(!rig.W("grpFlags")->isEnabled());
        QVERIFY(!rig.W("pbOrderByGroup")->isEnabled());
    }

    void keys()
    {
        Rig rig;
        rig.Open();
        rig.dialog->show();
        // Key events are sent to a real window, so the test waits until it is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(rig.dialog.get()));
        QTest::keyClick(rig.dialog.get(), Qt::Key_F1);
        QCOMPARE(rig.helpKeys, QStringList{QStringLiteral("Optimization")});
        QVERIFY(rig.dialog->isVisible());
        QTest::keyClick(rig.dialog.get(), Qt::Key_Escape);
        QVERIFY(!rig.dialog->isVisible());
        // Rejected is 0, which is also the result a QDialog starts with, so it is the hidden
        // window above that shows Escape acted.
        QCOMPARE(rig.dialog->result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestOptimizationSettings)
#include "tst_optimizationsettings.moc"
