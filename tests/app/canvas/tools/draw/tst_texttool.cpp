// The text tool: new and existing texts, the entries a commit leaves, the
// editing keys, right-to-left caret moves, pasting, input-method text, the
// caret, and a tool that outlives its window.

#include "CoreGui/document/TextShape.h"
#include "app/canvas/tools/draw/TextTool.h"
#include "support/ToolFixtures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLocale>
#include <QtTest>

namespace
{
// One key with the text it types.
struct Stroke
{
    int key;
    QString text;
};

// Null stands for an empty document, for two or more top-level shapes and for a single shape that
// is not a text, so a non-null result also proves that nothing else was left in the document.
TextShape* OnlyText(ToolRig& rig)
{
    const QList<Shape*> shapes = rig.document.TopLevel();
    return shapes.size() == 1 ? dynamic_cast<TextShape*>(shapes.first()) : nullptr;
}

void Type(ToolRig& rig, const QString& text)
{
    // The key code is counted from Key_A: 'b' becomes 'B', 66 - 65 = 1, which gives Key_B. The
    // typed character keeps its own case, and no modifier is sent.
    for (const QChar c : text)
        rig.Key(Qt::Key_A + (c.toUpper().unicode() - 'A'), Qt::NoModifier, QString(c));
}
} // namespace

Q_DECLARE_METATYPE(QList<Stroke>)

class TestTextTool : public QObject
{
    Q_OBJECT

private slots:
    // Default-constructed QLocale objects follow this setting, so the results do not depend on the
    // locale of the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanupTestCase() { FreeLayerTables(); }

    void clicksWithoutTypingLeaveNothing()
    {
        ToolRig rig;
        FakeTextOptions toolBar;
        rig.canvas->SetTool(11);
        const QPoint at = rig.Screen(Point2(100, 100));
        rig.Click(at);
        // The open text is drawn, but nothing records it yet.
        QVERIFY(OnlyText(rig));
        // The press commits (nothing yet), the release opens the new text.
        QCOMPARE(rig.host.textEditModes, (QList<bool>{false, true}));
        QVERIFY(rig.canvas->TextEditMode());
        QVERIFY(InteractivePreview);
        // The press closes the first, still empty text and the release opens another, so the
        // document again holds one open text and the undo list stays empty.
        rig.Click(at);
        QCOMPARE(rig.UndoCount(), 0);
        // Changing the tool closes the second text. It is empty too, so it leaves the document
        // without an undo entry.
        rig.canvas->SetTool(1);
        QVERIFY(rig.document.TopLevel().isEmpty());
        QCOMPARE(rig.UndoCount(), 0);
        QVERIFY(!rig.canvas->TextEditMode());
        QVERIFY(!InteractivePreview);
        // One text per click: the second click made a new one instead of reopening the first.
        QCOMPARE(toolBar.created, 2);
    }

    void typedTextIsOneCreateEntry()
    {
        ToolRig rig;
        FakeTextOptions toolBar;
        // The layer index is global. It is set before the click so that the new text takes the cut
        // setting of layer 2, and goes back to -1 at the end so that later tests do not inherit
        // it.
        SetCurrentLayerIndex(2);
        rig.canvas->SetTool(11);
        rig.Click(rig.Screen(Point2(100, 100)));
        TextShape* text = OnlyText(rig);
        QVERIFY(text);
        QCOMPARE(text->layer, GetCutSetting(2));
        QCOMPARE(Point2(text->transform.dx, text->transform.dy), Point2(100, 100));
        Type(rig, "ab");
        QCOMPARE(text->Str, QStringLiteral("ab"));
        // Typing into a new text records nothing; the creation and both letters become one entry
        // at the commit.
        QCOMPARE(rig.UndoCount(), 0);
        // Escape commits, and the tool stays.
        rig.Key(Qt::Key_Escape);
        QCOMPARE(rig.canvas->ToolNumber(), 11);
        QCOMPARE(rig.UndoNames(), QStringList{"Create Text"});
        QCOMPARE(CurrentSelection(), QList<Shape*>{text});
        QCOMPARE(toolBar.shown.last(), text);
        QCOMPARE(toolBar.shownAsExisting.last(), false);
        GetUndoStack()->Undo();
        QVERIFY(rig.document.TopLevel().isEmpty());
        QVERIFY(CurrentSelection().isEmpty());
        GetUndoStack()->Redo();
        // Redo must bring back the same object, not a copy: the pointer is compared. The shape
        // therefore has to stay alive while it is undone and out of the document.
        QCOMPARE(OnlyText(rig), text);
        SetCurrentLayerIndex(-1);
    }

