/*
 * Drives the small input widgets through real focus changes and key presses and checks what they
 * tell their owner. The numeric controls report to a listener object handed to their constructor,
 * and the recording listeners here keep each report in order, so a missing or doubled one shows in
 * the list. Values set by the program are to stay silent, while finished edits by the user are
 * reported. The rest covers which widget gets a key when a shortcut wants it too, validation, a
 * combo filled as it opens, and styles that follow the focus. Most tests show and activate a
 * window first, because focus depends on it.
 */
#include "CoreGui/services/CoreServices.h"
#include "widgets/ClickableLabel.h"
#include "widgets/KWLineEdit.h"
#include "widgets/KWSpinBox.h"
#include "widgets/QDynamicComboBox.h"
#include "widgets/QKeySequenceEditCustom.h"
#include "widgets/QNumEdit.h"
#include "widgets/QNumEntry.h"
#include "widgets/QXYControl.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace
{
struct XYReport
{
    bool isX;
    float value;
};

// Stands in for the owner of the control and keeps the reports in the order they come. The control
// gets only a pointer, so the listener has to live longer than the control.
class XYListener : public QXYControlChange
{
public:
    void Changed(QXYControl*, bool isX, float value) override { reports.append({isX, value}); }
    QList<XYReport> reports;
};

class EditListener : public QNumEditChange
{
public:
    void Changed(QNumEdit*, float value) override { values.append(value); }
    QList<float> values;
};

// Types into an entry and commits with Return, as the user does.
void Commit(QAbstractSpinBox* box, const QString& text)
{
    // The entries are spin boxes, and the keys have to reach the line edit inside them.
    QLineEdit* edit = box->findChild<QLineEdit*>();
    box->setFocus();
    // Replaces the old text; without it the new characters would be typed into the number already
    // there.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// A shown control with its listener. Members are built in the order of declaration and destroyed
// in reverse, so the listener has to stay first: the control takes its address and is gone before
// it.
struct XYFixture
{
    XYListener listener;
    QXYControl control{nullptr, &listener};
    XYFixture()
    {
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&control));
        control.activateWindow();
    }
};
} // namespace

// Qt Test runs the slots in the order declared here. A slot ending in _data fills the table for
// the slot of the same name.
class TestInputWidgets : public QObject
{
    Q_OBJECT

private slots:
    void xyReportsInchCommitsInMillimetres();
    void xyReportsOnlyRealChanges_data();
    void xyReportsOnlyRealChanges();
    void xyLabelsFocusTheirEntry();
    void xyUnitLabels();
    void numEditReportsChangedText();
    void numEditOncePerFinishedEdit();
    void spinBoxLeavesShortcuts();
    void deleteShortcutWinsOverTheSpinBox_data();
    void deleteShortcutWinsOverTheSpinBox();
    void numEditReportsTypedCommitOnce();
    void lineEditValidates();
    void comboAnnouncesItsPopup();
    void keySequenceEditorFollowsFocus();
};

void TestInputWidgets::xyReportsInchCommitsInMillimetres()
{
    XYFixture f;
    // Unit 1 is the inch. It affects typing and display only; the listener gets millimetres, so 1
    // becomes 25.4.
    f.control.setUnits(1);
    Commit(f.control.xEntry(), QStringLiteral("1"));
    QCOMPARE(f.listener.reports.size(), 1);
    QVERIFY(f.listener.reports.at(0).isX);
    QCOMPARE(f.listener.reports.at(0).value, 25.4f);
    // 25.400254 mm: closer than 0.0005 to the last value.
    Commit(f.control.xEntry(), QStringLiteral("1.00001"));
    QCOMPARE(f.listener.reports.size(), 1);
    // 1.0001 in is 25.40254 mm, which is 0.00254 away from the last report and so above the limit
    // of 0.0005.
    Commit(f.control.xEntry(), QStringLiteral("1.0001"));
    QCOMPARE(f.listener.reports.size(), 2);
    QCOMPARE(f.listener.reports.at(1).value, 25.40254f);
    // The last value moves along with the report, and the next edit is measured against it.
    QCOMPARE(f.control.LastX(), 25.40254f);
    // Y reports on its own.
    Commit(f.control.yEntry(), QStringLiteral("2"));
    QCOMPARE(f.listener.reports.size(), 3);
    // A report names its axis; the Y entry has a last value of its own, and 2 in arrive as 50.8
    // mm.
    QVERIFY(!f.listener.reports.at(2).isX);
    QCOMPARE(f.listener.reports.at(2).value, 50.8f);
}

