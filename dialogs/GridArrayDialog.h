#pragma once

#include "CoreGui/document/GridArray.h"

#include <QDialog>
#include <QList>

class ArrayShape;
class Shape;

// The grid array dialog as the main window uses it: it previews either a
// virtual array or flat copies in the document, for a new array or for an
// existing one it edits (whose layout at opening it keeps). This stand-in
// has no form: a caller (tests) lays the preview out with the Preview
// operations and then accepts or rejects.
class GridArrayDialog : public QDialog
{
    Q_OBJECT

public:
    // `array` is the virtual array to edit when `editing`; else null.
    GridArrayDialog(QWidget* parent, bool editing, ArrayShape* array);
    ~GridArrayDialog() override;

    // A virtual preview of `columns` x `rows` of the sources: the edited
    // array's layout while editing, else a new array in the document.
    void PreviewVirtual(int columns, int rows);
    // Flat copies of the sources in the document (the sources of the edited
    // array while editing).
    void PreviewCopies(int columns, int rows);

    // Preview copies leave the document again, a new virtual preview goes
    // back to one cell.
    void on_GridArrayDialog_cancelled();
    // The preview array out of the document and deleted (not while editing,
    // where it is the document's array); the clean-up first when asked.
    void DiscardPreviewArray(bool cleanUpFirst);
    // The preview array out of the document; the caller keeps it.
    ArrayShape* ReleasePreviewArray();

    bool createVirtual = false;
    bool editing = false;
    ArrayShape* previewArray = nullptr; // owned while out of the document
    ArrayShape* editArray = nullptr;    // the document's
    GridArray savedLayout;              // the edited array's layout at opening
    QList<Shape*> copies;               // in the document while previewed
    QList<Shape*> sources;              // not owned
    Shape* pendingPreview = nullptr;
    bool previewPending = false;

private:
    void RemoveCopies();
};
