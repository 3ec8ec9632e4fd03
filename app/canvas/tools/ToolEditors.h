#pragma once

class BarCodeShape;
class QWidget;
class TextShape;

// The editors of the text and bar-code tools that the window owns: its
// text tool bar and the bar-code editor. The window registers them; tests
// register fakes. Null while none is registered. GUI thread.

// The window's text tool bar as the text tool uses it.
class TextOptionsEditor
{
public:
    virtual ~TextOptionsEditor() = default;
    // A new text with the tool bar's settings; the caller owns it.
    virtual TextShape* CreateTextShape() = 0;
    // The tool bar shows and edits `text`, or nothing for null;
    // `editingExisting` makes its changes undo steps.
    virtual void SetSelection(TextShape* text, bool editingExisting) = 0;
};

void SetTextOptionsEditor(TextOptionsEditor* editor);
TextOptionsEditor* GetTextOptionsEditor();

// A text with the tool bar's settings: from the registered tool bar, else
// with the tool bar's first settings (25 mm, centred both ways, welded).
TextShape* CreateToolBarTextShape();

// The bar-code editor.
class BarCodeEditor
{
public:
    virtual ~BarCodeEditor() = default;
    // A new editor dialog for `shape` (content, evaluation, offset and
    // options taken as edited and as at opening), parented to `parent`.
    virtual QWidget* CreateEditor(BarCodeShape* shape, QWidget* parent) = 0;
    // Writes the dialog's content, evaluation, offset and options into
    // `shape`, which is rebuilt; no undo step.
    virtual void ApplyEditor(QWidget* editor, BarCodeShape* shape) = 0;
};

void SetBarCodeEditor(BarCodeEditor* editor);
BarCodeEditor* GetBarCodeEditor();
