/*
 * Drives the block editors of the custom G-code dialog, and the BlockEdit widget on its own, and
 * reads the outcome back through the dialog's lookups by block key. A dialog is given its flavour
 * and the device's own texts first; RebuildBlockEditors then makes the rows from them, while
 * editorHeights adds a single row by hand. A changed text is checked by a timer, which one test
 * waits for and then bypasses by calling its handler. The theme in the core services is shared
 * between tests, so the test that sets it also takes it out again.
 */
#include "CoreGui/services/CoreServices.h"
#include "dialogs/devicesettings/CustomGCodeConfig.h"
#include "widgets/BlockEdit.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

class TestCustomGCodeBlocks : public QObject
{
    Q_OBJECT

private slots:
    void editorHeights_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<int>("lines");
        // The expected number is one more than the lines of the text: two breaks make three lines
        // and a height of 4, and a break at the end opens a further, empty line and gives 5.
        QTest::newRow("two line breaks") << "G0\nG1\nG2"
                                         << "" << 4;
        QTest::newRow("three lines ending in breaks") << "G0\nG1\nG2\n"
                                                      << "" << 5;
        QTest::newRow("one line") << "M5"
                                  << "" << 2;
        QTest::newRow("empty: the placeholder counts") << ""
                                                       << "M3\nS100\n"
                                                       << 4;
        QTest::newRow("text wins over placeholder") << "M3"
                                                    << "a\nb\nc\nd" << 2;
    }

    void editorHeights()
    {
        QFETCH(QString, text);
        QFETCH(QString, placeholder);
        QFETCH(int, lines);
        CustomGCodeConfig dialog;
        // The pair is the current text and the default. For the empty row both are the
        // placeholder, which is how a block at its default is passed; the editor then stays empty
        // and only shows it.
        dialog.AddBlockEditor(QStringLiteral("tool_on"), {text.isEmpty() ? placeholder : text, placeholder},
                              QStringLiteral("Tool On"), QStringLiteral("Enable the tool"));
        BlockEdit* editor = dialog.Editor(QStringLiteral("tool_on"));
        QVERIFY(editor);
        const int spacing = editor->fontMetrics().lineSpacing();
        QCOMPARE(editor->height(), lines * spacing);
        // The minimum equals the height, so a layout short of room cannot squeeze the editor.
        QCOMPARE(editor->minimumHeight(), lines * spacing);
        // Typing grows it at once.
        editor->appendPlainText(QStringLiteral("G4 P1"));
        QCOMPARE(editor->height(), (CustomGCodeConfig::EditorLines(editor)) * spacing);
        // The empty row is excepted because typing makes it smaller: the placeholder no longer
        // counts, and one typed line needs 2 instead of 4.
        QVERIFY(editor->height() > lines * spacing || text.isEmpty());
    }

    void defaultsStayUnset()
    {
        QWidget window;
        // Gives the focus somewhere to go. It is created before the editor, so Tab leads from it
        // to the editor.
        auto* other = new QLineEdit(&window);
        auto* editor = new BlockEdit(&window);
        editor->move(0, 40);
        editor->setPlaceholderText(QStringLiteral("M3 S{power}"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A widget has the focus only in an active window, and both activation and focus may
        // arrive late, hence the QTRY checks.
        window.activateWindow();
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // Tabbing in shows the default as real text ...
        QTest::keyClick(other, Qt::Key_Tab);
        QTRY_VERIFY(editor->hasFocus());
        QCOMPARE(editor->toPlainText(), QStringLiteral("M3 S{power}"));
        // ... and leaving it unchanged empties it again.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(editor->toPlainText(), QString());
        // An edited default stays.
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        // The typed text has to follow the default, wherever focusing left the cursor.
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, QStringLiteral(" ; laser"));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(editor->toPlainText(), QStringLiteral("M3 S{power} ; laser"));
    }

    void rowsOfAFlavour()
    {
        GetCoreServices().styles.SetTheme(&GetCoreServices().theme);
        CustomGCodeConfig dialog;
        // Flavour and values come before the rebuild, which makes the rows from what is set at
        // that time.
        dialog.SetFlavor(1);
        dialog.SetBlockValues({{QStringLiteral("home"), QStringLiteral("$H\nG4 P0.5")}});
        dialog.RebuildBlockEditors();
        const QStringList keys = dialog.RowKeys();
        QVERIFY(keys.size() > 10);
        QCOMPARE(keys.first(), QStringLiteral("home"));
        // In the block set's order: tool on before tool off, rapid after cut.
        QVERIFY(keys.indexOf(QStringLiteral("tool_on")) < keys.indexOf(QStringLiteral("tool_off")));
        QVERIFY(keys.indexOf(QStringLiteral("move_cut")) < keys.indexOf(QStringLiteral("move_rapid")));
        QVERIFY(!keys.contains(QStringLiteral("home_x"))); // no definition, no row
        int separators = 0;
        for (int i = 0; i < dialog.BlockArea()->count(); ++i)
        {
            const auto* line = qobject_cast<QFrame*>(dialog.BlockArea()->itemAt(i)->widget());
            // QLabel derives from QFrame, so labels have to be ruled out. A layout item without a
            // widget, such as the stretch, gives null and is passed over.
            if (line && !qobject_cast<const QLabel*>(line) && line->frameShape() == QFrame::HLine)
                ++separators;
        }
        // Lines stand between rows only: 11 rows have 10.
        QCOMPARE(separators, int(keys.size()) - 1);
        // The area ends with a stretch.
        QVERIFY(dialog.BlockArea()->itemAt(dialog.BlockArea()->count() - 1)->spacerItem());

        // The device's own text shows; a block at its default stays empty.
        QCOMPARE(dialog.Editor(QStringLiteral("home"))->toPlainText(), QStringLiteral("$H\nG4 P0.5"));
        BlockEdit* cut = dialog.Editor(QStringLiteral("move_cut"));
        QVERIFY(cut->toPlainText().isEmpty());
        QVERIFY(!cut->placeholderText().isEmpty());
        QCOMPARE(cut->toolTip(), QStringLiteral("Move while cutting (typically G1)"));

        QLabel* title = nullptr;
        // The title is found by its text, markup included, as the dialog is asked for no title by
        // key.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("<b>Cut Move</b>"))
                title = label;
        QVERIFY(title);
        // The conversion to int cuts off: a 9 point font gives 10.8 and so a title of 10 points.
        QCOMPARE(title->font().pointSize(), int(dialog.font().pointSizeF() * 1.2));

        // Examples are rendered with the sample values: X 10, Y 20.
        QLabel* example = dialog.ExampleLabel(QStringLiteral("move_cut"));
        // isHidden and not isVisible, because this dialog is never shown and isVisible would be
        // false for every label in it.
        QVERIFY(!example->isHidden());
        QVERIFY(example->text().startsWith(QStringLiteral("<b>Example:</b><br/> ")));
        QVERIFY2(example->text().contains(QStringLiteral("X10")) &&
                     example->text().contains(QStringLiteral("Y20")),
                 qPrintable(example->text()));
        QVERIFY(dialog.ErrorLabel(QStringLiteral("move_cut"))->isHidden());
        QCOMPARE(dialog.ErrorLabel(QStringLiteral("move_cut"))->styleSheet(),
                 GetCoreServices().styles.Lookup(QStringLiteral("LabelError")));
        // The next test starts without a theme again.
        GetCoreServices().styles.SetTheme(nullptr);
    }

    void checkedAfterTheTextRests()
    {
        CustomGCodeConfig dialog;
        dialog.SetFlavor(1);
        dialog.RebuildBlockEditors();
        BlockEdit* editor = dialog.Editor(QStringLiteral("move_cut"));
        QLabel* example = dialog.ExampleLabel(QStringLiteral("move_cut"));
        QLabel* error = dialog.ErrorLabel(QStringLiteral("move_cut"));
        editor->setPlainText(QStringLiteral("G1 X{bogus}"));
        QCOMPARE(dialog.CurrentEditor(), editor);
        // Not before the 400 ms are up.
        QVERIFY(error->isHidden());
        // Polls until the timer has fired; the 2 seconds leave room for a slow machine. Error and
        // example take turns, so the example has to be hidden once the error shows.
        QTRY_VERIFY_WITH_TIMEOUT(!error->isHidden(), 2000);
        QVERIFY(example->isHidden());
        QVERIFY(error->text().startsWith(QStringLiteral("Unknown variable provided: {bogus}")));

        // Markup in a block shows as written.
        editor->setPlainText(QStringLiteral("G1 X{x} ; <i>"));
        // Calls the timer's handler directly, which checks the text at once and spares the wait.
        dialog.onCustomCheckTimer();
        QVERIFY(error->isHidden());
        // The label shows rich text, so the angle brackets have to arrive escaped or they would
        // act as a tag.
        QVERIFY2(example->text().contains(QStringLiteral("&lt;i&gt;")), qPrintable(example->text()));

        // The sample record.
        const GCodeVarTable& sample = dialog.SampleValues();
        QCOMPARE(sample.Get(0), 10.0f);
        QCOMPARE(sample.Get(3), 30.0f);
        QCOMPARE(sample.Get(14), 600.0f);
        // hasValue tells a slot that was filled from one that was not, which the number alone
        // could not do for a zero.
        QVERIFY(sample.varSlots[13].hasValue);
        QVERIFY(!sample.varSlots[4].hasValue);
        QCOMPARE(sample.texts.value(0), QStringLiteral("2F 1/8 Endmill"));

        dialog.ClearBlockEditors();
        QVERIFY(dialog.RowKeys().isEmpty());
        QCOMPARE(dialog.Editor(QStringLiteral("move_cut")), nullptr);
        QCOMPARE(dialog.CurrentEditor(), nullptr);
        // Zero items means that the separators and the closing stretch are gone too, so a rebuild
        // starts from an empty layout.
        QCOMPARE(dialog.BlockArea()->count(), 0);
    }
};

QTEST_MAIN(TestCustomGCodeBlocks)
#include "tst_customgcodeblocks.moc"
