/*
 * Tests for the undo steps that change text shapes: single properties, bends, whole edited states,
 * text on a path, stored outlines and baked variable text. A typical test builds its own document
 * fixture, pushes steps onto that document's stack, and compares the shape's fields after the push
 * and again after Undo, sometimes after Redo too. The number of entries in the undo list shows
 * whether two pushes were merged, and the fixture's recorded event types show what the rest of the
 * program is told. State that outlives a fixture, namely the font hook, its list of recorded fonts
 * and the variable text settings, is set and put back inside the tests that use it.
 */
#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/foundation/KWFont.h"
#include "CoreGui/undo/UndoTextSteps.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QDate>
#include <QtTest>

#include <cmath>
#include <numbers>

namespace
{
TextShape* AddText(DocumentFixture& doc, const QString& string, float height)
{
    auto* text = new TextShape;
    text->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
    text->H = height;
    text->SetText(string);
    return doc.Add(text);
}

// Filled by RecordFont, which receives nothing but the font and so needs a place outside the test
// object. The list keeps its contents between tests, so a test that counts entries has to clear it
// first.
QList<KWFont> g_chosenFonts;
void RecordFont(const KWFont& font)
{
    g_chosenFonts.append(font);
}
} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name.
class TestUndoTextSteps : public QObject
{
    Q_OBJECT

private slots:
    void mergingKinds_data();
    void mergingKinds();
    void mergedHeightsComeBackPerText();
    void namesByKind_data();
    void namesByKind();
    void kindOutsideTheConstructorChangesNothing();
    void fontChangeTellsTheMainWindow();
    void directChangeWithoutUndo();
    void bendDragIsOneStep();
    void bendsOfTwoTextsStayApart();
    void editTextShapeSwapsWholeStates();
    void applyPathDropsRotationAndKeepsPosition();
    void removeBackupPathKeepsTheOutlineWhileDone();
    void bakeFreezesVariableText();
};

// Steps merge when kind and texts both match, but only for some kinds: heights and letter spacings
// collapse into one step, while bold and alignment stay at two. Kinds travel as int and are cast
// back to TextPropertyKind in the test.
void TestUndoTextSteps::mergingKinds_data()
{
    QTest::addColumn<int>("firstKind");
    QTest::addColumn<int>("secondKind");
    QTest::addColumn<bool>("sameTexts");
    QTest::addColumn<int>("steps");
    QTest::newRow("two heights") << int(TextProperty_Height) << int(TextProperty_Height) << true << 1;
    QTest::newRow("two letter spacings")
        << int(TextProperty_LetterSpacing) << int(TextProperty_LetterSpacing) << true << 1;
    QTest::newRow("height then spacing")
        << int(TextProperty_Height) << int(TextProperty_LetterSpacing) << true << 2;
    // Same kind, but the first step covers one text and the second covers two, so a merge would
    // mix steps with different sets of old values.
    QTest::newRow("height of A, then of A and B")
        << int(TextProperty_Height) << int(TextProperty_Height) << false << 2;
    QTest::newRow("two bolds") << int(TextProperty_Bold) << int(TextProperty_Bold) << true << 2;
    QTest::newRow("two alignments") << int(TextProperty_HAlign) << int(TextProperty_HAlign) << true << 2;
}

void TestUndoTextSteps::mergingKinds()
{
    QFETCH(int, firstKind);
    QFETCH(int, secondKind);
    QFETCH(bool, sameTexts);
    QFETCH(int, steps);
    DocumentFixture doc;
    TextShape* a = AddText(doc, "A", 5.0f);
    TextShape* b = AddText(doc, "B", 8.0f);
    const QList<TextShape*> both{a, b};
    // Kinds up to TextProperty_LineSpacing go through the float constructor, the later ones
    // through the integer one. The round keeps the two values different: 11 and 12 as floats, 1
    // and 2 as integers.
    auto push = [&](int kind, const QList<TextShape*>& texts, int round)
    {
        if (kind <= TextProperty_LineSpacing)
            doc.Stack()->Push(
                new UndoChangeTextProperty(texts, 10.0f + float(round), TextPropertyKind(kind)));
        else
            doc.Stack()->Push(new UndoChangeTextProperty(texts, qint32(round), TextPropertyKind(kind)));
    };
    push(firstKind, sameTexts ? both : QList<TextShape*>{a}, 1);
    push(secondKind, both, 2);
    QCOMPARE(doc.Stack()->UndoList().Count(), steps);
}

