/*
 * Runs a dock with a tree of open art libraries and a list of the graphics in the selected one.
 * Selecting a tree row sets m_current, and the graphics list is rebuilt from that library's
 * entries. A tree row finds its library by the path in its tooltip, while a graphics row finds its
 * entry by position, so searching hides rows and does not remove them. Edits change the library in
 * memory, then save it, then update the list. When a save fails, the library is loaded again from
 * its file, which drops the unsaved change.
 */
#include "widgets/ArtBrowser.h"

#include "ui_ArtBrowser.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/DocumentHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/ArtLibrary.h"
#include "widgets/FileCommands.h"
#include "widgets/FileDialog.h"

#include <QBuffer>
#include <QCursor>
#include <QDataStream>
#include <QDebug>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QShortcut>
#include <QUrl>

namespace
{
// The format Qt's item views give their own drags. DraggedRows decodes it, and IsOwnGraphicDrag
// also checks the source, because other item views use the same format.
const QString kItemListFormat = QStringLiteral("application/x-qabstractitemmodeldatalist");
// Slider positions 0 to 8 index this table, so the clamp in on_hsIconSize_valueChanged must change
// along with the number of sizes.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 96, 128, 192, 256};
const QColor kHighlight(0xE0, 0xFF, 0xE0);

QImage DecodeThumbnail(const QByteArray& bytes)
{
    // Through an image reader, so the allocation limit of the program holds.
    QByteArray copy = bytes;
    // The buffer works directly on `copy`, which therefore has to outlive the reader. Undecodable
    // bytes give a null image, which AddEntryItem replaces with an icon.
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

// Compares addresses without reading through the pointer, so it can be asked about a library that
// has already been freed.
bool StillOpen(const ArtLibrary* library)
{
    for (int i = 0; i < ArtLibraries::Count(); ++i)
        if (ArtLibraries::At(i) == library)
            return true;
    return false;
}

// The folder without the file name: "/art/trees.kwart" gives "/art".
QString FolderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}
} // namespace

ArtBrowser::ArtBrowser(QWidget* parent) : QDockWidget(parent), ui(std::make_unique<Ui::ArtBrowser>())
{
    RegisterBuiltInResources();
    // setupUi also connects the on_<object>_<signal> slots by name. Renaming a widget in the form
    // or a slot here breaks that connection without a compile error.
    ui->setupUi(this);
    // Nothing is selected yet. The selection slots and SetSelectionAvailable enable these buttons
    // later.
    for (QWidget* button :
         {static_cast<QWidget*>(ui->pbDeleteLibrary), static_cast<QWidget*>(ui->pbDeleteGraphic),
          static_cast<QWidget*>(ui->pbUnloadLibrary), static_cast<QWidget*>(ui->pbAddToProject),
          static_cast<QWidget*>(ui->pbImportFromFile), static_cast<QWidget*>(ui->pbImportFromProject)})
        button->setEnabled(false);
    ui->pbDeleteLibrary->hide();
    // Shows the size set in the form, until the slider first moves.
    ui->lblIconSize->setText(QStringLiteral("%1 x %1").arg(ui->lwContent->iconSize().width()));

    // Drops land on the dock itself, which tells a graphic dragged onto a
    // library row from files dropped on either list; the graphics list only
    // starts drags.
    ui->lwContent->setDragDropMode(QAbstractItemView::DragOnly);
    ui->lwContent->setAcceptDrops(false);
    // Drops on a scroll area reach its viewport first, so the viewport must refuse them too before
    // they can pass up to the dock.
    ui->lwContent->viewport()->setAcceptDrops(false);
    ui->twLibs->setAcceptDrops(false);
    ui->twLibs->viewport()->setAcceptDrops(false);
    setAcceptDrops(true);

    // With WidgetShortcut the key works while the graphics list itself has the focus, so Delete
    // typed in the search box does not remove a graphic.
    new QShortcut(QKeySequence(Qt::Key_Delete), ui->lwContent, this, &ArtBrowser::on_pbDeleteGraphic_clicked,
                  Qt::WidgetShortcut);
    // Ctrl+Delete is a different key sequence from Delete and needs its own shortcut; it deletes
    // without asking.
    new QShortcut(
        QKeySequence(Qt::CTRL | Qt::Key_Delete), ui->lwContent, this,
        [this] { DeleteSelectedGraphic(false); }, Qt::WidgetShortcut);
}

