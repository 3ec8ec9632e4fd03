// The text tool bar following a selection of texts.

#include "app/edit/EditCommands.h"

#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/UITool.h"
#include "app/edit/EditCommandsWindow.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/TextShape.h"
#include "dialogs/shapeops/text/QTextOptions.h"

// Hands the bar the whole selection only when every shape in it is a text and the current tool
// allows commands; otherwise the bar gets no shapes.
void EditCommands::UpdateTextOptionsSelection()
{
    QTextOptions* textOptions = m_window.TextOptions();
    if (!textOptions)
        return;
    UITool* tool = ui.ewEdit->Tool();
    // The text tool hands the tool bar its own text.
    if (!tool || m_window.CurrentTool() == 11)
    {
        textOptions->setEnabled(true);
        return;
    }
    const QList<Shape*>& shapes = m_window.Selection().Shapes();
    // An empty selection has to start as false, as the loop does not run for it.
    bool allTexts = !shapes.isEmpty();
    // Ends at the first null or non-text shape: text, rectangle, text stops at the second with
    // allTexts false.
    for (const Shape* shape : shapes)
        if (!(allTexts = shape && shape->GetType() == ShapeType_Text))
            break;
    if (allTexts && tool->AllowsCommands())
        textOptions->SetSelection(shapes);
    else
        textOptions->SetSelection(nullptr, true);
}
