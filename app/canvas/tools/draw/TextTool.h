#pragma once

#include "app/canvas/tools/UITool.h"

class TextShape;

// Typing text straight onto the canvas (tool 11). A click on a text opens
// it with the caret at the clicked character; a click elsewhere starts a
// new text there with the text tool bar's settings. The text is committed
// by the next click, Escape or leaving the tool: a new text enters the
// document as one "Create Text" entry, an emptied one goes.
class TextTool : public UIToolWithGuides
{
    Q_OBJECT

public:
    explicit TextTool(EditWindow* canvas);
    ~TextTool() override;

    void MousePress(const Point2& pt) override;
    void Refresh() override {}
    void MouseMove(const Point2& pt) override;
    void MouseRelease(const Point2& pt) override;
    bool Cancel(QMouseEvent* event = nullptr) override;
    void Paint(QPainter& painter, const QTransform& view) override;
    bool KeyPress(QKeyEvent* event) override;
    bool InputText(const QString& text) override;
    const char* GetName() const override { return "Text"; }

    // Records or drops the open text and closes it.
    void Commit();
    // Inserts at the caret; false without an open text.
    bool InsertText(const QString& text);

    TextShape* OpenText() const { return openText; }
    int Caret() const { return caret; }
    bool EditingExisting() const { return editingExisting; }

private:
    void SetString(const QString& text);
    // The caret's two ends (world) and the half length of its cross strokes.
    void CaretEnds(Point2& a, Point2& b, float& crossHalf);

    Point2 clickPoint;
    int caret = 0;
    TextShape* openText = nullptr;
    bool editingExisting = false;
    bool pressed = false;
    bool committing = false;
};
