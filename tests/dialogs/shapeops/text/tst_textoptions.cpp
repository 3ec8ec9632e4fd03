// The text tool bar on texts of a document: which shapes it targets, when
// the number boxes make a step (Enter, not leaving), merged and unmerged
// steps, enabled states, units, targets an undo took away, and the font
// preview of the open list: restored on Escape, one step for a choice,
// the closing announced before the choice.

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/shapeops/text/QTextOptions.h"
#include "widgets/QKWFontComboBox.h"
#include "widgets/QNumEntry.h"

#include "support/ClickAreas.h"
#include "support/DocumentFixture.h"
#include "support/TextTestFonts.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace
{
const QString kSans = QStringLiteral("DejaVu Sans");
// Differs from the default font kSans, so a bar that falls back to the default is noticed.
const QString kSerif = QStringLiteral("DejaVu Serif");
const QString kMono = QStringLiteral("DejaVu Sans Mono");

// Returns an unowned text; callers hand it to a document with doc.Add at once.
TextShape* MakeText(const QString& family, float height)
{
    auto* text = new TextShape;
    text->font = GetFontRegistry().FindSystem(family);
    text->H = height;
    text->SetText(QStringLiteral("Kerf"));
    return text;
}

// Finds the row by the name stored under UserRole + 1, not by the displayed text. The match is
// exact, the first one wins, and -1 means the name isn't listed.
int RowOf(const QKWFontComboBox* combo, const QString& name)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i, Qt::UserRole + 1).toString() == name)
            return i;
    return -1;
}
} // namespace

class TestTextOptions : public QObject
{
    Q_OBJECT

    AppPrefs m_prefs;

    // Looks through all descendants by object name and type. It returns null when either doesn't
    // match, and the callers use the result unchecked, so renaming a control in the bar crashes
    // these tests rather than failing them.
    template <typename T> static T* Child(QTextOptions& bar, const char* name)
    {
        return bar.findChild<T*>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(TextTestFonts::Register(error), qPrintable(error));
        m_prefs.DefaultFontName = kSans;
        SetAppPrefs(&m_prefs);
    }
    void cleanupTestCase() { SetAppPrefs(nullptr); }
    // Runs before each test function. A failed check leaves its function early, so
    // unitsConvertTheShownHeight could otherwise leave its other unit set for the tests after it.
    void init() { GetAppGlobals().designUnits.SetUnits(0); }

    void targets()
    {
        DocumentFixture doc;
        TextShape* text = doc.Add(MakeText(kSerif, 12));
        Shape* square = doc.Add(MakeSquare(0, 0, 10));
        QTextOptions bar;
        // With no selection yet, the bar shows the default font from the preferences.
        QCOMPARE(bar.CurrentFont().basename, kSans);
        // The square comes first in the list, so the bar has to pick out the texts and can't just
        // take the first shape.
        bar.SetSelection(QList<Shape*>{square, text});
        QCOMPARE(bar.Targets(), QList<TextShape*>{text});
        QVERIFY(bar.isEnabled());
        QVERIFY(bar.UndoMode());
        QCOMPARE(bar.CurrentHeight(), 12.0f);
        QCOMPARE(bar.CurrentFont().basename, kSerif);

        bar.SetSelection(QList<Shape*>{square});
        QVERIFY(bar.Targets().isEmpty());
        QVERIFY(!bar.isEnabled());
        QCOMPARE(bar.CurrentHeight(), 12.0f); // values stay

        // A text that shows a stored outline is not taken.
        text->HasBackupPath = true;
        bar.SetSelection(text, true);
        QVERIFY(bar.Targets().isEmpty());
        QVERIFY(!bar.isEnabled());
        text->HasBackupPath = false;
        bar.UpdateControls(); // no targets: safe
    }

