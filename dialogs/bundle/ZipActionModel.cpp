/*
 * Keeps a bundle dialog's rows as a tree of key-value bags and answers Qt's views from it. Each
 * index carries its row's pointer, and the hidden root stands for the invalid index. Rows enter
 * through AddRow, which takes ownership, and deleting a node frees everything below it. Writing a
 * row's values tells views nothing; RowChanged does that. Writer rows also carry a callback that
 * stores their entry in the archive.
 */
#include "dialogs/bundle/ZipActionModel.h"

#include "dialogs/bundle/ZipArchive.h"

#include "CoreGui/laser/ProtocolRegistry.h"

#include <QFileInfo>
#include <QIcon>
#include <QPixmap>

// Frees the whole subtree but does not take the row out of its parent's list: whoever deletes a
// single row of a tree must remove it there first.
ZipAction::~ZipAction()
{
    ClearChildren();
}

void ZipAction::ClearChildren()
{
    // The list is emptied before the deletes, so while a child is being destroyed its parent no
    // longer lists it.
    const QList<ZipAction*> old = children;
    children.clear();
    for (ZipAction* child : old)
        delete child;
}

int ZipAction::Position() const
{
    if (!parent)
        return 0;
    return int(parent->children.indexOf(const_cast<ZipAction*>(this)));
}

// --- walks ---

void ForEachRow(ZipAction* node, const std::function<void(ZipAction*)>& visit)
{
    if (!node)
        return;
    // The list is walked live: `visit` may change values or fill the visited row's own children,
    // which are then walked too, but must not add or remove that row's siblings.
    for (ZipAction* child : node->children)
    {
        visit(child);
        ForEachRow(child, visit);
    }
}

// Returns the first match, a row before its children, or null. A row lacking the key compares as
// an invalid QVariant, so an invalid `value` would match it; the callers here first check that
// they have a value.
ZipAction* FindRow(ZipAction* node, const QString& key, const QVariant& value)
{
    if (!node)
        return nullptr;
    for (ZipAction* child : node->children)
    {
        if (child->values.value(key) == value)
            return child;
        if (ZipAction* found = FindRow(child, key, value))
            return found;
    }
    return nullptr;
}

void CollectRows(ZipAction* node, const QString& key, const QVariant& value, QList<ZipAction*>& out)
{
    ForEachRow(node,
               [&](ZipAction* row)
               {
                   if (row->values.value(key) == value)
                       out.append(row);
               });
}

void UpdateLinkStatus(ZipActionModel* model)
{
    ForEachRow(&model->root,
               [model](ZipAction* row)
               {
                   const QString link = row->Text(QStringLiteral("link-filename"));
                   if (link.isEmpty())
                       return;
                   // When two rows share a "filename", the first in the walk decides. No view is
                   // notified, so a caller with a view open has to announce the rows itself.
                   if (ZipAction* target = FindRow(&model->root, QStringLiteral("filename"), link))
                       row->values.insert(QStringLiteral("link-checked"), target->Flag(QStringLiteral("checked")));
               });
}

void UpdateLinksTo(ZipActionModel* model, ZipAction* row, const QString& linkKey, const QString& identityKey)
{
    if (!model || !row)
        return;
    const QVariant identity = row->Value(identityKey);
    // Without an identity every unlinked row would match.
    if (identity.toString().isEmpty())
        return;
    // Matches are gathered before the first change is announced, so slots run by dataChanged do
    // not act in the middle of the tree walk.
    QList<ZipAction*> linked;
    CollectRows(&model->root, linkKey, identity, linked);
    for (ZipAction* other : linked)
    {
        other->values.insert(QStringLiteral("link-checked"), row->Flag(QStringLiteral("checked")));
        model->RowChanged(other);
    }
}

// --- writer rows ---

