#pragma once

#include "CoreGui/foundation/KWFont.h"

#include <QFrame>
#include <QList>

#include <memory>

namespace Ui
{
class QTextOptions;
}

class Shape;
class TextShape;

// The text tool bar: font, height, spacing, alignment, style switches and
// variable-text settings of the texts it targets. Every change goes at once
// into all targets, as one undo step (undo mode) or straight into the
// shapes (the edit-text dialog, which records one step when it closes).
// While the font list is open, each highlighted font is shown on the
// targets and put back when the list closes. GUI thread.
class QTextOptions : public QFrame
{
    Q_OBJECT

public:
    explicit QTextOptions(QWidget* parent = nullptr);
    ~QTextOptions() override;

    // One target, or none (disables the bar) for null, a non-text or a
    // text that shows a stored outline.
    void SetSelection(TextShape* shape, bool undoMode);
    // The texts of a selection; any other shape is dropped. Undo mode on.
    void SetSelection(const QList<::Shape*>& shapes);
    // The current values into the controls, and the enabled states.
    void UpdateControls();
    // The height box follows the design units (inch systems are 2 and up).
    void OnUnitsChanged();
    // Selects a font by name; nothing goes to the shapes.
    void SetFontByName(const QString& name);
    void SetVariableTextControlsHidden(bool hide);
    // The form's texts again, after a language change.
    void Retranslate();

    // A new text with the current values; the caller owns it.
    TextShape* CreateTextShape() const;
    // The current values into a text (font, sizes, alignment, switches,
    // evaluation and offset).
    void ApplyCurrentValues(TextShape* text) const;

    const QList<TextShape*>& Targets() const { return m_targets; }
    bool UndoMode() const { return m_undoMode; }
    bool PreviewActive() const { return m_previewActive; }
    const KWFont& CurrentFont() const { return m_font; }
    float CurrentHeight() const { return m_height; }
    void SetCurrentHeight(float mm) { m_height = mm; }

public slots:
    void fcFont_CurrentIndexChanged(QString text);
    void on_sbHeight_editingFinished();
    void on_sbLetterSpacing_editingFinished();
    void on_sbLineSpacing_editingFinished();
    void on_cbHAlign_currentIndexChanged(int index);
    void on_cbVAlign_currentIndexChanged(int index);
    void on_fcFont_highlighted(int index);
    void on_cbBold_clicked(bool checked);
    void on_cbItalic_clicked(bool checked);
    void on_cbWeld_clicked(bool checked);
    void on_cbDistort_clicked(bool checked);
    void on_cbRTL_clicked(bool checked);
    void on_cbEvalType_currentIndexChanged(int index);
    void on_sbVariableOffset_valueChanged(int value);
    void on_fcFont_popupStateChanged(bool shown);
    void onCurrentFontChanged(KWFont font);
    void on_cbForceUpperCase_clicked(bool checked);

private:
    void ReadControls();
    void CopyFrom(const TextShape* text);
    // Drops targets the document no longer holds (an undo may have
    // deleted them).
    void DropStaleTargets();
    void ApplyInt(int kind, qint32 value);
    void ApplyFloat(int kind, float value, class QNumEntry* box);
    void StoreFont(const KWFont& font);

    std::unique_ptr<Ui::QTextOptions> ui;
    QList<TextShape*> m_targets;
    bool m_undoMode = false;
    bool m_updating = false;

    KWFont m_font;
    float m_height = 25.0f;
    float m_letterSpacing = 0.0f;
    float m_lineSpacing = 0.0f;
    qint32 m_hAlign = 1;
    qint32 m_vAlign = 1;
    qint32 m_eval = 0;
    bool m_bold = false;
    bool m_italic = false;
    bool m_weld = true;
    bool m_distort = false;
    bool m_rtl = false;
    bool m_forceCase = false;
    qint32 m_variableOffset = 0;

    bool m_previewActive = false;
    bool m_previewSuspendedBefore = false;
    QList<KWFont> m_savedFonts;
    KWFont m_fontBeforePreview;
};
