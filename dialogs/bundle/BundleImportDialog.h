#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The settings bundle import as the main window starts it. This stand-in
// imports nothing; it records the files it was asked to import.
class BundleImportDialog
{
public:
    // Runs the import of one bundle file modally; false when nothing was
    // imported.
    static bool ExecImport(const QString& path, QWidget* parent, bool devicesOnly)
    {
        (void)parent;
        (void)devicesOnly;
        Requests().append(path);
        return false;
    }
    static QStringList& Requests()
    {
        static QStringList requests;
        return requests;
    }
};
