#pragma once

class EditWindow;
class UITool;

// The editing tools: tabs, deform and warp, start points, fillet, scissor,
// measure and two-point rotate, shape maker and the slot preview. Null for
// any other number.
UITool* CreateEditingTool(int number, EditWindow* canvas);