// Each row starts from X = 10. The value column is compared only in rows that expect a report, so
// its 0 elsewhere means nothing.
void TestInputWidgets::xyReportsOnlyRealChanges_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<float>("value");
    QTest::newRow("unchanged text") << 0 << "10.00" << false << 0.0f;
    // The entry evaluates expressions: 5+5 gives 10, the value it already has, so the different
    // text alone is no change.
    QTest::newRow("same value typed otherwise") << 0 << "5+5" << false << 0.0f;
    QTest::newRow("new value") << 0 << "12" << true << 12.0f;
    // With unit 2 the 12 arrives as 12; taken as inches it would be 304.8.
    QTest::newRow("plain numbers are not scaled") << 2 << "12" << true << 12.0f;
    QTest::newRow("a text that does not evaluate") << 0 << "bad" << false << 0.0f;
}

void TestInputWidgets::xyReportsOnlyRealChanges()
{
    QFETCH(int, units);
    QFETCH(QString, typed);
    QFETCH(bool, reported);
    QFETCH(float, value);
    XYFixture f;
    // Unit 2 is set on the X entry alone and not through the control, so this branch sets its
    // start value separately.
    if (units == 2)
    {
        f.control.xEntry()->setUnits(2);
        f.control.setValue(10.0f, false);
    }
    else
    {
        f.control.setValues(10.0f, 20.0f, 0);
    }
    // Both branches have to arrive at the same last value, or "unchanged" would mean something
    // different from row to row.
    QCOMPARE(f.control.LastX(), 10.0f);
    Commit(f.control.xEntry(), typed);
    QCOMPARE(f.listener.reports.size(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(f.listener.reports.at(0).value, value);
}

void TestInputWidgets::xyLabelsFocusTheirEntry()
{
    XYFixture f;
    // Gives both entries some text, so that the comparisons with the selected text are not between
    // two empty strings.
    f.control.setValues(3.0f, 4.0f, 0);
    auto* postfix = f.control.findChild<ClickableLabel*>(QStringLiteral("lblXPostfix"));
    auto* yLabel = f.control.findChild<ClickableLabel*>(QStringLiteral("lblY"));
    QVERIFY(postfix && yLabel);
    // The unit label is tested through its signal, the Y label below through a real mouse press;
    // both lead to the entry of their own axis.
    emit postfix->clicked();
    // Waits for the focus instead of testing it at once, since it may arrive only after events are
    // processed.
    QTRY_VERIFY(f.control.xEntry()->hasFocus());
    QLineEdit* xEdit = f.control.xEntry()->lineEdit();
    // The whole text is selected along with the focus, so the next key typed replaces the number.
    QCOMPARE(xEdit->selectedText(), xEdit->text());
    QVERIFY(!xEdit->text().isEmpty());
    QTest::mousePress(yLabel, Qt::LeftButton);
    QTRY_VERIFY(f.control.yEntry()->hasFocus());
    QCOMPARE(f.control.yEntry()->lineEdit()->selectedText(), f.control.yEntry()->lineEdit()->text());
}

void TestInputWidgets::xyUnitLabels()
{
    // Built without a listener, which is allowed as long as only labels and units matter.
    QXYControl control;
    auto* xUnit = control.findChild<QLabel*>(QStringLiteral("lblXPostfix"));
    auto* yUnit = control.findChild<QLabel*>(QStringLiteral("lblYPostfix"));
    control.setUnits(1);
    QCOMPARE(xUnit->text(), QStringLiteral("in"));
    // The control passes its unit on to both entries, not only to the labels.
    QCOMPARE(control.xEntry()->units(), 1);
    QCOMPARE(control.yEntry()->units(), 1);
    control.setUnits(0);
    QCOMPARE(yUnit->text(), QStringLiteral("mm"));
    // A suffix set by hand replaces the unit text in the labels.
    control.SetUnitsSuffix(QStringLiteral("%"));
    QCOMPARE(xUnit->text(), QStringLiteral("%"));
    control.SetLabels(QStringLiteral("W"), QStringLiteral("H"));
    QCOMPARE(control.findChild<QLabel*>(QStringLiteral("lblX"))->text(), QStringLiteral("W"));
    // The first show gives both unit labels room for "mm".
    control.show();
    // The labels show "%" at the first show, yet the width has to allow for "mm". The lower bound
    // is the difference of the two text widths: with 20 and 8 pixels, for example, at least 12.
    const int width = xUnit->minimumWidth();
    QVERIFY(width >= control.fontMetrics().horizontalAdvance(QStringLiteral("mm")) -
                         control.fontMetrics().horizontalAdvance(QStringLiteral("%")));
    QCOMPARE(yUnit->minimumWidth(), width);
    control.hide();
    // The width is settled at the first show; a longer suffix before a later show leaves it as it
    // was.
    control.SetUnitsSuffix(QStringLiteral("long text"));
    control.show();
    QCOMPARE(xUnit->minimumWidth(), width);
}

void TestInputWidgets::numEditReportsChangedText()
{
    EditListener listener;
    QNumEdit edit(nullptr, &listener);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.activateWindow();
    auto* box = edit.findChild<KWSpinBox*>(QStringLiteral("sbValue"));
    QVERIFY(box);
    QCOMPARE(box->decimals(), 3);
    QCOMPARE(box->maximum(), 99.0);

    edit.setValue(5.0f);
    // Setting a value from the program also remembers the text the box then shows. A finished edit
    // is compared with this text, not with the number.
    QCOMPARE(edit.RememberedText(), box->text());
    const QString remembered = edit.RememberedText();
    // The value shown already: the remembered text is left alone.
    box->setValue(7.0);
    edit.setValue(7.0f);
    QCOMPARE(edit.RememberedText(), remembered);

    // 7 differs from the remembered text of 5: reported, and reported again
    // on the same commit since the owner did not set the value.
    Commit(box, QStringLiteral("7"));
    // The number of reports is left open here and only has to grow; numEditOncePerFinishedEdit()
    // counts them exactly.
    QVERIFY(!listener.values.isEmpty());
    QCOMPARE(listener.values.last(), 7.0f);
    const qsizetype after = listener.values.size();
    Commit(box, QStringLiteral("7"));
    QVERIFY(listener.values.size() > after);

    // Now the program's own text is that of 8. Typing 8 is brought to the same three decimals on
    // commit, so the texts are equal and nothing is reported.
    edit.setValue(8.0f);
    listener.values.clear();
    Commit(box, QStringLiteral("8"));
    QVERIFY(listener.values.isEmpty());

    // The range and the decimals are handed on to the inner box.
    edit.setRange(0.0f, 5.0f);
    QCOMPARE(box->maximum(), 5.0);
    edit.setDecimals(1);
    QCOMPARE(box->decimals(), 1);
    edit.setLabel(QStringLiteral("Power"));
    QCOMPARE(edit.findChild<QLabel*>(QStringLiteral("lblName"))->text(), QStringLiteral("Power"));
}

void TestInputWidgets::numEditOncePerFinishedEdit()
{
    EditListener listener;
    QNumEdit edit(nullptr, &listener);
    QCOMPARE(edit.frameShape(), QFrame::NoFrame);
    const QMargins margins = edit.layout()->contentsMargins();
    QCOMPARE(margins, QMargins(2, 0, 1, 0));
    QVERIFY(edit.findChild<QLabel*>(QStringLiteral("lblName"))->alignment().testFlag(Qt::AlignRight));
    // The range has to include the numbers typed below: the box would not accept -45.5 with a
    // minimum of 0, nor step to 91 with a lower maximum.
    edit.setRange(-360.0f, 360.0f);
    edit.setDecimals(2);
    edit.setValue(15.0f);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.activateWindow();
    auto* box = edit.findChild<KWSpinBox*>(QStringLiteral("sbValue"));
    QLineEdit* line = box->findChild<QLineEdit*>();
    box->setFocus();

    // Enter on the text the program set: nobody is told.
    QTest::keyClick(line, Qt::Key_Return);
    QVERIFY(listener.values.isEmpty());
    // A typed value: once per finished edit, and again for each further one
    // until the program sets a value.
    Commit(box, QStringLiteral("30"));
    // The whole list is compared, so a report from the value change on top of the one from the
    // finished edit would be noticed.
    QCOMPARE(listener.values, QList<float>{30.0f});
    QTest::keyClick(line, Qt::Key_Return);
    // Return with no new typing reports 30 again, because the remembered text is still that of 15.
    QCOMPARE(listener.values, (QList<float>{30.0f, 30.0f}));
    Commit(box, QStringLiteral("-45.5"));
    QCOMPARE(listener.values, (QList<float>{30.0f, 30.0f, -45.5f}));
    // The program sets a value: its text is the one that counts again.
    edit.setValue(90.0f);
    // The text is the one the program has just set, so the count stays at 3.
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(listener.values.size(), 3);
    // Arrow steps alone report nothing until the edit is finished.
    QTest::keyClick(line, Qt::Key_Up);
    QCOMPARE(listener.values.size(), 3);
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(listener.values.size(), 4);
    // One step up from 90; the step itself was silent and its result comes with the Return.
    QCOMPARE(listener.values.last(), 91.0f);
}

void TestInputWidgets::spinBoxLeavesShortcuts()
{
    KWSpinBox box;
    // Qt sends this event to the focus widget before it looks for a shortcut. A widget that
    // accepts it gets the key as a normal key press, and the shortcut does not run.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Delete, Qt::NoModifier);
    // Events start out accepted, so the flag is cleared first; if it is set afterwards, the widget
    // has claimed the key.
    override.ignore();
    // The box handles the event, hence the true, but leaves it ignored. That is what lets the
    // shortcut have the key.
    QVERIFY(QCoreApplication::sendEvent(&box, &override));
    QVERIFY(!override.isAccepted());
    // A plain spin box claims the key for its line edit.
    QDoubleSpinBox plain;
    QKeyEvent plainOverride(QEvent::ShortcutOverride, Qt::Key_Delete, Qt::NoModifier);
    plainOverride.ignore();
    QCoreApplication::sendEvent(&plain, &plainOverride);
    QVERIFY(plainOverride.isAccepted());
}

void TestInputWidgets::deleteShortcutWinsOverTheSpinBox_data()
{
    QTest::addColumn<bool>("kwBox");
    QTest::addColumn<int>("shortcutRuns");
    QTest::addColumn<QString>("text");
    // The action runs once and the text stays whole. In the other row the key deletes the first
    // character, which turns 12.50 into 2.50.
    QTest::newRow("KWSpinBox") << true << 1 << "12.50";
    // The plain box, as a check of the set-up: it takes the key itself.
    QTest::newRow("QDoubleSpinBox") << false << 0 << "2.50";
}

void TestInputWidgets::deleteShortcutWinsOverTheSpinBox()
{
    QFETCH(bool, kwBox);
    QFETCH(int, shortcutRuns);
    QFETCH(QString, text);
    QWidget window;
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence::Delete);
    action->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only for an action that has been added to a widget.
    window.addAction(action);
    int runs = 0;
    connect(action, &QAction::triggered, &window, [&runs] { ++runs; });
    QDoubleSpinBox* box = kwBox ? new KWSpinBox(&window) : new QDoubleSpinBox(&window);
    box->setValue(12.5);
    window.show();
    window.activateWindow();
    // A window shortcut fires only in the active window, so being exposed is not enough here.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QLineEdit* edit = box->findChild<QLineEdit*>();
    // Getting the focus may select the text. With no selection and the cursor in front, Delete
    // removes exactly the first digit if it reaches the line edit.
    edit->deselect();
    edit->setCursorPosition(0);
    // Keys go to the focus widget, as the window system delivers them.
    QVERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QCOMPARE(runs, shortcutRuns);
    QCOMPARE(edit->text(), text);
}

void TestInputWidgets::numEditReportsTypedCommitOnce()
{
    EditListener listener;
    QNumEdit edit(nullptr, &listener);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.activateWindow();
    auto* box = edit.findChild<KWSpinBox*>(QStringLiteral("sbValue"));
    QLineEdit* line = box->findChild<QLineEdit*>();
    edit.setValue(5.0f);
    // Committed as the program set it: nothing.
    box->setFocus();
    QTest::keyClick(line, Qt::Key_Return);
    QVERIFY(listener.values.isEmpty());
    // Typed and committed with Return: once.
    Commit(box, QStringLiteral("6"));
    // Return can change the value and finish the edit at the same time; the comparison with a list
    // of one makes sure that only one report comes of it.
    QCOMPARE(listener.values, QList<float>{6.0f});
    // The arrows alone report nothing until a commit.
    listener.values.clear();
    // Puts the program's value at 6, so that only the arrow step to 7 could cause a report.
    edit.setValue(6.0f);
    QTest::keyClick(line, Qt::Key_Up);
    QVERIFY(listener.values.isEmpty());
}

void TestInputWidgets::lineEditValidates()
{
    QWidget parent;
    // The line edit changes its parent: creating it raises the parent's focus policy to
    // StrongFocus, so a click on the area around the edit can take the focus from it.
    QCOMPARE(parent.focusPolicy(), Qt::NoFocus);
    auto* edit = new KWLineEdit(&parent);
    QCOMPARE(parent.focusPolicy(), Qt::StrongFocus);
    parent.show();
    QSignalSpy changed(edit, &KWLineEdit::lineEditChanged);

    // Without a validator nothing is reported.
    edit->setText(QStringLiteral("abc"));
    QTest::keyClicks(edit, QStringLiteral("d"));
    QCOMPARE(changed.count(), 0);

    // The text is "abcd" by now, from "abc" and the typed "d". Setting the validator reports
    // nothing by itself.
    edit->SetValidator([](const QString& text) { return text.size() <= 4; });
    edit->setText(QStringLiteral("abcd"));
    QCOMPARE(changed.count(), 0); // the same text
    edit->setText(QStringLiteral("ab"));
    QCOMPARE(changed.count(), 1);
    // Each report carries the verdict of the validator and the way the text changed, here set by
    // the program.
    QCOMPARE(changed.at(0), (QList<QVariant>{true, QVariant::fromValue(KWLineEdit::Set)}));
    edit->setFocus();
    // Puts the cursor behind "ab" without selecting anything, so that the keys append to it.
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("xyz"));
    // One report per key: "abx" and "abxy" pass the limit of 4, "abxyz" has 5 characters and is
    // the first invalid one.
    QCOMPARE(changed.count(), 4);
    QCOMPARE(changed.at(3), (QList<QVariant>{false, QVariant::fromValue(KWLineEdit::Edited)}));
    QTest::keyClick(edit, Qt::Key_Return);
    // An invalid text does not hold back the Return; it is reported as finished with a verdict of
    // false.
    QCOMPARE(changed.last(), (QList<QVariant>{false, QVariant::fromValue(KWLineEdit::Finished)}));
}

