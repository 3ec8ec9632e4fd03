#pragma once

#include <QDialog>
#include <QList>

class Shape;

// The slot resize dialog as the main window uses it: modeless over the
// selection it is given, with the record the canvas's slot preview reads,
// applying its slot changes when the window asks after acceptance. This
// stand-in finds no slots; a caller (tests) fills the record.
class SlotResizerDialog : public QDialog
{
    Q_OBJECT

public:
    SlotResizerDialog(QWidget* parent, const QList<Shape*>& selection);

    // The slot changes as undo steps; this stand-in only counts the calls.
    void ApplyChanges();

    struct Candidate
    {
        Shape* shape = nullptr;
        int index = 0;
        int kind = 0;
        bool reversed = false;
        bool wholeShape = false;
    };
    struct Record
    {
        double oldSize = 3.0;
        double newSize = 3.0;
        int mode = 1;
        QList<Candidate> candidates;
    };

    Record resizer;
    QList<Shape*> shapes; // not owned
    int applied = 0;
};
