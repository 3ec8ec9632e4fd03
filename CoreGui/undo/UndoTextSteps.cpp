/*
 * Implements the undo steps that edit text shapes, with one step that also covers bar codes. A
 * step's constructor records the old state and applies the change at once, so creating a step
 * already alters the document and pushing it merely files it. Undo and Redo then write the
 * recorded values back and forth, invalidate the shapes and send events so that the views follow.
 * Property changes find their field through small tables keyed by kind, shared by recording,
 * writing and the path that bypasses the history. The steps keep pointers to the shapes they edit,
 * so those shapes must outlive them.
 */
#include "CoreGui/undo/UndoTextSteps.h"

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoStack.h"

#include <QCoreApplication>

#include <cstddef>

namespace
{
// One hook for the whole process; null means that nobody is told, and setting a new one replaces
// the old.
UndoChangeTextProperty::FontChosenHook g_fontChosenHook = nullptr;

void Send(int first, int second)
{
    LaserEvent::Send(first);
    LaserEvent::Send(second);
}

bool IsFloatKind(qint32 kind)
{
    // Depends on the order of the enum: the kinds from Height to LineSpacing must be exactly those
    // listed in FloatFields. Undo picks its list of old values by this range while Record picks it
    // by the table, and a mismatch would make Undo index an empty list.
    return kind >= TextProperty_Height && kind <= TextProperty_LineSpacing;
}

bool IsWholeKind(qint32 kind)
{
    // Covers the integer kinds and the flags alike, since both travel as qint32. A kind added to
    // IntFields or FlagFields must also fall in this range, or the integer constructor records no
    // texts for it.
    return kind >= TextProperty_HAlign && kind <= TextProperty_RTL;
}

// Which field of a text each kind writes.
template <class T> struct TextField
{
    qint32 kind;
    T TextShape::*field;
};

constexpr TextField<float> FloatFields[] = {
    {TextProperty_Height, &TextShape::H},
    {TextProperty_LetterSpacing, &TextShape::LS},
    {TextProperty_LineSpacing, &TextShape::LnS},
};
// A kind belongs in one table only: ReadWhole and WriteValue look here first and would not reach a
// flag of the same kind.
constexpr TextField<qint32> IntFields[] = {
    {TextProperty_HAlign, &TextShape::Ah},
    {TextProperty_VAlign, &TextShape::Av},
    {TextProperty_Eval, &TextShape::Eval},
    {TextProperty_VariableOffset, &TextShape::VariableOffset},
};
constexpr TextField<bool> FlagFields[] = {
    {TextProperty_Bold, &TextShape::Bold},           {TextProperty_Italic, &TextShape::Italic},
    {TextProperty_Weld, &TextShape::Weld},           {TextProperty_BendDistort, &TextShape::BendDistort},
    {TextProperty_ForceCase, &TextShape::ForceCase}, {TextProperty_RTL, &TextShape::RTL},
};

// Searches the table for the kind and returns a pointer into the text itself, so callers can read
// and write through it. Null means that the table lacks the kind, which callers use to try the
// next table. The text must not be null.
template <class T, std::size_t N> T* FieldOf(TextShape* text, qint32 kind, const TextField<T> (&fields)[N])
{
    for (const TextField<T>& f : fields)
        if (f.kind == kind)
            return &(text->*f.field);
    return nullptr;
}

float* FloatField(TextShape* text, qint32 kind)
{
    return FieldOf(text, kind, FloatFields);
}

qint32* IntField(TextShape* text, qint32 kind)
{
    return FieldOf(text, kind, IntFields);
}

bool* FlagField(TextShape* text, qint32 kind)
{
    return FieldOf(text, kind, FlagFields);
}

qint32 ReadWhole(TextShape* text, qint32 kind)
{
    if (const qint32* field = IntField(text, kind))
        return *field;
    // Flags are stored as 0 or 1 so that they share the integer list; WriteValue turns them back
    // with a test against zero. Writing 2 to a flag therefore sets it, and it reads back as 1.
    if (const bool* flag = FlagField(text, kind))
        return *flag ? 1 : 0;
    return 0;
}

void RefreshTextPropertyViews()
{
    Send(LaserEvent_DocumentModified, LaserEvent_ToolRefresh);
}

void InvalidateBarCode(BarCodeShape* code)
{
    code->InvalidateContent();
    code->InvalidateGeometry();
}
} // namespace

void InvalidateTextShape(TextShape* text)
{
    if (!text)
        return;
    text->InvalidateGeometry();
    text->InvalidateContent();
}