// Defined here because the header just forward-declares Ui::ArtBrowser, and the unique_ptr needs
// the complete type to delete it.
ArtBrowser::~ArtBrowser() = default;

// Goes by the selection, not the current row: a list can have a current row while nothing is
// selected. The result is also the index into m_current->entries.
int ArtBrowser::SelectedGraphic() const
{
    const QList<QListWidgetItem*> selected = ui->lwContent->selectedItems();
    return selected.isEmpty() ? -1 : ui->lwContent->row(selected.first());
}

// An empty search matches everything; otherwise any part of the name counts, so "tree" finds "Oak
// Tree".
bool ArtBrowser::Matches(const QString& entryName) const
{
    return m_search.isEmpty() || entryName.contains(m_search, Qt::CaseInsensitive);
}

// Matches on the path that AddLibraryItem stored in the tooltip. Changing what that tooltip shows
// would break this lookup and the others that read it.
QTreeWidgetItem* ArtBrowser::RowOf(const ArtLibrary* library) const
{
    if (!library)
        return nullptr;
    for (int i = 0; i < ui->twLibs->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* row = ui->twLibs->topLevelItem(i);
        if (row->toolTip(0) == library->path)
            return row;
    }
    return nullptr;
}

bool ArtBrowser::AddLibraryItem(ArtLibrary* library, bool select)
{
    // The index alone is not enough: the entry at that index must be this very object, or no row
    // is made.
    const int index = ArtLibraries::IndexOf(library);
    if (index < 0 || ArtLibraries::At(index) != library)
        return false;
    auto* row = new QTreeWidgetItem(QStringList{library->name});
    row->setToolTip(0, library->path);
    // Keeps the tree in the order of ArtLibraries, which on_leSearch_textChanged relies on. The
    // index is capped at the row count: index 3 with two rows present inserts at 2.
    ui->twLibs->insertTopLevelItem(std::min(index, ui->twLibs->topLevelItemCount()), row);
    if (select)
    {
        // Selecting the row runs on_twLibs_itemSelectionChanged, which makes this library the
        // current one.
        ui->twLibs->setCurrentItem(row);
        row->setSelected(true);
    }
    return true;
}

void ArtBrowser::RefreshContents()
{
    ui->lwContent->clear();
    if (!m_current)
        return;
    for (const ArtLibraryEntry& entry : m_current->entries)
        AddEntryItem(m_current, entry.name, false);
}

void ArtBrowser::ReloadFromPrefs()
{
    // A read into a library may run under this call: the libraries stay
    // until it ended.
    if (FileReadRunning())
    {
        // The dock may be destroyed before the read ends, so the callback holds a QPointer and
        // does nothing once the dock is gone.
        AfterFileRead(
            [browser = QPointer<ArtBrowser>(this)]
            {
                if (browser)
                    browser->ReloadFromPrefs();
            });
        return;
    }
    // Clearing the tree deletes its rows, so the pointer to the highlighted one must go first.
    // Likewise both lists are emptied and m_current reset before CloseAll, so nothing here still
    // refers to a closed library.
    m_highlighted = nullptr;
    ui->twLibs->clear();
    ui->lwContent->clear();
    m_current = nullptr;
    ArtLibraries::CloseAll();
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    for (const QString& path : prefs->ArtLibraries)
    {
        // A path that does not open gets no row. The rows are added unselected, so the user picks
        // the current library afterwards.
        if (ArtLibraries::Open(path))
            AddLibraryItem(ArtLibraries::At(ArtLibraries::IndexOfPath(path)), false);
    }
}

void ArtBrowser::SetSelectionAvailable(bool hasSelection)
{
    // Kept for the context menu, which reads it each time it opens. The import button needs a
    // selected library as well as a selection on the canvas.
    m_hasSelection = hasSelection;
    ui->pbImportFromProject->setEnabled(hasSelection && !ui->twLibs->selectedItems().isEmpty());
}

