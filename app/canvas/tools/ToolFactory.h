#pragma once

#include <functional>

class EditWindow;
class UITool;

// The canvas tools by number, as the main window selects them.
enum ToolNumber
{
    Tool_None = 0,
    Tool_Selection = 1,
    Tool_Line = 2, // the only tool that gets the right button
    Tool_Rectangle = 3,
    Tool_Ellipse = 4,
    Tool_Triangle = 5, // polygon tools: 3, 5, 6 and 8 sides
    Tool_Pentagon = 6,
    Tool_Hexagon = 7,
    Tool_Octagon = 8,
    Tool_Star = 9,
    Tool_DualStar = 10,
    Tool_Text = 11, // the keypad types instead of jogging
    Tool_PositionLaser = 12,
    Tool_Fillet = 13,
    Tool_BarCode = 14,
    Tool_ViewDrag = 15, // the canvas pans with the left button
    Tool_NodeEdit = 16,
    Tool_NodeHighlight = 17,
    Tool_StartPoints = 18,
    Tool_TwoPointRotate = 19,
    Tool_Warp = 20,
    Tool_Deform = 21,
    Tool_ShapeMaker = 22,
    Tool_Scissor = 23,
    Tool_AddTabs = 24,
    Tool_Measure = 25,
    Tool_SlotResizer = 26,
    Tool_PathTree = 27,
};

// The default number of sides of a polygon tool; 0 for other numbers.
int PolygonToolSides(int number);
// Tools that make one shape and may hand back to the selection tool
// ("RevertToSelectModeAfterShape"): 3 to 10 and 14.
bool IsShapeMakingTool(int number);

// Makes the tool of a number for the canvas, or null for a number without
// a tool; the canvas owns the result.
using ToolFactory = std::function<UITool*(int number, EditWindow* canvas)>;
UITool* CreateTool(int number, EditWindow* canvas);
// Replaces the factory (tests); an empty one restores the built-in table.
void SetToolFactory(ToolFactory factory);
// The built-in table: the tool classes built so far.
UITool* CreateBuiltInTool(int number, EditWindow* canvas);
