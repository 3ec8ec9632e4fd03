#include "CoreGui/laser/ProtocolSettingsUI.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace ProtocolSettings
{
namespace
{
constexpr char kRadioIndex[] = "radIdx";
constexpr char kEntryUnits[] = "entryUnits";
constexpr float kMmPerInch = 25.4f;

QLatin1StringView KeyView(const QByteArray& key)
{
    return QLatin1StringView(key.constData(), key.size());
}

// The value type a row's options compare and store with.
qint32 OptionType(const SettingDef& d)
{
    switch (d.kind)
    {
    case SettingDef::Kind_Check:
        return SettingDef::Value_Bool;
    case SettingDef::Kind_Text:
        return SettingDef::Value_String;
    case SettingDef::Kind_Number:
        return SettingDef::Value_Float;
    default:
        return d.valueType;
    }
}

void AddExpandingSpacer(QBoxLayout* layout, Qt::Orientation orientation)
{
    if (orientation == Qt::Horizontal)
        layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    else
        layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// The number entry of the rows: millimetres, inches or a plain number,
// kept in millimetres for the setting.
QDoubleSpinBox* MakeNumberEntry(const SettingDef& d, QWidget* parent)
{
    auto* entry = new QDoubleSpinBox(parent);
    entry->setKeyboardTracking(false);
    entry->setDecimals(d.decimals);
    entry->setRange(d.minimum, d.maximum);
    entry->setSingleStep(d.step);
    entry->setProperty(kEntryUnits, d.units);
    if (d.units == 0)
        entry->setSuffix(QStringLiteral("mm"));
    else if (d.units == 1)
        entry->setSuffix(QStringLiteral("in"));
    return entry;
}

float EntryMillimetres(const QDoubleSpinBox* entry)
{
    const float value = float(entry->value());
    return entry->property(kEntryUnits).toInt() == 1 ? value * kMmPerInch : value;
}
} // namespace

ProtocolSettingsUI::ProtocolSettingsUI(Protocol* driver, DeviceRecord* device, QObject* parent)
    : QObject(parent), m_device(device), m_driver(driver)
{
    if (m_driver)
        m_driver->GetCustomSettingsRows(m_definitions);
}

void ProtocolSettingsUI::SetTheme(const StyleSource* source)
{
    if (source)
        m_style = source;
}

QWidget* ProtocolSettingsUI::FindWidget(const QByteArray& key) const
{
    const auto it = m_widgetOfKey.constFind(key);
    return it == m_widgetOfKey.constEnd() ? nullptr : it.value().data();
}

QByteArray ProtocolSettingsUI::KeyOf(const QObject* control) const
{
    return m_keyOfWidget.value(control);
}

QWidget* ProtocolSettingsUI::CreateSettingRow(const SettingDef& definition, QWidget* parent)
{
    m_definitionOfKey.insert(definition.key, definition);

    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    if (definition.kind != SettingDef::Kind_Group)
        AddExpandingSpacer(layout, Qt::Horizontal);

    QWidget* container = row;
    if (!definition.parentKey.isEmpty())
    {
        container = FindWidget(definition.parentKey);
        if (!container)
        {
            delete row;
            return nullptr;
        }
    }

    QWidget* control = nullptr;
    bool labelShown = false;
    switch (definition.kind)
    {
    case SettingDef::Kind_Check:
        control = CreateCheckRow(definition, container);
        break;
    case SettingDef::Kind_Combo:
        control = CreateComboRow(definition, container, labelShown);
        break;
    case SettingDef::Kind_Text:
        control = CreateTextRow(definition, container);
        break;
    case SettingDef::Kind_Radio:
        control = CreateRadioRow(definition, container);
        break;
    case SettingDef::Kind_Number:
        control = CreateNumberRow(definition, container);
        break;
    case SettingDef::Kind_Group:
        control = CreateGroupRow(definition, container);
        break;
    default:
        break;
    }
    if (!control)
    {
        // A choice whose stored value matches no option still shows its
        // label; the setting is left as it is.
        if (labelShown)
            return row;
        delete row;
        return nullptr;
    }
    m_keyOfWidget.insert(control, definition.key);
    m_widgetOfKey.insert(definition.key, control);
    return row;
}

QWidget* ProtocolSettingsUI::CreateCheckRow(const SettingDef& d, QWidget* container)
{
    bool value = false;
    if (m_device)
        m_device->GetSettingBool(KeyView(d.key), value);
    auto* box = new QCheckBox(d.title, container);
    box->setLayoutDirection(Qt::RightToLeft);
    box->setToolTip(d.tooltip);
    box->setChecked(value);
    container->layout()->addWidget(box);
    connect(box, &QCheckBox::clicked, this, &ProtocolSettingsUI::onProtocolCheckClicked);
    return box;
}

QWidget* ProtocolSettingsUI::CreateComboRow(const SettingDef& d, QWidget* container, bool& labelShown)
{
    if (d.optionLabels.size() != d.optionValues.size())
        return nullptr;
    container->layout()->addWidget(new QLabel(d.title, container));
    labelShown = true;
    const qint32 index = FindOptionIndex(d);
    if (index < 0)
        return nullptr;
    auto* combo = new QComboBox(container);
    combo->setToolTip(d.tooltip);
    for (qsizetype i = 0; i < d.optionLabels.size(); ++i)
        combo->addItem(d.optionLabels.at(i), d.optionValues.at(i));
    combo->setCurrentIndex(index);
    container->layout()->addWidget(combo);
    connect(combo, &QComboBox::currentIndexChanged, this, &ProtocolSettingsUI::onProtocolComboChanged);
    return combo;
}

QWidget* ProtocolSettingsUI::CreateTextRow(const SettingDef& d, QWidget* container)
{
    QString value;
    if (m_device)
        m_device->GetSettingString(KeyView(d.key), value);
    container->layout()->addWidget(new QLabel(d.title, container));
    auto* edit = new QLineEdit(container);
    edit->setMaxLength(d.maxLength);
    edit->setToolTip(d.tooltip);
    edit->setText(value);
    container->layout()->addWidget(edit);
    connect(edit, &QLineEdit::textEdited, this, &ProtocolSettingsUI::onProtocolStringChanged);
    return edit;
}

QWidget* ProtocolSettingsUI::CreateRadioRow(const SettingDef& d, QWidget* container)
{
    if (d.optionLabels.size() != d.optionValues.size())
        return nullptr;
    const qint32 index = FindOptionIndex(d);
    if (index < 0)
        return nullptr;
    auto* group = new QWidget(container);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    AddExpandingSpacer(layout, Qt::Vertical);
    if (!d.title.isEmpty())
    {
        auto* label = new QLabel(d.title, group);
        label->setAlignment(Qt::AlignLeft);
        label->setLayoutDirection(Qt::LeftToRight);
        layout->addWidget(label);
    }
    group->setProperty(kRadioIndex, index);
    for (qsizetype i = 0; i < d.optionLabels.size(); ++i)
    {
        auto* button = new QRadioButton(d.optionLabels.at(i), group);
        button->setLayoutDirection(Qt::RightToLeft);
        button->setToolTip(d.tooltip);
        button->setProperty(kRadioIndex, qint32(i));
        button->setChecked(i == index);
        layout->addWidget(button);
        connect(button, &QRadioButton::clicked, this, &ProtocolSettingsUI::onProtocolRadioClicked);
    }
    container->layout()->addWidget(group);
    return group;
}

QWidget* ProtocolSettingsUI::CreateNumberRow(const SettingDef& d, QWidget* container)
{
    float millimetres = 0.0f;
    const bool present = m_device && m_device->GetSettingFloat(KeyView(d.key), millimetres);
    auto* holder = new QWidget(container);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    holder->setLayoutDirection(Qt::LeftToRight);
    layout->addWidget(new QLabel(d.title, holder));
    QDoubleSpinBox* entry = MakeNumberEntry(d, holder);
    entry->setToolTip(d.tooltip);
    if (!present)
        entry->setValue(d.minimum);
    else
        entry->setValue(d.units == 1 ? millimetres / kMmPerInch : millimetres);
    layout->addWidget(entry);
    container->layout()->addWidget(holder);
    connect(entry, &QDoubleSpinBox::textChanged, this, &ProtocolSettingsUI::onProtocolSpinTextChanged);
    return entry;
}

QWidget* ProtocolSettingsUI::CreateGroupRow(const SettingDef& d, QWidget* container)
{
    if (QLayout* layout = container->layout())
        layout->setContentsMargins(0, 25, 0, 0);
    auto* box = new QGroupBox(d.title + QLatin1Char(' '), container);
    new QVBoxLayout(box);
    box->setLayoutDirection(Qt::RightToLeft);
    if (m_style)
        box->setStyleSheet(m_style->StyleSheet(QStringLiteral("SettingsGrpBox")));
    container->layout()->addWidget(box);
    return box;
}

qint32 ProtocolSettingsUI::FindOptionIndex(const SettingDef& d) const
{
    if (d.optionValues.isEmpty())
        return -1;
    const QLatin1StringView key = KeyView(d.key);
    auto find = [&d](auto&& same) -> qint32
    {
        for (qsizetype i = 0; i < d.optionValues.size(); ++i)
            if (same(d.optionValues.at(i)))
                return qint32(i);
        return -1;
    };
    switch (OptionType(d))
    {
    case SettingDef::Value_Bool:
    {
        bool value = false;
        if (m_device)
            m_device->GetSettingBool(key, value);
        return find([value](const QVariant& v) { return v.toBool() == value; });
    }
    case SettingDef::Value_Float:
    {
        float value = 0.0f;
        if (m_device)
            m_device->GetSettingFloat(key, value);
        return find([value](const QVariant& v) { return v.toFloat() == value; });
    }
    case SettingDef::Value_Int:
    {
        int value = 0;
        if (m_device)
            m_device->GetSettingInt(key, value);
        return find([value](const QVariant& v) { return v.toInt() == value; });
    }
    case SettingDef::Value_String:
    {
        QString value;
        if (m_device)
            m_device->GetSettingString(key, value);
        return find([&value](const QVariant& v) { return v.toString() == value; });
    }
    default:
        return -1;
    }
}

void ProtocolSettingsUI::StoreOptionValue(const SettingDef& d, const QVariant& value)
{
    if (!m_device)
        return;
    const QLatin1StringView key = KeyView(d.key);
    switch (OptionType(d))
    {
    case SettingDef::Value_Bool:
        m_device->SetSettingBool(key, value.toBool());
        break;
    case SettingDef::Value_Float:
        m_device->SetSettingFloat(key, value.toFloat());
        break;
    case SettingDef::Value_Int:
        m_device->SetSettingInt(key, value.toInt());
        break;
    case SettingDef::Value_String:
        m_device->SetSettingString(key, value.toString());
        break;
    default:
        break;
    }
}

void ProtocolSettingsUI::SaveSettings()
{
    if (!m_device)
        return;
    QList<SettingDef> definitions;
    if (m_driver)
        m_driver->GetCustomSettingsRows(definitions);
    for (const SettingDef& d : definitions)
    {
        QWidget* widget = FindWidget(d.key);
        if (!widget)
            continue;
        const QLatin1StringView key = KeyView(d.key);
        switch (d.kind)
        {
        case SettingDef::Kind_Check:
            if (auto* box = qobject_cast<QCheckBox*>(widget))
                m_device->SetSettingBool(key, box->isChecked());
            break;
        case SettingDef::Kind_Combo:
            if (auto* combo = qobject_cast<QComboBox*>(widget))
                StoreOptionValue(d, combo->currentData());
            break;
        case SettingDef::Kind_Text:
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                m_device->SetSettingString(key, edit->text());
            break;
        case SettingDef::Kind_Radio:
        {
            const qint32 index = widget->property(kRadioIndex).toInt();
            if (index >= 0 && index < d.optionValues.size())
                StoreOptionValue(d, d.optionValues.at(index));
            break;
        }
        case SettingDef::Kind_Number:
            if (auto* entry = qobject_cast<QDoubleSpinBox*>(widget))
                m_device->SetSettingFloat(key, EntryMillimetres(entry));
            break;
        default:
            break;
        }
    }
}

void ProtocolSettingsUI::OnSettingChanged(const QByteArray& key, bool emitSignal)
{
    if (emitSignal)
        emit SettingChanged(QString::fromLatin1(key));
    const auto it = m_definitionOfKey.constFind(key);
    if (it == m_definitionOfKey.constEnd() || it->kind != SettingDef::Kind_Check)
        return;
    auto* box = qobject_cast<QCheckBox*>(FindWidget(key));
    if (!box)
        return;
    const bool ticked = box->isChecked();
    const QString name = QString::fromLatin1(key);
    for (const SettingDef& d : m_definitions)
    {
        QWidget* widget = FindWidget(d.key);
        if (!widget)
            continue;
        if (d.dependencies.isEmpty())
            widget->setEnabled(true);
        else if (d.dependencies.contains(name))
            widget->setEnabled(ticked);
    }
}

void ProtocolSettingsUI::UpdateEnabledRows()
{
    for (const SettingDef& d : m_definitions)
        OnSettingChanged(d.key, false);
}

void ProtocolSettingsUI::onProtocolCheckClicked(bool /*checked*/)
{
    const QByteArray key = KeyOf(sender());
    if (!key.isEmpty())
        OnSettingChanged(key, true);
}

void ProtocolSettingsUI::onProtocolComboChanged(int /*index*/)
{
    const QByteArray key = KeyOf(sender());
    if (!key.isEmpty())
        OnSettingChanged(key, true);
}

void ProtocolSettingsUI::onProtocolStringChanged(const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(sender());
    const QByteArray key = KeyOf(sender());
    if (key.isEmpty() || !edit)
        return;
    const auto it = m_definitionOfKey.constFind(key);
    if (it != m_definitionOfKey.constEnd() && !it->allowedChars.isEmpty())
    {
        QString kept;
        for (QChar c : text)
            if (it->allowedChars.contains(c))
                kept.append(c);
        if (kept != text)
            edit->setText(kept);
    }
    OnSettingChanged(key, true);
}

void ProtocolSettingsUI::onProtocolRadioClicked()
{
    QObject* button = sender();
    QObject* group = button ? button->parent() : nullptr;
    const QByteArray key = KeyOf(group);
    if (key.isEmpty())
        return;
    group->setProperty(kRadioIndex, button->property(kRadioIndex));
    OnSettingChanged(key, true);
}

void ProtocolSettingsUI::onProtocolSpinTextChanged(const QString& /*text*/)
{
    const QByteArray key = KeyOf(sender());
    if (!key.isEmpty())
        OnSettingChanged(key, true);
}
} // namespace ProtocolSettings
