/*
 * Turns a tool number into a new tool object for a canvas. CreateTool passes the request to the
 * replacement factory if one is set, and otherwise to the built-in table. That table tries its own
 * switch first, then the editing tools, then the line and node tools, and gives null when none
 * matches.
 */
#include "app/canvas/tools/ToolFactory.h"

#include "app/canvas/tools/UITool.h"
// Selection, shape, text, bar-code and small tools.
#include "app/canvas/tools/draw/BarCodeTool.h"
#include "app/canvas/tools/draw/BasicShapeTools.h"
#include "app/canvas/tools/select/SelectionTool.h"
#include "app/canvas/tools/select/SmallTools.h"
#include "app/canvas/tools/draw/TextTool.h"

// The editing tools.
#include "app/canvas/tools/edit/EditingTools.h"
// --- The line tool and the node tool ---
#include "app/canvas/tools/draw/LineTool.h"
#include "app/canvas/tools/node/NodeEditTool.h"

namespace
{
ToolFactory& Factory()
{
    static ToolFactory factory;
    return factory;
}
} // namespace

int PolygonToolSides(int number)
{
    switch (number)
    {
    case Tool_Triangle:
        return 3;
    case Tool_Pentagon:
        return 5;
    case Tool_Hexagon:
        return 6;
    case Tool_Octagon:
        return 8;
    default:
        return 0;
    }
}

// The range test relies on the numbers 3 to 10 being contiguous; a tool inserted between them
// would count as shape-making too.
bool IsShapeMakingTool(int number)
{
    return (number >= Tool_Rectangle && number <= Tool_DualStar) || number == Tool_BarCode;
}

UITool* CreateTool(int number, EditWindow* canvas)
{
    // An empty std::function tests false. A factory that is set decides alone: its null result is
    // returned as it is, without falling back to the built-in table.
    if (Factory())
        return Factory()(number, canvas);
    return CreateBuiltInTool(number, canvas);
}

void SetToolFactory(ToolFactory factory)
{
    Factory() = std::move(factory);
}

UITool* CreateBuiltInTool(int number, EditWindow* canvas)
{
    switch (number)
    {
    // Selection, shape, text, bar-code and small tools.
    case Tool_Selection:
        return new SelectionTool(canvas);
    case Tool_Rectangle:
        return new RectTool(canvas);
    case Tool_Ellipse:
        return new EllipseTool(canvas);
    case Tool_Triangle:
    case Tool_Pentagon:
    case Tool_Hexagon:
    case Tool_Octagon:
    {
        auto* tool = new PolygonTool(canvas);
        // One class serves the four polygon numbers, so the side count is set after construction;
        // Tool_Hexagon, number 7, gets 6 sides.
        tool->sides = PolygonToolSides(number);
        return tool;
    }
    case Tool_Star:
        return new StarTool(canvas);
    case Tool_DualStar:
        return new DualStarTool(canvas);
    case Tool_Text:
        return new TextTool(canvas);
    case Tool_PositionLaser:
        return new PositionLaserTool(canvas);
    case Tool_BarCode:
        return new BarCodeTool(canvas);
    case Tool_ViewDrag:
        return new ViewDragTool(canvas);
    case Tool_NodeHighlight:
        return new NodeHighlightTool(canvas);
    case Tool_PathTree:
        return new PathTreeTool(canvas);
    default:
        break;
    }
    // The editing tools (tabs, mesh, start points, fillet, scissor, measure,
    // rotate, shape maker, slot preview).
    if (UITool* tool = CreateEditingTool(number, canvas))
        return tool;
    // --- The line tool and the node tool ---
    if (number == Tool_Line)
        return new LineTool(canvas);
    if (number == Tool_NodeEdit)
        return new NodeEditTool(canvas);
    // Reached by numbers that no step above handles, so callers must expect null.
    return nullptr;
}