// The merged step has to take its new value from the second push and its old values from the
// first. Undo therefore goes from 12 straight back to 5 and 8, never stopping at 10.
void TestUndoTextSteps::mergedHeightsComeBackPerText()
{
    DocumentFixture doc;
    TextShape* a = AddText(doc, "A", 5.0f);
    TextShape* b = AddText(doc, "B", 8.0f);
    doc.Stack()->Push(new UndoChangeTextProperty({a, b}, 10.0f, TextProperty_Height));
    doc.Stack()->Push(new UndoChangeTextProperty({a, b}, 12.0f, TextProperty_Height));
    QCOMPARE(doc.Stack()->UndoList().Count(), 1);
    QCOMPARE(a->H, 12.0f);
    QCOMPARE(b->H, 12.0f);
    doc.Stack()->Undo();
    QCOMPARE(a->H, 5.0f);
    QCOMPARE(b->H, 8.0f);
    doc.Stack()->Redo();
    QCOMPARE(a->H, 12.0f);
    QCOMPARE(b->H, 12.0f);
}

// The rows use plain numbers, so they also pin the numeric values of the kinds: renumbering the
// enum makes them fail. Kind 14 has no name and gives an empty string.
void TestUndoTextSteps::namesByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("1") << 1 << "Set text height";
    QTest::newRow("3") << 3 << "Set line spacing";
    QTest::newRow("6") << 6 << "Set text bold";
    QTest::newRow("10") << 10 << "Set text force upper case";
    QTest::newRow("11") << 11 << "Set text evaluation type";
    QTest::newRow("13") << 13 << "Set text Right-to-Left";
    QTest::newRow("other") << 14 << "";
}

void TestUndoTextSteps::namesByKind()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    DocumentFixture doc;
    // The step has no texts and is never pushed, because the name depends on the kind alone.
    UndoChangeTextProperty step({}, qint32(0), TextPropertyKind(kind));
    QCOMPARE(step.GetName(), name);
}

void TestUndoTextSteps::kindOutsideTheConstructorChangesNothing()
{
    DocumentFixture doc;
    TextShape* a = AddText(doc, "A", 5.0f);
    doc.events.Clear();
    // Bold is a flag: the float form records no text.
    doc.Stack()->Push(new UndoChangeTextProperty({a}, 1.0f, TextProperty_Bold));
    QVERIFY(!a->Bold);
    // The step is still pushed and still sends its events although no text changed. Only the first
    // two are compared, so later events do not matter here.
    QCOMPARE(doc.events.types.mid(0, 2), (QList<int>{LaserEvent_DocumentModified, LaserEvent_ToolRefresh}));
    // The reverse mismatch: height is a float kind, so the integer form leaves it at 5.
    doc.Stack()->Push(new UndoChangeTextProperty({a}, qint32(1), TextProperty_Height));
    QCOMPARE(a->H, 5.0f);
    // A flag stores 0 or 1; undo gives each text its own value back.
    TextShape* b = AddText(doc, "B", 5.0f);
    b->Italic = true;
    doc.Stack()->Push(new UndoChangeTextProperty({a, b}, qint32(0), TextProperty_Italic));
    QVERIFY(!a->Italic && !b->Italic);
    doc.Stack()->Undo();
    QVERIFY(!a->Italic && b->Italic);
}

// The hook fires for both pushes, including the one that is merged into the first step: two
// recorded fonts, one undo entry. Undo then returns to the font from before the first push.
void TestUndoTextSteps::fontChangeTellsTheMainWindow()
{
    DocumentFixture doc;
    g_chosenFonts.clear();
    UndoChangeTextProperty::SetFontChosenHook(RecordFont);
    TextShape* a = AddText(doc, "A", 5.0f);
    const KWFont old = a->font;
    const KWFont mono = KWFont::FromFamily(QStringLiteral("DejaVu Sans Mono"));
    const KWFont serif = KWFont::FromFamily(QStringLiteral("DejaVu Serif"));
    doc.Stack()->Push(new UndoChangeTextProperty({a}, mono));
    doc.Stack()->Push(new UndoChangeTextProperty({a}, serif));
    // Removed before the checks, since a failing QCOMPARE returns from the function at once and
    // would leave the hook installed for later tests.
    UndoChangeTextProperty::SetFontChosenHook(nullptr);
    QCOMPARE(g_chosenFonts.size(), 2);
    QVERIFY(g_chosenFonts.last().SameFont(serif));
    QCOMPARE(doc.Stack()->UndoList().Count(), 1);
    QVERIFY(a->font.SameFont(serif));
    doc.Stack()->Undo();
    QVERIFY(a->font.SameFont(old));
}