bool ArtBrowser::IsGraphicsListSource(QObject* object) const
{
    // A drag may name either the list or its viewport as its source, so both are accepted.
    return object && object->isWidgetType() &&
           (object == ui->lwContent || object == ui->lwContent->viewport());
}

QList<int> ArtBrowser::DraggedRows(const QMimeData* data) const
{
    QList<int> rows;
    if (!data || !data->hasFormat(kItemListFormat))
        return rows;
    QByteArray encoded = data->data(kItemListFormat);
    QDataStream stream(&encoded, QIODevice::ReadOnly);
    while (!stream.atEnd())
    {
        int row = -1;
        int column = -1;
        QMap<int, QVariant> roles;
        // Each record holds a row, a column and a map of roles. The map is not used, but it has to
        // be read to reach the next record.
        stream >> row >> column >> roles;
        // A damaged or cut-off record ends the loop; rows read before it are still returned.
        if (stream.status() != QDataStream::Ok)
            break;
        // An item with several columns yields one record per column, so a row is listed once, in
        // the order first met.
        if (!rows.contains(row))
            rows.append(row);
    }
    return rows;
}

bool ArtBrowser::DraggedGraphicData(const QMimeData* data, QByteArray& bytes) const
{
    if (!m_current)
        return false;
    // The dragged rows index into m_current because the graphics list shows that library's
    // entries. Rows that cannot be read are passed over until one can.
    for (const int row : DraggedRows(data))
    {
        if (m_current->ReadShapeData(row, bytes, true))
            return true;
    }
    return false;
}

void ArtBrowser::AddEntryItem(ArtLibrary* library, const QString& entryName, bool scrollTo)
{
    if (!library)
        return;
    // Looked up by name because the entry's position decides where its row goes. An unknown name
    // adds nothing.
    const int index = library->FindEntry(entryName);
    if (index < 0)
        return;
    const ArtLibraryEntry& entry = library->entries.at(index);
    auto* item = new QListWidgetItem(entry.name);
    QByteArray thumbnail;
    // Without a readable thumbnail the item still appears, with its name but no icon or tooltip.
    if (library->ReadThumbnail(index, thumbnail))
    {
        QImage image = DecodeThumbnail(thumbnail);
        if (image.isNull())
            image = QImage(QStringLiteral(":/res/icons/ban-128.png"));
        item->setIcon(QIcon(QPixmap::fromImage(image)));
        const Units& units = GetAppGlobals().units;
        // The tooltip is rich text, so the name is escaped. Passing all values to one arg() call
        // keeps a "%2" inside a name from being taken for a placeholder. A width of 100 with a
        // factor of 0.5 shows as "50.00".
        item->setToolTip(QStringLiteral("<img src=\"data:image/png;base64,%1\"><br>")
                             .arg(QString::fromLatin1(thumbnail.toBase64())) +
                         QStringLiteral("%1 - %2 x %3")
                             .arg(entry.name.toHtmlEscaped(),
                                  QString::number(double(entry.width * units.lengthFactor), 'f', 2),
                                  QString::number(double(entry.height * units.lengthFactor), 'f', 2)));
    }
    ui->lwContent->insertItem(std::min(index, ui->lwContent->count()), item);
    if (scrollTo)
        ui->lwContent->scrollToItem(item);
    // Hiding works through the list the item belongs to, so it has to follow insertItem. The row
    // is kept even when it does not match the search, so positions still agree with the entries.
    item->setHidden(!Matches(entry.name));
}

void ArtBrowser::HighlightLibraryRow(QTreeWidgetItem* row)
{
    // The old row is restored before the new background is stored. Drag moves call this repeatedly
    // for the same row, and the reverse order would save the highlight colour as the row's own
    // background.
    if (m_highlighted)
        m_highlighted->setBackground(0, m_highlightedBackground);
    m_highlighted = nullptr;
    if (!row)
        return;
    m_highlighted = row;
    m_highlightedBackground = row->background(0);
    row->setBackground(0, QBrush(kHighlight));
}

