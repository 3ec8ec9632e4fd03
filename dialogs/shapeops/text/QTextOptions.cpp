/*
 * Shows and edits the properties of the selected text shapes, and holds the values that the next
 * new text takes. The member values are the working copy: a selection fills them from its first
 * text, UpdateControls copies them to the controls, and the slots store a user's change in them
 * before passing it to the targets. m_updating marks changes made by code, so that the slots
 * ignore them. m_undoMode decides whether a change becomes an undo step or goes straight into the
 * shapes. Targets are plain pointers, so methods that use them first drop those no longer in the
 * document.
 */
#include "dialogs/shapeops/text/QTextOptions.h"

#include "ui_QTextOptions.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTextSteps.h"
#include "widgets/SwitchStyle.h"

#include <QSignalBlocker>

#include <utility>

namespace
{
// Compares addresses and never reads through the given pointer, so it can be asked about a shape
// that may already be deleted. Without a project nothing counts as held.
bool DocumentHolds(const Shape* shape)
{
    const Project* project = GetCurrentProject();
    if (!project || !shape)
        return false;
    ShapeIterator it(project->FirstShape());
    while (it.Current())
    {
        if (it.Current() == shape)
            return true;
        if (!it.Next(true))
            break;
    }
    return false;
}

// Works on its own copy, so the caller's font keeps its kerning setting.
KWFont WithKerning(KWFont font)
{
    font.font.setKerning(true);
    return font;
}
} // namespace

QTextOptions::QTextOptions(QWidget* parent) : QFrame(parent), ui(std::make_unique<Ui::QTextOptions>())
{
    // The flag stays set until ReadControls has run, so filling the form does not count as a
    // user's edit.
    m_updating = true;
    ui->setupUi(this);
    for (QCheckBox* box : {ui->cbBold, ui->cbForceUpperCase, ui->cbWeld, ui->cbItalic, ui->cbDistort, ui->cbRTL})
        ApplySwitchStyle(box);

    // The height box keeps a separate range for each unit; the later switch between millimetres
    // and inches in OnUnitsChanged relies on both being set.
    ui->sbHeight->setRange(0.01f, 2000.0f, 2.5f, 2, QNumEntry::Millimetres);
    ui->sbHeight->setRange(0.001f, 75.0f, 0.0625f, 4, QNumEntry::Inches);
    ui->sbHeight->setUnits(QNumEntry::Millimetres);
    ui->sbHeight->setValue(25.0f);
    ui->sbLetterSpacing->setUnits(QNumEntry::NoUnits);
    ui->sbLetterSpacing->setRange(-50.0f, 150.0f, 1.0f, 2, QNumEntry::NoUnits);
    ui->sbLetterSpacing->setValue(0.0f);
    ui->sbLineSpacing->setUnits(QNumEntry::NoUnits);
    ui->sbLineSpacing->setRange(-100.0f, 300.0f, 2.5f, 2, QNumEntry::NoUnits);
    ui->sbLineSpacing->setValue(0.0f);
    ui->sbVariableOffset->setRange(0, 200000000);

    connect(ui->fcFont, &QKWFontComboBox::currentKWFontChanged, this, &QTextOptions::onCurrentFontChanged);

    const AppPrefs* prefs = GetAppPrefs();
    ui->fcFont->setCurrentFontByName(prefs ? prefs->DefaultFontName : QStringLiteral("Arial"));
    ui->sbHeight->setValue(prefs ? prefs->DefaultFontHeight : 25.0f);
    ui->cbRTL->setVisible(prefs && prefs->EnableRTL);
    // Takes the starting values into the members, so CreateTextShape works before anything has
    // been selected.
    ReadControls();
    m_updating = false;
}

// If the panel goes away while the font popup is open, no closing signal will reset the global
// preview flag, so it is done here.
QTextOptions::~QTextOptions()
{
    if (m_previewActive)
        InteractivePreview = m_previewSuspendedBefore;
}

void QTextOptions::Retranslate()
{
    // The previous value is kept and put back instead of plain false, so a call made while an
    // outer update is running does not end that update's protection.
    const bool wasUpdating = std::exchange(m_updating, true);
    ui->retranslateUi(this);
    // The form's texts include the font box's first text; the chosen font stays.
    ui->fcFont->setEditText(ui->fcFont->currentKWFont().basename);
    m_updating = wasUpdating;
    UpdateControls();
}

