#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>

class ZipWriter;

// One row of a bundle dialog: a bag of named values with its child rows.
// Keys the model reads: "name", "size", "desc", "icon", "icon-pixmap",
// "checkable", "checked", "status", "note", "link-name", "link-checked",
// "group" and "id".
class ZipAction
{
public:
    ZipAction() = default;
    virtual ~ZipAction();
    ZipAction(const ZipAction&) = delete;
    ZipAction& operator=(const ZipAction&) = delete;

    // Destroys every child; no model notification (the caller brackets it).
    void ClearChildren();
    // Position among the parent's children: -1 when not there, 0 without a
    // parent.
    int Position() const;

    QVariant Value(const QString& key) const { return values.value(key); }
    QString Text(const QString& key) const { return values.value(key).toString(); }
    bool Flag(const QString& key) const { return values.value(key).toBool(); }
    bool Has(const QString& key) const { return values.contains(key); }

    QMap<QString, QVariant> values;
    ZipAction* parent = nullptr;
    QList<ZipAction*> children;
};

// An export row that stores its own entry; the callback answers whether
// the entry was stored.
class ZipWriterAction : public ZipAction
{
public:
    std::function<bool(ZipWriter* writer, QMap<QString, QVariant>& values)> write;
};

// The tree of rows behind both bundle dialogs: group rows at the top, item
// rows below, four columns (name, size, spacer, notes).
class ZipActionModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit ZipActionModel(QObject* parent = nullptr);
    ~ZipActionModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Takes the row. One whose "id" is already in the tree is destroyed and
    // an invalid index returned.
    QModelIndex AddRow(const QModelIndex& parent, ZipAction* row);
    // Under the group row of that name, made at the top level when missing.
    QModelIndex AddRowToGroup(ZipAction* row, const QString& group);
    void RowChanged(ZipAction* row);
    // Removes every row with one notification.
    void ClearRows();
    void LoadIcons(int size);
    QModelIndex IndexOf(ZipAction* row, int column = 0) const;
    static ZipAction* RowOf(const QModelIndex& index);

    ZipAction root;
    QMap<QString, QVariant> icons;
    QLocale locale;
    // Destination path to the next number to try (the import's unique
    // destinations).
    QMap<QString, int> reservedPaths;

signals:
    void rowChecked(QModelIndex index, bool state);

private:
    QString NotesText(const ZipAction* row) const;
};

// Depth first, a row before its children; `node` itself is not visited.
void ForEachRow(ZipAction* node, const std::function<void(ZipAction*)>& visit);
ZipAction* FindRow(ZipAction* node, const QString& key, const QVariant& value);
void CollectRows(ZipAction* node, const QString& key, const QVariant& value, QList<ZipAction*>& out);
// Copies into "link-checked" of every row with a "link-filename" the
// "checked" of the row whose "filename" it names; rows whose link is
// missing keep theirs.
void UpdateLinkStatus(ZipActionModel* model);
// After `row`'s check changed: rows whose `linkKey` equals its `identityKey`
// follow it. A row without an identity links nothing.
void UpdateLinksTo(ZipActionModel* model, ZipAction* row, const QString& linkKey, const QString& identityKey);

ZipWriterAction* ZipWriterDataAction(const QString& name, const QString& fileName, const QString& description,
                                     const QByteArray& data);
ZipWriterAction* ZipWriterFileAction(const QString& path, const QString& description);