void TestUndoTextSteps::directChangeWithoutUndo()
{
    DocumentFixture doc;
    TextShape* a = AddText(doc, "A", 5.0f);
    // Requests the outline up front, so the OutlineStale check below concerns a text whose outline
    // had already been asked for.
    a->GetPath();
    doc.events.Clear();
    // With false as the last argument the value is written directly: nothing lands on the stack,
    // and exactly two events are sent. The call further down passes true and leaves a named undo
    // step.
    ChangeTextProperty({a}, TextProperty_Height, 9.0f, false);
    QCOMPARE(a->H, 9.0f);
    QVERIFY(a->TestDirty(Shape::OutlineStale));
    QVERIFY(!doc.Stack()->CanUndo());
    QCOMPARE(doc.events.types, (QList<int>{LaserEvent_Repaint, LaserEvent_ToolRefresh}));
    ChangeTextProperty({a}, TextProperty_RTL, qint32(1), true);
    QVERIFY(a->RTL);
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Set text Right-to-Left"));
}

void TestUndoTextSteps::bendDragIsOneStep()
{
    DocumentFixture doc;
    TextShape* a = AddText(doc, "bent", 5.0f);
    a->BendPX = 30.0f;
    a->BendPY = 0.0f;
    // Four moves with y from 1 to 4 stand for one drag. They merge into a single step that ends at
    // y 4 and undoes to the starting point (30, 0) with the bend off.
    for (int move = 1; move <= 4; ++move)
        doc.Stack()->Push(new UndoChangeTextBend(a, true, Point2(30.0f, float(move))));
    QCOMPARE(doc.Stack()->UndoList().Count(), 1);
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Set text bend"));
    QVERIFY(a->Bend && a->bendActive);
    QCOMPARE(a->BendPY, 4.0f);
    doc.Stack()->Undo();
    QVERIFY(!a->Bend);
    QCOMPARE(a->BendPX, 30.0f);
    QCOMPARE(a->BendPY, 0.0f);
    doc.Stack()->Redo();
    doc.Stack()->ClearRedo();
    // Not pushed; it only shows that the name follows the flag, false giving the clearing name.
    UndoChangeTextBend clear(a, false, Point2(30, 4));
    QCOMPARE(clear.GetName(), QStringLiteral("Clear text bend"));
}

// Bend steps merge only for the same text. Undo takes back b alone, to its own 2, and a keeps the
// 5 from its step.
void TestUndoTextSteps::bendsOfTwoTextsStayApart()
{
    DocumentFixture doc;
    TextShape* a = AddText(doc, "a", 5.0f);
    TextShape* b = AddText(doc, "b", 5.0f);
    a->BendPY = 1.0f;
    b->BendPY = 2.0f;
    doc.Stack()->Push(new UndoChangeTextBend(a, true, Point2(10, 5)));
    doc.Stack()->Push(new UndoChangeTextBend(b, true, Point2(10, 6)));
    QCOMPARE(doc.Stack()->UndoList().Count(), 2);
    doc.Stack()->Undo();
    QCOMPARE(b->BendPY, 2.0f);
    QVERIFY(!b->Bend);
    QCOMPARE(a->BendPY, 5.0f);
}

void TestUndoTextSteps::editTextShapeSwapsWholeStates()
{
    DocumentFixture doc;
    TextShape* a = AddText(doc, "before", 5.0f);
    a->Ah = TextShape::AlignRight;
    TextShape edited;
    // Starts from a full copy, so fields the edit does not touch, such as the right alignment,
    // survive when the whole state is swapped in.
    edited.CopyFrom(*a);
    edited.SetText(QStringLiteral("after"));
    edited.H = 7.0f;
    edited.Bold = true;
    doc.events.Clear();
    doc.Stack()->Push(new UndoEditTextShape(a, edited));
    QCOMPARE(doc.events.types.mid(0, 3),
             (QList<int>{LaserEvent_SelectionChanged, LaserEvent_ShapesChanged, LaserEvent_Repaint}));
    QCOMPARE(a->Str, QStringLiteral("after"));
    QCOMPARE(a->H, 7.0f);
    QVERIFY(a->Bold);
    QCOMPARE(a->Ah, qint32(TextShape::AlignRight));
    doc.Stack()->Undo();
    QCOMPARE(a->Str, QStringLiteral("before"));
    QCOMPARE(a->H, 5.0f);
    QVERIFY(!a->Bold);
    doc.Stack()->Redo();
    QCOMPARE(a->Str, QStringLiteral("after"));
}

