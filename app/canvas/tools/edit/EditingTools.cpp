/*
 * Maps a tool number to a newly allocated tool bound to the given canvas. Nothing is cached or
 * kept here, so each call that finds a tool builds a separate one and ownership passes to the
 * caller.
 */
#include "app/canvas/tools/edit/EditingTools.h"

#include "app/canvas/tools/edit/AddTabsTool.h"
#include "app/canvas/tools/edit/FilletTool.h"
#include "app/canvas/tools/edit/MeasureTool.h"
#include "app/canvas/tools/edit/MeshTools.h"
#include "app/canvas/tools/edit/ScissorTool.h"
#include "app/canvas/tools/edit/ShapeMakerTool.h"
#include "app/canvas/tools/edit/SlotResizerTool.h"
#include "app/canvas/tools/edit/StartPointsTool.h"
#include "app/canvas/tools/ToolFactory.h"

UITool* CreateEditingTool(int number, EditWindow* canvas)
{
    switch (number)
    {
    case Tool_Warp:
        return new WarpTool(canvas);
    case Tool_Deform:
        return new DeformTool(canvas);
    case Tool_Fillet:
        return new FilletTool(canvas);
    case Tool_StartPoints:
        return new StartPointsTool(canvas);
    case Tool_TwoPointRotate:
        return new TwoPointRotateTool(canvas);
    case Tool_Measure:
        return new MeasureTool(canvas);
    case Tool_ShapeMaker:
        return new ShapeMakerTool(canvas);
    case Tool_Scissor:
        return new ScissorTool(canvas);
    case Tool_AddTabs:
        return new AddTabsTool(canvas);
    case Tool_SlotResizer:
        return new SlotResizerTool(canvas);
    // Numbers that belong to other tools end here, so a caller has to test the result before using
    // it.
    default:
        return nullptr;
    }
}
