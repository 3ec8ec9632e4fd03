/*
 * Collects what can be exported as checkable rows in a ZipActionModel and writes the checked ones,
 * with a manifest, into one zip bundle. Showing the dialog rebuilds the rows through PopulateRows;
 * accepting it runs done, which asks for a file and hands it to ExportBundle. Rows carry their
 * data in a string-keyed values map, where ExportBundle settles entry names and links before it
 * writes. Vendor mode adds a vendor record kept in a JSON file; vendorInfo holds the last loaded
 * or saved one, which the device rows and the check in done read.
 */
#include "dialogs/bundle/BundleExportDialog.h"

#include "dialogs/bundle/BundleFormat.h"
#include "dialogs/bundle/BundleRowImport.h"
#include "dialogs/bundle/ZipActionModel.h"
#include "dialogs/bundle/ZipArchive.h"
#include "widgets/ArtLibrary.h"
#include "widgets/FileDialog.h"

#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace
{
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

// Looks the text up in the "BundleDialog" translation context, which is not the one tr() uses in
// this class.
QString FormText(const char* text)
{
    return QCoreApplication::translate("BundleDialog", text);
}

// The file-name part of a path written on any system.
QString LastPathPart(QString path)
{
    // With the slashes unified, "C:\libs\wood.clb" gives "wood.clb" on every platform. A path that
    // ends in a slash gives an empty string, which AddDeviceRow tests for.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.section(QLatin1Char('/'), -1);
}

// The range is fixed at 0 to 1000, so progress is reported in thousandths. The dialog has no
// cancel button and appears only when the work is expected to take longer than 300 ms.
// ExportBundle holds the result in a unique_ptr and so deletes it before the parent would.
QProgressDialog* MakeProgress(QWidget* parent, const QString& label)
{
    auto* progress = new QProgressDialog(parent);
    progress->setWindowFlags(progress->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    progress->setRange(0, 1000);
    progress->setMinimumWidth(300);
    progress->setMinimumDuration(300);
    progress->setWindowModality(Qt::WindowModal);
    progress->setValue(0);
    progress->setLabelText(label);
    progress->setCancelButton(nullptr);
    return progress;
}
} // namespace

// Builds the widgets by hand. Vendor mode then moves three of them into a splitter, while the
// plain mode hides the two vendor ones. The rows are not filled here but in showEvent, so
// SetExportDevice can still be called in between.
BundleExportDialog::BundleExportDialog(QWidget* parent, bool vendor) : QDialog(parent), vendorMode(vendor)
{
    setObjectName(S("BundleDialog"));
    resize(740, 640);
    setStyleSheet(QString());
    setWindowTitle(FormText("Export Bundle"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(S("verticalLayout"));
    verticalLayout->setSpacing(2);
    verticalLayout->setContentsMargins(8, 4, 8, 4);

    const VendorInfoPanel panel = MakeVendorInfoPanel(this);
    saVendorInfo = panel.area;
    wVendorContents = panel.contents;
    // Kept because ShowVendorInfo and EditVendorInfo empty and refill this column.
    verticalLayout_2 = panel.column;
    verticalLayout->addWidget(saVendorInfo);

    fVendorTools = new QFrame(this);
    fVendorTools->setObjectName(S("fVendorTools"));
    fVendorTools->setFrameShape(QFrame::NoFrame);
    fVendorTools->setFrameShadow(QFrame::Raised);
    horizontalLayout_2 = new QHBoxLayout(fVendorTools);
    horizontalLayout_2->setObjectName(S("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addWidget(fVendorTools);

    tvBundle = new QTreeView(this);
    tvBundle->setObjectName(S("tvBundle"));
    QFont font = tvBundle->font();
    font.setPointSize(12);
    tvBundle->setFont(font);
    tvBundle->setIconSize(QSize(0, 0));
    tvBundle->setIndentation(20);
    tvBundle->setRootIsDecorated(true);
    tvBundle->setSortingEnabled(false);
    verticalLayout->addWidget(tvBundle);

    auto* horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(S("horizontalLayout"));
    pbSelectAll = new QPushButton(FormText("All"), this);
    pbSelectAll->setObjectName(S("pbSelectAll"));
    pbSelectNone = new QPushButton(FormText("None"), this);
    pbSelectNone->setObjectName(S("pbSelectNone"));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(S("buttonBox"));
    horizontalLayout->addWidget(pbSelectAll);
    horizontalLayout->addWidget(pbSelectNone);
    horizontalLayout->addWidget(buttonBox);
    verticalLayout->addLayout(horizontalLayout);
    // QDialog::accept calls the virtual done, so the override in this class decides whether the
    // dialog really closes.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    if (vendorMode)
    {
        auto* splitter = new QSplitter(Qt::Vertical, this);
        // Adding a widget to the splitter reparents it and so takes it out of verticalLayout; the
        // splitter then goes in above the button row as a single item.
        splitter->addWidget(saVendorInfo);
        splitter->addWidget(fVendorTools);
        splitter->addWidget(tvBundle);
        // Index 1 is fVendorTools, so the Edit and Save buttons cannot be dragged out of sight.
        splitter->setCollapsible(1, false);
        verticalLayout->insertWidget(0, splitter);
        // model is not created yet at this point; LoadVendorInfo and ShowVendorInfo do without it,
        // whereas PopulateRows needs it.
        LoadVendorInfo();
    }
    else
    {
        saVendorInfo->hide();
        fVendorTools->hide();
    }

    model = new ZipActionModel(this);
    // The icon size is one and a half times the font height, cut to whole pixels: a height of 19
    // gives 28.
    model->LoadIcons(int(1.5f * float(QFontMetrics(tvBundle->font()).height())));
    tvBundle->setModel(model);
    const int widths[] = {300, 100, 40, 200};
    for (int column = 0; column < 4; ++column)
        tvBundle->setColumnWidth(column, widths[column]);

    // Rows are linked by value: the link-path of a device row equals the path of its library row.
    // A changed check mark therefore has to be passed on to the rows that link to this one.
    connect(model, &ZipActionModel::rowChecked, this,
            [this](const QModelIndex& index, bool)
            { UpdateLinksTo(model, ZipActionModel::RowOf(index), S("link-path"), S("path")); });
    connect(pbSelectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(pbSelectNone, &QPushButton::clicked, this, [this] { SelectAll(false); });
}

BundleExportDialog::~BundleExportDialog() = default;

void BundleExportDialog::SetExportDevice(DeviceRecord* device)
{
    exportDevice = device;
}

QString BundleExportDialog::VendorFilePath()
{
    return SettingsFolder() + QStringLiteral("/vendor.json");
}

// Rows without the checkable flag are left alone. The check mark is written straight into the
// row's values, so the model and the linked rows have to be told by hand after each change.
void BundleExportDialog::SelectAll(bool checked)
{
    ForEachRow(&model->root,
               [&](ZipAction* row)
               {
                   if (!row->Flag(S("checkable")))
                       return;
                   row->values.insert(S("checked"), checked);
                   model->RowChanged(row);
                   UpdateLinksTo(model, row, S("link-path"), S("path"));
               });
}

void BundleExportDialog::showEvent(QShowEvent* event)
{
    if (QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok))
        ok->setText(tr("Export"));
    setWindowTitle(vendorMode ? tr("Export Vendor Bundle") : tr("Export Bundle"));
    // Rebuilding on show picks up changed preferences and the device last given to
    // SetExportDevice, but it also resets the check marks to their defaults.
    PopulateRows();
    QDialog::showEvent(event);
}

// --- rows ---

void BundleExportDialog::PopulateRows()
{
    model->ClearRows();
    if (!vendorMode)
    {
        AddPreferencesRow();
        AddHotkeysRow();
        AddImagePresetsRow();
        AddMaterialTestPresetsRow();
    }
    // An export device is then the only device listed; otherwise each device of the preferences
    // gets a row.
    if (exportDevice)
        AddDeviceRow(exportDevice);
    else if (const AppPrefs* prefs = GetAppPrefs())
    {
        for (DeviceRecord* device : prefs->DeviceList)
        {
            if (device)
                AddDeviceRow(device);
        }
    }
    AddMaterialLibraryRows();
    if (!vendorMode)
        AddArtLibraryRows();
    // Device rows are added before the library rows they link to, so the link state can only be
    // worked out once the list is complete.
    UpdateLinkStatus(model);
    if (!model->root.children.isEmpty())
        tvBundle->expandAll();
}

void BundleExportDialog::AddPreferencesRow()
{
    const AppPrefs* prefs = GetAppPrefs();
    if (vendorMode || !prefs)
        return;
    QJsonObject json;
    prefs->ToJson(json);
    // The keys are dropped from the JSON copy alone; the preferences themselves stay as they are.
    for (const QString& key : MachineLocalPrefKeys())
        json.remove(key);
    // The JSON is made while the row is built, so the bundle gets the preferences as they were
    // when the rows were filled.
    ZipWriterAction* row = ZipWriterDataAction(S("Settings"), S("settings.kwprefs"),
                                               SettingsFolder() + QStringLiteral("/prefs.ini"),
                                               QJsonDocument(json).toJson(QJsonDocument::Indented));
    row->values.insert(S("group"), S("Application"));
    row->values.insert(S("action"), S("import-settings"));
    row->values.insert(S("icon"), S("filetype:preferences"));
    // Exporting one device leaves the application settings off by default. Otherwise the row keeps
    // the check state it was created with.
    if (exportDevice)
        row->values.insert(S("checked"), false);
    model->AddRowToGroup(row, S("Application"));
}

namespace
{
void AddSettingsFileRow(ZipActionModel* model, const QString& path, const char* name, const char* action,
                        const char* icon, bool checked)
{
    // A file that does not exist gets no row, so presets that were never saved do not show up in
    // the list.
    if (!QFileInfo(path).isFile())
        return;
    ZipWriterAction* row = ZipWriterFileAction(path, path);
    row->values.insert(S("name"), S(name));
    row->values.insert(S("group"), S("Application"));
    row->values.insert(S("action"), S(action));
    row->values.insert(S("icon"), S(icon));
    row->values.insert(S("checked"), checked);
    model->AddRowToGroup(row, S("Application"));
}
} // namespace

void BundleExportDialog::AddHotkeysRow()
{
    // The last argument is the default check mark: on for a full export, off when one device is
    // exported. The two preset rows below follow the same rule.
    if (!vendorMode)
        AddSettingsFileRow(model, SettingsFolder() + QStringLiteral("/hotkeys.json"), "Hotkeys",
                           "import-hotkeys", "filetype:hotkeys", !exportDevice);
}

void BundleExportDialog::AddImagePresetsRow()
{
    if (!vendorMode)
        AddSettingsFileRow(model, SettingsFolder() + QStringLiteral("/presets/image_presets.kwimg"),
                           "Image Presets", "import-imagepresets", "filetype:image-presets", !exportDevice);
}

void BundleExportDialog::AddMaterialTestPresetsRow()
{
    if (!vendorMode)
        AddSettingsFileRow(model, SettingsFolder() + QStringLiteral("/presets/material_test_presets.kwmt"),
                           "Material Test Presets", "import-materialtestpresets",
                           "filetype:materialtest-presets", !exportDevice);
}

// Builds the row from the device's JSON with a shortened library path, an icon, and the link
// values that tie it to its material library row. A null device is ignored.
void BundleExportDialog::AddDeviceRow(DeviceRecord* device)
{
    if (!device)
        return;
    QJsonObject object = DeviceToBundleJson(device);
    const QJsonValue library = object.value(S("LastDevLibraryPath"));
    // Only the file name goes into the bundle, as the folders of this computer mean nothing on
    // another: "C:/libs/wood.clb" becomes "wood.clb". A value that is empty or ends in a slash is
    // left unchanged.
    if (library.isString() && !library.toString().isEmpty() && !LastPathPart(library.toString()).isEmpty())
        object.insert(S("LastDevLibraryPath"), LastPathPart(library.toString()));
    QString iconText;
    device->GetSettingString(QLatin1StringView("DeviceIcon"), iconText);
    if (vendorMode)
    {
        // A device without its own icon borrows the vendor's device image, scaled to fit 64x64
        // with its proportions kept.
        if (iconText.isEmpty())
        {
            const QImage vendorImage = PngBase64ToImage(vendorInfo.value(S("device_png")).toString());
            if (!vendorImage.isNull())
                iconText = ImageToPngBase64(
                    vendorImage.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        // toObject returns a copy, so the changed settings must be inserted again to take effect.
        // DeviceIcon is written even if no icon was found, then as an empty string.
        QJsonObject settings = object.value(S("Settings")).toObject();
        settings.insert(S("DeviceIcon"), iconText);
        object.insert(S("Settings"), settings);
    }
    QJsonObject document;
    document.insert(S("DeviceList"), QJsonArray{object});
    ZipWriterAction* row =
        ZipWriterDataAction(device->displayName, device->guid + QStringLiteral(".kwdev"),
                            S("Kerfwerks Device"), QJsonDocument(document).toJson(QJsonDocument::Indented));
    row->values.insert(S("icon"), QStringLiteral("protocol:") + device->typeName);
    row->values.insert(S("group"), S("Devices"));
    row->values.insert(S("action"), S("import-device"));
    // Vendor mode starts with no device checked, a single-device export with that device, and a
    // full export with all of them.
    bool checked = true;
    if (vendorMode)
        checked = false;
    else if (exportDevice)
        checked = device->guid == exportDevice->guid;
    row->values.insert(S("checked"), checked);
    const QString libraryPath = device->lastDevLibraryPath;
    // link-path keeps the full local path because ExportBundle compares it with the path of the
    // library row. For "wood.v2.clb" the link-name is "wood.v2" and the link-filename is the whole
    // file name; ExportBundle later replaces both with the values of the row that is really
    // exported.
    if (!libraryPath.isEmpty() && QFileInfo(libraryPath).isFile())
    {
        const QFileInfo info(libraryPath);
        row->values.insert(S("link-path"), libraryPath);
        row->values.insert(S("link-name"), info.completeBaseName());
        row->values.insert(S("link-filename"), info.fileName());
    }
    // Icon text that is too long or does not decode only costs the row its picture; the row is
    // added either way.
    if (!iconText.isEmpty() && iconText.size() <= Bundle::MaxDeviceIconText)
    {
        QImage image;
        if (image.loadFromData(QByteArray::fromBase64(iconText.toLatin1())))
            row->values.insert(S("icon-pixmap"),
                               QPixmap::fromImage(image.scaledToHeight(32, Qt::SmoothTransformation)));
    }
    model->AddRowToGroup(row, S("Devices"));
}

void BundleExportDialog::AddMaterialLibraryRows()
{
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    for (const QString& path : prefs->MaterialLibraries)
    {
        CutLibrary library;
        // The library is loaded just to find out whether it can be read. One that fails gets no
        // row, and the loaded data is dropped, as the row refers to the file itself.
        if (!library.Load(path))
            continue;
        ZipWriterAction* row = ZipWriterFileAction(path, path);
        row->values.insert(S("name"), QFileInfo(path).completeBaseName());
        row->values.insert(S("group"), S("Material Libraries"));
        row->values.insert(S("action"), S("import-cutlib"));
        row->values.insert(S("icon"), S("filetype:material-library"));
        // Libraries are checked at first only in a full export.
        row->values.insert(S("checked"), !vendorMode && !exportDevice);
        model->AddRowToGroup(row, S("Material Libraries"));
    }
}

void BundleExportDialog::AddArtLibraryRows()
{
    if (vendorMode)
        return;
    for (int i = 0; i < ArtLibraries::Count(); ++i)
    {
        const ArtLibrary* library = ArtLibraries::At(i);
        if (!library)
            continue;
        ZipWriterAction* row = ZipWriterFileAction(library->path, library->path);
        row->values.insert(S("name"), library->name);
        row->values.insert(S("group"), S("Art Libraries"));
        row->values.insert(S("action"), S("import-artlib"));
        row->values.insert(S("icon"), S("filetype:art-library"));
        // Vendor mode has returned above, so the export device alone decides the default here.
        row->values.insert(S("checked"), !exportDevice);
        model->AddRowToGroup(row, S("Art Libraries"));
    }
}

// --- export ---

QString BundleExportDialog::ChooseBundleFile()
{
    const AppPrefs* prefs = GetAppPrefs();
    // Starts in the last export folder, or in the documents folder if none is remembered.
    QString folder = prefs ? prefs->LastExportPath : QString();
    if (folder.isEmpty())
        folder = DocumentsFolder();
    const QString product = S("Kerfwerks");
    const QString filter = vendorMode ? tr("%1 Vendor Bundle (*.%2)").arg(product, S("kwvendor"))
                                      : tr("%1 Bundle (*.%2)").arg(product, S("kwzip"));
    const QString title =
        vendorMode ? tr("Export %1 Vendor Bundle").arg(product) : tr("Export %1 Bundle").arg(product);
    int selected = 0;
    // An empty list yields an empty string here, which done takes as a cancelled choice.
    return RunFileDialog(this, title, {filter}, selected, folder, FileDialog_Save).value(0);
}

// Walks the rows several times: to settle entry names, to resolve links, to add up sizes, and at
// last to write. Each walk relies on the results of those before it. Returns false after telling
// the user when a step fails.
bool BundleExportDialog::ExportBundle(const QString& path)
{
    // Maps a file name to the next number to try for it, with 0 meaning the name is free. The
    // manifest and vendor entries count as taken from the start, so an exported file with one of
    // those names gets a number instead of clashing.
    QMap<QString, int> fileNames{{Bundle::ManifestEntry, 1}, {Bundle::VendorEntry, 1}};
    QMap<QString, ZipAction*> pathRows;
    ForEachRow(&model->root,
               [&](ZipAction* row)
               {
                   const QString source = row->Text(S("path"));
                   if (!row->Flag(S("checked")) || source.isEmpty())
                       return;
                   const QString f = QFileInfo(source).fileName();
                   // With three sources called wood.clb, the first finds 0, keeps its name and
                   // stores 1. The second finds 1, becomes wood_1.clb and stores 2. The third
                   // finds 2 and becomes wood_2.clb.
                   int n = fileNames.value(f, 0);
                   if (n != 0)
                   {
                       // Splitting at the first dot keeps a compound ending together: "a.b.clb"
                       // becomes "a_1.b.clb".
                       const qsizetype dot = f.indexOf(QLatin1Char('.'));
                       const QString base = dot < 0 ? f : f.left(dot);
                       const QString suffix = dot < 0 ? QString() : f.mid(dot + 1);
                       auto candidateFor = [&](int number)
                       {
                           QString c = base + QLatin1Char('_') + QString::number(number);
                           if (!suffix.isEmpty())
                               c += QLatin1Char('.') + suffix;
                           return c;
                       };
                       QString candidate = candidateFor(n);
                       // A numbered name may already belong to a real file. If wood_1.clb went in
                       // earlier, the second wood.clb moves on to wood_2.clb; n itself advances,
                       // so the next clash starts at 3.
                       while (fileNames.value(candidate, 0) != 0)
                           candidate = candidateFor(++n);
                       row->values.insert(S("filename"), candidate);
                       fileNames.insert(candidate, 1);
                   }
                   fileNames.insert(f, n + 1);
                   // The link walk below finds the exported rows by their source path through this
                   // map; unchecked rows never enter it.
                   pathRows.insert(source, row);
               });
    // This needs a walk of its own: a device row comes before its library row, whose entry name
    // may still change during the first walk.
    ForEachRow(&model->root,
               [&](ZipAction* row)
               {
                   if (!row->Flag(S("checked")) || !row->Has(S("link-path")))
                       return;
                   if (ZipAction* target = pathRows.value(row->Text(S("link-path"))))
                   {
                       row->values.insert(S("link-name"), target->Value(S("name")));
                       row->values.insert(S("link-filename"), target->Value(S("filename")));
                   }
                   else
                   {
                       // The linked file is unchecked or has no row, so the bundle will not hold
                       // it, and the device must not name an entry that is not there. link-path
                       // itself stays.
                       row->values.remove(S("link-name"));
                       row->values.remove(S("link-filename"));
                   }
               });
    // The total must be known before writing starts, so that progress can follow the sizes: 300
    // done of 1200 sets the bar to 250 of 1000.
    quint64 total = 0;
    ForEachRow(&model->root,
               [&](ZipAction* row)
               {
                   if (row->Flag(S("checked")))
                       total += row->Value(S("size")).toULongLong();
               });

    std::unique_ptr<QProgressDialog> progress(MakeProgress(parentWidget(), tr("Exporting Bundle")));
    ZipWriter writer(path);
    // Any other state skips all the writing and leads to Discard and the error message below.
    bool ok = writer.State() == 1;
    quint64 done = 0;
    ForEachRow(&model->root,
               [&](ZipAction* row)
               {
                   // The callback has no way to end the walk, so after a failure this test passes
                   // over the remaining rows.
                   if (!ok || !row->Flag(S("checked")))
                       return;
                   // The class text is what makes the cast below valid. Rows of other classes
                   // write nothing and only count towards the progress.
                   if (row->Text(S("class")) == QLatin1String("writer"))
                   {
                       auto* writerRow = static_cast<ZipWriterAction*>(row);
                       // A row without a write function counts as stored.
                       if (writerRow->write && !writerRow->write(&writer, row->values))
                       {
                           qDebug() << "bundle entry" << row->Text(S("filename")) << "could not be stored";
                           ok = false;
                           return;
                       }
                   }
                   done += row->Value(S("size")).toULongLong();
                   // With a total of 0 the bar stays where it is, which also avoids dividing by
                   // zero.
                   if (total > 0)
                       progress->setValue(int(qBound(0.0, 1000.0 * double(done) / double(total), 1000.0)));
               });
    // The vendor entry is copied from the saved file, not from vendorInfo. A missing file is no
    // error.
    if (ok && vendorMode && QFileInfo(VendorFilePath()).isFile())
        ok = writer.AddFile(Bundle::VendorEntry, VendorFilePath());
    // The manifest comes after the rows because their entry names and links are final by now.
    if (ok)
        ok = ZipWriterManifest(&writer, model, Bundle::ManifestEntry);
    // Close can still fail and turn the result to false; Discard is for a failure in one of the
    // steps before it.
    if (ok)
        ok = writer.Close();
    else
        writer.Discard();
    // The progress dialog must be gone before the message box opens, or it would still be on
    // screen beside it.
    progress.reset();
    if (!ok)
        ShowCriticalMessage(tr("Export Bundle"),
                            tr("The bundle could not be written to %1. Nothing was saved.").arg(path), false,
                            false, this);
    return ok;
}

// Exports before the dialog closes. A return without QDialog::done keeps it open with its check
// marks, which happens for an empty vendor field, a cancelled file choice and a failed export. Any
// result other than Accepted closes it at once.
void BundleExportDialog::done(int result)
{
    if (result != QDialog::Accepted)
    {
        QDialog::done(result);
        return;
    }
    if (vendorMode)
    {
        // Reads the saved record rather than the editor's boxes; Ok is off while the editor is
        // open. device_png is not among the required fields.
        for (const char* key :
             {"vendor_name", "vendor_about", "vendor_url", "support_url", "support_email", "banner_png"})
        {
            if (vendorInfo.value(S(key)).toString().isEmpty())
            {
                ShowWarningMessage(S("Vendor Info"), S("Some vendor information fields are still empty"),
                                   false, false, this);
                return;
            }
        }
    }
    const QString path = ChooseBundleFile();
    if (path.isEmpty())
        return;
    if (ExportBundle(path))
        QDialog::done(QDialog::Accepted);
}

// --- vendor information ---

void BundleExportDialog::LoadVendorInfo()
{
    QFile file(VendorFilePath());
    // A missing, oversized, unreadable or malformed file leaves vendorInfo as it was, while valid
    // JSON that is not an object empties it. The panel is shown again in each case.
    if (QFileInfo(file).isFile() && file.size() <= qint64(Bundle::OneMiB) && file.open(QIODevice::ReadOnly))
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error == QJsonParseError::NoError)
            vendorInfo = document.isObject() ? document.object() : QJsonObject();
    }
    ShowVendorInfo(vendorInfo);
}

void BundleExportDialog::ClearVendorPanes()
{
    // The edit boxes are about to go, so their pointers are reset first; SaveVendorInfo takes a
    // null editName to mean that no editor is open.
    editName = nullptr;
    editAbout = nullptr;
    editUrl = nullptr;
    editSupportUrl = nullptr;
    editEmail = nullptr;
    // The button being clicked may be among them: they go once its signal
    // has returned.
    for (QWidget* pane : {wVendorContents, static_cast<QWidget*>(fVendorTools)})
    {
        for (QWidget* w : pane->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        {
            // A widget waiting for deleteLater is still a child of its pane, so another clear
            // before the deletion finds it again. The property marks it as already dealt with.
            if (w->property("kwDiscarded").toBool())
                continue;
            w->setProperty("kwDiscarded", true);
            // Without a name, an old widget cannot be found by name in place of its successor
            // while both exist.
            w->setObjectName(QString());
            for (QObject* inner : w->findChildren<QObject*>())
                inner->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
    }
    for (QLayout* layout :
         {static_cast<QLayout*>(verticalLayout_2), static_cast<QLayout*>(horizontalLayout_2)})
    {
        // takeAt hands over the layout item, which has to be deleted here. Deleting it does not
        // delete its widget; spacers have no widget and end here.
        while (QLayoutItem* item = layout->takeAt(0))
            delete item;
    }
}

// Call this after the panes have been filled, as it works from the size hint. The minimum height
// never goes below 240: a hint of 180 gives 240, while 400 stays 400.
void BundleExportDialog::FitVendorPane()
{
    saVendorInfo->resize(saVendorInfo->width(), saVendorInfo->sizeHint().height());
    QSize minimum = saVendorInfo->sizeHint();
    if (minimum.height() < 240)
        minimum.setHeight(240);
    saVendorInfo->setMinimumSize(minimum);
}

// Replaces whatever the panes hold with the read-only view of the given record, and in vendor mode
// adds the button that opens the editor.
void BundleExportDialog::ShowVendorInfo(QJsonObject info)
{
    ClearVendorPanes();
    auto* banner = new QLabel(wVendorContents);
    banner->setObjectName(S("vendorBanner"));
    const QString bannerText = info.value(S("banner_png")).toString();
    if (!bannerText.isEmpty())
    {
        const QImage image = PngBase64ToImage(bannerText);
        // If the text does not decode, the picture already held in bannerImage is shown instead.
        if (!image.isNull())
            bannerImage = image;
        // Only the displayed pixmap is scaled, so 1024x512 appears as 256x128 while bannerImage
        // keeps its full size for saving.
        const QPixmap pixmap =
            QPixmap::fromImage(bannerImage.scaled(512, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        banner->setPixmap(pixmap);
        banner->setMinimumSize(pixmap.size());
    }
    else
    {
        banner->setTextFormat(Qt::RichText);
        banner->setText(VendorPlaceholderHtml(tr("no banner image")));
    }
    FillVendorInfoPanel(verticalLayout_2, banner, info, this);
    if (vendorMode)
    {
        // Lifts the minimum set by an earlier FitVendorPane, which would otherwise hold the area
        // at its old size.
        saVendorInfo->setMinimumSize(0, 0);
        horizontalLayout_2->addSpacerItem(
            new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
        auto* edit = new QPushButton(tr("Edit Vendor Info"), fVendorTools);
        edit->setObjectName(S("pbEditVendorInfo"));
        horizontalLayout_2->addWidget(edit);
        // The lambda keeps its own copy of the record, so the editor opens with what the panel
        // shows.
        connect(edit, &QPushButton::clicked, this, [this, info] { EditVendorInfo(info); });
    }
    FitVendorPane();
}

// Replaces the view with a form filled from the record. Ok goes off until SaveVendorInfo succeeds,
// so that a bundle is not exported while typed changes are still missing from the vendor file.
void BundleExportDialog::EditVendorInfo(QJsonObject info)
{
    if (QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok))
        ok->setEnabled(false);
    ClearVendorPanes();
    auto* frame = new QFrame(this);
    frame->setObjectName(S("vendorEditor"));
    auto* form = new QFormLayout(frame);
    form->setLabelAlignment(Qt::AlignRight);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto label = [](const QString& text) { return QStringLiteral("<b>") + text + QStringLiteral(":</b>"); };
    editName = new QLineEdit(info.value(S("vendor_name")).toString(), frame);
    editName->setObjectName(S("leVendorName"));
    editAbout = new QPlainTextEdit(frame);
    editAbout->setObjectName(S("teVendorAbout"));
    editAbout->setPlainText(info.value(S("vendor_about")).toString());
    editUrl = new QLineEdit(info.value(S("vendor_url")).toString(), frame);
    editUrl->setObjectName(S("leVendorUrl"));
    editSupportUrl = new QLineEdit(info.value(S("support_url")).toString(), frame);
    editSupportUrl->setObjectName(S("leSupportUrl"));
    editEmail = new QLineEdit(info.value(S("support_email")).toString(), frame);
    editEmail->setObjectName(S("leSupportEmail"));
    form->addRow(label(tr("Vendor Name")), editName);
    form->addRow(label(tr("About Text")), editAbout);
    form->addRow(label(tr("WebSite URL")), editUrl);
    form->addRow(label(tr("Resources URL")), editSupportUrl);
    form->addRow(label(tr("Support Email")), editEmail);

    auto addChooser = [&](const char* key, QImage& image, const QString& buttonText, const QString& rowLabel,
                          const char* name, bool banner)
    {
        // image refers to bannerImage or deviceImage, the members SaveVendorInfo writes. Text that
        // does not decode leaves the member with the picture it had.
        const QImage decoded = PngBase64ToImage(info.value(S(key)).toString());
        if (!decoded.isNull())
            image = decoded;
        auto* preview = new QLabel(frame);
        preview->setObjectName(QString::fromLatin1(name) + S("Preview"));
        preview->setAlignment(Qt::AlignLeft);
        preview->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        preview->setMinimumWidth(100);
        if (!image.isNull())
            preview->setPixmap(QPixmap::fromImage(image));
        auto* button = new QPushButton(buttonText + QStringLiteral("..."), frame);
        button->setObjectName(QString::fromLatin1(name) + S("Button"));
        // This lambda runs after the function has returned, so it captures preview and banner by
        // value; the enclosing one captures by reference and is called only below.
        connect(button, &QPushButton::clicked, this,
                [this, preview, banner]
                { banner ? ChooseBannerImage(preview) : ChooseDeviceImage(preview); });
        form->addRow(label(rowLabel), button);
        // The empty label keeps the preview in the field column, under its button.
        form->addRow(new QLabel(frame), preview);
    };
    addChooser("banner_png", bannerImage, tr("Choose 256x256 to 1024x512 PNG File"), tr("Banner Image PNG"),
               "banner", true);
    addChooser("device_png", deviceImage, tr("Choose 128x128 to 512x512 Square PNG File"),
               tr("Device Icon PNG"), "device", false);
    // Adding the frame to the column moves it from the dialog to the pane, where ClearVendorPanes
    // looks for widgets to remove.
    verticalLayout_2->addWidget(frame);
    horizontalLayout_2->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* save = new QPushButton(tr("Save Vendor Info"), fVendorTools);
    save->setObjectName(S("pbSaveVendorInfo"));
    horizontalLayout_2->addWidget(save);
    connect(save, &QPushButton::clicked, this, [this] { SaveVendorInfo(); });
    FitVendorPane();
}

QString BundleExportDialog::ChooseImageFile()
{
    int selected = 0;
    return RunFileDialog(this, tr("Import Image File"), {tr("PNG File (*.png)")}, selected, DocumentsFolder(),
                         FileDialog_Open)
        .value(0);
}

void BundleExportDialog::ChooseBannerImage(QLabel* preview)
{
    const QString path = ChooseImageFile();
    if (path.isEmpty())
        return;
    const QImage fitted = FitBannerImage(QImage(path));
    // The message replaces the preview only; bannerImage keeps the earlier picture, and saving
    // still stores that one.
    if (fitted.isNull())
    {
        preview->setText(QStringLiteral("Image Too Small"));
        return;
    }
    bannerImage = fitted;
    preview->setPixmap(QPixmap::fromImage(fitted));
}

void BundleExportDialog::ChooseDeviceImage(QLabel* preview)
{
    const QString path = ChooseImageFile();
    if (path.isEmpty())
        return;
    // The result is assigned without a null test, unlike the banner's. The current picture is
    // passed in along with the size limits and the label.
    deviceImage = LoadSquareImage(path, QSize(128, 128), QSize(512, 512), deviceImage, preview);
}

bool BundleExportDialog::SaveVendorInfo()
{
    // The five edit pointers are set and reset together, so this one test covers them all.
    if (!editName)
        return false;
    QJsonObject info;
    info.insert(S("vendor_name"), editName->text());
    info.insert(S("vendor_about"), editAbout->toPlainText());
    info.insert(S("vendor_url"), editUrl->text());
    info.insert(S("support_url"), editSupportUrl->text());
    info.insert(S("support_email"), editEmail->text());
    info.insert(S("banner_png"), ImageToPngBase64(bannerImage));
    info.insert(S("device_png"), ImageToPngBase64(deviceImage));
    ReplacingFile file(VendorFilePath());
    const QByteArray bytes = QJsonDocument(info).toJson(QJsonDocument::Indented);
    // The order matters: commit is reached only after a full write, and a write that stores fewer
    // bytes than given counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    {
        // The editor stays with what was typed; Ok stays off.
        ShowCriticalMessage(tr("Vendor Info"),
                            tr("The vendor information could not be saved to %1.").arg(VendorFilePath()),
                            false, false, this);
        return false;
    }
    if (QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok))
        ok->setEnabled(true);
    // Set before the file is read back, so the saved record stays in effect even if LoadVendorInfo
    // does not take the file, for example because large pictures push it over the size limit.
    vendorInfo = info;
    // Ends in ShowVendorInfo, which removes the editor and brings back the view.
    LoadVendorInfo();
    // Device rows may borrow the vendor's device image as their icon, so they are built again;
    // their check marks start over.
    PopulateRows();
    return true;
}
