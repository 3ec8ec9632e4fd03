#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The one way the program asks the user for a file. The dialog can run in a
// separate dialog program beside the main program, which reads its request
// from an exchange file and answers in the same file and its exit code; when
// that program is switched off ("UseExternalFileDialog" off, or
// "BypassSystemDialogs" on), missing or failing, Qt's file dialog runs
// instead. GUI thread; while the dialog program runs, pending GUI events are
// processed every 20 ms, so other handlers may run during the call.

enum FileDialogMode
{
    FileDialog_Open = 0,     // one existing file
    FileDialog_OpenMany = 1, // several existing files
    FileDialog_Save = 2,
};

// What the Qt dialog is asked to show.
struct FileDialogRequest
{
    QWidget* parent = nullptr;
    QString caption;
    QStringList filters;
    int selectedFilter = 0;
    QString folder;
    int mode = FileDialog_Open;
    QString defaultName;
    // False with "BypassSystemDialogs": Qt's own dialog, not the platform's.
    bool nativeDialog = true;
};

// Runs the Qt dialog: true when the user accepted, with the chosen files and
// the index of the chosen filter (-1 when it is not one of the request's).
using QtFileDialogRunner =
    std::function<bool(const FileDialogRequest& request, QStringList& files, int& selectedFilter)>;
// Replaces the Qt dialog (tests); an empty runner restores it.
void SetQtFileDialogRunner(QtFileDialogRunner runner);

// The dialog program: the running program's folder + "/KWFileDialog.exe".
QString DefaultFileDialogProgram();

// The chosen paths with "/" separators; empty when the user cancelled.
// `selectedFilter` comes in as the filter to preselect and goes out as the
// filter chosen. In save mode the first path gets the extension repaired
// (RepairSaveName).
QStringList RunFileDialog(QWidget* parent, const QString& caption, const QStringList& filters,
                          int& selectedFilter, const QString& folder, int mode,
                          const QString& defaultName = QString(), const QString& defaultSuffix = QString(),
                          const QString& dialogProgram = DefaultFileDialogProgram());

namespace FileDialog
{
// RunFileDialog with one filter, preselected; the chosen filter is dropped.
QStringList GetFileNameSingleFilter(QWidget* parent, const QString& caption, const QString& filter,
                                    const QString& folder, int mode, const QString& defaultName = QString(),
                                    const QString& defaultSuffix = QString());
} // namespace FileDialog

// "*.bmp *.jpg ...": the image extensions the import accepts.
QString ImageFilePatterns();
// The same for every extension of every importing translator.
QString ImportFilePatterns();
// "All supported (...)", "Image files (...)", "Vector files (...)".
QStringList BuildImportFileFilters();
// Only when `extension` is empty: takes the extension from a filter's
// "(*.ext" up to a later ")" (the first one of several), appends it to the name (with a "." unless the
// name ends in one) and hands it back in `extension`.
void AppendFilterExtension(QString& fileName, QString& extension, const QString& filter);

// The exchange file's pattern field of a filter: the text after its first
// "(" (the whole text without one), spaces turned into ";", the last
// character dropped.
QString FilterPatternField(const QString& filter);
// The extensions of a filter: its pattern field without "*.", split at ";".
QStringList FilterExtensions(const QString& filter);
// The save-mode repair of a chosen name: an extension that matches the
// default suffix or any filter stays; otherwise the default suffix (or,
// without one, the chosen filter's first extension) is added. A changed
// name comes back absolute.
QString RepairSaveName(const QString& name, const QStringList& filters, int selectedFilter,
                       const QString& defaultSuffix);