ZipWriterAction* ZipWriterDataAction(const QString& name, const QString& fileName, const QString& description,
                                     const QByteArray& data)
{
    // The caller owns the row until AddRow takes it. The "id" comes from the name, so AddRow
    // refuses a second data row of that name, even one with other bytes.
    auto* row = new ZipWriterAction;
    row->values.insert(QStringLiteral("id"), QStringLiteral("data:") + name);
    row->values.insert(QStringLiteral("class"), QStringLiteral("writer"));
    row->values.insert(QStringLiteral("name"), name);
    row->values.insert(QStringLiteral("source"), fileName);
    row->values.insert(QStringLiteral("filename"), fileName);
    row->values.insert(QStringLiteral("size"), qint64(data.size()));
    row->values.insert(QStringLiteral("desc"), description);
    row->values.insert(QStringLiteral("checkable"), true);
    row->values.insert(QStringLiteral("checked"), true);
    // The callback holds the bytes itself, so the caller's array may go away. The entry name is
    // read from the row when the callback runs, so a "filename" changed after creation is the one
    // used.
    row->write = [data](ZipWriter* writer, QMap<QString, QVariant>& values)
    { return writer->AddData(values.value(QStringLiteral("filename")).toString(), data); };
    return row;
}

// The path as given is the identity, so two spellings of one path make two rows. Size and date are
// taken now for display; the file is opened only when the callback runs.
ZipWriterAction* ZipWriterFileAction(const QString& path, const QString& description)
{
    const QFileInfo info(path);
    auto* row = new ZipWriterAction;
    row->values.insert(QStringLiteral("id"), QStringLiteral("file:") + path);
    row->values.insert(QStringLiteral("class"), QStringLiteral("writer"));
    row->values.insert(QStringLiteral("path"), path);
    row->values.insert(QStringLiteral("name"), info.baseName());
    row->values.insert(QStringLiteral("source"), info.fileName());
    row->values.insert(QStringLiteral("filename"), info.fileName());
    row->values.insert(QStringLiteral("size"), qint64(info.size()));
    row->values.insert(QStringLiteral("modified"), info.lastModified());
    row->values.insert(QStringLiteral("desc"), description);
    row->values.insert(QStringLiteral("checkable"), true);
    row->values.insert(QStringLiteral("checked"), true);
    row->write = [path](ZipWriter* writer, QMap<QString, QVariant>& values)
    { return writer->AddFile(values.value(QStringLiteral("filename")).toString(), path); };
    return row;
}

// --- model ---

ZipActionModel::ZipActionModel(QObject* parent) : QAbstractItemModel(parent)
{
}

ZipActionModel::~ZipActionModel() = default;

// Works only for indexes this model made, and only while the row lives: an index kept after its
// row was deleted holds a dangling pointer.
ZipAction* ZipActionModel::RowOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<ZipAction*>(index.internalPointer()) : nullptr;
}

QModelIndex ZipActionModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex tests against rowCount and columnCount, so at() below stays in range and a parent
    // in columns 1 to 3 yields nothing.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    const ZipAction* node = parent.isValid() ? RowOf(parent) : &root;
    return createIndex(row, column, node->children.at(row));
}

QModelIndex ZipActionModel::parent(const QModelIndex& index) const
{
    ZipAction* row = RowOf(index);
    // Rows directly under the root report no parent. Handing out an index for the root would show
    // views a level that index() never produces.
    if (!row || !row->parent || row->parent == &root)
        return QModelIndex();
    return createIndex(row->parent->Position(), 0, row->parent);
}

QModelIndex ZipActionModel::sibling(int row, int column, const QModelIndex& idx) const
{
    return index(row, column, parent(idx));
}

int ZipActionModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const ZipAction* node = parent.isValid() ? RowOf(parent) : &root;
    return int(node->children.size());
}

int ZipActionModel::columnCount(const QModelIndex& parent) const
{
    (void)parent;
    return 4;
}

bool ZipActionModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return true;
    if (parent.column() != 0)
        return false;
    return !RowOf(parent)->children.isEmpty();
}

