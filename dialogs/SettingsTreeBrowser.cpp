/*
 * Builds a two-column tree from a list of setting rows and puts an editor in the second column of
 * each value row. SetSettings rebuilds everything, and MakeEditor picks the widget by the row's
 * kind. Editors that can be changed report through Store, which updates m_values and then emits
 * valueChanged. Their signals are connected only after the starting value is set, so filling the
 * tree stores nothing.
 */
#include "dialogs/SettingsTreeBrowser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Table bounds into the whole-number editor's range.
int ClampToInt(double v)
{
    // NaN is not below 0, so it gives INT_MAX just as positive infinity does; casting either to
    // int would be undefined.
    if (!std::isfinite(v))
        return v < 0 ? INT_MIN : INT_MAX;
    return int(std::clamp(v, double(INT_MIN), double(INT_MAX)));
}
} // namespace

SettingsTreeBrowser::SettingsTreeBrowser(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderLabels({tr("Setting"), tr("Value")});
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    setRootIsDecorated(true);
}

void SettingsTreeBrowser::SetSettings(const MachineSettingList& rows, const MachineSettingValues& values)
{
    clear();
    // clear() deletes the items and their editors, so the maps of raw pointers have to be emptied
    // with it.
    m_editors.clear();
    m_items.clear();
    m_values = values;
    QTreeWidgetItem* section = nullptr;
    QTreeWidgetItem* manufacturer = nullptr;
    for (const MachineSetting& row : rows)
    {
        if (row.IsGroup())
        {
            // -1 is a subsection of the last manufacturer (-2) section.
            QTreeWidgetItem* item = (row.id == -1 && manufacturer) ? new QTreeWidgetItem(manufacturer)
                                                                    : new QTreeWidgetItem(this);
            item->setText(0, row.label);
            item->setFirstColumnSpanned(true);
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
            item->setExpanded(true);
            // Only a -2 group replaces manufacturer, so the ids -2, -1, -1 give one section with
            // two subsections side by side.
            if (row.id == -2)
                manufacturer = item;
            section = item;
            continue;
        }
        // Rows ahead of the first group become top-level items.
        auto* item = section ? new QTreeWidgetItem(section) : new QTreeWidgetItem(this);
        item->setText(0, row.label);
        m_items.insert(row.id, item);
        QWidget* editor = MakeEditor(row, values.value(row.id));
        m_editors.insert(row.id, editor);
        setItemWidget(item, 1, editor);
    }
    expandAll();
}

QWidget* SettingsTreeBrowser::MakeEditor(const MachineSetting& row, const QVariant& value)
{
    const qint32 id = row.id;
    const QVariant shown = value.isValid() ? value : (row.defaultValue ? QVariant(*row.defaultValue) : QVariant());
    switch (row.kind)
    {
    case MachineSetting_Bool:
    {
        auto* box = new QCheckBox();
        box->setChecked(shown.toBool());
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { Store(id, on); });
        return box;
    }
    case MachineSetting_Integer:
    {
        auto* box = new QSpinBox();
        // A row without bounds must not clip the controller's value.
        if (row.maximum > row.minimum)
            box->setRange(ClampToInt(row.minimum), ClampToInt(row.maximum));
        else
            box->setRange(INT_MIN, INT_MAX);
        box->setValue(shown.toInt());
        connect(box, &QSpinBox::valueChanged, this, [this, id](int v) { Store(id, v); });
        return box;
    }
    case MachineSetting_Real:
    {
        auto* box = new QDoubleSpinBox();
        // The decimals come first because the spin box rounds its range and value to them.
        box->setDecimals(qBound(0, row.decimals, 10));
        if (row.maximum > row.minimum)
            box->setRange(row.minimum, row.maximum);
        else
            box->setRange(-1e12, 1e12);
        box->setValue(shown.toDouble());
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, id](double v) { Store(id, v); });
        return box;
    }
    case MachineSetting_Choice:
    {
        auto* box = new QComboBox();
        for (const MachineSettingOption& option : row.options)
            box->addItem(option.text, option.value);
        if (shown.isValid())
            box->setCurrentIndex(int(row.OptionIndexFor(shown.toInt())));
        // activated fires only when the user picks an entry, so setting the index from code stores
        // nothing.
        connect(box, &QComboBox::activated, this,
                [this, id, box](int index) { Store(id, box->itemData(index).toInt()); });
        return box;
    }
    default:
    {
        auto* text = new QLineEdit(shown.toString());
        text->setReadOnly(true);
        text->setFrame(false);
        return text;
    }
    }
}

void SettingsTreeBrowser::Store(qint32 id, const QVariant& value)
{
    // The map is updated before the signal, so a slot that reads Values() sees the new value.
    m_values.insert(id, value);
    emit valueChanged(id, value);
}
