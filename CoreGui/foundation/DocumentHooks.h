#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class ArtBrowser;
class Project;

// What the libraries ask of the window's document side: opening, closing
// and replacing the current project, pasting shape documents, the status
// line the file commands report to, the page prompt of the file readers and
// what the settings bundle import changes. The document controller
// registers itself here; null before and after. Each function has a
// harmless default, so stand-ins override only what they use. GUI thread.
class DocumentHooks
{
public:
    virtual ~DocumentHooks() = default;

    // Opens a project or another file. `remember` adds it to the recent
    // files and the last folder; `showNotes` runs the project's notes when
    // it asks for them; `noDevicePrompt` suppresses the offer to switch to
    // the device the file names.
    virtual void OpenProject(const QString& path, bool remember, bool showNotes, bool noDevicePrompt)
    {
        Q_UNUSED(path);
        Q_UNUSED(remember);
        Q_UNUSED(showNotes);
        Q_UNUSED(noDevicePrompt);
    }

    // --- asked by the file readers (the PDF page prompt) ---
    // A modal whole-number prompt over the window with this title, label,
    // range and starting value (shown selected). True with `value` set to
    // the entry when accepted, false when cancelled. A window without such
    // a prompt answers with the starting value.
    virtual bool AskInteger(const QString& title, const QString& label, int minimum, int maximum, int& value);

    // --- What the shared widgets (file commands, art library) ask of the
    // window. ---
    // Queues a line for the status bar and the console; codes as the
    // drivers' message callback uses them (0 information).
    virtual void QueueMessage(const QString& text, qint32 code)
    {
        Q_UNUSED(text);
        Q_UNUSED(code);
    }
    // The world point (mm) at the centre of the canvas's visible area.
    virtual Point2 ViewCenter() { return Point2(); }
    // Reads a shape-list document into the project as one paste step. With
    // `centre` the shapes' joint box is centred on `point` when
    // `useGivenPoint`, else on the view centre.
    virtual void PasteShapeDocument(const QByteArray& document, bool centre, bool useGivenPoint,
                                    const Point2& point)
    {
        Q_UNUSED(document);
        Q_UNUSED(centre);
        Q_UNUSED(useGivenPoint);
        Q_UNUSED(point);
    }

    // --- the camera wizards' own documents ---
    // Closes the current document; with `prompt` a modified one is offered
    // for saving first. False when the user cancelled (nothing closed).
    virtual bool CloseDocument(bool prompt)
    {
        Q_UNUSED(prompt);
        return false;
    }
    // Makes a loaded project the current document; true when the window
    // took it over, false when the caller still owns it.
    virtual bool MakeProjectCurrent(Project* project)
    {
        Q_UNUSED(project);
        return false;
    }
    // A new, empty current document.
    virtual void NewProject() {}

    // --- settings bundles: what the bundle import changes in the window. A
    // window without them has no panel and no hot keys to reload. ---
    // The art-library panel; null for none.
    virtual ArtBrowser* ArtLibraryPanel() { return nullptr; }
    // Stores the tool-bar and panel values into the preferences and saves
    // them, before the preferences are replaced.
    virtual void SaveWindowState() {}
    // The hot-key registry: every shortcut back at its default, then a
    // hot-keys file applied over them (false when it cannot be read).
    virtual void RestoreDefaultShortcuts() {}
    virtual bool LoadHotkeysFile(const QString& path)
    {
        Q_UNUSED(path);
        return false;
    }
};

void SetDocumentHooks(DocumentHooks* hooks);
DocumentHooks* GetDocumentHooks();
