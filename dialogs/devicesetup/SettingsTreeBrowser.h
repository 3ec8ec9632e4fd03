#pragma once

#include "CoreGui/laser/MachineSetting.h"

#include <QMap>
#include <QTreeWidget>
#include <QVariant>

// The property tree of the controller settings editor: group items and one
// value item per setting, each with the editor of its kind in the second
// column (check box; whole number with "minimum", "maximum" and
// "singleStep"; decimal number with "decimals" as well; choice list of
// "enumNames" whose value is the position; read-only text). A change by
// the user, or by SetPropertyValue, raises valueChanged with a bool, int,
// double or (choices) position; building a property raises nothing. GUI
// thread.
class SettingsTreeBrowser : public QTreeWidget
{
    Q_OBJECT

public:
    explicit SettingsTreeBrowser(QWidget* parent = nullptr);

    // A group at the top level (no parent) or under `parent`, expanded.
    QTreeWidgetItem* AddGroup(const QString& name, QTreeWidgetItem* parent);
    // The row's property with `value` (choices: the position) under
    // `parent`, or at the top level.
    QTreeWidgetItem* AddProperty(const MachineSetting& row, const QVariant& value, QTreeWidgetItem* parent);
    // As the user would set it: raises valueChanged when it differs.
    void SetPropertyValue(QTreeWidgetItem* property, const QVariant& value);
    QVariant PropertyValue(QTreeWidgetItem* property) const;
    QWidget* EditorOf(QTreeWidgetItem* property) const { return m_editors.value(property); }
    // Clears items and editors.
    void ClearProperties();

signals:
    void valueChanged(QTreeWidgetItem* property, const QVariant& value);

private:
    QWidget* MakeEditor(QTreeWidgetItem* item, const MachineSetting& row, const QVariant& value);

    QMap<QTreeWidgetItem*, QWidget*> m_editors;
};
