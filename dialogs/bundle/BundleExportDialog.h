#pragma once

#include <QDialog>

struct DeviceRecord;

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

    // The device offered for export; not owned.
    void SetDevice(DeviceRecord* record) { device = record; }

    bool vendorMode = false;
    DeviceRecord* device = nullptr;
};
