#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <vector>

// A read-only key/value tree over a JSON document: objects and arrays are
// rows with their members (array elements keyed by index) below them, other
// values show their text in the second column.
class JsonTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit JsonTreeModel(QObject* parent = nullptr);
    ~JsonTreeModel() override;

    // Replaces the tree; false (and an empty tree) for bytes that are no
    // JSON object or array.
    bool LoadJson(const QByteArray& bytes);
    void Clear();

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Node
    {
        QString key;
        QString value;
        Node* parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Node>> children;
    };
    static void Fill(Node& node, const QJsonValue& value);
    const Node* NodeOf(const QModelIndex& index) const;

    std::unique_ptr<Node> m_root;
};
