// The custom G-code panel bound to a real custom G-code driver: loading the
// flavour, the device's blocks and the option rows, the delayed check with
// the real template parser, comment characters, flavour changes and saving
// into the device record.

#include "CoreGui/laser/ProtocolSettingsUI.h"
#include "CoreGui/laser/gcode/GCodeBlocks.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesettings/CustomGCodeConfig.h"
#include "widgets/BlockEdit.h"

#include "support/WidgetFakes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

// The record and the driver are shared by the tests, while each test builds its own panel as a
// local. The panel is gone when the test returns, and the driver is released after that.
class TestCustomGCodePanel : public QObject
{
    Q_OBJECT

    DeviceRecord m_device;
    // Owned here and only lent to the panel as a raw pointer, so it has to outlive any panel built
    // on it.
    std::unique_ptr<Protocol_GCode_Custom> m_driver;

    // Builds a panel on the record and driver as they stand at the call. A test that wants other
    // stored blocks changes them first, as flavourChangeWithoutEditsAsksNothing() does.
    std::unique_ptr<CustomGCodeConfig> Panel()
    {
        auto panel = std::make_unique<CustomGCodeConfig>();
        panel->Init(&m_device, m_driver.get());
        return panel;
    }

private slots:
    // Qt Test runs this before every test function and every data row, so the three rows of
    // flavourChange() each start from the same GRBL record.
    void init()
    {
        // Assigning over the member keeps its address and drops whatever an earlier test saved
        // into it through SaveToDevice().
        m_device = DeviceRecord();
        m_device.settings.insert("GCodeFlavor", QStringLiteral("grbl"));
        // Only "home" is stored. The other blocks therefore start empty, with the flavour's
        // default as their placeholder, which defaultsAreNotStored() relies on.
        m_device.settings.insert("GCodeBlocks", QJsonObject{{QStringLiteral("home"), QStringLiteral("$H\nG4 P1")}});
        m_driver = std::make_unique<Protocol_GCode_Custom>();
        m_driver->SetDevice(&m_device);
    }

    // Runs after the test function has returned, so no local panel still points at the driver when
    // it is deleted.
    void cleanup() { m_driver.reset(); }

    void loadsFromTheDevice()
    {
        auto panel = Panel();
        QComboBox* flavors = panel->FlavorBox();
        QCOMPARE(flavors->count(), 10);
        for (int i = 0; i < 10; ++i)
        {
            // The item data is the flavour number, which runs one ahead of the index: index 0
            // holds flavour 1 and index 9 holds flavour 10.
            QCOMPARE(flavors->itemData(i).toInt(), i + 1);
            QCOMPARE(flavors->itemText(i), GCodeBlocks::FlavorName(i + 1));
        }
        QCOMPARE(flavors->currentData().toInt(), m_driver->flavor);
        QCOMPARE(Protocol_GCode_Custom::FlavorKey(m_driver->flavor), QStringLiteral("grbl"));
        QCOMPARE(panel->Editor(QStringLiteral("home"))->toPlainText(), QStringLiteral("$H\nG4 P1"));
        // The option rows replace the placeholder; page-2 rows are not here.
        QVERIFY(panel->findChild<QLabel*>(QStringLiteral("lblProtocolRemove"))->isHidden());
        QVERIFY(panel->RowBuilder()->FindWidget("CommentChars"));
        QVERIFY(panel->RowBuilder()->FindWidget("SuppressComments"));
        QList<ProtocolSettingRow> rows;
        m_driver->GetCustomSettingsRows(rows);
        // Rows of variant 255 or 1 may appear on this panel. A row of any other variant, such as
        // 2, must have no widget here, and a failure prints its key.
        for (const ProtocolSettingRow& row : rows)
            if (row.variant != 255 && row.variant != 1)
                QVERIFY2(!panel->RowBuilder()->FindWidget(row.key), row.key.constData());
        QVERIFY(panel->SettingLayout()->count() > 1);
    }