void QTextOptions::ReadControls()
{
    StoreFont(ui->fcFont->currentKWFont());
    // Height is held in millimetres whatever unit the box shows.
    m_height = ui->sbHeight->valueInUnits(QNumEntry::Millimetres);
    m_letterSpacing = ui->sbLetterSpacing->value();
    m_lineSpacing = ui->sbLineSpacing->value();
    m_hAlign = ui->cbHAlign->currentIndex();
    m_vAlign = ui->cbVAlign->currentIndex();
    m_eval = ui->cbEvalType->currentIndex();
    m_bold = ui->cbBold->isChecked();
    m_italic = ui->cbItalic->isChecked();
    m_weld = ui->cbWeld->isChecked();
    m_distort = ui->cbDistort->isChecked();
    m_rtl = ui->cbRTL->isChecked();
    m_forceCase = ui->cbForceUpperCase->isChecked();
    m_variableOffset = ui->sbVariableOffset->value();
}

void QTextOptions::StoreFont(const KWFont& font)
{
    m_font = WithKerning(font);
}

// Changes the members but not the controls; callers follow it with UpdateControls.
void QTextOptions::CopyFrom(const TextShape* text)
{
    StoreFont(text->font);
    m_height = text->H;
    m_letterSpacing = text->LS;
    m_lineSpacing = text->LnS;
    m_hAlign = text->Ah;
    m_vAlign = text->Av;
    m_eval = text->Eval;
    m_bold = text->Bold;
    m_italic = text->Italic;
    m_weld = text->Weld;
    m_distort = text->BendDistort;
    m_rtl = text->RTL;
    m_forceCase = text->ForceCase;
    m_variableOffset = text->VariableOffset;
}

// Accepts a text shape without a backup path. Otherwise the panel is disabled and has no targets,
// but the member values stay, so the next new text still takes the last ones.
void QTextOptions::SetSelection(TextShape* shape, bool undoMode)
{
    const bool accepted = shape && shape->GetType() == ShapeType_Text && !shape->HasBackupPath;
    m_targets.clear();
    m_undoMode = undoMode;
    if (!accepted)
    {
        setEnabled(false);
        return;
    }
    m_targets.append(shape);
    setEnabled(true);
    CopyFrom(shape);
    UpdateControls();
}

// Shapes that are not text are ignored. None or one goes to the single-shape overload; with more,
// the panel shows the first text's values while a change applies to all of them.
void QTextOptions::SetSelection(const QList<::Shape*>& shapes)
{
    QList<TextShape*> texts;
    for (::Shape* shape : shapes)
        if (shape && shape->GetType() == ShapeType_Text)
            texts.append(static_cast<TextShape*>(shape));
    if (texts.size() <= 1)
    {
        SetSelection(texts.isEmpty() ? nullptr : texts.first(), true);
        return;
    }
    m_targets = texts;
    m_undoMode = true;
    setEnabled(true);
    CopyFrom(texts.first());
    UpdateControls();
}

void QTextOptions::DropStaleTargets()
{
    // Runs backwards so that a removal does not shift entries still to be visited. Saved fonts
    // match the targets by index and must be removed together: with A, B, C and B gone, the fonts
    // of A and C remain in line. The size test covers a saved list that is shorter or empty.
    for (qsizetype i = m_targets.size() - 1; i >= 0; --i)
        if (!DocumentHolds(m_targets.at(i)))
        {
            m_targets.removeAt(i);
            if (i < m_savedFonts.size())
                m_savedFonts.removeAt(i);
        }
}