void RefreshTextShapes(const QList<Shape*>& shapes)
{
    // Null entries and shapes of other types are passed over, which also makes the cast valid. The
    // events go out even if no text was found.
    for (Shape* shape : shapes)
        if (shape && shape->GetType() == ShapeType_Text)
            InvalidateTextShape(static_cast<TextShape*>(shape));
    Send(LaserEvent_Repaint, LaserEvent_ToolRefresh);
}

// --- UndoChangeTextProperty ---

void UndoChangeTextProperty::SetFontChosenHook(FontChosenHook hook)
{
    g_fontChosenHook = hook;
}

UndoChangeTextProperty::UndoChangeTextProperty(const QList<TextShape*>& texts, const KWFont& font)
    : m_kind(TextProperty_Font), m_newFont(font)
{
    // The old fonts must be read before Redo overwrites them. The hook runs here and not in Redo,
    // so it hears of a font when it is chosen and not when the step is redone.
    Record(texts);
    if (g_fontChosenHook)
        g_fontChosenHook(m_newFont);
    Redo();
}

UndoChangeTextProperty::UndoChangeTextProperty(const QList<TextShape*>& texts, float value,
                                               TextPropertyKind kind)
    : m_kind(kind), m_newFloat(value)
{
    // A kind that does not hold a float leaves the list of texts empty, so Redo and Undo change no
    // text and merely send their events.
    if (IsFloatKind(kind))
        Record(texts);
    Redo();
}

UndoChangeTextProperty::UndoChangeTextProperty(const QList<TextShape*>& texts, qint32 value,
                                               TextPropertyKind kind)
    : m_kind(kind), m_newInt(value)
{
    // The same guard as in the float constructor: without it a float or font kind would be
    // recorded here and Redo would write a value that was never given.
    if (IsWholeKind(kind))
        Record(texts);
    Redo();
}

UndoChangeTextProperty::~UndoChangeTextProperty() = default;

void UndoChangeTextProperty::Record(const QList<TextShape*>& texts)
{
    for (TextShape* text : texts)
    {
        if (!text)
            continue;
        // Null texts are dropped here, so Redo and Undo can use the pointers unchecked. Each kept
        // text adds one entry to m_texts and one to the list for the step's kind, so index i
        // refers to the same text in both; the other two lists stay empty.
        m_texts.append(text);
        if (m_kind == TextProperty_Font)
            m_oldFonts.append(text->font);
        else if (const float* field = FloatField(text, m_kind))
            m_oldFloats.append(*field);
        else
            m_oldInts.append(ReadWhole(text, m_kind));
    }
}

// The name comes from the kind alone, and an unknown kind gives an empty name. UndoStack also uses
// it for a group closed without a name, which takes that of its newest child.
QString UndoChangeTextProperty::GetName() const
{
    switch (m_kind)
    {
    case TextProperty_Font:
        return QStringLiteral("Set text font");
    case TextProperty_Height:
        return QStringLiteral("Set text height");
    case TextProperty_LetterSpacing:
        return QStringLiteral("Set text spacing");
    case TextProperty_LineSpacing:
        return QStringLiteral("Set line spacing");
    case TextProperty_HAlign:
        return QStringLiteral("Set text H-align");
    case TextProperty_VAlign:
        return QStringLiteral("Set text V-align");
    case TextProperty_Bold:
        return QStringLiteral("Set text bold");
    case TextProperty_Italic:
        return QStringLiteral("Set text italic");
    case TextProperty_Weld:
        return QStringLiteral("Set text auto-weld");
    case TextProperty_BendDistort:
        return QStringLiteral("Set text bend distort");
    case TextProperty_ForceCase:
        return QStringLiteral("Set text force upper case");
    case TextProperty_Eval:
        return QStringLiteral("Set text evaluation type");
    case TextProperty_VariableOffset:
        return QStringLiteral("Set text variable offset");
    case TextProperty_RTL:
        return QStringLiteral("Set text Right-to-Left");
    default:
        return QString();
    }
}

// Writes the field without invalidating the text or sending events; callers do both. A null text
// or a kind that holds no float is ignored.
void UndoChangeTextProperty::WriteValue(TextShape* text, TextPropertyKind kind, float value)
{
    if (float* field = text ? FloatField(text, kind) : nullptr)
        *field = value;
}

// Serves integer fields and flags; any other kind is ignored. Refreshing is again left to the
// caller.
void UndoChangeTextProperty::WriteValue(TextShape* text, TextPropertyKind kind, qint32 value)
{
    if (!text)
        return;
    if (qint32* field = IntField(text, kind))
        *field = value;
    else if (bool* flag = FlagField(text, kind))
        *flag = value != 0;
}