bool ArtBrowser::PromptForName(const QString& title, const QString& prompt, int maxLength, QString& name)
{
    // `name` works both ways: callers pass in a suggestion and read back the answer. They treat
    // false as a cancel.
    return PromptForArtName(MainWindowWidget(), title, prompt, maxLength, name);
}

void ArtBrowser::ReportAndReload(ArtLibrary* library, const QString& text)
{
    ShowCriticalMessage(tr("Could not update library"), text, false, false, this);
    // Loading replaces the entries in memory, so unsaved changes are dropped. If this library is
    // shown, the list is rebuilt and earlier QListWidgetItem pointers become invalid.
    library->Load(library->path);
    if (library == m_current)
        RefreshContents();
}

// After false the caller must return without using list items it fetched earlier, because the
// reload may have deleted them.
bool ArtBrowser::SaveOrReload(ArtLibrary* library)
{
    if (library->Save())
        return true;
    ReportAndReload(library,
                    tr("The library '%1' could not be written. Its graphics were read again from the "
                       "file.")
                        .arg(library->path));
    return false;
}

// --- slots ---

void ArtBrowser::on_hsIconSize_valueChanged(int value)
{
    // Position 5 picks 96, for example, and the label reads "96 x 96". Values outside the table
    // use its nearest end.
    const int size = kIconSizes[std::clamp(value, 0, 8)];
    ui->lblIconSize->setText(QStringLiteral("%1 x %1").arg(size));
    ui->lwContent->setIconSize(QSize(size, size));
}

void ArtBrowser::on_twLibs_itemSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = ui->twLibs->selectedItems();
    // m_current has to be set before RefreshContents, which reads it. With no row selected it
    // becomes null and the graphics list stays empty.
    m_current = selected.isEmpty() ? nullptr : ArtLibraries::Find(selected.first()->toolTip(0));
    const bool any = !selected.isEmpty();
    ui->pbUnloadLibrary->setEnabled(any);
    ui->pbImportFromFile->setEnabled(any);
    ui->pbDeleteLibrary->setEnabled(any);
    RefreshContents();
}

void ArtBrowser::on_pbNewLibrary_clicked()
{
    AppPrefs* prefs = GetAppPrefs();
    QString folder = prefs ? prefs->LastArtLibraryPath : QString();
    if (folder.isEmpty())
        folder = DocumentsFolder();
    const QStringList chosen =
        FileDialog::GetFileNameSingleFilter(this, tr("Create new Library"), tr("Art Library Files (*.kwart)"),
                                            folder, FileDialog_Save, QString(), QStringLiteral("kwart"));
    const QString path = chosen.value(0);
    if (path.isEmpty())
        return;
    // Remembered as soon as a file is chosen, even if creating the library then fails.
    if (prefs)
        prefs->LastArtLibraryPath = FolderOf(path);
    if (ArtLibraries::IndexOfPath(path) >= 0)
        return;
    auto library = std::make_unique<ArtLibrary>();
    // The unique_ptr keeps ownership until Insert succeeds, so a failure at either step frees the
    // new library. After that, release() leaves it to ArtLibraries.
    if (!library->Create(path) || !ArtLibraries::Insert(library.get()))
        return;
    AddLibraryItem(library.release(), true);
}

void ArtBrowser::on_pbLoadLibrary_clicked()
{
    int filter = 0;
    const QStringList chosen =
        RunFileDialog(this, tr("Open Art Library"), {tr("Art Library Files (*.kwart)")}, filter, QString(),
                      FileDialog_OpenMany);
    if (chosen.isEmpty())
        return;
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->LastArtLibraryPath = FolderOf(chosen.last());
    for (const QString& path : chosen)
    {
        // Each library opened here is selected in turn, so the last one ends up current.
        if (!path.isEmpty() && ArtLibraries::Open(path))
            AddLibraryItem(ArtLibraries::At(ArtLibraries::IndexOfPath(path)), true);
    }
}

