/*
 * Passes the path of a file-open event to the document hooks as a project open; without hooks the
 * event still counts as handled.
 */
#include "app/shell/KWApplication.h"

#include "CoreGui/foundation/DocumentHooks.h"

#include <QFileOpenEvent>

KWApplication::KWApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KWApplication::event(QEvent* e)
{
    if (e->type() != QEvent::FileOpen)
        return QApplication::event(e);
    if (DocumentHooks* document = GetDocumentHooks())
        document->OpenProject(static_cast<QFileOpenEvent*>(e)->file(), true, true, false);
    return true;
}