QString ZipActionModel::NotesText(const ZipAction* row) const
{
    // A link outranks the status: a "done" row linked to "Oak" with the note "new" shows "Oak -
    // new", not "already done".
    if (row->Has(QStringLiteral("link-name")))
    {
        // A note still shows beside the link.
        const QString note = row->Text(QStringLiteral("note"));
        const QString link = row->Text(QStringLiteral("link-name"));
        return note.isEmpty() ? link : link + QStringLiteral(" - ") + note;
    }
    const QString status = row->Text(QStringLiteral("status"));
    if (status == QLatin1String("done"))
        return tr("already done");
    if (status == QLatin1String("error"))
        return tr("error");
    return row->Text(QStringLiteral("note"));
}

QVariant ZipActionModel::data(const QModelIndex& index, int role) const
{
    const ZipAction* row = RowOf(index);
    if (!row)
        return QVariant();
    const int column = index.column();
    switch (role)
    {
    case Qt::DisplayRole:
        if (column == 0)
            return row->Text(QStringLiteral("name"));
        if (column == 1)
        {
            // A row without a size, such as a group, shows its notes here as well as in column 3.
            // A size of 1536 reads "1.50 kB" in an English locale, as the traditional format
            // divides by 1024.
            if (row->Has(QStringLiteral("size")))
                return locale.formattedDataSize(row->Value(QStringLiteral("size")).toLongLong(), 2,
                                                QLocale::DataSizeTraditionalFormat);
            return NotesText(row);
        }
        if (column == 3)
            return NotesText(row);
        return QVariant();
    case Qt::DecorationRole:
        if (column == 0)
        {
            // The row's own picture wins over its icon key. "default" stands in only for a missing
            // key; a key that `icons` lacks gives no picture.
            if (row->Has(QStringLiteral("icon-pixmap")))
                return row->Value(QStringLiteral("icon-pixmap"));
            const QString key =
                row->Has(QStringLiteral("icon")) ? row->Text(QStringLiteral("icon")) : QStringLiteral("default");
            return icons.value(key);
        }
        if (column == 3 && row->Has(QStringLiteral("link-name")))
            return icons.value(QStringLiteral("filetype:material-library"));
        return QVariant();
    case Qt::ToolTipRole:
        return column == 0 ? row->Value(QStringLiteral("desc")) : QVariant();
    case Qt::TextAlignmentRole:
        if (column < 0 || column > 3)
            return QVariant();
        return int((column == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        if (column == 0 && row->Flag(QStringLiteral("checkable")))
            return row->Flag(QStringLiteral("checked")) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

bool ZipActionModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    ZipAction* row = RowOf(index);
    if (!row || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    const bool state = value.toInt() == Qt::Checked;
    row->values.insert(QStringLiteral("checked"), state);
    // Sent after the value is stored, so a slot that reads the row, for instance through
    // UpdateLinksTo, finds the new state.
    emit rowChecked(index, state);
    return true;
}

QVariant ZipActionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    (void)orientation;
    if (role == Qt::DisplayRole)
    {
        switch (section)
        {
        case 0:
            return tr("Name");
        case 1:
            return tr("Size");
        case 2:
            return QString();
        case 3:
            return tr("Notes");
        default:
            return QVariant();
        }
    }
    if (role == Qt::TextAlignmentRole && section == 1)
        return int(Qt::AlignRight);
    return QVariant();
}

Qt::ItemFlags ZipActionModel::flags(const QModelIndex& index) const
{
    const ZipAction* row = RowOf(index);
    if (!row)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable;
    // Columns 0 to 2 are disabled once a row is "done", which also keeps the user from toggling
    // its box. Column 3 ignores the status and follows the linked row's check.
    if (index.column() <= 2)
    {
        if (row->Text(QStringLiteral("status")) != QLatin1String("done"))
            f |= Qt::ItemIsEnabled;
    }
    else if (row->Flag(QStringLiteral("link-checked")))
        f |= Qt::ItemIsEnabled;
    if (index.column() == 0 && row->Flag(QStringLiteral("checkable")))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QModelIndex ZipActionModel::IndexOf(ZipAction* row, int column) const
{
    if (!row || row == &root || !row->parent)
        return QModelIndex();
    const int position = row->Position();
    if (position < 0)
        return QModelIndex();
    return createIndex(position, column, row);
}

QModelIndex ZipActionModel::AddRow(const QModelIndex& parent, ZipAction* row)
{
    if (!row)
        return QModelIndex();
    // The search covers the whole tree, not just this parent. After a refusal the caller must not
    // touch `row` again, since it has been deleted.
    if (row->Has(QStringLiteral("id")) && FindRow(&root, QStringLiteral("id"), row->Value(QStringLiteral("id"))))
    {
        delete row;
        return QModelIndex();
    }
    ZipAction* node = parent.isValid() ? RowOf(parent) : &root;
    const int position = int(node->children.size());
    // Views must hear of the range before the list changes and of the end after it. The row goes
    // last, so its siblings keep their positions, and children it already has come in with it.
    beginInsertRows(parent, position, position);
    row->parent = node;
    node->children.append(row);
    endInsertRows();
    return createIndex(position, 0, row);
}

QModelIndex ZipActionModel::AddRowToGroup(ZipAction* row, const QString& group)
{
    ZipAction* groupRow = nullptr;
    for (ZipAction* top : root.children)
    {
        if (top->Text(QStringLiteral("class")) == QLatin1String("group") &&
            top->Text(QStringLiteral("group")) == group)
        {
            groupRow = top;
            break;
        }
    }
    if (!groupRow)
    {
        groupRow = new ZipAction;
        groupRow->values.insert(QStringLiteral("class"), QStringLiteral("group"));
        groupRow->values.insert(QStringLiteral("group"), group);
        groupRow->values.insert(QStringLiteral("name"), group);
        groupRow->values.insert(QStringLiteral("icon"), QStringLiteral("group"));
        // The new group row has no "id", so AddRow cannot refuse and delete it, and the pointer
        // stays good for IndexOf below.
        AddRow(QModelIndex(), groupRow);
    }
    return AddRow(IndexOf(groupRow), row);
}

// Announces all four columns, because one change can show in several: the check in column 0, the
// notes in 1 and 3, the link's state in 3. A row outside the tree is ignored.
void ZipActionModel::RowChanged(ZipAction* row)
{
    const QModelIndex first = IndexOf(row, 0);
    if (first.isValid())
        emit dataChanged(first, IndexOf(row, 3));
}

void ZipActionModel::ClearRows()
{
    // With no rows the last position would be -1, which is not a range beginRemoveRows accepts.
    if (root.children.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(root.children.size()) - 1);
    root.ClearChildren();
    endRemoveRows();
}

void ZipActionModel::LoadIcons(int size)
{
    static const char* const table[][2] = {
        {"default", ":/res/icons/kerfwerks-square-256.png"},
        {"filetype:preferences", ":/res/icons/kerfwerks-square-256.png"},
        {"filetype:art-library", ":/res/icons/filetype-art-library-256.png"},
        {"filetype:material-library", ":/res/icons/filetype-material-library-256.png"},
        {"filetype:tool-library", ":/res/icons/filetype-bit-library-256.png"},
        {"filetype:image-presets", ":/res/icons/filetype-image-presets-256.png"},
        {"filetype:materialtest-presets", ":/res/icons/filetype-materialtest-presets-256.png"},
        {"filetype:hotkeys", ":/res/icons/filetype-hotkeys-256.png"},
    };
    const int side = qMax(1, size);
    for (const auto& entry : table)
    {
        const QPixmap picture =
            QIcon(QString::fromLatin1(entry[1])).pixmap(QSize(side, side), QIcon::Normal, QIcon::Off);
        if (!picture.isNull())
            icons.insert(QString::fromLatin1(entry[0]), picture);
    }
    for (ProtocolDescriptor* type = ProtocolDescriptor::First(); type; type = type->Next())
    {
        const QPixmap picture(type->icon);
        if (picture.isNull())
            continue;
        // Scaling by height keeps the proportions: a 200 by 100 picture at side 32 becomes 64 by
        // 32.
        icons.insert(QStringLiteral("protocol:") + type->name,
                     picture.scaledToHeight(side, Qt::SmoothTransformation));
    }
}