    // The text has the serif font while the default is kSans, so a font list that is refilled and
    // falls back to the default would show here. The empty undo stack also proves that the refill
    // isn't taken for a choice by the user.
    void retranslateKeepsTheShownFont()
    {
        DocumentFixture doc;
        TextShape* text = doc.Add(MakeText(kSerif, 12));
        QTextOptions bar;
        bar.SetSelection(QList<Shape*>{text});
        auto* combo = Child<QKWFontComboBox>(bar, "fcFont");
        QCOMPARE(combo->currentText(), kSerif);
        bar.Retranslate();
        QCOMPARE(combo->currentText(), kSerif);
        QCOMPARE(bar.CurrentFont().basename, kSerif);
        QCOMPARE(text->font.basename, kSerif);
        QVERIFY(doc.Stack()->GetUndoNames().isEmpty());
    }

    void heightBox()
    {
        DocumentFixture doc;
        TextShape* a = doc.Add(MakeText(kSans, 10));
        TextShape* b = doc.Add(MakeText(kSans, 20));
        QTextOptions bar;
        bar.SetSelection(QList<Shape*>{a, b});
        bar.show();
        QVERIFY(QTest::qWaitForWindowActive(&bar));
        auto* height = Child<QNumEntry>(bar, "sbHeight");
        // With mixed heights the box shows that of the first text: 10 from a, though b has 20.
        QCOMPARE(height->text(), QStringLiteral("10.00"));

        // Leaving the box unchanged is no edit.
        height->setFocus();
        // Focus changes only take effect in an active window and may arrive late, so each one is
        // waited for before the next action.
        QVERIFY(QTest::qWaitFor([&] { return height->hasFocus(); }));
        Child<QCheckBox>(bar, "cbBold")->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return !height->hasFocus(); }));
        QVERIFY(doc.Stack()->GetUndoNames().isEmpty());
        // Had leaving the box applied the shown value, b would have dropped from 20 to 10.
        QCOMPARE(b->H, 20.0f);

        // Enter gives both the shown height in one step.
        height->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return height->hasFocus(); }));
        // Enter applies the shown value even though nobody changed it: a stays at 10 and b goes
        // from 20 to 10.
        QTest::keyClick(height, Qt::Key_Return);
        QCOMPARE(doc.Stack()->GetUndoNames(), QStringList{QStringLiteral("Set text height")});
        QCOMPARE(a->H, 10.0f);
        QCOMPARE(b->H, 10.0f);

        // A second edit merges into it.
        height->lineEdit()->selectAll();
        QTest::keyClicks(height, QStringLiteral("15"));
        QTest::keyClick(height, Qt::Key_Return);
        QCOMPARE(a->H, 15.0f);
        QCOMPARE(doc.Stack()->GetUndoNames().size(), 1);
        // One undo crosses both edits. b went 20, 10, 15 and returns to 20, not 10, so the merged
        // step keeps the old values of the first edit.
        doc.Stack()->Undo();
        QCOMPARE(a->H, 10.0f);
        QCOMPARE(b->H, 20.0f);
    }

    void switchesMakeOneStepEach()
    {
        DocumentFixture doc;
        TextShape* a = doc.Add(MakeText(kSans, 10));
        QTextOptions bar;
        bar.SetSelection(QList<Shape*>{a});
        auto* bold = Child<QCheckBox>(bar, "cbBold");
        ClickInside(bold);
        QVERIFY(a->Bold);
        ClickInside(bold);
        QVERIFY(!a->Bold);
        // Unlike the height edits, two clicks on the same switch stay two steps, even though
        // together they change nothing.
        QCOMPARE(doc.Stack()->GetUndoNames(),
                 (QStringList{QStringLiteral("Set text bold"), QStringLiteral("Set text bold")}));
    }

    // Each row marks just one of the two texts, so it also shows whether one text is enough to
    // disable a control for the whole selection. The height column is also the expected state of
    // the font list and the italic switch.
    void enabledStates_data()
    {
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("lineSpacing");
        QTest::addColumn<bool>("height");
        QTest::newRow("plain") << "" << true << true << true;
        // Only the last text gets the SHX flag, and that alone turns bold off; line spacing,
        // height, font and italic stay usable.
        QTest::newRow("shx last") << "shx" << false << true << true;
        // One locked text among the targets disables all the checked controls, though the other
        // text could be edited.
        QTest::newRow("locked") << "locked" << false << false << false;
        // Only the first text is on a path; this turns off line spacing and nothing else that is
        // checked.
        QTest::newRow("on a path") << "path" << true << false << true;
    }
    void enabledStates()
    {
        QFETCH(QString, mark);
        QFETCH(bool, bold);
        QFETCH(bool, lineSpacing);
        QFETCH(bool, height);
        DocumentFixture doc;
        TextShape* first = doc.Add(MakeText(kSans, 10));
        TextShape* last = doc.Add(MakeText(kSans, 10));
        Shape* path = doc.Add(MakeSquare(0, 0, 10));
        // The marks are set before the bar exists, so the states come from SetSelection alone and
        // no later refresh is needed.
        if (mark == u"shx")
            last->font.flags = KWFont::Shx;
        else if (mark == u"locked")
            first->SetFlag(Shape::Locked);
        else if (mark == u"path")
            first->pathShape = path;
        QTextOptions bar;
        bar.SetSelection(QList<Shape*>{first, last});
        QCOMPARE(Child<QWidget>(bar, "cbBold")->isEnabled(), bold);
        QCOMPARE(Child<QWidget>(bar, "sbLineSpacing")->isEnabled(), lineSpacing);
        QCOMPARE(Child<QWidget>(bar, "sbHeight")->isEnabled(), height);
        QCOMPARE(Child<QWidget>(bar, "fcFont")->isEnabled(), height);
        QCOMPARE(Child<QWidget>(bar, "cbItalic")->isEnabled(), height);
        // The link is cut before the fixture goes out of scope, so at teardown the text no longer
        // points at the square.
        first->pathShape = nullptr;
    }

    void unitsConvertTheShownHeight()
    {
        DocumentFixture doc;
        TextShape* a = doc.Add(MakeText(kSans, 25.4f));
        QTextOptions bar;
        bar.SetSelection(QList<Shape*>{a});
        auto* height = Child<QNumEntry>(bar, "sbHeight");
        QCOMPARE(height->text(), QStringLiteral("25.40"));
        // Setting the unit is followed by an explicit OnUnitsChanged, which refreshes the box. The
        // stored 25.4 then reads 1.0000, the ratio of millimetres to inches, and the number of
        // decimals goes from two to four.
        GetAppGlobals().designUnits.SetUnits(2);
        bar.OnUnitsChanged();
        QCOMPARE(height->text(), QStringLiteral("1.0000"));
        GetAppGlobals().designUnits.SetUnits(0);
        bar.OnUnitsChanged();
        QCOMPARE(height->text(), QStringLiteral("25.40"));
        // Only the display is converted. The stored height is exactly the same after the round
        // trip, and the refreshes make no undo step.
        QCOMPARE(a->H, 25.4f);
        QVERIFY(doc.Stack()->GetUndoNames().isEmpty());
    }

    void targetTakenByUndo()
    {
        DocumentFixture doc;
        TextShape* a = doc.Add(MakeText(kSans, 10));
        QTextOptions bar;
        bar.SetSelection(a, true);
        // The bar isn't told about the removal and still has the text as its target when the click
        // comes.
        doc.project->RemoveShape(a, true);
        // The text is out of the project but still alive, so a->Bold can be read below; owned
        // frees it at the end of the test.
        std::unique_ptr<TextShape> owned(a); // as an undo step holds it
        ClickInside(Child<QCheckBox>(bar, "cbBold"));
        QVERIFY(!a->Bold);
        QVERIFY(doc.Stack()->GetUndoNames().isEmpty());
        // The click itself makes the bar drop the target that is no longer in the project, so
        // neither a change nor a step results.
        QVERIFY(bar.Targets().isEmpty());
    }

    void previewRestoredOnEscape()
    {
        DocumentFixture doc;
        TextShape* a = doc.Add(MakeText(kSans, 10));
        // The two texts start with different fonts, so restoring has to work per text; one
        // remembered font for all would fail.
        TextShape* b = doc.Add(MakeText(kSerif, 10));
        QTextOptions bar;
        bar.SetSelection(QList<Shape*>{a, b});
        bar.show();
        QVERIFY(QTest::qWaitForWindowActive(&bar));
        auto* combo = Child<QKWFontComboBox>(bar, "fcFont");
        combo->showPopup();
        QVERIFY(bar.PreviewActive());
        QVERIFY(InteractivePreview);
        for (const QString& name : {kMono, kSerif, TextTestFonts::SingleLineFamily()})
        {
            // The signal is emitted by hand, so the preview is tested without depending on mouse
            // positions. Each name must reach both texts, including kSerif, which b had from the
            // start.
            emit combo->highlighted(RowOf(combo, name));
            QCOMPARE(a->font.basename, name);
            QCOMPARE(b->font.basename, name);
        }
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        // Closing the list may finish only after the key event, so the end of the preview is
        // waited for.
        QVERIFY(QTest::qWaitFor([&] { return !bar.PreviewActive(); }));
        QCOMPARE(a->font.basename, kSans);
        QCOMPARE(b->font.basename, kSerif);
        QVERIFY(!InteractivePreview);
        // The three previews changed the fonts directly, without going through the undo stack.
        QVERIFY(doc.Stack()->GetUndoNames().isEmpty());
    }

    // Both ways to choose from the open list must give the same signals and the same single step.
    void choiceIsOneStep_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("mouse release") << true;
        QTest::newRow("return") << false;
    }
    void choiceIsOneStep()
    {
        QFETCH(bool, mouse);
        DocumentFixture doc;
        TextShape* a = doc.Add(MakeText(kSans, 10));
        TextShape* b = doc.Add(MakeText(kSerif, 10));
        QTextOptions bar;
        bar.SetSelection(QList<Shape*>{a, b});
        bar.show();
        QVERIFY(QTest::qWaitForWindowActive(&bar));
        auto* combo = Child<QKWFontComboBox>(bar, "fcFont");
        // Both signals write into one list, which makes their relative order testable. The
        // connections are made before showPopup so that "open" is recorded too.
        QStringList order;
        connect(combo, &QKWFontComboBox::popupStateChanged, &bar,
                [&](bool shown) { order.append(shown ? "open" : "closed"); });
        connect(combo, &QKWFontComboBox::currentKWFontChanged, &bar,
                [&](const KWFont& f) { order.append("chosen " + f.basename); });
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const int row = RowOf(combo, kSerif);
        // Refuses -1 for a missing font, and the first row as well.
        QVERIFY(row > 0);
        const QModelIndex index = combo->model()->index(row, 0);
        // The row must lie inside the viewport, or the click at the centre of its rectangle would
        // miss it.
        view->scrollTo(index);
        if (mouse)
        {
            // The list ignores releases right after it opened.
            QTest::qWait(QApplication::doubleClickInterval() + 100);
            const QPoint at = view->visualRect(index).center();
            // The pointer moves onto the row before the click, as a user's would, so the row may
            // already be previewed when it is chosen.
            QTest::mouseMove(view->viewport(), at);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        }
        else
        {
            // Return chooses the current row, so that is set first.
            view->setCurrentIndex(index);
            QTest::keyClick(view, Qt::Key_Return);
        }
        // Closing the list and ending the preview are separate events; the checks below need both
        // to be over.
        QVERIFY(QTest::qWaitFor([&] { return !view->isVisible() && !bar.PreviewActive(); }));
        // Closing comes before the choice, so the preview can be taken back first and the step can
        // record the true old fonts. In the other order, a previewed kSerif could pass for the old
        // font of a.
        QCOMPARE(order, (QStringList{"open", "closed", "chosen " + kSerif}));
        QCOMPARE(a->font.basename, kSerif);
        QCOMPARE(b->font.basename, kSerif);
        QCOMPARE(doc.Stack()->GetUndoNames(), QStringList{QStringLiteral("Set text font")});
        // a returns to kSans even if the preview had already put kSerif on it. b had kSerif before
        // the choice and keeps it.
        doc.Stack()->Undo();
        // Only the differing text was in the step.
        QCOMPARE(a->font.basename, kSans);
        QCOMPARE(b->font.basename, kSerif);
    }
};

QTEST_MAIN(TestTextOptions)
#include "tst_textoptions.moc"
