// The console dock: the command history of its entry line, sending typed
// commands, the shown lines and the context menu.

#include "CoreGui/foundation/DeviceHooks.h"
#include "dialogs/jobrun/ConsoleLineEdit.h"
#include "dialogs/jobrun/ConsoleWidget.h"

#include "support/RecordingProtocol.h"
#include "support/WidgetFakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

namespace
{
// Fakes the main window and the device hooks in one object. The hooks are a global pointer, so the
// object registers itself when built and clears the pointer when destroyed; otherwise a later test
// could call into a dead window.
class VerboseWindow : public RecordingWindow, public DeviceHooks
{
public:
    VerboseWindow() { SetDeviceHooks(this); }
    ~VerboseWindow() override { SetDeviceHooks(nullptr); }
    void SetVerboseComms(bool on) override { verbose.append(on); }
    // The states passed to the hook, in call order, so a test can check the sequence and not just
    // the last state.
    QList<bool> verbose;
};

// Enters text the way a user does, through key events, so the widget's own Return handling runs.
// The line is cleared first because typed keys are inserted at the cursor, and an earlier command
// may still be there.
void Type(QLineEdit* line, const QString& text)
{
    line->clear();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
}
} // namespace

class TestConsoleWidget : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, even one that a failed check ended early. The sending test
    // leaves its stack driver registered, and this drops that pointer before the next test.
    void cleanup() { SetCurrentProtocol(nullptr); }

    void historyKeepsNewest33()
    {
        ConsoleLineEdit line;
        for (int i = 1; i <= 40; ++i)
            Type(&line, QStringLiteral("G%1").arg(i));
        // G1 to G40 are typed and 33 are kept, newest first: G40 sits at index 0 and the oldest is
        // G8, since 40 - 33 + 1 = 8.
        QCOMPARE(line.History().size(), 33);
        QCOMPARE(line.History().first(), QStringLiteral("G40"));
        QCOMPARE(line.History().last(), QStringLiteral("G8"));
        line.clear();
        for (int i = 0; i < 33; ++i)
            QTest::keyClick(&line, Qt::Key_Up);
        // The first Up shows index 0, so the 33rd shows index 32, the oldest entry.
        QCOMPARE(line.text(), QStringLiteral("G8"));
        // One more Up stays on the oldest entry; it neither wraps to G40 nor empties the line.
        QTest::keyClick(&line, Qt::Key_Up);
        QCOMPARE(line.text(), QStringLiteral("G8"));
        QCOMPARE(line.HistoryPosition(), 32);
    }

    void upAndDown()
    {
        ConsoleLineEdit line;
        line.setText(QStringLiteral("typed"));
        QTest::keyClick(&line, Qt::Key_Up); // empty history
        QCOMPARE(line.text(), QStringLiteral("typed"));
        Type(&line, QStringLiteral("$H"));
        line.setText(QStringLiteral("left"));
        // After Return no history entry is being shown, so Down has nowhere to go and must leave
        // the typed text alone.
        QTest::keyClick(&line, Qt::Key_Down); // right after a command
        QCOMPARE(line.text(), QStringLiteral("left"));
        QTest::keyClick(&line, Qt::Key_Up);
        QCOMPARE(line.text(), QStringLiteral("$H"));
        // The recalled text has two characters, so position 2 is its end, ready for further
        // typing.
        QCOMPARE(line.cursorPosition(), 2);
        // Down from the newest entry leaves the history with an empty line; the text "left" that
        // Up replaced does not come back.
        QTest::keyClick(&line, Qt::Key_Down);
        QCOMPARE(line.text(), QString());
        // Empty lines and repeats are history too.
        Type(&line, QString());
        Type(&line, QStringLiteral("$H"));
        QCOMPARE(line.History(), (QStringList{"$H", "", "$H"}));
    }

    void sendWithAndWithoutDriver()
    {
        // Declared before the console so that it is destroyed after it, which keeps the hooks
        // registered for the console's whole life.
        VerboseWindow window;
        ConsoleWidget console;
        auto* entry = console.findChild<ConsoleLineEdit*>(QStringLiteral("leConsoleEntry"));
        QVERIFY(entry);

        // No driver: echoed and kept in the history, the text stays.
        Type(entry, QStringLiteral("$$"));
        QCOMPARE(entry->text(), QStringLiteral("$$"));
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages.first().first, QStringLiteral("$$"));
        QCOMPARE(window.messages.first().second, 0);
        QCOMPARE(entry->History(), QStringList{"$$"});

        RecordingProtocol driver;
        SetCurrentProtocol(&driver);
        // The text left from the refused attempt is sent by pressing Return again, without
        // retyping. This time the line is cleared, because a driver took the command.
        QTest::keyClick(entry, Qt::Key_Return);
        // The widget adds the line break itself; the user typed just "$$".
        QCOMPARE(driver.calls, QStringList{"Send $$\n"});
        QCOMPARE(entry->text(), QString());
        // An empty line is not skipped: it reaches the driver as a bare line break.
        Type(entry, QString());
        QCOMPARE(driver.calls.last(), QStringLiteral("Send \n"));
        // Latin-1 on the wire.
        Type(entry, QStringLiteral("M3 \u00b0"));
        // The degree sign must travel as the single byte 0xb0; UTF-8 would send two bytes, 0xc2
        // 0xb0.
        QCOMPARE(driver.calls.last(), QString::fromLatin1(QByteArray("Send M3 \xb0\n")));

        auto* verbose = console.findChild<QCheckBox*>(QStringLiteral("cbVerbose"));
        // A check box signals a toggle just when its state changes, so two recorded calls also
        // show that it started unchecked.
        verbose->setChecked(true);
        verbose->setChecked(false);
        QCOMPARE(window.verbose, (QList<bool>{true, false}));
    }

    void linesAndLimit()
    {
        ConsoleWidget console;
        auto* pane = console.findChild<QPlainTextEdit*>(QStringLiteral("teConsole"));
        console.AppendLine(QStringLiteral("ok"), false);
        // The text looks like a tag, so it would vanish from the pane if it were inserted as HTML
        // without escaping.
        console.AppendLine(QStringLiteral("<a&b>"), true);
        // Two lines make two blocks: the empty block of a new document is used for the first line
        // and leaves no blank row on top.
        QCOMPARE(pane->document()->blockCount(), 2);
        const QTextBlock error = pane->document()->lastBlock();
        QCOMPARE(error.text(), QStringLiteral("<a&b>"));
        // CSS "darkred" is #8b0000.
        const QColor darkred(0x8b, 0x00, 0x00);
        QCOMPARE(error.begin().fragment().charFormat().foreground().color(), darkred);
        QVERIFY(pane->document()->firstBlock().begin().fragment().charFormat().foreground().color() != darkred);
        for (int i = 0; i < 2001; ++i)
            console.AppendLine(QStringLiteral("line %1").arg(i), false);
        QCOMPARE(pane->document()->blockCount(), 2000);
        QCOMPARE(pane->document()->firstBlock().text(), QStringLiteral("line 1"));
        QCOMPARE(pane->document()->lastBlock().text(), QStringLiteral("line 2000"));
    }

    void contextMenuCopy_data()
    {
        QTest::addColumn<bool>("select");
        QTest::newRow("nothing selected") << false;
        QTest::newRow("selection") << true;
    }
    void contextMenuCopy()
    {
        QFETCH(bool, select);
        ConsoleWidget console;
        console.show();
        auto* pane = console.findChild<QPlainTextEdit*>(QStringLiteral("teConsole"));
        console.AppendLine(QStringLiteral("text"), false);
        if (select)
            pane->selectAll();
        QStringList texts;
        // Starts as the opposite of the expected value, so the check fails if the menu never opens
        // or has no Copy entry.
        bool copyEnabled = !select;
        // Queued before the menu opens, because the request below does not return until the menu
        // has closed. The timer fires inside the menu's own event loop, and the captured locals
        // are still alive then.
        QTimer::singleShot(0, this,
                           [&]()
                           {
                               // Without a popup the list of texts stays empty, and the comparison
                               // after the request reports it.
                               auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                               if (!menu)
                                   return;
                               for (QAction* a : menu->actions())
                               {
                                   texts << a->text();
                                   if (a->text() == QStringLiteral("Copy"))
                                       copyEnabled = a->isEnabled();
                               }
                               // Ends the menu's event loop; without this the test would hang in
                               // the request.
                               menu->close();
                           });
        // Emits the pane's signal by name, which opens the menu without a real right click.
        QMetaObject::invokeMethod(pane, "customContextMenuRequested", Q_ARG(QPoint, QPoint(1, 1)));
        QCOMPARE(texts, (QStringList{"Copy", "Select All", "Clear Console"}));
        QCOMPARE(copyEnabled, select);
    }

    void retranslateKeepsLines()
    {
        ConsoleWidget console;
        auto* pane = console.findChild<QPlainTextEdit*>(QStringLiteral("teConsole"));
        auto* verbose = console.findChild<QCheckBox*>(QStringLiteral("cbVerbose"));
        auto* entry = console.findChild<QLineEdit*>(QStringLiteral("leConsoleEntry"));
        console.AppendLine(QStringLiteral("kept"), false);
        // The title and both texts are overwritten first, so the checks below pass only if
        // Retranslate sets them again. The appended line must survive that.
        console.setWindowTitle(QStringLiteral("x"));
        verbose->setText(QStringLiteral("x"));
        entry->setPlaceholderText(QStringLiteral("x"));
        console.Retranslate();
        QCOMPARE(console.windowTitle(), QStringLiteral("Console"));
        QCOMPARE(verbose->text(), QStringLiteral("Show all"));
        QCOMPARE(entry->placeholderText(), QStringLiteral("(type commands here)"));
        QCOMPARE(pane->toPlainText(), QStringLiteral("kept"));
    }
};

QTEST_MAIN(TestConsoleWidget)
#include "tst_consolewidget.moc"