    void editingKeys_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QList<Stroke>>("strokes"); // after typing "abc"
        QTest::addColumn<QString>("string");
        QTest::addColumn<int>("caret");
        // The caret is an index into the string. It stands at 3 after "abc", and the key's "\r" is
        // stored as "\n", which moves it to 4.
        QTest::newRow("Return inserts a line feed")
            << false << QList<Stroke>{{Qt::Key_Return, "\r"}} << QString("abc\n") << 4;
        // Left takes the caret from 3 to 2, the line feed goes in there, and the caret ends behind
        // it at 3.
        QTest::newRow("Enter too") << false << QList<Stroke>{{Qt::Key_Left, {}}, {Qt::Key_Enter, "\r"}}
                                   << QString("ab\nc") << 3;
        QTest::newRow("Tab inserts nothing")
            << false << QList<Stroke>{{Qt::Key_Tab, "\t"}} << QString("abc") << 3;
        QTest::newRow("Backspace") << false << QList<Stroke>{{Qt::Key_Backspace, "\b"}} << QString("ab") << 2;
        QTest::newRow("Backspace at the start")
            << false << QList<Stroke>{{Qt::Key_Home, {}}, {Qt::Key_Backspace, "\b"}} << QString("abc") << 0;
        // The key carries the text "\x7f", so this row also shows that the control character is
        // not inserted where there is nothing to delete.
        QTest::newRow("Delete at the end")
            << false << QList<Stroke>{{Qt::Key_Delete, "\x7f"}} << QString("abc") << 3;
        QTest::newRow("Delete") << false << QList<Stroke>{{Qt::Key_Home, {}}, {Qt::Key_Delete, "\x7f"}}
                                << QString("bc") << 0;
        QTest::newRow("Left") << false << QList<Stroke>{{Qt::Key_Left, {}}} << QString("abc") << 2;
        QTest::newRow("Right at the end")
            << false << QList<Stroke>{{Qt::Key_Right, {}}} << QString("abc") << 3;
        // Two steps left take the caret from 3 to 1; "x" goes in between "a" and "b", and the
        // caret follows to 2.
        QTest::newRow("typing at the caret")
            << false << QList<Stroke>{{Qt::Key_Left, {}}, {Qt::Key_Left, {}}, {Qt::Key_X, "x"}}
            << QString("axbc") << 2;
        // Home still means index 0 and the string keeps its order; only the arrow keys swap. Left
        // therefore goes from 0 to 1.
        QTest::newRow("right to left: Left moves forward")
            << true << QList<Stroke>{{Qt::Key_Home, {}}, {Qt::Key_Left, {}}} << QString("abc") << 1;
        QTest::newRow("right to left: Right moves back")
            << true << QList<Stroke>{{Qt::Key_Right, {}}} << QString("abc") << 2;
        // Left is the forward key here, so at index 3 it meets the end of the string and must not
        // run past it.
        QTest::newRow("right to left: Left at the end stays")
            << true << QList<Stroke>{{Qt::Key_Left, {}}} << QString("abc") << 3;
    }
    void editingKeys()
    {
        QFETCH(bool, rightToLeft);
        QFETCH(QList<Stroke>, strokes);
        QFETCH(QString, string);
        QFETCH(int, caret);
        ToolRig rig;
        FakeTextOptions toolBar;
        toolBar.rightToLeft = rightToLeft;
        rig.canvas->SetTool(11);
        rig.Click(rig.Screen(Point2(100, 100)));
        Type(rig, "abc");
        for (const Stroke& s : strokes)
            rig.Key(s.key, Qt::NoModifier, s.text);
        auto* tool = rig.ToolAs<TextTool>();
        QCOMPARE(tool->OpenText()->Str, string);
        QCOMPARE(tool->Caret(), caret);
        // The editing keys stay in the text: none reaches the window.
        QVERIFY(rig.host.window.keys.isEmpty());
        QCOMPARE(rig.host.deletes, 0);
    }

    void pasteAndPlainV()
    {
        ToolRig rig;
        FakeTextOptions toolBar;
        QGuiApplication::clipboard()->setText(QStringLiteral("Kerf"));
        rig.canvas->SetTool(11);
        rig.Click(rig.Screen(Point2(100, 100)));
        rig.held = Qt::ControlModifier;
        // Ctrl+V arrives with the control character "\x16" as its text. The final string "Kerfv"
        // shows that the clipboard went in instead of that character.
        rig.Key(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        // Released before the second stroke, so that neither the held state nor the event says
        // Ctrl and V counts as a letter.
        rig.held = Qt::NoModifier;
        rig.Key(Qt::Key_V, Qt::NoModifier, QStringLiteral("v"));
        QCOMPARE(rig.ToolAs<TextTool>()->OpenText()->Str, QStringLiteral("Kerfv"));
        QVERIFY(rig.host.window.keys.isEmpty());
    }

    void inputMethodText()
    {
        ToolRig rig;
        FakeTextOptions toolBar;
        rig.canvas->SetTool(11);
        rig.Click(rig.Screen(Point2(100, 100)));
        QInputMethodEvent compose;
        compose.setCommitString(QString::fromUtf8("\u00e9t"));
        // sendEvent delivers synchronously and straight to the canvas, so the test needs no
        // keyboard focus and can read the accepted flag at once.
        QApplication::sendEvent(rig.canvas, &compose);
        QVERIFY(compose.isAccepted());
        // The window's paste while the text tool is active.
        QVERIFY(rig.canvas->ForwardToTextTool(QStringLiteral("!")));
        auto* tool = rig.ToolAs<TextTool>();
        QCOMPARE(tool->OpenText()->Str, QString::fromUtf8("\u00e9t!"));
        // The caret counts UTF-16 units: the precomposed e with acute is one, "t" the second and
        // "!" the third.
        QCOMPARE(tool->Caret(), 3);
    }

    void existingTexts()
    {
        ToolRig rig;
        FakeTextOptions toolBar;
        // Added directly to the document, without an undo entry, so the names compared below come
        // from the tool alone.
        auto* text = rig.document.Add(new TextShape);
        text->H = 10.0f;
        text->SetText(QStringLiteral("ab"));
        text->Translate(Point2(100, 100));
        rig.canvas->SetTool(11);
        rig.Click(rig.Screen(text->GetBounds().Center()));
        auto* tool = rig.ToolAs<TextTool>();
        QCOMPARE(tool->OpenText(), text);
        QVERIFY(tool->EditingExisting());
        QCOMPARE(toolBar.shownAsExisting.last(), true);
        QCOMPARE(toolBar.created, 0);
        // Each edit of an existing text is a step of its own.
        rig.Key(Qt::Key_End);
        // End was pressed first because a click in the middle of the text need not leave the caret
        // behind "b"; "c" has to be appended to give "abc".
        rig.Key(Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
        QCOMPARE(text->Str, QStringLiteral("abc"));
        QCOMPARE(rig.UndoNames(), QStringList{"Edit Text"});
        rig.Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        rig.Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        rig.Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        QCOMPARE(text->Str, QString());
        // Committed empty: deleted as a step, and undo brings it back.
        rig.Key(Qt::Key_Escape);
        QVERIFY(!rig.document.Contains(text));
        GetUndoStack()->Undo();
        QVERIFY(rig.document.Contains(text));
        // A single undo restores the shape with some text in it, although the string was empty at
        // the commit. Which text comes back is not checked here.
        QVERIFY(!text->Str.isEmpty());
    }

    void lockedTextsAreRefused()
    {
        ToolRig rig;
        FakeTextOptions toolBar;
        auto* text = rig.document.Add(new TextShape);
        text->H = 10.0f;
        text->SetText(QStringLiteral("ab"));
        text->Translate(Point2(100, 100));
        text->SetFlag(Shape::Locked);
        rig.canvas->SetTool(11);
        rig.Click(rig.Screen(text->GetBounds().Center()));
        QVERIFY(!rig.ToolAs<TextTool>()->OpenText());
        // Still one shape: the click on the locked text neither opened it nor started a new text
        // on top of it.
        QCOMPARE(rig.document.TopLevel().size(), 1);
        QVERIFY(!rig.canvas->TextEditMode());
        // Without an open text Escape hands back to the selection tool.
        rig.Key(Qt::Key_Escape);
        QCOMPARE(rig.canvas->ToolNumber(), 1);
    }

    void caretIsDrawn()
    {
        ToolRig rig;
        FakeTextOptions toolBar;
        rig.prefs.GridShade = 255;
        // The count below compares colours exactly, so the caret's edges must not be blended with
        // the background.
        rig.prefs.Antialiasing = false;
        rig.canvas->SetTool(11);
        const QPoint at = rig.Screen(Point2(100, 100));
        rig.Click(at);
        Type(rig, "ab");
        // Counts pure magenta in a box around the click, 10 pixels to the left, 120 to the right
        // and 40 up and down. The wider right side leaves room for the caret behind the typed
        // letters.
        const auto magentaNear = [&](const QImage& frame)
        {
            int count = 0;
            for (int y = at.y() - 40; y <= at.y() + 40; ++y)
                for (int x = at.x() - 10; x <= at.x() + 120; ++x)
                    count += frame.pixelColor(x, y) == QColor(255, 0, 255) ? 1 : 0;
            return count;
        };
        QVERIFY(magentaNear(rig.Frame()) > 10);
        rig.Key(Qt::Key_Escape);
        // The committed text is still on the canvas, so a count of zero also proves that the
        // magenta came from the caret and not from the letters.
        QCOMPARE(magentaNear(rig.Frame()), 0);
    }

    // The canvas dies with the window: the window is gone by then, and the
    // commit must not call it.
    void commitWithoutAWindow()
    {
        ToolRig rig;
        FakeTextOptions toolBar;
        rig.canvas->SetTool(11);
        rig.Click(rig.Screen(Point2(100, 100)));
        Type(rig, "ab");
        // Both counts are taken while the text is open and the hooks are still set. If they are
        // unchanged after the tool change, the commit notified neither the host nor the tool bar.
        const int modes = rig.host.textEditModes.size();
        const int shown = toolBar.shown.size();
        // The hooks must go before SetTool, because leaving the text tool is what commits the open
        // text.
        SetMainWindowHooks(nullptr);
        rig.canvas->SetTool(1);
        QCOMPARE(rig.host.textEditModes.size(), modes);
        QCOMPARE(toolBar.shown.size(), shown);
        QCOMPARE(rig.UndoNames(), QStringList{"Create Text"});
        QVERIFY(!InteractivePreview);
        // Put back before the rig goes out of scope, so that it is torn down with the hooks
        // pointing at its own host.
        SetMainWindowHooks(&rig.host);
    }
};

QTEST_MAIN(TestTextTool)
#include "tst_texttool.moc"