void UndoChangeTextProperty::Redo()
{
    const auto kind = TextPropertyKind(m_kind);
    for (TextShape* text : std::as_const(m_texts))
    {
        // The branches must match those in Undo, so that a value is restored through the same
        // overload that wrote it.
        if (kind == TextProperty_Font)
            text->font = m_newFont;
        else if (IsFloatKind(kind))
            WriteValue(text, kind, m_newFloat);
        else
            WriteValue(text, kind, m_newInt);
        InvalidateTextShape(text);
    }
    RefreshTextPropertyViews();
}

void UndoChangeTextProperty::Undo()
{
    const auto kind = TextPropertyKind(m_kind);
    for (qsizetype i = 0; i < m_texts.size(); ++i)
    {
        TextShape* text = m_texts.at(i);
        if (kind == TextProperty_Font)
            text->font = m_oldFonts.at(i);
        else if (IsFloatKind(kind))
            WriteValue(text, kind, m_oldFloats.at(i));
        else
            WriteValue(text, kind, m_oldInts.at(i));
        InvalidateTextShape(text);
    }
    RefreshTextPropertyViews();
}

// Joins repeated changes of one property into a single step. If the height goes from 10 to 12 and
// then from 12 to 15, the newer step takes over the 10, so undo gives 10 and redo gives 15. Kinds
// beyond LineSpacing are refused, so alignment changes and flag toggles stay separate steps.
bool UndoChangeTextProperty::MergeWith(UndoNode* previous)
{
    if (!previous || previous->GetTypeId() != UndoType_ChangeTextProperty ||
        m_kind > TextProperty_LineSpacing)
        return false;
    auto* before = dynamic_cast<UndoChangeTextProperty*>(previous);
    // The lists of texts must be equal in content and order, because the old values taken over are
    // matched to the texts by index.
    if (!before || before->m_kind != m_kind || before->m_texts != m_texts)
        return false;
    if (m_kind == TextProperty_Font)
        m_oldFonts = before->m_oldFonts;
    else
        m_oldFloats = before->m_oldFloats;
    return true;
}

namespace
{
template <class T>
void ChangeTextValue(const QList<TextShape*>& texts, TextPropertyKind kind, T value, bool undoable)
{
    if (texts.isEmpty())
        return;
    if (undoable)
    {
        // The type of the value selects the constructor, float or integer. The constructor has
        // already applied the change and sent its events, so nothing is left to do but return.
        GetUndoStack()->Push(new UndoChangeTextProperty(texts, value, kind));
        return;
    }
    // Without undo the old values are not kept. This path sends the repaint event, whereas the
    // step sends the document-modified event; both refresh the tool.
    for (TextShape* text : texts)
        UndoChangeTextProperty::WriteValue(text, kind, value);
    // A list of TextShape pointers does not convert to a list of Shape pointers, so it is copied
    // element by element.
    RefreshTextShapes(QList<Shape*>(texts.cbegin(), texts.cend()));
}
} // namespace

void ChangeTextProperty(const QList<TextShape*>& texts, TextPropertyKind kind, float value, bool undoable)
{
    ChangeTextValue(texts, kind, value, undoable);
}

void ChangeTextProperty(const QList<TextShape*>& texts, TextPropertyKind kind, qint32 value, bool undoable)
{
    ChangeTextValue(texts, kind, value, undoable);
}

// --- UndoChangeTextString ---

UndoChangeTextString::UndoChangeTextString(TextShape* text, const QString& newString)
    : m_text(text), m_oldString(text ? text->Str : QString()), m_newString(newString)
{
    // The initializer list has already copied the old string, which this call overwrites. A null
    // text counts as having an empty string, and the event is sent all the same.
    Apply(m_newString);
}

UndoChangeTextString::~UndoChangeTextString() = default;

void UndoChangeTextString::Apply(const QString& text)
{
    if (m_text)
    {
        m_text->SetText(text);
        InvalidateTextShape(m_text);
    }
    LaserEvent::Send(LaserEvent_DocumentModified);
}

// --- UndoChangeTextBend ---

UndoChangeTextBend::UndoChangeTextBend(TextShape* text, bool bend, const Point2& point)
    : m_text(text), m_newBend(bend), m_newPoint(point)
{
    if (m_text)
    {
        // Read before Redo writes the new bend, so that Undo can restore both the switch and the
        // point.
        m_oldBend = m_text->Bend;
        m_oldPoint = Point2(m_text->BendPX, m_text->BendPY);
    }
    Redo();
}

