// The document controller itself: its registration as the libraries'
// document hooks, the hooks that only reach the window, and the camera
// wizards' closing and taking over of documents.

#include "app/document/DocumentController.h"
#include "app/document/DocumentControllerWindow.h"

#include "CoreGui/document/Project.h"
#include "dialogs/kit/NumericEntryDialog.h"

DocumentController::DocumentController(const DocumentWidgets& widgets, DocumentControllerWindow& window,
                                       QObject* parent)
    : QObject(parent), ui(widgets), window(window)
{
    // From here on the libraries' calls arrive at this object, so the window it refers to must
    // outlive it.
    SetDocumentHooks(this);
}

DocumentController::~DocumentController()
{
    // Another controller may have registered itself since; its registration then stays, and only a
    // pointer to this object is taken back.
    if (GetDocumentHooks() == this)
        SetDocumentHooks(nullptr);
}

// The number in `value` is the dialog's start value and is overwritten only on acceptance, so a
// cancel leaves the caller's number as it was.
bool DocumentController::AskInteger(const QString& title, const QString& label, int minimum, int maximum,
                                    int& value)
{
    NumericEntryDialog dialog(window.Widget());
    dialog.setWindowTitle(title);
    dialog.setLabel(label);
    dialog.setRange(minimum, maximum);
    dialog.setValue(value);
    dialog.selectText();
    dialog.exec();
    if (!dialog.Accepted())
        return false;
    value = dialog.Value();
    return true;
}

void DocumentController::QueueMessage(const QString& text, qint32 code)
{
    window.QueueMessage(text, code);
}

Point2 DocumentController::ViewCenter()
{
    return window.ViewCenter();
}

ArtBrowser* DocumentController::ArtLibraryPanel()
{
    return window.ArtLibraryPanel();
}

bool DocumentController::CloseDocument(bool prompt)
{
    if (!prompt)
    {
        // Unprompted, the changes are given up: the flag has to be down before CloseProject looks
        // at the document.
        if (Project* project = GetCurrentProject())
            project->modified = false;
    }
    return CloseProject();
}

// On false `project` was neither changed nor made current, so the caller still has it to deal
// with.
bool DocumentController::MakeProjectCurrent(Project* project)
{
    if (project == nullptr)
        return false;
    if (GetCurrentProject() != nullptr && !CloseDocument(false))
        return false;
    project->SetGeometrySharing(true);
    SetCurrentProject(project);
    // Cleared after both calls, so the document starts out unmodified whatever they did to the
    // flag.
    project->modified = false;
    window.RefreshStartFromBox();
    return true;
}
