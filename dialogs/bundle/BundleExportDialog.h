#pragma once

#include <QDialog>

// The settings bundle export as the main window runs it: modal, for the
// whole installation or, in vendor mode, a vendor's bundle. This stand-in
// has no form; a caller (tests) closes it.
class BundleExportDialog : public QDialog
{
    Q_OBJECT

public:
    BundleExportDialog(QWidget* parent, bool vendor) : QDialog(parent), vendorMode(vendor)
    {
        setObjectName(QStringLiteral("BundleExportDialog"));
        setWindowTitle(tr("Export Bundle"));
    }

    bool vendorMode = false;
};
