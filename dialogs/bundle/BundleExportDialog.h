#pragma once

#include <QDialog>
#include <QImage>
#include <QJsonObject>

class QDialogButtonBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTreeView;
class QVBoxLayout;
class ZipActionModel;
struct DeviceRecord;

// Packs the chosen settings, devices and libraries into a bundle file: a
// whole installation ("kwzip"), one device, or in vendor mode a vendor's
// devices and libraries with the vendor information ("kwvendor"). The rows
// are rebuilt at every show; Ok asks for the file and writes it.
class BundleExportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BundleExportDialog(QWidget* parent = nullptr, bool vendor = false);
    ~BundleExportDialog() override;

    // Only this device is listed and checked; call before the first show.
    void SetExportDevice(DeviceRecord* device);

    void PopulateRows();
    void AddPreferencesRow();
    void AddHotkeysRow();
    void AddImagePresetsRow();
    void AddMaterialTestPresetsRow();
    void AddDeviceRow(DeviceRecord* device);
    void AddMaterialLibraryRows();
    void AddArtLibraryRows();
    QString ChooseBundleFile();
    // Writes the bundle; on any failure nothing is left at `path` (an older
    // file there stays), a message tells, and the result is false.
    bool ExportBundle(const QString& path);

    // --- vendor information ---
    void LoadVendorInfo();
    void ShowVendorInfo(QJsonObject info);
    void EditVendorInfo(QJsonObject info);
    // False when the file could not be written: the editor stays.
    bool SaveVendorInfo();
    void ChooseBannerImage(QLabel* preview);
    void ChooseDeviceImage(QLabel* preview);
    QString ChooseImageFile();
    void ClearVendorPanes();
    void FitVendorPane();
    static QString VendorFilePath();

    ZipActionModel* Model() const { return model; }
    bool IsVendorMode() const { return vendorMode; }
    const QJsonObject& VendorInfo() const { return vendorInfo; }
    QImage BannerImage() const { return bannerImage; }
    QImage DeviceImage() const { return deviceImage; }

protected:
    void showEvent(QShowEvent* event) override;

public:
    void done(int result) override;

private:
    void SelectAll(bool checked);

    bool vendorMode = false;
    QJsonObject vendorInfo;
    QImage bannerImage;
    QImage deviceImage;
    ZipActionModel* model = nullptr;
    DeviceRecord* exportDevice = nullptr;

    QVBoxLayout* verticalLayout = nullptr;
    QScrollArea* saVendorInfo = nullptr;
    QWidget* wVendorContents = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* fVendorTools = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QTreeView* tvBundle = nullptr;
    QPushButton* pbSelectAll = nullptr;
    QPushButton* pbSelectNone = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // The editor's fields while it is shown.
    QLineEdit* editName = nullptr;
    QPlainTextEdit* editAbout = nullptr;
    QLineEdit* editUrl = nullptr;
    QLineEdit* editSupportUrl = nullptr;
    QLineEdit* editEmail = nullptr;
};