// Writes the members to the controls, then sets what can be edited. One locked target is enough to
// lock the controls for the whole selection.
void QTextOptions::UpdateControls()
{
    DropStaleTargets();
    bool locked = false;
    bool lockedOrOnPath = false;
    for (const TextShape* text : m_targets)
    {
        locked = locked || text->IsLocked();
        lockedOrOnPath = lockedOrOnPath || text->IsLocked() || text->pathShape != nullptr;
    }
    // Bold is switched off when the last target has an SHX font, whatever fonts the others use.
    const bool lastShx = !m_targets.isEmpty() && m_targets.last()->font.IsShx();

    const bool wasUpdating = m_updating;
    m_updating = true;
    ui->fcFont->setCurrentFont(m_font);
    ui->sbHeight->setValueInUnits(m_height, QNumEntry::Millimetres);
    ui->sbLetterSpacing->setValue(m_letterSpacing);
    ui->sbLineSpacing->setValue(m_lineSpacing);
    ui->cbHAlign->setCurrentIndex(m_hAlign);
    ui->cbVAlign->setCurrentIndex(m_vAlign);
    ui->cbBold->setChecked(m_bold);
    ui->cbItalic->setChecked(m_italic);
    ui->cbWeld->setChecked(m_weld);
    ui->cbDistort->setChecked(m_distort);
    ui->cbRTL->setChecked(m_rtl);
    ui->cbForceUpperCase->setChecked(m_forceCase);
    ui->cbEvalType->setCurrentIndex(m_eval);
    ui->sbVariableOffset->setValue(m_variableOffset);

    const bool enabled = !locked;
    // Line spacing and bold are left out of this list because each has a further condition below;
    // line spacing is also disabled when a target lies on a path.
    for (QWidget* control : std::initializer_list<QWidget*>{
             ui->fcFont, ui->sbHeight, ui->sbLetterSpacing, ui->cbHAlign, ui->cbVAlign, ui->cbItalic, ui->cbWeld,
             ui->cbDistort, ui->cbRTL, ui->cbForceUpperCase, ui->cbEvalType, ui->sbVariableOffset})
        control->setEnabled(enabled);
    ui->sbLineSpacing->setEnabled(!lockedOrOnPath);
    ui->cbBold->setEnabled(enabled && !lastShx);
    const AppPrefs* prefs = GetAppPrefs();
    ui->cbRTL->setVisible(prefs && prefs->EnableRTL);
    m_updating = wasUpdating;
}

void QTextOptions::OnUnitsChanged()
{
    const int system = GetAppGlobals().designUnits.system;
    // The height must be read before the unit changes and written back in millimetres, so the size
    // stays while the number changes: 25.4 mm shows as 1 inch.
    const float mm = ui->sbHeight->valueInUnits(QNumEntry::Millimetres);
    const bool wasUpdating = std::exchange(m_updating, true);
    ui->sbHeight->setUnits(system >= 2 ? QNumEntry::Inches : QNumEntry::Millimetres);
    ui->sbHeight->setValueInUnits(mm, QNumEntry::Millimetres);
    m_updating = wasUpdating;
    UpdateControls();
}

// Sets the font for the next new text; with the flag set the font slot returns early, so the
// current targets keep theirs.
void QTextOptions::SetFontByName(const QString& name)
{
    const bool wasUpdating = std::exchange(m_updating, true);
    ui->fcFont->setCurrentFontByName(name);
    StoreFont(ui->fcFont->currentKWFont());
    m_updating = wasUpdating;
}

void QTextOptions::SetVariableTextControlsHidden(bool hide)
{
    ui->cbEvalType->setHidden(hide);
    ui->sbVariableOffset->setHidden(hide);
    ui->lblVariableOffset->setHidden(hide);
}

// The reverse of CopyFrom. The shape is invalidated once, after all fields are set.
void QTextOptions::ApplyCurrentValues(TextShape* text) const
{
    text->font = m_font;
    text->H = m_height;
    text->LS = m_letterSpacing;
    text->LnS = m_lineSpacing;
    text->Ah = m_hAlign;
    text->Av = m_vAlign;
    text->Eval = m_eval;
    text->Bold = m_bold;
    text->Italic = m_italic;
    text->Weld = m_weld;
    text->BendDistort = m_distort;
    text->RTL = m_rtl;
    text->ForceCase = m_forceCase;
    text->VariableOffset = m_variableOffset;
    InvalidateTextShape(text);
}

// The caller owns the returned shape; it is not added to the document here.
TextShape* QTextOptions::CreateTextShape() const
{
    auto* text = new TextShape;
    ApplyCurrentValues(text);
    return text;
}

// --- applying ---