void TestUndoTextSteps::applyPathDropsRotationAndKeepsPosition()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakeSquare(0, 0, 50));
    TextShape* a = AddText(doc, "round", 5.0f);
    XForm rotated = Rotation(30.0, 12.0f, 34.0f);
    // Doubling one element makes the matrix more than a plain rotation, so the comparison after
    // Undo needs the complete stored transform and not just an angle.
    rotated.m11 *= 2.0f;
    a->SetTransform(rotated);
    auto* step = new UndoApplyPathToText(a, path);
    doc.Stack()->Push(step);
    QCOMPARE(step->GetName(), QStringLiteral("Apply Path to Text"));
    // The link is kept in several places that must change together: the text's pathShape and flag,
    // the path's usedBy, and the project's link table.
    QCOMPARE(a->pathShape, path);
    QVERIFY(a->TestFlag(Shape::UsesLink));
    QCOMPARE(path->usedBy, a);
    QCOMPARE(doc.project->linkTable.value(a), path);
    QCOMPARE(a->transform.m11, 1.0f);
    QCOMPARE(a->transform.m12, 0.0f);
    QCOMPARE(a->transform.m21, 0.0f);
    QCOMPARE(a->transform.m22, 1.0f);

    doc.Stack()->Undo();
    QCOMPARE(a->transform, rotated);
    QCOMPARE(a->pathShape, nullptr);
    QVERIFY(!a->TestFlag(Shape::UsesLink));
    QVERIFY(!path->TestFlag(Shape::UsedByLink));
    QVERIFY(doc.project->linkTable.isEmpty());
}

void TestUndoTextSteps::removeBackupPathKeepsTheOutlineWhileDone()
{
    DocumentFixture doc;
    TextShape* a = AddText(doc, "gone", 5.0f);
    // Four primitives make this outline easy to tell from the real letters of the text, which give
    // more than four. The raw pointer is kept to check that Undo hands back the same object and
    // not a copy.
    PathShape* outline = MakeSquare(0, 0, 3);
    a->BackupPath.reset(outline);
    a->HasBackupPath = true;
    a->backupFontName = QStringLiteral("Missing Font");
    a->backupFontFlags = 4;
    // Drawn from the stored outline while it has one.
    QCOMPARE(a->GetPath()->PrimCount(), 4);

    doc.Stack()->Push(new UndoRemoveBackupPath(a));
    QVERIFY(!a->HasBackupPath);
    QVERIFY(!a->BackupPath);
    QVERIFY(a->backupFontName.isEmpty());
    QCOMPARE(a->backupFontFlags, 0u);
    QVERIFY(a->GetPath()->PrimCount() > 4);

    doc.Stack()->Undo();
    QCOMPARE(a->BackupPath.get(), outline);
    QVERIFY(a->HasBackupPath);
    QCOMPARE(a->backupFontName, QStringLiteral("Missing Font"));
    QCOMPARE(a->backupFontFlags, 4u);
    // Dropping the undone step leaves the outline to the text.
    doc.Stack()->ClearRedo();
    QCOMPARE(a->GetPath()->PrimCount(), 4);
}

void TestUndoTextSteps::bakeFreezesVariableText()
{
    DocumentFixture doc;
    VariableTextSettings& settings = GetVariableTextSettings();
    const qint32 oldCurrent = settings.Current;
    // The settings object is shared, so the old counter is saved and restored. With 42, the quoted
    // part of the pattern 'SN-'0dddd is taken literally and the rest becomes 0042, giving SN-0042.
    settings.Current = 42;
    TextShape* serial = AddText(doc, "'SN-'0dddd", 5.0f);
    serial->Eval = VariableText::SerialNumber;
    TextShape* plain = AddText(doc, "plain", 5.0f);
    auto* code = doc.Add(new BarCodeShape);
    code->Content = "yyyy";
    code->VariableTextEval = VariableText::DateTime;
    const QString year = QString::number(QDate::currentDate().year());

    doc.Stack()->Push(new UndoBakeVariableText({serial, plain, code}));
    // Restored before the first check, so a failure cannot leave 42 behind. The baked string no
    // longer follows the counter.
    settings.Current = oldCurrent;
    QVERIFY(!EvaluateVariableText);
    QCOMPARE(serial->Str, QStringLiteral("SN-0042"));
    QCOMPARE(serial->Eval, 0);
    // This text has no evaluation mode set, so baking leaves its string as it was.
    QCOMPARE(plain->Str, QStringLiteral("plain"));
    QCOMPARE(QString::fromUtf8(code->Content), year);
    QCOMPARE(code->VariableTextEval, 0);

    doc.Stack()->Undo();
    QCOMPARE(serial->Str, QStringLiteral("'SN-'0dddd"));
    QCOMPARE(serial->Eval, qint32(VariableText::SerialNumber));
    QCOMPARE(code->Content, QByteArray("yyyy"));
    QCOMPARE(code->VariableTextEval, qint32(VariableText::DateTime));
}

// Supplies main for this test program. The moc include below is needed because the Q_OBJECT class
// is declared in a source file and not in a header.
QTEST_MAIN(TestUndoTextSteps)
#include "tst_undotextsteps.moc"
