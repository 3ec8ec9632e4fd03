#pragma once

#include "dialogs/bundle/BundleRowImport.h"

#include <QDialog>
#include <QJsonObject>
#include <QString>

class QDialogButtonBox;
class QProgressDialog;
class QPushButton;
class QScrollArea;
class QTreeView;
class QVBoxLayout;
class ZipAction;
class ZipActionModel;
class ZipReader;

// Opens one bundle, lists its items classified ("done", "merge", "clone",
// "error") under their groups with the vendor information a vendor bundle
// carries, and imports the rows left checked. With devices-only just the
// device and library rows are listed.
class BundleImportDialog : public QDialog
{
    Q_OBJECT

public:
    BundleImportDialog(const QString& path, QWidget* parent, bool devicesOnly);
    ~BundleImportDialog() override;

    // Constructs, runs modally and destroys the dialog.
    static void ExecImport(const QString& path, QWidget* parent, bool devicesOnly);

    // Fills the rows; false when the file is not a usable bundle.
    bool ParseBundleManifest();
    void ImportSelected();
    void ShowVendorInfo();
    void BuildVendorView(const QJsonObject& vendor);
    void SelectAll(bool checked);

    QString BundlePath() const { return path; }
    ZipActionModel* Model() const { return model; }
    ZipReader* Reader() const { return reader; }
    BundleImportState& State() { return state; }
    bool DevicesOnly() const { return devicesOnly; }
    // The parse's result.
    bool Usable() const { return usable; }

private:
    void RefreshLinks(ZipAction* row);

    QString path;
    ZipReader* reader = nullptr;
    ZipActionModel* model = nullptr;
    bool devicesOnly = false;
    bool usable = false;
    BundleImportState state;

    QVBoxLayout* verticalLayout = nullptr;
    QScrollArea* saVendorInfo = nullptr;
    QWidget* wVendorContents = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QTreeView* tvBundle = nullptr;
    QPushButton* pbSelectAll = nullptr;
    QPushButton* pbSelectNone = nullptr;
    QPushButton* pbImport = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

void SetupImportProgress(QProgressDialog* progress, const QString& label);
void SetImportProgress(QProgressDialog* progress, quint64 done, quint64 total);
