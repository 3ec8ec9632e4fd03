#pragma once

#include "app/canvas/tools/select/SelectionTool.h"

class BarCodeShape;
class QWidget;
class UndoNode;

// Draws a square bar code by dragging (tool 14) and opens the bar-code
// editor on it; presses the selection behaviour takes (a handle, the
// selection's body, a click) are the selection tool's. While a modeless
// tool dialog of the window is open the mouse is ignored.
class BarCodeTool : public SelectionTool
{
    Q_OBJECT

public:
    explicit BarCodeTool(EditWindow* canvas);
    ~BarCodeTool() override;

    void MousePress(const Point2& pt) override;
    void Refresh() override;
    void MouseMove(const Point2& pt) override;
    void MouseRelease(const Point2& pt) override;
    bool Cancel(QMouseEvent* event = nullptr) override;
    void Paint(QPainter& painter, const QTransform& view) override;
    bool GetStatusText(QString& text, bool& replace) override;
    const char* GetName() const override { return "BarCode"; }

    Point2 SquareCentre() const { return squareCentre; }
    Point2 SquareSize() const { return squareSize; }

private:
    bool Drawing() const { return pressed && mode == ModeNone; }
    void ShowStartMessage();
    void CreateBarCode();

    Point2 squareCentre;
    Point2 squareSize;
    bool square = false;
};

// What the editor's close needs to know of the creation it follows.
struct BarCodeCreation
{
    BarCodeShape* shape = nullptr;
    // The creation's undo entry, compared by identity only.
    const UndoNode* step = nullptr;
};

// The close of the editor the tool opened: result 0 takes the new bar code
// away again without a redo entry: by dropping the creation entry while it
// is still the newest, else by a delete step, so that steps pushed
// meanwhile survive. Otherwise the editor's values go into the shape.
void CreateBarCode_CallBack(int result, const BarCodeCreation& creation, QWidget* editor);
