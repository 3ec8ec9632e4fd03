/*
 * Opens a bundle through a ZipReader, turns its manifest into classified rows in a ZipActionModel,
 * and imports the rows left checked. Classification and import are two passes over the same rows:
 * CheckBundleRow stores what it found as values on the row, and ImportBundleRow later works from
 * those values. The reader and the model are shared with the import code through `state`, so they
 * must exist before the manifest is parsed and outlive the last imported row. Changes to devices
 * are gathered in one flag of `state` and announced once at the end.
 */
#include "dialogs/bundle/BundleImportDialog.h"

#include "dialogs/bundle/BundleFormat.h"
#include "dialogs/bundle/ZipActionModel.h"
#include "dialogs/bundle/ZipArchive.h"

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace
{
QString S(const char* text)
{
    return QString::fromLatin1(text);
}
} // namespace

void SetupImportProgress(QProgressDialog* progress, const QString& label)
{
    progress->setWindowFlags(progress->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    progress->setRange(0, 1000);
    progress->setMinimumWidth(300);
    progress->setMinimumDuration(300);
    progress->setWindowModality(Qt::WindowModal);
    progress->setValue(0);
    progress->setLabelText(label);
    progress->setCancelButton(nullptr);
}

// Maps done/total onto the bar's range of 0 to 1000, so 3 of 12 gives 250. A total of zero leaves
// the bar alone, which also avoids the division when the checked rows have no sizes.
void SetImportProgress(QProgressDialog* progress, quint64 done, quint64 total)
{
    if (!progress || total == 0)
        return;
    progress->setValue(int(qBound(0.0, double(done) / double(total), 1.0) * 1000.0));
}

BundleImportDialog::BundleImportDialog(const QString& bundlePath, QWidget* parent, bool onlyDevices)
    : QDialog(parent), path(bundlePath), devicesOnly(onlyDevices)
{
    setObjectName(S("BundleImportDialog"));
    setWindowTitle(tr("Bundle Import"));
    resize(740, 640);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(S("verticalLayout"));
    verticalLayout->setContentsMargins(8, 4, 8, 4);
    verticalLayout->setSpacing(2);
    const VendorInfoPanel panel = MakeVendorInfoPanel(this);
    saVendorInfo = panel.area;
    wVendorContents = panel.contents;
    verticalLayout_2 = panel.column;
    verticalLayout->addWidget(saVendorInfo);
    tvBundle = new QTreeView(this);
    tvBundle->setObjectName(S("tvBundle"));
    QFont font = tvBundle->font();
    font.setPointSize(12);
    tvBundle->setFont(font);
    tvBundle->setRootIsDecorated(true);
    tvBundle->setUniformRowHeights(false);
    tvBundle->setSortingEnabled(false);
    verticalLayout->addWidget(tvBundle);
    auto* horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(S("horizontalLayout"));
    pbSelectAll = new QPushButton(tr("All"), this);
    pbSelectAll->setObjectName(S("pbSelectAll"));
    pbSelectNone = new QPushButton(tr("None"), this);
    pbSelectNone->setObjectName(S("pbSelectNone"));
    pbImport = new QPushButton(tr("Import"), this);
    pbImport->setObjectName(S("pbImport"));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(S("buttonBox"));
    horizontalLayout->addWidget(pbSelectAll);
    horizontalLayout->addWidget(pbSelectNone);
    horizontalLayout->addWidget(buttonBox);
    verticalLayout->addLayout(horizontalLayout);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Both are children of the dialog and live as long as it does. ParseBundleManifest below reads
    // through them, so they and `state` are set up first.
    reader = new ZipReader(path, this);
    model = new ZipActionModel(this);
    state.reader = reader;
    state.model = model;
    state.parent = parent;
    connect(model, &ZipActionModel::rowChecked, this,
            [this](const QModelIndex& index, bool) { RefreshLinks(ZipActionModel::RowOf(index)); });
    // The icons are sized at one and a half times the tree's font height, so this must follow the
    // font change above.
    model->LoadIcons(int(1.5f * float(QFontMetrics(tvBundle->font()).height())));
    tvBundle->setModel(model);
    const int widths[] = {300, 100, 40, 200};
    for (int column = 0; column < 4; ++column)
        tvBundle->setColumnWidth(column, widths[column]);
    // An unusable bundle does not stop the construction: the parse fails before it adds a row, the
    // warning appears, and the dialog opens with an empty tree.
    usable = ParseBundleManifest();
    if (!usable)
        ShowWarningMessage(tr("Bundle Import"),
                           tr("This file is not a bundle, or it was made by an unsupported version."), false,
                           false, this);
    tvBundle->expandAll();
    ShowVendorInfo();
    connect(pbSelectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(pbSelectNone, &QPushButton::clicked, this, [this] { SelectAll(false); });
    // Adding the button to the box ties its click to accept() before the connection below is made.
    // Qt runs slots in the order of connection, so the dialog is already accepted and hidden when
    // ImportSelected starts. exec() returns only after that handler has ended, which keeps the
    // rows and the reader alive during the import.
    buttonBox->addButton(pbImport, QDialogButtonBox::AcceptRole);
    connect(pbImport, &QPushButton::clicked, this, &BundleImportDialog::ImportSelected);
}

BundleImportDialog::~BundleImportDialog() = default;

void BundleImportDialog::ExecImport(const QString& path, QWidget* parent, bool devicesOnly)
{
    BundleImportDialog dialog(path, parent, devicesOnly);
    dialog.exec();
}

void BundleImportDialog::RefreshLinks(ZipAction* row)
{
    UpdateLinksTo(model, row, S("link-filename"), S("filename"));
}

void BundleImportDialog::SelectAll(bool checked)
{
    ForEachRow(&model->root,
               [&](ZipAction* row)
               {
                   // "done" rows keep their check mark under both buttons. "clone" and "error"
                   // rows start unchecked, but All does check them.
                   if (!row->Flag(S("checkable")) || row->Text(S("status")) == QLatin1String("done"))
                       return;
                   row->values.insert(S("checked"), checked);
                   model->RowChanged(row);
                   RefreshLinks(row);
               });
}

// Each early return comes before the first row is added, so a false result leaves the model
// without rows. Empty bytes count as a parse error and are refused as well.
bool BundleImportDialog::ParseBundleManifest()
{
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(ZipReaderReadEntry(reader, Bundle::ManifestEntry, Bundle::OneMiB), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonValue rootValue = document.object().value(S("KerfwerksSoftware"));
    if (!rootValue.isObject())
        return false;
    const QJsonObject root = rootValue.toObject();
    if (!CheckBundleVersion(root.value(S("version")), this))
        return false;
    if (!root.value(S("manifest")).isArray())
        return false;
    const QJsonArray manifest = root.value(S("manifest")).toArray();
    auto progress = std::make_unique<QProgressDialog>(parentWidget());
    SetupImportProgress(progress.get(), tr("Opening Bundle"));
    const qsizetype n = manifest.size();
    // Counts from 1 so that the bar includes the item being worked on: with four items it shows
    // 250 during the first and 1000 during the last.
    for (qsizetype i = 1; i <= n; ++i)
    {
        SetImportProgress(progress.get(), quint64(i), quint64(n));
        const QJsonValue element = manifest.at(i - 1);
        if (!element.isObject())
            continue;
        ZipAction* row = ZipReaderAction(element.toObject());
        const QString action = row->Text(S("action"));
        // Dropped before the check, so they reserve no destination.
        if (devicesOnly && action != QLatin1String("import-device") &&
            action != QLatin1String("import-cutlib") && action != QLatin1String("import-toollib"))
        {
            // The row has not been handed to the model yet, so it is still owned here.
            delete row;
            continue;
        }
        // The check can reserve a destination in the model, so with equal file names the earlier
        // manifest item gets the plain name and the later one a numbered name.
        const QString status = CheckBundleRow(reader, model, row);
        row->values.insert(S("status"), status);
        row->values.insert(S("checkable"), true);
        // "merge" and "done" rows start checked. A clone is a device that already exists
        // unchanged, so importing it again takes a deliberate tick.
        row->values.insert(S("checked"),
                           status != QLatin1String("clone") && status != QLatin1String("error"));
        QString group = row->Text(S("group"));
        if (group.isEmpty())
            group = S("Ungrouped");
        model->AddRowToGroup(row, group);
    }
    // Runs after the loop because a device row may link to a library row that comes later in the
    // manifest.
    UpdateLinkStatus(model);
    return true;
}

void BundleImportDialog::ImportSelected()
{
    // The progress window belongs to the dialog's parent, since the dialog itself is already
    // hidden when the Import button leads here.
    auto progress = std::make_unique<QProgressDialog>(parentWidget());
    SetupImportProgress(progress.get(), tr("Importing Bundle"));
    quint64 total = 0;
    ForEachRow(&model->root,
               [&](ZipAction* row)
               {
                   // Negative sizes count as zero here and in the second pass, so both sums agree.
                   // Checked rows of 300 and 100 bytes move the bar to 750 and then to 1000.
                   if (row->Flag(S("checked")))
                       total += quint64(qMax(0, row->Value(S("size")).toInt()));
               });
    quint64 imported = 0;
    ForEachRow(&model->root,
               [&](ZipAction* row)
               {
                   if (!row->Flag(S("checked")))
                       return;
                   ImportBundleRow(state, row);
                   imported += quint64(qMax(0, row->Value(S("size")).toInt()));
                   SetImportProgress(progress.get(), imported, total);
               });
    progress.reset();
    // One event covers all imported devices, sent after the last row and once the progress window
    // is gone.
    if (state.devicesChanged)
        LaserEvent::Send(LaserEvent_DeviceListChanged);
    // The Import button accepted the dialog through the button box already.
    if (isVisible() || result() != QDialog::Accepted)
        done(QDialog::Accepted);
}

void BundleImportDialog::ShowVendorInfo()
{
    const QJsonDocument document =
        QJsonDocument::fromJson(ZipReaderReadEntry(reader, Bundle::VendorEntry, Bundle::OneMiB));
    // Without a vendor object the panel is hidden and the tree keeps its place in the layout.
    if (!document.isObject())
    {
        saVendorInfo->hide();
        return;
    }
    BuildVendorView(document.object());
    auto* splitter = new QSplitter(Qt::Vertical, this);
    // Adding the two widgets to the splitter takes them out of the dialog's layout. The splitter
    // then goes in at index 0, above the row of buttons.
    splitter->addWidget(saVendorInfo);
    splitter->addWidget(tvBundle);
    splitter->setSizes({100, 100});
    verticalLayout->insertWidget(0, splitter);
}

void BundleImportDialog::BuildVendorView(const QJsonObject& vendor)
{
    auto* banner = new QLabel(wVendorContents);
    banner->setObjectName(S("vendorBanner"));
    const QImage image = PngBase64ToImage(vendor.value(S("banner_png")).toString());
    if (!image.isNull())
    {
        // Scales to fit 512 x 128 with the proportions kept, so a 1024 x 512 banner becomes 256 x
        // 128. Without a readable picture the label stays empty but is still passed on to the
        // panel.
        const QPixmap pixmap =
            QPixmap::fromImage(image.scaled(512, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        banner->setPixmap(pixmap);
        banner->setMinimumSize(pixmap.size());
    }
    FillVendorInfoPanel(verticalLayout_2, banner, vendor, this);
}