void QTextOptions::ApplyInt(int kind, qint32 value)
{
    // The value is stored before the targets are looked at, so a change made with nothing selected
    // still reaches the next new text. An unknown kind returns without touching any shape.
    switch (kind)
    {
    case TextProperty_HAlign:
        m_hAlign = value;
        break;
    case TextProperty_VAlign:
        m_vAlign = value;
        break;
    case TextProperty_Bold:
        m_bold = value != 0;
        break;
    case TextProperty_Italic:
        m_italic = value != 0;
        break;
    case TextProperty_Weld:
        m_weld = value != 0;
        break;
    case TextProperty_BendDistort:
        m_distort = value != 0;
        break;
    case TextProperty_ForceCase:
        m_forceCase = value != 0;
        break;
    case TextProperty_Eval:
        m_eval = value;
        break;
    case TextProperty_VariableOffset:
        m_variableOffset = value;
        break;
    case TextProperty_RTL:
        m_rtl = value != 0;
        break;
    default:
        return;
    }
    DropStaleTargets();
    if (m_targets.isEmpty())
        return;
    ChangeTextProperty(m_targets, TextPropertyKind(kind), value, m_undoMode);
}

void QTextOptions::ApplyFloat(int kind, float value, QNumEntry* box)
{
    // Any kind other than height or letter spacing is taken as line spacing, so callers must pass
    // one of these three.
    float* current = kind == TextProperty_Height          ? &m_height
                     : kind == TextProperty_LetterSpacing ? &m_letterSpacing
                                                          : &m_lineSpacing;
    DropStaleTargets();
    // Leaving the box unchanged is no edit; Enter in it is.
    const bool enter = box->hasFocus();
    // With heights 10 and 20 selected the box shows 10. Moving the focus away leaves both alone,
    // but Enter passes this test and goes on to set the second text to 10 as well.
    if (value == *current && !m_targets.isEmpty() && !enter)
        return;
    *current = value;
    if (m_targets.isEmpty())
        return;
    bool allEqual = true;
    for (const TextShape* text : m_targets)
    {
        const float has = kind == TextProperty_Height          ? text->H
                          : kind == TextProperty_LetterSpacing ? text->LS
                                                               : text->LnS;
        allEqual = allEqual && has == value;
    }
    // Enter on a value that all targets already have ends here, so it adds no empty undo step.
    if (allEqual)
        return;
    ChangeTextProperty(m_targets, TextPropertyKind(kind), value, m_undoMode);
}

void QTextOptions::fcFont_CurrentIndexChanged(QString) {}

void QTextOptions::on_sbHeight_editingFinished()
{
    if (!m_updating)
        ApplyFloat(TextProperty_Height, ui->sbHeight->valueInUnits(QNumEntry::Millimetres), ui->sbHeight);
}

void QTextOptions::on_sbLetterSpacing_editingFinished()
{
    if (!m_updating)
        ApplyFloat(TextProperty_LetterSpacing, ui->sbLetterSpacing->value(), ui->sbLetterSpacing);
}

void QTextOptions::on_sbLineSpacing_editingFinished()
{
    if (!m_updating)
        ApplyFloat(TextProperty_LineSpacing, ui->sbLineSpacing->value(), ui->sbLineSpacing);
}

// currentIndexChanged also fires when UpdateControls sets the index; without the test, showing a
// selection would write the first text's alignment to every target.
void QTextOptions::on_cbHAlign_currentIndexChanged(int index)
{
    if (!m_updating)
        ApplyInt(TextProperty_HAlign, index);
}

void QTextOptions::on_cbVAlign_currentIndexChanged(int index)
{
    if (!m_updating)
        ApplyInt(TextProperty_VAlign, index);
}

// clicked comes from the user and not from setChecked, so for the check boxes the flag is a second
// guard.
void QTextOptions::on_cbBold_clicked(bool checked)
{
    if (!m_updating)
        ApplyInt(TextProperty_Bold, checked ? 1 : 0);
}

void QTextOptions::on_cbItalic_clicked(bool checked)
{
    if (!m_updating)
        ApplyInt(TextProperty_Italic, checked ? 1 : 0);
}

void QTextOptions::on_cbWeld_clicked(bool checked)
{
    if (!m_updating)
        ApplyInt(TextProperty_Weld, checked ? 1 : 0);
}

void QTextOptions::on_cbDistort_clicked(bool checked)
{
    if (!m_updating)
        ApplyInt(TextProperty_BendDistort, checked ? 1 : 0);
}

void QTextOptions::on_cbRTL_clicked(bool checked)
{
    if (!m_updating)
        ApplyInt(TextProperty_RTL, checked ? 1 : 0);
}