    // An untouched block leaves its editor empty and shows the default as placeholder text. The
    // test types that same default into one editor and a real edit into another, then looks at
    // which of the two reaches the record.
    void defaultsAreNotStored()
    {
        auto panel = Panel();
        BlockEdit* cut = panel->Editor(QStringLiteral("move_cut"));
        QVERIFY(cut->toPlainText().isEmpty());
        const QString defaultText = cut->placeholderText();
        QVERIFY(!defaultText.isEmpty());
        // Typing exactly the default stores nothing; an edit is stored.
        cut->setPlainText(defaultText);
        panel->Editor(QStringLiteral("tool_off"))->setPlainText(QStringLiteral("M5 ; off"));
        panel->SaveToDevice();
        const QVariantMap stored = m_device.settings.value("GCodeBlocks").toObject().toVariantMap();
        // The key itself has to be missing. A stored copy of the default would have the right text
        // and still be wrong here.
        QVERIFY(!stored.contains(QStringLiteral("move_cut")));
        QCOMPARE(stored.value(QStringLiteral("tool_off")).toString(), QStringLiteral("M5 ; off"));
        // "home" was not touched, so saving must carry its loaded text through along with the new
        // edit.
        QCOMPARE(stored.value(QStringLiteral("home")).toString(), QStringLiteral("$H\nG4 P1"));
        QCOMPARE(m_device.settings.value("GCodeFlavor").toString(), QStringLiteral("grbl"));
    }

    // Calls the timer's slot directly instead of waiting for the delay. The example and error
    // labels exclude each other: a bad template shows the error and hides the example, and a good
    // one turns that round.
    void checksTemplates()
    {
        auto panel = Panel();
        BlockEdit* cut = panel->Editor(QStringLiteral("move_cut"));
        QLabel* example = panel->ExampleLabel(QStringLiteral("move_cut"));
        QLabel* error = panel->ErrorLabel(QStringLiteral("move_cut"));
        // The opening brace is the fifth character of this text, x the sixth and Y the seventh;
        // the message checked below names column 7.
        cut->setPlainText(QStringLiteral("G1 X{xY}"));
        panel->onCustomCheckTimer();
        // isHidden() reads the label's own flag. The panel is never shown, so isVisible() would be
        // false for both labels whatever the check decided.
        QVERIFY(!error->isHidden());
        QVERIFY(example->isHidden());
        // The parser's message, which names the place.
        QVERIFY2(error->text().contains(QStringLiteral("@ Line 1, Column 7")), qPrintable(error->text()));

        cut->setPlainText(QStringLiteral("G1 X{x} Y{y}"));
        panel->onCustomCheckTimer();
        QVERIFY(error->isHidden());
        QVERIFY(!example->isHidden());
        QVERIFY(example->text().startsWith(QStringLiteral("<b>Example:</b><br/> ")));
        // The example is rendered with x as 10 and y as 20. Searching for "X10" and "Y20" also
        // accepts further digits, such as X10.000.
        QVERIFY2(example->text().contains(QStringLiteral("X10")) && example->text().contains(QStringLiteral("Y20")),
                 qPrintable(example->text()));
    }

    // Both templates are bad, but the second edit becomes the current editor before the delayed
    // check runs. Only move_rapid is checked, and the error of move_cut stays hidden.
    void onlyTheLastEditorIsChecked()
    {
        auto panel = Panel();
        BlockEdit* cut = panel->Editor(QStringLiteral("move_cut"));
        BlockEdit* rapid = panel->Editor(QStringLiteral("move_rapid"));
        cut->setPlainText(QStringLiteral("G1 X{nope}"));
        rapid->setPlainText(QStringLiteral("G0 X{nope}"));
        QCOMPARE(panel->CurrentEditor(), rapid);
        // Here the real timer has to fire. The macro keeps the event loop running and tries again
        // until the label appears or three seconds have passed.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->ErrorLabel(QStringLiteral("move_rapid"))->isHidden(), 3000);
        QVERIFY(panel->ErrorLabel(QStringLiteral("move_cut"))->isHidden());
        // The check clears the current editor when it is done, so this also shows that it ran to
        // its end.
        QCOMPARE(panel->CurrentEditor(), nullptr);
    }

