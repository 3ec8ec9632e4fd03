#pragma once

#include <QDialog>
#include <QList>

class PathShape;
class Shape;

// The copy-along-path dialog as the main window uses it: modal, given the
// source shape and the path, holding the copies it made and its
// result-selection option. This stand-in has no form; a caller (tests) adds
// the copies.
class CopyAlongPathDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CopyAlongPathDialog(QWidget* parent = nullptr);
    // Copies not handed over are deleted.
    ~CopyAlongPathDialog() override;

    void SetSourceShape(Shape* shape) { source = shape; }
    void SetPath(PathShape* shape) { path = shape; }

    Shape* source = nullptr;   // not owned
    PathShape* path = nullptr; // not owned
    QList<Shape*> copies;      // owned until emptied
    bool selectResult = false;
};
