#pragma once

#include <QDialog>
#include <QList>

#include <memory>

class QKeyEvent;
class QPushButton;
class QShowEvent;
class Shape;

namespace Ui
{
class BooleanHelper;
}

// The boolean assistant: with two closed shapes selected (A first, B
// second) it tries union, intersection and the two subtractions on the
// document, each as a real undo step taken back before the next one. A
// click always runs the operation, resting the pointer on a button only for
// small shapes. Ok keeps the result, Cancel takes it back and selects A and B
// again. GUI thread.
class BooleanHelper : public QDialog
{
    Q_OBJECT

public:
    // The current operation (not the window's operation codes).
    enum Operation
    {
        None = 0,
        Union = 1,
        Intersection = 2,
        AMinusB = 3,
        BMinusA = 4,
    };
    // A and B together below this many path primitives preview on hover.
    static constexpr int HoverPrimitiveLimit = 1500;

    explicit BooleanHelper(QWidget* parent = nullptr);
    ~BooleanHelper() override;

    // Every text of the form in the current language.
    void retranslateUi();

    int CurrentOperation() const { return m_current; }
    bool Applied() const { return m_applied; }
    bool HoverPreview() const { return m_hoverPreview; }

public slots:
    void doUnion();
    void doUnion_hover();
    void doIntersection();
    void doIntersection_hover();
    void doDifference1();
    void doDifference1_hover();
    void doDifference2();
    void doDifference2_hover();
    void doReset();
    void doReset_hover();
    void on_BooleanHelper_rejected();
    void on_BooleanHelper_finished(int result);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // One of the four operations: number as above, the window's code, and
    // whether B is the subject.
    void Perform(int number, int code, bool swapped, QPushButton* button);
    void TakeBackTrial();
    void UncheckAll();

    std::unique_ptr<Ui::BooleanHelper> ui;
    bool m_applied = false;
    bool m_hoverPreview = false;
    int m_current = None;
    bool m_firstShow = true;
    QList<Shape*> m_start;
    QList<Shape*> m_swapped;
};
