#pragma once

#include "CoreGui/geometry/SlotResizer.h"

#include <QDialog>
#include <QList>

#include <memory>

class QShowEvent;
class Shape;

namespace Ui
{
class SlotResizerDialog;
}

// Resizes the slots and tabs of the selected shapes from the old material
// thickness to the new one. Modeless: while it is open the canvas's slot
// tool draws the engine's candidates; the document changes only on Apply
// (and OK, through the window's close callback). GUI thread.
class SlotResizerDialog : public QDialog
{
    Q_OBJECT

public:
    // The sizes a new dialog starts from; updated when a dialog goes, kept
    // while the program runs (mm).
    struct RememberedSizes
    {
        float tolerance = 0.1f;
        float newSize = 3.0f;
        float oldSize = 2.0f;
    };
    static RememberedSizes& Remembered();

    // A non-empty selection is handed to SetShapes.
    explicit SlotResizerDialog(QWidget* parent = nullptr, const QList<Shape*>& selection = {});
    ~SlotResizerDialog() override;

    // The unlocked path and rectangle shapes become the working list; the
    // status line names what was left out and open paths.
    void SetShapes(const QList<Shape*>& shapes);
    // Searches again with the current values and repaints the canvas.
    void FindSlots();
    // Resizes the slots found as one "Resize Slots" step; the list to work
    // on from then on (the working list when nothing changed).
    QList<Shape*> Apply();

    // For the canvas's slot tool; lives as long as the dialog.
    const SlotResizer& Resizer() const { return m_resizer; }
    const QList<Shape*>& WorkingList() const { return m_working; }

public slots:
    void on_pbApply_clicked();
    void on_sbOldSize_valueChanged(double arg1);
    void on_sbNewSize_valueChanged(double arg1);
    void on_sbTolerance_valueChanged(double arg1);
    void on_rbSlotDepth_clicked(bool checked);
    void on_rbSlotWidth_clicked(bool checked);
    void on_rbTabHeight_clicked(bool checked);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetMode(int mode);
    float ToMm(double display) const;

    std::unique_ptr<Ui::SlotResizerDialog> ui;
    SlotResizer m_resizer;
    QList<Shape*> m_working;
    bool m_firstShow = true;
};