UndoChangeTextBend::~UndoChangeTextBend() = default;

QString UndoChangeTextBend::GetName() const
{
    // Follows the new state, so if clearing a bend merges with the step that set it, the joined
    // step is named for the clearing.
    return m_newBend ? QStringLiteral("Set text bend") : QStringLiteral("Clear text bend");
}

void UndoChangeTextBend::Apply(bool bend, const Point2& point)
{
    if (m_text)
    {
        // Both switches take the same value here, on undo as on redo.
        m_text->Bend = bend;
        m_text->bendActive = bend;
        m_text->BendPX = point.x;
        m_text->BendPY = point.y;
        InvalidateTextShape(m_text);
    }
    Send(LaserEvent_DocumentModified, LaserEvent_ToolRefresh);
}

bool UndoChangeTextBend::MergeWith(UndoNode* previous)
{
    if (!previous || previous->GetTypeId() != UndoType_ChangeTextBend)
        return false;
    auto* before = dynamic_cast<UndoChangeTextBend*>(previous);
    // Another text's bend is its own step: taking over its old values would
    // give this text that text's bend on undo.
    if (!before || before->m_text != m_text)
        return false;
    // The new values stay and the old ones come from the earlier step. Moving the point from (0,0)
    // to (5,0) and then to (9,0) leaves one step that undoes to (0,0).
    m_oldBend = before->m_oldBend;
    m_oldPoint = before->m_oldPoint;
    return true;
}

// --- UndoEditTextShape ---

UndoEditTextShape::UndoEditTextShape(TextShape* text, const TextShape& edited)
    : m_text(text), m_before(std::make_unique<TextShape>()), m_after(std::make_unique<TextShape>())
{
    // The step keeps a full copy of the text from before and after the edit. The text object
    // itself stays in place and has its contents replaced, so pointers to it held by other steps
    // remain valid.
    if (m_text)
        m_before->CopyFrom(*m_text);
    m_after->CopyFrom(edited);
    Redo();
}

UndoEditTextShape::~UndoEditTextShape() = default;

void UndoEditTextShape::Apply(const TextShape& state)
{
    if (m_text)
    {
        // The layer's use counts follow a layer the edit changed.
        const bool layerChanged = m_text->layer != state.layer;
        // The old layer must give up its use while the text still refers to it, and the new layer
        // gains one after the copy. Moving from layer 2 to layer 5 takes one use from 2 and adds
        // one to 5; counting both on the same side of the copy would charge one layer twice.
        if (layerChanged)
            m_text->UpdateLayerRefs(-1);
        m_text->CopyFrom(state);
        if (layerChanged)
            m_text->UpdateLayerRefs(+1);
        InvalidateTextShape(m_text);
    }
    LaserEvent::Send(LaserEvent_SelectionChanged);
    LaserEvent::Send(LaserEvent_ShapesChanged);
    LaserEvent::Send(LaserEvent_Repaint);
}

// --- UndoApplyPathToText ---

UndoApplyPathToText::UndoApplyPathToText(TextShape* text, Shape* path)
    : m_text(text), m_oldTransform(text ? text->transform : XForm()), m_path(path)
{
    // Remembers the path the text already follows, if there is one, so that Redo can detach it and
    // Undo can attach it again.
    if (m_text && m_text->TestFlag(Shape::UsesLink))
        m_oldPath = PartnerUsedBy(m_text);
    Redo();
}

UndoApplyPathToText::~UndoApplyPathToText() = default;

QString UndoApplyPathToText::GetName() const
{
    return QCoreApplication::translate("UndoApplyPathToText", "Apply Path to Text",
                                       "undo name for 'Apply Path to Text'");
}

void UndoApplyPathToText::SendEvents()
{
    Send(LaserEvent_DocumentModified, LaserEvent_ToolRefresh);
}

void UndoApplyPathToText::Redo()
{
    if (!m_text || !m_path)
        return;
    // The old link is split before the new one is joined, so the text is not tied to two paths at
    // once.
    if (m_oldPath)
    {
        SplitShapeLink(m_text, m_oldPath);
        m_oldPath->InvalidateGeometry();
    }
    XForm placed;
    // Just the position is carried over; the rest of the old transform is left out until Undo
    // restores it. It is taken from the recorded transform, so every redo places the text the same
    // way.
    placed.SetTranslation(Point2(m_oldTransform.dx, m_oldTransform.dy));
    m_text->SetTransform(placed);
    JoinShapeLink(m_text, m_path);
    m_path->InvalidateGeometry();
    InvalidateTextShape(m_text);
    SendEvents();
}