    // The expected height is the number of line feeds plus two: "G0\nG1\nG2" has two feeds and
    // gives 4 lines, an empty text has none and gives 2.
    void editorHeights_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<int>("lines");
        QTest::newRow("two line feeds") << "G0\nG1\nG2" << "" << 4;
        QTest::newRow("empty over an empty default") << "" << "" << 2;
    }

    void editorHeights()
    {
        QFETCH(QString, text);
        QFETCH(QString, placeholder);
        QFETCH(int, lines);
        // This panel is never given a device or a driver; AddBlockEditor() alone supplies the row
        // being measured.
        CustomGCodeConfig panel;
        panel.AddBlockEditor(QStringLiteral("b"), {text, placeholder}, QStringLiteral("B"), QString());
        BlockEdit* editor = panel.Editor(QStringLiteral("b"));
        panel.UpdateBlockRow(editor);
        // Measured in the editor's own line spacing, so the result does not depend on the font of
        // the machine running the test.
        QCOMPARE(editor->height(), lines * editor->fontMetrics().lineSpacing());
        if (text.isEmpty())
        {
            QVERIFY(panel.ExampleLabel(QStringLiteral("b"))->isHidden());
            QVERIFY(panel.ErrorLabel(QStringLiteral("b"))->isHidden());
        }
    }

    // A default QChar stands for "no character", so one typed character sets only the start and
    // leaves the end null.
    void commentCharacters_data()
    {
        QTest::addColumn<QString>("chars");
        QTest::addColumn<QChar>("start");
        QTest::addColumn<QChar>("end");
        QTest::newRow("one") << "(" << QChar('(') << QChar();
        QTest::newRow("two") << "()" << QChar('(') << QChar(')');
        QTest::newRow("none") << "" << QChar() << QChar();
    }

    void commentCharacters()
    {
        QFETCH(QString, chars);
        QFETCH(QChar, start);
        QFETCH(QChar, end);
        auto panel = Panel();
        auto* edit = qobject_cast<QLineEdit*>(panel->RowBuilder()->FindWidget("CommentChars"));
        QVERIFY(edit);
        edit->setText(chars);
        // Called directly to carry the edited text into Templates(), whichever signals the line
        // edit sends by itself.
        panel->SettingsCallback(QString());
        QCOMPARE(panel->Templates().commentStart, start);
        QCOMPARE(panel->Templates().commentEnd, end);
    }

    // The answer is the index of the pressed button: 0 Overwrite, 1 Keep, 2 Abort. The last two
    // columns are the texts expected in the editors afterwards; overwriting empties both.
    void flavourChange_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("typed");
        QTest::newRow("overwrite") << 0 << true << "" << "";
        QTest::newRow("keep") << 1 << true << "$H\nG4 P1" << "M5 ; typed";
        QTest::newRow("abort") << 2 << false << "$H\nG4 P1" << "M5 ; typed";
    }

    void flavourChange()
    {
        QFETCH(int, answer);
        QFETCH(bool, changes);
        QFETCH(QString, home);
        QFETCH(QString, typed);
        RecordingBoxes boxes;
        boxes.choices = {answer};
        auto panel = Panel();
        const int before = panel->FlavorBox()->currentIndex();
        panel->Editor(QStringLiteral("tool_off"))->setPlainText(QStringLiteral("M5 ; typed"));
        // Picks an index that is sure to differ from the current one, since a combo box sends no
        // change signal when its index stays the same.
        const int other = before == 0 ? 1 : 0;
        panel->FlavorBox()->setCurrentIndex(other);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Overwrite GCode Blocks?"));
        QCOMPARE(boxes.boxes.first().buttons, (QStringList{"Overwrite", "Keep", "Abort"}));
        // Index 2 is Abort, so the default button is the one that changes nothing.
        QCOMPARE(boxes.boxes.first().defaultIndex, 2);
        QVERIFY(boxes.boxes.first().text.startsWith(QStringLiteral("The following blocks have changes.\nWhat would you like to do?\n\n")));
        QCOMPARE(panel->FlavorBox()->currentIndex(), changes ? other : before);
        // Flavor() is the number and not the index, hence the added one. After Abort, both the box
        // and the flavour are back where they began.
        QCOMPARE(panel->Flavor(), changes ? other + 1 : before + 1);
        QCOMPARE(panel->Editor(QStringLiteral("home"))->toPlainText(), home);
        QCOMPARE(panel->Editor(QStringLiteral("tool_off"))->toPlainText(), typed);
    }

    void flavourChangeWithoutEditsAsksNothing()
    {
        RecordingBoxes boxes;
        m_device.settings.remove("GCodeBlocks");
        // The driver made in init() was given the record while it still held the "home" block, so
        // a new one is set up after the blocks are removed.
        m_driver = std::make_unique<Protocol_GCode_Custom>();
        m_driver->SetDevice(&m_device);
        auto panel = Panel();
        panel->FlavorBox()->setCurrentIndex(3);
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(panel->Flavor(), 4);
    }
};

// The generated main creates a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCustomGCodePanel)
#include "tst_customgcodepanel.moc"