void TestInputWidgets::comboAnnouncesItsPopup()
{
    QDynamicComboBox combo;
    combo.show();
    bool popupWasClosed = false;
    // The signal comes before the list opens, which gives the owner the chance to fill it at the
    // last moment. QComboBox opens no popup without items, so the view gets visible below only
    // because the item is added here.
    connect(&combo, &QDynamicComboBox::popupShown, &combo,
            [&]
            {
                popupWasClosed = !combo.view()->isVisible();
                combo.addItem(QStringLiteral("Camera 1"));
            });
    combo.showPopup();
    // Starts as false and is set only in the slot, so this also proves that the signal came at
    // all.
    QVERIFY(popupWasClosed);
    QCOMPARE(combo.count(), 1);
    QVERIFY(combo.view()->isVisible());
    combo.hidePopup();
}

void TestInputWidgets::keySequenceEditorFollowsFocus()
{
    CoreServices& services = GetCoreServices();
    // The style texts depend on the theme, and the editor takes its inactive style when it is
    // created, so the theme has to be set first. The services are global, which is why the end of
    // the test takes it away again.
    services.styles.SetTheme(&services.theme);
    const QString active = services.styles.Lookup(QStringLiteral("KeySeqEditActive"));
    const QString inactive = services.styles.Lookup(QStringLiteral("KeySeqEditInactive"));
    // If the two styles were equal or empty, the comparisons below would pass without any change
    // of style.
    QVERIFY(!active.isEmpty() && !inactive.isEmpty() && active != inactive);

    QWidget window;
    // A second widget is needed for the focus to move to when it leaves the editor.
    auto* other = new QLineEdit(&window);
    auto* editor = new QKeySequenceEditCustom(&window);
    editor->move(0, 40);
    QVERIFY(editor->InnerLineEdit());
    QCOMPARE(editor->styleSheet(), inactive);
    QCOMPARE(editor->InnerLineEdit()->styleSheet(), inactive);
    QVERIFY(editor->autoFillBackground());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    editor->setKeySequence(QKeySequence(QStringLiteral("Ctrl+J")));
    // Created after the program has set the sequence, so it counts only what the focus changes and
    // keys bring about.
    QSignalSpy finished(editor, &QKeySequenceEdit::editingFinished);
    editor->setFocus();
    QTRY_COMPARE(editor->styleSheet(), active);
    QCOMPARE(editor->InnerLineEdit()->styleSheet(), active);
    other->setFocus();
    QTRY_COMPARE(editor->styleSheet(), inactive);
    QCOMPARE(editor->InnerLineEdit()->styleSheet(), inactive);
    // Leaving without a key entered finishes nothing.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(editor->keySequence(), QKeySequence(QStringLiteral("Ctrl+J")));
    // Keys typed while it has the focus still make a sequence.
    editor->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    // QKeySequenceEdit waits a while for further keys before it calls the sequence finished, so
    // the signal comes well after the key press.
    QVERIFY(finished.wait(5000));
    QCOMPARE(editor->keySequence(), QKeySequence(QStringLiteral("Ctrl+K")));
    services.styles.SetTheme(nullptr);
}

QTEST_MAIN(TestInputWidgets)
#include "tst_inputwidgets.moc"