void ArtBrowser::on_pbUnloadLibrary_clicked()
{
    // A running file read may still be using a library, so unloading is refused with a message
    // instead of being postponed as in ReloadFromPrefs.
    if (FileReadRunning())
    {
        if (DocumentHooks* window = GetDocumentHooks())
            window->QueueMessage(tr("A file is still being read"), 0);
        return;
    }
    const QList<QTreeWidgetItem*> selected = ui->twLibs->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* row = selected.first();
    // Copied because the row, and its tooltip with it, is deleted before Close needs the path.
    const QString path = row->toolTip(0);
    if (m_highlighted == row)
        m_highlighted = nullptr;
    // The list lets go of the library before it is freed.
    m_current = nullptr;
    ui->lwContent->clear();
    delete row;
    ArtLibraries::Close(path);
}

void ArtBrowser::on_pbDeleteLibrary_clicked() {}

void ArtBrowser::on_pbAddToProject_clicked()
{
    if (!m_current)
        return;
    QByteArray document;
    // The button and a double click both come here. If the graphic cannot be read, nothing is
    // pasted; otherwise it is placed at the centre of the view.
    if (!m_current->ReadShapeData(ui->lwContent->currentRow(), document, true))
        return;
    if (DocumentHooks* window = GetDocumentHooks())
        window->PasteShapeDocument(document, true, true, window->ViewCenter());
}

void ArtBrowser::on_pbImportFromProject_clicked()
{
    AddSelectionToLibrary();
}

void ArtBrowser::AddSelectionToLibrary()
{
    ArtLibrary* library = m_current;
    if (!library)
        return;
    const Project* project = GetCurrentProject();
    // Suggests the project's file name without its last suffix: "logo.v2.abc" gives "logo.v2".
    // Without a project the prompt starts empty.
    QString entryName = project ? QFileInfo(project->filePath).completeBaseName() : QString();
    if (!PromptForName(tr("Enter a name for your graphic"), tr("Name:"), ArtLibrary::NameLength, entryName))
        return;
    // Cut to the stored form before the lookup, so that a long name is compared as it would be
    // saved.
    entryName = ArtLibrary::CutName(entryName);
    const int existing = library->FindEntry(entryName);
    if (existing >= 0)
    {
        if (!ShowWarningMessage(tr("Entry already exists"),
                                tr("A graphic with this name already exists - would you like to replace it?"),
                                true, false, this))
            return;
        // Only in memory: the old graphic stays in the file until the new
        // one is saved in its place.
        library->RemoveEntry(existing);
    }
    // If adding or saving fails, the reload also brings back an entry removed above for
    // replacement, because the file still holds it.
    if (!library->AddShapes(CurrentSelection(), entryName) || !library->Save())
    {
        ReportAndReload(library, tr("The selected shapes could not be added to your Art Library"));
        return;
    }
    RefreshContents();
    // Looked up again after the rebuild, since the new entry's position is not known beforehand.
    const int index = library->FindEntry(entryName);
    if (QListWidgetItem* item = ui->lwContent->item(index))
    {
        ui->lwContent->scrollToItem(item);
        ui->lwContent->setCurrentItem(item);
    }
}

void ArtBrowser::on_pbImportFromFile_clicked()
{
    AppPrefs* prefs = GetAppPrefs();
    int filter = 0;
    const QStringList chosen = RunFileDialog(this, tr("Import Files"), BuildImportFileFilters(), filter,
                                             prefs ? prefs->LastImportPath : QString(), FileDialog_OpenMany);
    if (chosen.isEmpty())
        return;
    if (prefs)
        prefs->LastImportPath = FolderOf(chosen.first());
    ImportFiles(chosen);
}

