#pragma once

#include "dialogs/DialogRunner.h"

#include <QDialog>
#include <QString>

struct AppPrefs;

// Imports a settings bundle ("kwzip", vendor bundles "kwvendor"). Stand-in
// until the bundle import is built: its title and the bundle it was given.
class BundleImportDialog : public QDialog
{
    Q_OBJECT

public:
    BundleImportDialog(AppPrefs* prefs, const QString& path, QWidget* parent = nullptr)
        : QDialog(parent), prefs(prefs), path(path)
    {
        setObjectName(QStringLiteral("BundleImportDialog"));
        setWindowTitle(tr("Import Bundle"));
    }

    // Runs the import of `path` modally; its dialog result.
    static int ExecImport(AppPrefs* prefs, const QString& path, QWidget* parent)
    {
        BundleImportDialog dialog(prefs, path, parent);
        return RunDialog(dialog);
    }

    AppPrefs* prefs = nullptr;
    QString path;
};
