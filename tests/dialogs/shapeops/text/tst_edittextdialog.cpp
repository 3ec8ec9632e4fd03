// The edit-text dialog with the window's close callback: Cancel puts text
// and properties back without a step, OK makes one step that undoes both,
// welded; an empty box keeps the old text; Tab types nothing; pastes turn
// tabs into spaces to the next multiple of four columns, and data without
// text inserts nothing.

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTextSteps.h"
#include "dialogs/shapeops/text/EditTextDialog.h"
#include "dialogs/shapeops/text/QTextOptions.h"

#include "support/ClickAreas.h"
#include "support/DocumentFixture.h"
#include "support/TextTestFonts.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

namespace
{
// One family serves both as the font of the test text and as the default in the preferences.
const QString kSans = QStringLiteral("DejaVu Sans");

// What the window's close callback does with the dialog's result.
void CloseCallback(EditTextDialog& dialog, int result)
{
    TextShape* shape = dialog.Shape();
    if (result != QDialog::Accepted)
    {
        // One copy takes back text and properties together, and returning before the push leaves
        // the undo stack empty.
        shape->CopyFrom(*dialog.Backup());
        return;
    }
    // The edited state has to be copied out before the backup overwrites the shape; the other way
    // round, both sides of the step would hold the old text. With "er" typed after "Old", edited
    // holds "Older", the shape goes back to "Old", and the push brings "Older" into the shape
    // again.
    TextShape edited;
    edited.CopyFrom(*shape);
    shape->CopyFrom(*dialog.Backup());
    GetUndoStack()->Push(new UndoEditTextShape(shape, edited));
}

// Characters go in at the cursor, so callers move it to the end first: "New" after "Old" gives
// "OldNew".
void Type(QWidget* box, const QString& text)
{
    QTest::keyClicks(box, text);
}
} // namespace

class TestEditTextDialog : public QObject
{
    Q_OBJECT

    AppPrefs m_prefs;

    // A document with one text and an open dialog on it. Members are destroyed in reverse order,
    // so the dialog goes before the document whose text it edits. The finished handler captures
    // this, so an Open must stay where it was built.
    struct Open
    {
        DocumentFixture doc;
        TextShape* text = nullptr;
        std::unique_ptr<EditTextDialog> dialog;
        // Neither Rejected (0) nor Accepted (1), so a dialog that never finished can't pass for a
        // cancelled one.
        int result = -1;

        Open()
        {
            text = doc.Add(new TextShape);
            text->font = GetFontRegistry().FindSystem(kSans);
            text->H = 10;
            text->SetText(QStringLiteral("Old"));
            dialog = std::make_unique<EditTextDialog>();
            dialog->SetShape(text);
            // Connected before show(), with the dialog as context, so the connection ends with it.
            // The slot runs directly inside the emit.
            QObject::connect(dialog.get(), &QDialog::finished, dialog.get(), [this](int r)
                             {
                                 result = r;
                                 CloseCallback(*dialog, r);
                             });
            dialog->show();
        }
        QTextEdit* box() const { return dialog->TextBox(); }
        // Clicks the real button, so the dialog's own closing code runs. The click is handled
        // synchronously: when this returns, result is set and CloseCallback is done, and tests can
        // check the shape at once.
        void Press(QDialogButtonBox::StandardButton which)
        {
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(which), Qt::LeftButton);
        }
    };

