#include "app/tools/EditingTools.h"

#include "app/tools/AddTabsTool.h"
#include "app/tools/FilletTool.h"
#include "app/tools/MeasureTool.h"
#include "app/tools/MeshTools.h"
#include "app/tools/ScissorTool.h"
#include "app/tools/ShapeMakerTool.h"
#include "app/tools/SlotResizerTool.h"
#include "app/tools/StartPointsTool.h"
#include "app/tools/ToolFactory.h"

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
    default:
        return nullptr;
    }
}