void ArtBrowser::ImportFiles(const QStringList& paths)
{
    ArtLibrary* library = m_current;
    if (!library || paths.isEmpty())
        return;
    QProgressDialog progress(this);
    progress.setRange(0, int(paths.size()));
    progress.setMinimumDuration(100);
    for (qsizetype i = 0; i < paths.size(); ++i)
    {
        progress.setLabelText(tr("Importing %1...").arg(QFileInfo(paths.at(i)).completeBaseName()));
        progress.setValue(int(i + 1));
        library->ImportFile(paths.at(i));
        // Lets the dialog repaint and take a click on Cancel. Other events run too, so the library
        // may be closed or another one selected in the meantime.
        QCoreApplication::processEvents();
        // The events may have closed the library.
        if (!StillOpen(library))
            return;
        // Saving in batches limits how much waits in memory. With 10 MiB pending after one file
        // nothing is saved; at 20 MiB after the next, the 16 MiB threshold is passed and the
        // library is written.
        if (library->PendingSize() > ImportSaveThreshold && !SaveOrReload(library))
            break;
        if (progress.wasCanceled())
            break;
    }
    // Also reached after Cancel, so the files imported up to then are kept.
    if (library->PendingSize() != 0)
        SaveOrReload(library);
    // The user may have selected another library during the import; then the list shows that one
    // and needs no rebuild.
    if (library == m_current)
        RefreshContents();
}

void ArtBrowser::on_pbDeleteGraphic_clicked()
{
    // Holding Ctrl while clicking the button skips the question. The Delete key and the context
    // menu also come through here.
    DeleteSelectedGraphic(!(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier));
}

void ArtBrowser::DeleteSelectedGraphic(bool ask)
{
    ArtLibrary* library = m_current;
    const int row = SelectedGraphic();
    if (!library || row < 0)
        return;
    QListWidgetItem* item = ui->lwContent->item(row);
    if (ask &&
        !ShowWarningMessage(tr("Delete Graphic?", "window title for deleting a graphic from the library"),
                            tr("Are you sure you want to delete '%1' from the library?").arg(item->text()),
                            true, false, this))
        return;
    // The entry goes first, then the file, then the row. If the save fails, the reload has rebuilt
    // the list and `item` is gone, so the return must come before the delete.
    if (!library->RemoveEntry(row) || !SaveOrReload(library))
        return;
    delete item;
}

void ArtBrowser::on_lwContent_itemSelectionChanged()
{
    const int row = SelectedGraphic();
    const int current = ui->lwContent->currentRow();
    // Entries are removed before their rows, so the current row can briefly lie past the last
    // entry; the range check covers that.
    if (m_current && current >= 0 && current < m_current->entries.size() && row >= 0)
    {
        const ArtLibraryEntry& entry = m_current->entries.at(current);
        const Units& units = GetAppGlobals().units;
        // Placeholder %4, the unit, is used twice: a name "Leaf", sizes 12.5 and 8 and the unit
        // "mm" give "Leaf - 12.5mm x 8mm".
        ui->lblInfo->setText(
            QStringLiteral("%1 - %2%4 x %3%4")
                .arg(entry.name, QString::number(double(entry.width * units.lengthFactor), 'g', 6),
                     QString::number(double(entry.height * units.lengthFactor), 'g', 6), units.lengthAbbrev));
    }
    else
    {
        ui->lblInfo->setText(QString());
    }
    ui->pbDeleteGraphic->setEnabled(row >= 0);
    ui->pbAddToProject->setEnabled(row >= 0);
}

void ArtBrowser::on_lwContent_itemDoubleClicked(QListWidgetItem*)
{
    on_pbAddToProject_clicked();
}

void ArtBrowser::on_lwContent_customContextMenuRequested(const QPoint&)
{
    QMenu menu(this);
    QAction* add = menu.addAction(tr("Add Selection to Library", "Add the selected graphics to the library"));
    add->setEnabled(m_hasSelection);
    const bool graphic = SelectedGraphic() >= 0;
    QAction* rename = menu.addAction(tr("Rename", "rename graphic in the library"));
    rename->setEnabled(graphic);
    menu.addSeparator();
    QAction* remove = menu.addAction(tr("Delete", "delete a graphic from the library"));
    remove->setEnabled(graphic);
    // exec returns null when the menu is dismissed, which matches none of the actions below.
    QAction* chosen = menu.exec(QCursor::pos());
    if (chosen == add)
        AddSelectionToLibrary();
    else if (chosen == rename)
        RenameSelectedGraphic();
    else if (chosen == remove)
        on_pbDeleteGraphic_clicked();
}

