#pragma once

#include <QDialog>
#include <QList>

class Shape;

// The circular array dialog as the main window uses it: modeless, keeping
// its generated copies in the document as a live preview until it closes,
// with the source shapes they were made from. This stand-in has no form; a
// caller (tests) adds the preview copies.
class RadialArrayDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RadialArrayDialog(QWidget* parent = nullptr);
    // Preview copies still in the document leave it.
    ~RadialArrayDialog() override;

    // A preview copy, owned and put into the document.
    void AddPreviewCopy(Shape* copy);

    QList<Shape*> copies;
    QList<Shape*> sources; // not owned
};