void UndoApplyPathToText::Undo()
{
    if (!m_text || !m_path)
        return;
    // Reverses Redo: the new link is split first, then the full old transform returns, then the
    // earlier path is joined again. Both paths are invalidated because both gained or lost a text.
    SplitShapeLink(m_text, m_path);
    m_text->SetTransform(m_oldTransform);
    if (m_oldPath)
    {
        JoinShapeLink(m_text, m_oldPath);
        m_oldPath->InvalidateGeometry();
    }
    m_path->InvalidateGeometry();
    InvalidateTextShape(m_text);
    SendEvents();
}

// --- UndoRemoveBackupPath ---

UndoRemoveBackupPath::UndoRemoveBackupPath(TextShape* text) : m_text(text)
{
    if (m_text)
    {
        // The path itself is not copied here; Redo moves it into the step.
        m_hadBackup = m_text->HasBackupPath;
        m_fontName = m_text->backupFontName;
        m_fontFlags = m_text->backupFontFlags;
    }
    Redo();
}

UndoRemoveBackupPath::~UndoRemoveBackupPath() = default;

void UndoRemoveBackupPath::Redo()
{
    if (m_text)
    {
        m_text->HasBackupPath = false;
        // The path moves into the step and Undo moves it back, so just one side holds it at a
        // time. Redo and Undo must therefore alternate: a second Redo in a row would replace the
        // kept path with what the first one left behind.
        m_path = std::move(m_text->BackupPath);
        m_text->backupFontName.clear();
        m_text->backupFontFlags = 0;
        InvalidateTextShape(m_text);
    }
    LaserEvent::Send(LaserEvent_DocumentModified);
}

void UndoRemoveBackupPath::Undo()
{
    if (m_text)
    {
        m_text->HasBackupPath = m_hadBackup;
        m_text->BackupPath = std::move(m_path);
        m_text->backupFontName = m_fontName;
        m_text->backupFontFlags = m_fontFlags;
        InvalidateTextShape(m_text);
    }
    LaserEvent::Send(LaserEvent_DocumentModified);
}

// --- UndoBakeVariableText ---

UndoBakeVariableText::UndoBakeVariableText(const QList<Shape*>& shapes)
{
    const bool wasEvaluating = EvaluateVariableText;
    // The evaluated strings are read with this global switch on, and its former value returns
    // after the loop, so the rest of the program sees no change.
    EvaluateVariableText = true;
    for (Shape* shape : shapes)
    {
        if (!shape)
            continue;
        if (shape->GetType() == ShapeType_Text)
        {
            auto* text = static_cast<TextShape*>(shape);
            // Texts with Eval 0 have nothing to bake and are skipped. Both strings are stored now,
            // so a later redo writes this same result instead of evaluating again. Groups are not
            // opened: a text inside one must be listed itself.
            if (text->Eval != 0)
                m_texts.append({text, text->Str, text->EvaluatedText(), text->Eval});
        }
        else if (shape->GetType() == ShapeType_BarCode)
        {
            auto* code = static_cast<BarCodeShape*>(shape);
            if (code->VariableTextEval != 0)
                m_codes.append({code, code->Content, code->GetEvaluatedContent(), code->VariableTextEval});
        }
    }
    EvaluateVariableText = wasEvaluating;
    Redo();
}

UndoBakeVariableText::~UndoBakeVariableText() = default;

void UndoBakeVariableText::Apply(bool baked)
{
    for (const TextRecord& r : std::as_const(m_texts))
    {
        r.text->SetText(baked ? r.after : r.before);
        // Eval goes to 0 together with the baked string, so the result is treated as plain text. A
        // text with Eval 2 has 0 while baked and gets its 2 back, with the original string, on
        // undo.
        r.text->Eval = baked ? 0 : r.eval;
        InvalidateTextShape(r.text);
        LaserEvent::Send(LaserEvent_ToolRefresh);
    }
    for (const BarCodeRecord& r : std::as_const(m_codes))
    {
        // Bar codes follow the same scheme, with their own content and evaluation fields.
        r.code->Content = baked ? r.after : r.before;
        r.code->VariableTextEval = baked ? 0 : r.eval;
        InvalidateBarCode(r.code);
        LaserEvent::Send(LaserEvent_ToolRefresh);
    }
    LaserEvent::Send(LaserEvent_DocumentModified);
}