void QTextOptions::on_cbForceUpperCase_clicked(bool checked)
{
    if (!m_updating)
        ApplyInt(TextProperty_ForceCase, checked ? 1 : 0);
}

void QTextOptions::on_cbEvalType_currentIndexChanged(int index)
{
    if (!m_updating)
        ApplyInt(TextProperty_Eval, index);
}

// Reacts to each value change, not to the end of editing as the height and spacing boxes do, so
// several steps of the box mean several calls.
void QTextOptions::on_sbVariableOffset_valueChanged(int value)
{
    if (!m_updating)
        ApplyInt(TextProperty_VariableOffset, value);
}

// The signalled font serves just to reject an empty name; the font applied is read from the box.
// It is kept for new text even if no target differs.
void QTextOptions::onCurrentFontChanged(KWFont signalled)
{
    if (m_updating || signalled.basename.isEmpty())
        return;
    DropStaleTargets();
    const KWFont chosen = WithKerning(ui->fcFont->currentKWFont());
    QList<TextShape*> differing;
    for (TextShape* text : m_targets)
        if (!text->font.SameFont(chosen))
            differing.append(text);
    m_font = chosen;
    // The undo step holds just the texts whose font differs, and none is pushed if all have it
    // already.
    if (!differing.isEmpty())
    {
        if (m_undoMode)
            GetUndoStack()->Push(new UndoChangeTextProperty(differing, chosen));
        else
        {
            for (TextShape* text : m_targets)
                text->font = chosen;
            RefreshTextShapes(QList<::Shape*>(m_targets.cbegin(), m_targets.cend()));
        }
    }
    // A new font can change whether bold is available, so the controls are refreshed even when no
    // shape was touched.
    UpdateControls();
}

void QTextOptions::on_fcFont_highlighted(int index)
{
    if (m_updating || index < 0)
        return;
    DropStaleTargets();
    const KWFont shown = WithKerning(ui->fcFont->highlightedKWFont());
    if (shown.basename.isEmpty())
        return;
    QList<TextShape*> differing;
    for (TextShape* text : m_targets)
        if (!text->font.SameFont(shown))
            differing.append(text);
    // With no targets the list is empty too, so moving through the fonts does not change the one
    // kept for new text.
    if (differing.isEmpty())
        return;
    m_font = shown;
    // While the popup is open the fonts are written directly, since closing it puts the saved ones
    // back. Without an open preview nothing was saved, so in undo mode the change needs an undo
    // step.
    if (m_undoMode && !m_previewActive)
    {
        GetUndoStack()->Push(new UndoChangeTextProperty(differing, shown));
        return;
    }
    for (TextShape* text : m_targets)
        text->font = shown;
    RefreshTextShapes(QList<::Shape*>(m_targets.cbegin(), m_targets.cend()));
}

void QTextOptions::on_fcFont_popupStateChanged(bool shown)
{
    if (shown)
    {
        // A repeated open signal must not save again, or fonts already being previewed would
        // replace the real ones.
        if (m_previewActive)
            return;
        // Stale targets go before the fonts are saved, so both lists start with matching indexes.
        DropStaleTargets();
        m_previewSuspendedBefore = InteractivePreview;
        InteractivePreview = true;
        m_savedFonts.clear();
        m_fontBeforePreview = m_font;
        for (const TextShape* text : m_targets)
            m_savedFonts.append(text->font);
        m_previewActive = true;
        return;
    }
    if (!m_previewActive)
        return;
    DropStaleTargets();
    // The flag is reset before the refresh below, so the restored fonts are not refreshed in
    // preview mode.
    InteractivePreview = m_previewSuspendedBefore;
    // The smaller size keeps the loop within both lists if the targets changed while the popup was
    // open. With fonts A and B and a preview of C, both texts show C until closing returns A and
    // B, and the panel goes back to A.
    const qsizetype n = qMin(m_savedFonts.size(), m_targets.size());
    for (qsizetype i = 0; i < n; ++i)
        m_targets[i]->font = m_savedFonts.at(i);
    // Without targets the bar's own font comes back, not an empty one that
    // the next new text would take.
    m_font = m_savedFonts.isEmpty() ? m_fontBeforePreview : m_savedFonts.first();
    RefreshTextShapes(QList<::Shape*>(m_targets.cbegin(), m_targets.cend()));
    LaserEvent::Send(LaserEvent_FocusCanvas);
    m_previewActive = false;
}
