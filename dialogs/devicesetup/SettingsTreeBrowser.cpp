/*
 * Builds a two-column property tree in which group rows carry bold headings and property rows
 * carry a live editor widget in the value column. The setting's kind picks the editor, and
 * m_editors maps each row item to its editor so that values can later be written or read by item.
 * Bool, integer, real and choice editors report changes through valueChanged together with their
 * row item; other kinds are shown as read-only text.
 */
#include "dialogs/devicesetup/SettingsTreeBrowser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Table bounds truncated into the whole-number editor's range.
int ClampToInt(double v)
{
    // std::clamp passes NaN through, and converting NaN to int is undefined.
    if (std::isnan(v))
        return 0;
    // The clamp runs in double, before the cast, because casting an out-of-range double is
    // undefined: 1e12 becomes INT_MAX, while 2.9 is cut to 2.
    return int(std::clamp(v, double(INT_MIN), double(INT_MAX)));
}
} // namespace

SettingsTreeBrowser::SettingsTreeBrowser(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderLabels({tr("Property"), tr("Value")});
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setRootIsDecorated(false);
}

void SettingsTreeBrowser::ClearProperties()
{
    // The map's keys are raw item pointers that clear() deletes, so the map is emptied along with
    // the tree.
    m_editors.clear();
    clear();
}

QTreeWidgetItem* SettingsTreeBrowser::AddGroup(const QString& name, QTreeWidgetItem* parent)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, name);
    // Spanning and expansion are kept by the view, so both are set only after the constructor has
    // put the item in the tree.
    item->setFirstColumnSpanned(true);
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
    item->setExpanded(true);
    return item;
}

QTreeWidgetItem* SettingsTreeBrowser::AddProperty(const MachineSetting& row, const QVariant& value,
                                                  QTreeWidgetItem* parent)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, row.label);
    QWidget* editor = MakeEditor(item, row, value);
    m_editors.insert(item, editor);
    // The editor is created without a parent; the tree takes ownership of it here.
    setItemWidget(item, 1, editor);
    return item;
}

// Each editor gets its range and starting value before its signal is connected, so filling the
// tree emits no valueChanged. The range must come before the value, since a spin box clips to the
// range it has at that moment.
QWidget* SettingsTreeBrowser::MakeEditor(QTreeWidgetItem* item, const MachineSetting& row, const QVariant& value)
{
    switch (row.kind)
    {
    case MachineSetting_Bool:
    {
        auto* box = new QCheckBox();
        box->setChecked(value.toBool());
        connect(box, &QCheckBox::toggled, this, [this, item](bool on) { emit valueChanged(item, on); });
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
        box->setSingleStep(1);
        box->setValue(value.toInt());
        connect(box, &QSpinBox::valueChanged, this, [this, item](int v) { emit valueChanged(item, v); });
        return box;
    }
    case MachineSetting_Real:
    {
        auto* box = new QDoubleSpinBox();
        // Precision is set first because the box rounds its bounds and value to it; a row asking
        // for 12 decimals gets 10.
        box->setDecimals(qBound(0, row.decimals, 10));
        // Equal bounds, such as 0 and 0, count as no bounds.
        if (row.maximum > row.minimum)
            box->setRange(row.minimum, row.maximum);
        else
            box->setRange(-1e12, 1e12);
        box->setSingleStep(1.0);
        box->setValue(value.toDouble());
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, item](double v) { emit valueChanged(item, v); });
        return box;
    }
    case MachineSetting_Choice:
    {
        auto* box = new QComboBox();
        for (const MachineSettingOption& option : row.options)
            box->addItem(option.text);
        // A choice is stored as the index into the row's options, not as its text; -1 leaves
        // nothing selected.
        box->setCurrentIndex(value.toInt());
        connect(box, &QComboBox::currentIndexChanged, this,
                [this, item](int index) { emit valueChanged(item, index); });
        return box;
    }
    default:
    {
        auto* text = new QLineEdit();
        text->setReadOnly(true);
        text->setFrame(false);
        text->setText(value.toString());
        return text;
    }
    }
}

void SettingsTreeBrowser::SetPropertyValue(QTreeWidgetItem* property, const QVariant& value)
{
    // An item without an editor, such as a group heading, yields null here; every cast then fails
    // and the call does nothing.
    QWidget* editor = m_editors.value(property);
    if (auto* box = qobject_cast<QCheckBox*>(editor))
        box->setChecked(value.toBool());
    else if (auto* spin = qobject_cast<QSpinBox*>(editor))
        spin->setValue(value.toInt());
    else if (auto* real = qobject_cast<QDoubleSpinBox*>(editor))
        real->setValue(value.toDouble());
    else if (auto* choice = qobject_cast<QComboBox*>(editor))
        choice->setCurrentIndex(value.toInt());
    else if (auto* text = qobject_cast<QLineEdit*>(editor))
        text->setText(value.toString());
}

// The result's type follows the editor: bool, int, double, option index or string. Groups and
// unknown items give an invalid QVariant.
QVariant SettingsTreeBrowser::PropertyValue(QTreeWidgetItem* property) const
{
    QWidget* editor = m_editors.value(property);
    if (auto* box = qobject_cast<QCheckBox*>(editor))
        return box->isChecked();
    if (auto* spin = qobject_cast<QSpinBox*>(editor))
        return spin->value();
    if (auto* real = qobject_cast<QDoubleSpinBox*>(editor))
        return real->value();
    if (auto* choice = qobject_cast<QComboBox*>(editor))
        return choice->currentIndex();
    if (auto* text = qobject_cast<QLineEdit*>(editor))
        return text->text();
    return {};
}
