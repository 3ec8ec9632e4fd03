#pragma once

#include "CoreGui/laser/MachineSetting.h"
#include "CoreGui/laser/Protocol.h"

#include <QMap>
#include <QTreeWidget>

// The controller settings tree of the machine-settings dialog: one row per
// setting under its section, each with the editor of its kind (check box,
// whole or decimal number, choice list, read-only text). Edits go into the
// value map at once. GUI thread.
class SettingsTreeBrowser : public QTreeWidget
{
    Q_OBJECT

public:
    explicit SettingsTreeBrowser(QWidget* parent = nullptr);

    // Replaces the rows. A row without a value shows its default (or the
    // editor's minimum) and enters the map only when edited.
    void SetSettings(const MachineSettingList& rows, const MachineSettingValues& values);
    const MachineSettingValues& Values() const { return m_values; }
    // The editor of a value row; null for groups and unknown ids.
    QWidget* EditorFor(qint32 id) const { return m_editors.value(id); }
    QTreeWidgetItem* ItemFor(qint32 id) const { return m_items.value(id); }

signals:
    void valueChanged(qint32 id, const QVariant& value);

private:
    QWidget* MakeEditor(const MachineSetting& row, const QVariant& value);
    void Store(qint32 id, const QVariant& value);

    MachineSettingValues m_values;
    QMap<qint32, QWidget*> m_editors;
    QMap<qint32, QTreeWidgetItem*> m_items;
};
