/*
 * Parses a JSON document into a tree of heap nodes and serves that tree to Qt views. LoadJson
 * builds the nodes; index() then puts a node's address into each QModelIndex, and parent(),
 * rowCount() and data() read it back through NodeOf. Those addresses die when LoadJson or Clear
 * replaces the root, so both swap it between beginResetModel and endResetModel, which makes views
 * drop their old indexes.
 */
#include "CoreGui/services/JsonTreeModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

JsonTreeModel::JsonTreeModel(QObject* parent) : QAbstractItemModel(parent), m_root(std::make_unique<Node>()) {}

JsonTreeModel::~JsonTreeModel() = default;

bool JsonTreeModel::LoadJson(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    beginResetModel();
    m_root = std::make_unique<Node>();
    const bool ok = error.error == QJsonParseError::NoError && (document.isObject() || document.isArray());
    if (ok)
        Fill(*m_root, document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
    endResetModel();
    return ok;
}

void JsonTreeModel::Clear()
{
    beginResetModel();
    m_root = std::make_unique<Node>();
    endResetModel();
}

void JsonTreeModel::Fill(Node& node, const QJsonValue& value)
{
    auto add = [&node](const QString& key, const QJsonValue& member)
    {
        auto child = std::make_unique<Node>();
        child->key = key;
        child->parent = &node;
        // Taken before the push_back, so it equals the child's final position: the third member
        // gets row 2. parent() builds its index from this number.
        child->row = int(node.children.size());
        // Grandchildren store the child's address as their parent. It stays valid because only the
        // unique_ptr moves into the vector, not the node.
        Fill(*child, member);
        node.children.push_back(std::move(child));
    };
    if (value.isObject())
    {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            add(it.key(), it.value());
    }
    else if (value.isArray())
    {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            add(QString::number(i), array.at(i));
    }
    else if (value.isBool())
        node.value = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (value.isNull())
        node.value = QStringLiteral("null");
    else if (value.isString())
        node.value = value.toString();
    else
        node.value = value.toVariant().toString();
}

const JsonTreeModel::Node* JsonTreeModel::NodeOf(const QModelIndex& index) const
{
    // The invalid index stands for the root, so the top-level rows are the root's children.
    return index.isValid() ? static_cast<const Node*>(index.internalPointer()) : m_root.get();
}

QModelIndex JsonTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = NodeOf(parent);
    if (!node || row < 0 || column < 0 || column > 1 || row >= int(node->children.size()))
        return QModelIndex();
    return createIndex(row, column, node->children[size_t(row)].get());
}

QModelIndex JsonTreeModel::parent(const QModelIndex& child) const
{
    const Node* node = child.isValid() ? NodeOf(child) : nullptr;
    // The root has no index of its own, so its children report an invalid parent.
    if (!node || !node->parent || node->parent == m_root.get())
        return QModelIndex();
    return createIndex(node->parent->row, 0, node->parent);
}

int JsonTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt convention only column 0 has children; otherwise the value cells would show the same
    // subtree again.
    if (parent.column() > 0)
        return 0;
    const Node* node = NodeOf(parent);
    return node ? int(node->children.size()) : 0;
}

int JsonTreeModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant JsonTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const Node* node = NodeOf(index);
    return index.column() == 0 ? node->key : node->value;
}

QVariant JsonTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("Key");
    if (section == 1)
        return tr("Value");
    return QVariant();
}