private slots:
    void initTestCase()
    {
        QString error;
        // Fonts are registered before any test looks one up with FindSystem.
        QVERIFY2(TextTestFonts::Register(error), qPrintable(error));
        m_prefs.DefaultFontName = kSans;
        SetAppPrefs(&m_prefs);
    }
    // The global points at a member of this object, so it is cleared before the object goes away.
    void cleanupTestCase() { SetAppPrefs(nullptr); }

    void form()
    {
        EditTextDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Text Shape"));
        QCOMPARE(dialog.size(), QSize(762, 320));
        auto* options = dialog.findChild<QTextOptions*>("txtOptions");
        QVERIFY(options);
        // The dialog is never shown here, so isVisible() would be false for every child;
        // isHidden() tells the boxes hidden on purpose from the rest.
        QVERIFY(options->findChild<QWidget*>("cbEvalType")->isHidden());
        QVERIFY(options->findChild<QWidget*>("sbVariableOffset")->isHidden());
        QCOMPARE(dialog.TextBox()->font().pointSize(), 12);
    }

    void cancelRestores()
    {
        Open open;
        open.box()->moveCursor(QTextCursor::End);
        Type(open.box(), QStringLiteral("New"));
        // Read without waiting: typing reaches the shape's string at once, while the layout may
        // still be pending.
        QCOMPARE(open.text->Str, QStringLiteral("OldNew"));
        QVERIFY(InteractivePreview);
        ClickInside(open.dialog->Options()->findChild<QCheckBox*>("cbBold"));
        QVERIFY(open.text->Bold);
        open.Press(QDialogButtonBox::Cancel);
        QCOMPARE(open.result, int(QDialog::Rejected));
        QCOMPARE(open.text->Str, QStringLiteral("Old"));
        QVERIFY(!open.text->Bold);
        QVERIFY(open.doc.Stack()->GetUndoNames().isEmpty());
        // Destroyed by hand so the flag can be checked afterwards. InteractivePreview is global,
        // and left on it would reach the next test.
        open.dialog.reset();
        QVERIFY(!InteractivePreview);
    }

    void okIsOneStep()
    {
        Open open;
        open.box()->moveCursor(QTextCursor::End);
        Type(open.box(), QStringLiteral("er"));
        ClickInside(open.dialog->Options()->findChild<QCheckBox*>("cbItalic"));
        // Guards the premise: if the layout had already run, the test would no longer cover an
        // early OK.
        QVERIFY(open.dialog->RenderPending());
        // OK before the delayed layout: the weld is back on when the step is made.
        open.Press(QDialogButtonBox::Ok);
        QCOMPARE(open.result, int(QDialog::Accepted));
        QVERIFY(!InteractivePreview);
        QCOMPARE(open.doc.Stack()->GetUndoNames(), QStringList{QStringLiteral("Edit Text Shape")});
        QCOMPARE(open.text->Str, QStringLiteral("Older"));
        QVERIFY(open.text->Italic);
        QVERIFY(open.text->Weld);
        // The outline exists right after OK, with no wait for the timer.
        QVERIFY(open.text->GetPath() != nullptr);
        open.doc.Stack()->Undo();
        QCOMPARE(open.text->Str, QStringLiteral("Old"));
        QVERIFY(!open.text->Italic);
        open.doc.Stack()->Redo();
        QCOMPARE(open.text->Str, QStringLiteral("Older"));
        QVERIFY(open.text->Italic);
    }

    void renderTimerClearsTheSuspension()
    {
        Open open;
        open.box()->moveCursor(QTextCursor::End);
        Type(open.box(), QStringLiteral("x"));
        QVERIFY(InteractivePreview);
        // The timer needs a running event loop; qWaitFor spins it and returns as soon as the
        // layout is done, after 3000 ms at the latest.
        QVERIFY(QTest::qWaitFor([&] { return !open.dialog->RenderPending(); }, 3000));
        QVERIFY(!InteractivePreview);
        QCOMPARE(open.text->Str, QStringLiteral("Oldx"));
        open.Press(QDialogButtonBox::Cancel);
    }

    void emptyBoxKeepsTheOldText()
    {
        Open open;
        open.box()->selectAll();
        QTest::keyClick(open.box(), Qt::Key_Delete);
        // Shows the box really is empty, so the "Old" below can't come from a Delete that did
        // nothing.
        QCOMPARE(open.box()->toPlainText(), QString());
        open.Press(QDialogButtonBox::Ok);
        QCOMPARE(open.text->Str, QStringLiteral("Old"));
        // The step holds the old text both ways.
        open.doc.Stack()->Undo();
        QCOMPARE(open.text->Str, QStringLiteral("Old"));
    }

    void tabTypesNothing()
    {
        Open open;
        open.box()->setFocus();
        QTest::keyClick(open.box(), Qt::Key_Tab);
        QCOMPARE(open.box()->toPlainText(), QStringLiteral("Old"));
        QCOMPARE(open.text->Str, QStringLiteral("Old"));
        // Without an active window there is no focus widget at all, which is accepted; Tab moving
        // the focus to another control is not.
        QVERIFY(QApplication::focusWidget() == nullptr || QApplication::focusWidget() == open.box());
        open.Press(QDialogButtonBox::Cancel);
    }

    void pastes_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        // A tab at column c becomes 4 - c % 4 spaces. Here the "a" puts it at column 1, giving
        // three; at column 4 it gives four, at column 2 two.
        QTest::newRow("column 0") << "" << "a\tb" << "a   b";
        QTest::newRow("column 4") << "abcd" << "\t" << "abcd    ";
        QTest::newRow("column 2") << "ab" << "\tc" << "ab  c";
        // The column restarts after a line feed inside the pasted text: the tab is at column 0 and
        // gives four spaces. Counted from the start of the paste it would be at 7 and give one.
        QTest::newRow("after a line feed") << "" << "abcdef\n\tx" << "abcdef\n    x";
        QTest::newRow("second line of the box") << "xyz\nab" << "\t" << "xyz\nab  ";
    }
    void pastes()
    {
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        KWTextEdit box;
        box.setPlainText(before);
        // The cursor's column is where the count for the pasted text begins.
        box.moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(pasted);
        box.paste();
        QCOMPARE(box.toPlainText(), after);
    }

    void imageOnlyPasteInsertsNothing()
    {
        KWTextEdit box;
        box.setPlainText(QStringLiteral("keep"));
        auto* data = new QMimeData;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        data->setImageData(image);
        // The clipboard takes ownership of data, so the test doesn't delete it.
        QApplication::clipboard()->setMimeData(data);
        box.paste();
        QCOMPARE(box.toPlainText(), QStringLiteral("keep"));
    }
};

QTEST_MAIN(TestEditTextDialog)
#include "tst_edittextdialog.moc"
