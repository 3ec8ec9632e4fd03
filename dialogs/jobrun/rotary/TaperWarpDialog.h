#pragma once

#include <QDialog>
#include <QList>

#include <memory>

class QShowEvent;
class Shape;
class UndoGroup;
struct TaperWarpDialogForm;

// Pre-distorts the selection for a tapered object (a cone): the selection's
// box becomes a trapezoid whose edge at the object's bottom end is scaled by
// the taper correction. The result shows live as one "Warp shapes" step,
// which the caller pushes on OK or takes back on Cancel. GUI thread.
class TaperWarpDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TaperWarpDialog(QWidget* parent = nullptr);
    ~TaperWarpDialog() override;

    void SetShapes(const QList<Shape*>& list);
    // The live step, handed over: the caller pushes it or undoes and
    // deletes it. Null when none was made.
    UndoGroup* TakePreviewStep();
    void ApplyWarp();
    // The correction of the last warp (1 keeps the lengths).
    double Correction() const { return correction; }

    // The values of the last warp, for the next dialog of this run of the
    // program (mm; orientation 0 top, 1 left, 2 right).
    static float lastTop;
    static float lastBottom;
    static float lastLength;
    static int lastOrientation;
    static bool remembered;

public slots:
    void on_cbOrientation_currentIndexChanged(int index);
    void on_sbTopDiam_valueChanged(double value);
    void on_sbLength_valueChanged(double value);
    void on_sbBotDiam_valueChanged(double value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<TaperWarpDialogForm> form;
    UndoGroup* previewStep = nullptr;
    QList<Shape*> shapes;
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    bool haveBounds = false;
    bool loading = false;
    double correction = 1.0;
};