void ArtBrowser::RenameSelectedGraphic()
{
    ArtLibrary* library = m_current;
    const int row = SelectedGraphic();
    if (!library || row < 0)
        return;
    QString entryName = library->entries.at(row).name;
    if (!PromptForName(tr("Enter a name for your graphic"), tr("Name:"), ArtLibrary::NameLength, entryName))
        return;
    entryName = ArtLibrary::CutName(entryName);
    // A name already in use is turned down without a message. An unchanged name ends here too,
    // since the entry finds itself.
    if (library->FindEntry(entryName) >= 0)
        return;
    int newIndex = -1;
    if (!library->RenameEntry(row, entryName, &newIndex) || !SaveOrReload(library))
        return;
    // The old row must go before the new one is inserted. Moving row 1 of five to index 3 leaves
    // four rows and inserts at 3, as intended; inserting first would leave the graphic at row 2
    // after the deletion.
    delete ui->lwContent->item(row);
    AddEntryItem(library, entryName, true);
    ui->lwContent->setCurrentRow(newIndex);
}

void ArtBrowser::on_leSearch_textChanged(const QString& text)
{
    // Stored first, because Matches reads m_search for both the libraries and the graphics below.
    m_search = text;
    const int libraries = ArtLibraries::Count();
    for (int i = 0; i < libraries; ++i)
    {
        const ArtLibrary* library = ArtLibraries::At(i);
        bool any = false;
        for (const ArtLibraryEntry& entry : library->entries)
            any = any || Matches(entry.name);
        QTreeWidgetItem* row = ui->twLibs->topLevelItem(i);
        // Tree row i should belong to library i. The path confirms it, and a row that differs is
        // left as it is.
        if (!row || row->toolTip(0) != library->path)
        {
            if (DebugLogEnabled)
                qDebug() << "lib not found:" << i << "of" << libraries;
            continue;
        }
        // A library stays visible if at least one of its graphics matches.
        row->setHidden(!any);
    }
    if (!m_current)
        return;
    const int count = int(m_current->entries.size());
    for (int i = 0; i < count; ++i)
    {
        QListWidgetItem* item = ui->lwContent->item(i);
        if (!item)
        {
            if (DebugLogEnabled)
                qDebug() << "pItem not found:" << i << "of" << count << "in lib" << m_current->name;
            continue;
        }
        item->setHidden(!Matches(m_current->entries.at(i).name));
    }
}

// --- drag and drop ---

QObject* ArtBrowser::DragSource(const QDropEvent* event) const
{
    return event->source();
}

bool ArtBrowser::IsOwnGraphicDrag(const QDropEvent* event) const
{
    // The format alone would also accept drags from other item views. Since the rows index into
    // m_current, the drag must come from this graphics list.
    return event->mimeData() && event->mimeData()->hasFormat(kItemListFormat) &&
           IsGraphicsListSource(DragSource(event));
}

QTreeWidgetItem* ArtBrowser::LibraryRowAt(const QPoint& position) const
{
    QWidget* viewport = ui->twLibs->viewport();
    // `position` is in dock coordinates, but itemAt expects those of the viewport. Using the
    // viewport also leaves out the tree's header.
    const QPoint at = viewport->mapFrom(this, position);
    if (!viewport->rect().contains(at))
        return nullptr;
    return ui->twLibs->itemAt(at);
}

bool ArtBrowser::OverGraphicsList(const QPoint& position) const
{
    return ui->lwContent->rect().contains(ui->lwContent->mapFrom(this, position));
}

