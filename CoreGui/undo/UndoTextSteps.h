#pragma once

#include "CoreGui/foundation/KWFont.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/undo/UndoNode.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class BarCodeShape;
class PathShape;
class Shape;
class TextShape;

// Steps that change text shapes. Each makes its change in its constructor.

// Marks every cached state of the text stale after a field changed:
// geometry first, then the outline.
void InvalidateTextShape(TextShape* text);

// Invalidates every text of the list (other shapes are skipped), then sends
// the repaint and tool-refresh events, also for an empty list: what the text
// tool bar runs after writing a value directly.
void RefreshTextShapes(const QList<Shape*>& shapes);

// The text fields one property step changes, by the number the text tool
// bar passes.
enum TextPropertyKind : qint32
{
    TextProperty_Font = 0,
    TextProperty_Height = 1,
    TextProperty_LetterSpacing = 2,
    TextProperty_LineSpacing = 3,
    TextProperty_HAlign = 4,
    TextProperty_VAlign = 5,
    TextProperty_Bold = 6,
    TextProperty_Italic = 7,
    TextProperty_Weld = 8,
    TextProperty_BendDistort = 9,
    TextProperty_ForceCase = 10,
    TextProperty_Eval = 11,
    TextProperty_VariableOffset = 12,
    TextProperty_RTL = 13,
};

// One property of a list of texts. Font, height and the two spacings merge
// with the previous change of the same kind and the same texts, so that a
// field edited in steps is undone in one go; the other kinds never merge.
class UndoChangeTextProperty : public UndoNode
{
public:
    // The main window keeps the chosen font for its recent-font list.
    using FontChosenHook = void (*)(const KWFont& font);
    static void SetFontChosenHook(FontChosenHook hook);

    UndoChangeTextProperty(const QList<TextShape*>& texts, const KWFont& font);
    // Height and spacings (kinds 1 to 3); another kind records no texts.
    UndoChangeTextProperty(const QList<TextShape*>& texts, float value, TextPropertyKind kind);
    // Alignments, flags (0 or 1), evaluation type and variable offset
    // (kinds 4 to 13); another kind records no texts.
    UndoChangeTextProperty(const QList<TextShape*>& texts, qint32 value, TextPropertyKind kind);
    ~UndoChangeTextProperty() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override;
    int GetTypeId() const override { return UndoType_ChangeTextProperty; }
    bool MergeWith(UndoNode* previous) override;

    // Writes a value of a float or whole kind into the text's field.
    static void WriteValue(TextShape* text, TextPropertyKind kind, float value);
    static void WriteValue(TextShape* text, TextPropertyKind kind, qint32 value);

private:
    void Record(const QList<TextShape*>& texts);

    qint32 m_kind;
    QList<TextShape*> m_texts;
    QList<KWFont> m_oldFonts;
    QList<qint32> m_oldInts;
    QList<float> m_oldFloats;
    KWFont m_newFont;
    float m_newFloat = 0.0f;
    qint32 m_newInt = 0;
};

// A text property change from the text tool bar: one step for all texts
// when the change is undoable, else the value is written into each text and
// the texts are refreshed. Nothing happens for an empty list.
void ChangeTextProperty(const QList<TextShape*>& texts, TextPropertyKind kind, float value, bool undoable);
void ChangeTextProperty(const QList<TextShape*>& texts, TextPropertyKind kind, qint32 value, bool undoable);

// The string of a text, as the text tool commits it. Never merges itself;
// a delete of the text that follows an edit that emptied it absorbs it.
class UndoChangeTextString : public UndoNode
{
public:
    UndoChangeTextString(TextShape* text, const QString& newString);
    ~UndoChangeTextString() override;

    QString GetName() const override { return QStringLiteral("Edit Text"); }
    void Undo() override { Apply(m_oldString); }
    void Redo() override { Apply(m_newString); }
    int GetTypeId() const override { return UndoType_ChangeTextString; }

    TextShape* Text() const { return m_text; }
    const QString& NewString() const { return m_newString; }

private:
    void Apply(const QString& text);

    TextShape* m_text;
    QString m_oldString;
    QString m_newString;
};

// The bend of a text (flag and handle point). Consecutive bends of the same
// text merge: a drag of the bend handle is one step.
class UndoChangeTextBend : public UndoNode
{
public:
    UndoChangeTextBend(TextShape* text, bool bend, const Point2& point);
    ~UndoChangeTextBend() override;

    QString GetName() const override;
    void Undo() override { Apply(m_oldBend, m_oldPoint); }
    void Redo() override { Apply(m_newBend, m_newPoint); }
    int GetTypeId() const override { return UndoType_ChangeTextBend; }
    bool MergeWith(UndoNode* previous) override;

private:
    void Apply(bool bend, const Point2& point);

    TextShape* m_text;
    bool m_oldBend = false;
    bool m_newBend;
    Point2 m_oldPoint;
    Point2 m_newPoint;
};

// A whole text as the edit-text dialog left it; the step keeps copies of the
// text before and after.
class UndoEditTextShape : public UndoNode
{
public:
    UndoEditTextShape(TextShape* text, const TextShape& edited);
    ~UndoEditTextShape() override;

    QString GetName() const override { return QStringLiteral("Edit Text Shape"); }
    void Undo() override { Apply(*m_before); }
    void Redo() override { Apply(*m_after); }

private:
    void Apply(const TextShape& state);

    TextShape* m_text;
    std::unique_ptr<TextShape> m_before;
    std::unique_ptr<TextShape> m_after;
};

// Sets a text on a path: the text drops its rotation, scale and shear and
// keeps its position; undo gives it back its transform (and a path it
// followed before).
class UndoApplyPathToText : public UndoNode
{
public:
    UndoApplyPathToText(TextShape* text, Shape* path);
    ~UndoApplyPathToText() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override;

private:
    static void SendEvents();

    TextShape* m_text;
    XForm m_oldTransform;
    Shape* m_path;
    Shape* m_oldPath = nullptr;
};

// "Convert to Text": a text read with a font missing here drops its stored
// outline and is drawn from a font again. The step keeps the outline while
// done.
class UndoRemoveBackupPath : public UndoNode
{
public:
    explicit UndoRemoveBackupPath(TextShape* text);
    ~UndoRemoveBackupPath() override;

    QString GetName() const override { return QStringLiteral("Convert to Text"); }
    void Undo() override;
    void Redo() override;

private:
    TextShape* m_text;
    bool m_hadBackup = false;
    std::unique_ptr<PathShape> m_path; // held while done
    QString m_fontName;
    quint32 m_fontFlags = 0;
};

// Freezes the variable text of texts and bar codes into the values they show
// now; undo brings the templates back. Other shapes are skipped.
class UndoBakeVariableText : public UndoNode
{
public:
    explicit UndoBakeVariableText(const QList<Shape*>& shapes);
    ~UndoBakeVariableText() override;

    QString GetName() const override { return QStringLiteral("Bake Variable Text"); }
    void Undo() override { Apply(false); }
    void Redo() override { Apply(true); }

private:
    struct TextRecord
    {
        TextShape* text = nullptr;
        QString before;
        QString after;
        qint32 eval = 0;
    };
    struct BarCodeRecord
    {
        BarCodeShape* code = nullptr;
        QByteArray before;
        QByteArray after;
        qint32 eval = 0;
    };
    void Apply(bool baked);

    QList<TextRecord> m_texts;
    QList<BarCodeRecord> m_codes;
};
