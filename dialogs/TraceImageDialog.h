#pragma once

#include <QDialog>
#include <QList>

#include <memory>

class BitmapShape;
class PathShape;

namespace Ui
{
class TraceImageDialog;
}

// The image trace dialog ("Trace Image"). This holds its form and its keys:
// F1 opens the "Trace" documentation page, every other key (Escape cancels)
// is the dialog's. The main window hands it the bitmap and, on acceptance,
// takes the traced paths (in the image's pixels) and reads the delete-source
// box. The tracing itself comes with the image dialogs; until then callers
// (tests) add the traced paths themselves.
class TraceImageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TraceImageDialog(QWidget* parent = nullptr);
    // Paths not handed over are deleted.
    ~TraceImageDialog() override;

    void SetBitmap(BitmapShape* shape) { bitmap = shape; }
    // "Delete Image After Trace".
    bool DeleteSource() const;
    void SetDeleteSource(bool on);

    BitmapShape* bitmap = nullptr; // not owned
    QList<PathShape*> tracedPaths; // owned until emptied

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TraceImageDialog> ui;
};
