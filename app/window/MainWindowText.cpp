// The window's side of text editing: the text tool bar as the text tool's
// editor, and the tool bar following a selection of texts.

#include "app/window/MainWindow.h"

#include "app/canvas/EditWindow.h"
#include "app/window/MainWindowForm.h"
#include "app/canvas/tools/ToolEditors.h"
#include "app/canvas/tools/UITool.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/TextShape.h"
#include "dialogs/shapeops/text/QTextOptions.h"

namespace
{
class WindowTextOptionsEditor : public TextOptionsEditor
{
public:
    QTextOptions* bar = nullptr;

    TextShape* CreateTextShape() override
    {
        if (!bar)
            return nullptr;
        return bar->CreateTextShape();
    }
    void SetSelection(TextShape* text, bool editingExisting) override
    {
        if (bar)
            bar->SetSelection(text, editingExisting);
    }
};

WindowTextOptionsEditor g_textOptionsEditor;
} // namespace

void MainWindow::InstallTextEditing()
{
    g_textOptionsEditor.bar = textOptions;
    SetTextOptionsEditor(&g_textOptionsEditor);
}

void MainWindow::RemoveTextEditing()
{
    if (GetTextOptionsEditor() == &g_textOptionsEditor)
        SetTextOptionsEditor(nullptr);
    g_textOptionsEditor.bar = nullptr;
}

void MainWindow::UpdateTextOptionsSelection()
{
    if (!textOptions)
        return;
    UITool* tool = ui->ewEdit->Tool();
    // The text tool hands the tool bar its own text.
    if (!tool || currentTool == 11)
    {
        textOptions->setEnabled(true);
        return;
    }
    const QList<Shape*>& shapes = selection.Shapes();
    bool allTexts = !shapes.isEmpty();
    for (const Shape* shape : shapes)
        allTexts = allTexts && shape && shape->GetType() == ShapeType_Text;
    if (allTexts && tool->AllowsCommands())
        textOptions->SetSelection(shapes);
    else
        textOptions->SetSelection(nullptr, true);
}