void ArtBrowser::dragEnterEvent(QDragEnterEvent* event)
{
    if (DebugLogEnabled && event->mimeData())
        for (const QString& format : event->mimeData()->formats())
            qDebug() << "ArtBrowser drag format:" << format;
    // Decides by the kind of data alone; dragMoveEvent then decides by position whether a drop is
    // possible there.
    if (IsOwnGraphicDrag(event) || (event->mimeData() && event->mimeData()->hasUrls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ArtBrowser::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (IsOwnGraphicDrag(event))
    {
        QTreeWidgetItem* row = LibraryRowAt(at);
        // The library the graphic comes from is no target, so its row is neither highlighted nor
        // accepted.
        if (row && row != RowOf(m_current))
        {
            HighlightLibraryRow(row);
            event->setDropAction((event->modifiers() & Qt::ShiftModifier) ? Qt::CopyAction : Qt::MoveAction);
            event->accept();
        }
        else
        {
            HighlightLibraryRow(nullptr);
            event->setDropAction(Qt::IgnoreAction);
            event->ignore();
        }
        return;
    }
    if (event->mimeData() && event->mimeData()->hasUrls())
    {
        // Files are welcome over the library tree even with no current library, because library
        // files can be opened there. Over the graphics list a library must be selected to import
        // into.
        const bool overLibraries = ui->twLibs->rect().contains(ui->twLibs->mapFrom(this, at));
        if ((OverGraphicsList(at) && m_current) || overLibraries)
        {
            event->setDropAction(Qt::CopyAction);
            event->accept();
            return;
        }
    }
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

void ArtBrowser::dragLeaveEvent(QDragLeaveEvent* event)
{
    // A drag that leaves brings no drop event, so the highlight has to be removed here as well.
    HighlightLibraryRow(nullptr);
    QDockWidget::dragLeaveEvent(event);
}

void ArtBrowser::dropEvent(QDropEvent* event)
{
    HighlightLibraryRow(nullptr);
    const QPoint at = event->position().toPoint();
    if (IsOwnGraphicDrag(event))
    {
        QTreeWidgetItem* row = LibraryRowAt(at);
        ArtLibrary* source = m_current;
        ArtLibrary* target = row ? ArtLibraries::Find(row->toolTip(0)) : nullptr;
        const QList<int> rows = DraggedRows(event->mimeData());
        // Dropping on the source library or on empty space in the tree changes nothing.
        if (!source || !target || target == source || rows.isEmpty())
        {
            event->ignore();
            return;
        }
        const bool move = !(event->modifiers() & Qt::ShiftModifier);
        const int dragged = rows.first();
        // The copy is made before anything is removed, so a failed copy leaves the source as it
        // was. Just the first dragged row is handled.
        if (target->CopyEntryFrom(*source, dragged))
        {
            // The row is deleted after the source has been saved without the entry. If that save
            // fails, the reload restores the entry and the graphic is then in both libraries.
            if (move && source->RemoveEntry(dragged) && SaveOrReload(source))
                delete ui->lwContent->item(dragged);
        }
        else if (!target->additions.isEmpty())
        {
            // Copied in memory, but the save failed.
            ReportAndReload(target,
                            tr("The library '%1' could not be written. Its graphics were read again from "
                               "the file.")
                                .arg(target->path));
        }
        // Copy for the list the drag came from: the move is done here.
        event->setDropAction(Qt::CopyAction);
        // accept() keeps the action set just above; acceptProposedAction() would put back the
        // proposed one, which may be a move.
        event->accept();
        return;
    }
    if (!event->mimeData() || !event->mimeData()->hasUrls())
    {
        event->ignore();
        return;
    }
    QStringList drawings;
    QStringList libraries;
    for (const QUrl& url : event->mimeData()->urls())
    {
        if (!url.isLocalFile())
            continue;
        const QString file = url.toLocalFile();
        // Compared in lower case, so "TREES.KWART" counts as a library too. Anything else is taken
        // for a drawing.
        if (file.toLower().endsWith(QLatin1String(".kwart")))
            libraries.append(file);
        else
            drawings.append(file);
    }
    // The place decides what is used: over the graphics list the drawings are imported, over the
    // tree the libraries are opened. Files of the other kind are left out.
    if (OverGraphicsList(at) && m_current)
    {
        ImportFiles(drawings);
    }
    else if (ui->twLibs->rect().contains(ui->twLibs->mapFrom(this, at)))
    {
        for (const QString& path : libraries)
            if (ArtLibraries::Open(path))
                AddLibraryItem(ArtLibraries::At(ArtLibraries::IndexOfPath(path)), true);
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
