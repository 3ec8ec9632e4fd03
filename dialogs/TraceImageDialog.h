#pragma once

#include <QDialog>
#include <QList>

class BitmapShape;
class PathShape;

// The trace image dialog as the main window uses it: shown for one bitmap;
// on acceptance it holds the traced paths (in the image's pixels) and its
// delete-source option. This stand-in has no form; a caller (tests) adds the
// traced paths.
class TraceImageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TraceImageDialog(QWidget* parent = nullptr);
    // Paths not handed over are deleted.
    ~TraceImageDialog() override;

    void SetBitmap(BitmapShape* shape) { bitmap = shape; }

    BitmapShape* bitmap = nullptr; // not owned
    QList<PathShape*> tracedPaths; // owned until emptied
    bool deleteSource = false;
};
