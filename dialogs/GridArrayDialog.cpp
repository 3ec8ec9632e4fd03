/*
 * Previews a grid of the source shapes in the current project, either as one virtual array or as
 * flat copies. Both preview methods first remove the copies of the previous run, so they can be
 * called repeatedly with new sizes. The dialog deletes the copies it still holds and a new preview
 * array when it closes, unless ReleasePreviewArray has handed that array to the caller. An array
 * being edited is never deleted here.
 */
#include "dialogs/GridArrayDialog.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"

// Editing needs both the flag and an array; with the flag set but a null array, the dialog works
// on the current selection as for a new array.
GridArrayDialog::GridArrayDialog(QWidget* parent, bool editingArray, ArrayShape* array)
    : QDialog(parent), editing(editingArray && array), editArray(editingArray ? array : nullptr)
{
    setObjectName(QStringLiteral("GridArrayDialog"));
    setWindowTitle(tr("Grid Array"));
    if (editArray)
    {
        savedLayout = editArray->grid.CopyLayout();
        sources = editArray->GetSources();
        createVirtual = true;
    }
    else
    {
        sources = CurrentSelection();
    }
}

GridArrayDialog::~GridArrayDialog()
{
    RemoveCopies();
    if (previewArray && !editing)
    {
        Project* doc = GetCurrentProject();
        if (doc && doc->IsLinkedAtTopLevel(previewArray))
            doc->RemoveShape(previewArray, true);
        previewArray->DetachSources();
        delete previewArray;
    }
}

void GridArrayDialog::PreviewVirtual(int columns, int rows)
{
    RemoveCopies();
    createVirtual = true;
    // Later calls resize the same array: 3 x 2 followed by 4 x 2 changes its grid and appends
    // nothing new.
    ArrayShape* array = editing ? editArray : previewArray;
    if (!array)
    {
        array = new ArrayShape();
        array->SetSources(sources);
        previewArray = array;
        if (Project* doc = GetCurrentProject())
            doc->AppendShape(array, true);
    }
    array->grid.numCols = columns;
    array->grid.numRows = rows;
    array->InvalidateGeometry();
    array->Regenerate(true);
}

void GridArrayDialog::PreviewCopies(int columns, int rows)
{
    RemoveCopies();
    createVirtual = false;
    // Works on a copy of the saved layout, so the edited array's own grid stays as it is.
    GridArray layout = editing ? savedLayout.CopyLayout() : GridArray();
    layout.numCols = columns;
    layout.numRows = rows;
    layout.sources = sources;
    if (!layout.BuildCopies(false))
        return;
    copies = layout.TakeCopies();
    if (Project* doc = GetCurrentProject())
    {
        for (Shape* copy : std::as_const(copies))
            doc->AppendShape(copy, true);
    }
}

void GridArrayDialog::on_GridArrayDialog_cancelled()
{
    RemoveCopies();
    // An edited array is the window's to put back (it records the edit).
    if (!editing && previewArray)
    {
        previewArray->grid.numCols = 1;
        previewArray->grid.numRows = 1;
        previewArray->InvalidateGeometry();
        previewArray->Regenerate(true);
    }
}

void GridArrayDialog::DiscardPreviewArray(bool cleanUpFirst)
{
    if (cleanUpFirst)
        on_GridArrayDialog_cancelled();
    if (editing || !previewArray)
        return;
    ArrayShape* array = ReleasePreviewArray();
    array->DetachSources();
    delete array;
}

ArrayShape* GridArrayDialog::ReleasePreviewArray()
{
    ArrayShape* array = previewArray;
    if (!array || editing)
        return nullptr;
    Project* doc = GetCurrentProject();
    if (doc && doc->IsLinkedAtTopLevel(array))
        doc->RemoveShape(array, true);
    // Must be cleared, or the destructor would delete an array the caller now owns.
    previewArray = nullptr;
    return array;
}

void GridArrayDialog::RemoveCopies()
{
    Project* doc = GetCurrentProject();
    for (Shape* copy : std::as_const(copies))
    {
        if (doc && doc->ContainsShape(copy))
            doc->RemoveShape(copy, true);
        delete copy;
    }
    // Emptying the list lets this run again, as on cancel and then in the destructor, without
    // deleting a copy twice.
    copies.clear();
}
