#include "app/tools/ToolFactory.h"

#include "app/tools/UITool.h"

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

bool IsShapeMakingTool(int number)
{
    return (number >= Tool_Rectangle && number <= Tool_DualStar) || number == Tool_BarCode;
}

UITool* CreateTool(int number, EditWindow* canvas)
{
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
    // Each tool class joins this table as it is built.
    (void)number;
    (void)canvas;
    return nullptr;
}
