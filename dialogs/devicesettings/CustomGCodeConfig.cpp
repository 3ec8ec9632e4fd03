#include "dialogs/devicesettings/CustomGCodeConfig.h"

#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolSettingsUI.h"
#include "CoreGui/laser/gcode/GCodeBlocks.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "widgets/BlockEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace
{
// The values the examples are rendered with, by variable entry.
GCodeVarTable SampleRecord()
{
    GCodeVarTable sample;
    const QList<QPair<qint32, float>> values = {{0, 10.0f}, {1, 20.0f},    {2, 40.0f},  {3, 30.0f},
                                                {7, 50.0f}, {8, 50.0f},    {9, 60.0f},  {10, 3.0f},
                                                {11, 0.0f}, {13, 1000.0f}, {14, 600.0f}};
    for (const auto& [id, value] : values)
        sample.SetVar(id, value);
    sample.texts = QStringList{QStringLiteral("2F 1/8 Endmill")};
    return sample;
}

// Group boxes of the option rows take the application theme's styles.
class ThemeStyles : public ProtocolSettings::StyleSource
{
public:
    QString StyleSheet(const QString& key) const override { return GetCoreServices().styles.Lookup(key); }
};
} // namespace

CustomGCodeConfig::CustomGCodeConfig(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CustomGCodeConfig"));
    resize(835, 643);
    auto* columns = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    auto* intro = new QLabel(tr("<html><head/><body><p align=\"center\">Configure your gcode profile templates "
                                "below.<br/>Please see the official docs for details on format.</p></body></html>"),
                             this);
    intro->setObjectName(QStringLiteral("lblCustomIntro"));
    left->addWidget(intro);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollCustom"));
    scroll->setWidgetResizable(true);
    auto* area = new QWidget(scroll);
    area->setObjectName(QStringLiteral("scrollCustomBase"));
    m_blockArea = new QVBoxLayout(area);
    m_blockArea->setObjectName(QStringLiteral("customBlockLayout"));
    scroll->setWidget(area);
    left->addWidget(scroll);
    columns->addLayout(left, 6);

    m_options = new QScrollArea(this);
    m_options->setObjectName(QStringLiteral("scrlOptions"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHorizontalStretch(1);
    policy.setVerticalStretch(1);
    m_options->setSizePolicy(policy);
    m_options->setMinimumWidth(400);
    m_options->setMaximumWidth(800);
    m_options->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_options->setWidgetResizable(true);
    m_options->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* optionBase = new QWidget(m_options);
    optionBase->setObjectName(QStringLiteral("scrollCustomBase_3"));
    auto* optionColumn = new QVBoxLayout(optionBase);
    optionColumn->setObjectName(QStringLiteral("customBlockLayout_3"));
    m_optionHeading = new QLabel(tr("Custom GCode Options"), optionBase);
    m_optionHeading->setObjectName(QStringLiteral("lblCustomOptionHeading"));
    m_optionHeading->setAlignment(Qt::AlignCenter);
    optionColumn->addWidget(m_optionHeading);
    auto* flavorRow = new QHBoxLayout;
    flavorRow->setContentsMargins(0, 6, 0, 0);
    auto* flavorLabel = new QLabel(tr("GCode Flavor"), optionBase);
    flavorLabel->setObjectName(QStringLiteral("label_28"));
    flavorLabel->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    flavorRow->addWidget(flavorLabel);
    m_flavorBox = new QComboBox(optionBase);
    m_flavorBox->setObjectName(QStringLiteral("cmbFlavor"));
    flavorRow->addWidget(m_flavorBox);
    optionColumn->addLayout(flavorRow);
    m_settingLayout = new QVBoxLayout;
    m_settingLayout->setObjectName(QStringLiteral("settingLayout"));
    m_optionPlaceholder = new QLabel(tr("Protocol Settings Go Here"), optionBase);
    m_optionPlaceholder->setObjectName(QStringLiteral("lblProtocolRemove"));
    m_settingLayout->addWidget(m_optionPlaceholder);
    optionColumn->addLayout(m_settingLayout);
    optionColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_options->setWidget(optionBase);
    columns->addWidget(m_options, 3);

    m_checkTimer.setSingleShot(true);
    m_checkTimer.setInterval(400);
    connect(&m_checkTimer, &QTimer::timeout, this, &CustomGCodeConfig::onCustomCheckTimer);
    QMetaObject::connectSlotsByName(this);
}

CustomGCodeConfig::~CustomGCodeConfig()
{
    ClearBlockEditors();
}

QLabel* CustomGCodeConfig::TitleLabel(const QString& key) const
{
    const qsizetype i = m_rowKeys.indexOf(key);
    return i >= 0 && i < m_titles.size() ? m_titles.at(i) : nullptr;
}

void CustomGCodeConfig::Init(DeviceRecord* device, Protocol* driver)
{
    m_device = device;
    m_driver = driver;
    m_rowBuilder = std::make_unique<ProtocolSettings::ProtocolSettingsUI>(driver, device);
    connect(m_rowBuilder.get(), &ProtocolSettings::ProtocolSettingsUI::SettingChanged, this,
            &CustomGCodeConfig::SettingsCallback);
    m_styles = std::make_unique<ThemeStyles>();
    m_rowBuilder->SetTheme(m_styles.get());
    m_optionHeading->setStyleSheet(GetCoreServices().styles.Lookup(QStringLiteral("SettingLabelHeadMinor")));
    LoadFromDevice();
}

void CustomGCodeConfig::LoadFromDevice()
{
    Protocol* custom = m_driver && m_driver->IsCustomGCode() ? m_driver : nullptr;
    {
        const QSignalBlocker quiet(m_flavorBox);
        m_flavorBox->clear();
        for (qint32 id = 1; id <= 10; ++id)
            m_flavorBox->addItem(GCodeBlocks::FlavorName(id), id);
        if (custom)
            m_flavorBox->setCurrentIndex(custom->CustomFlavor() - 1);
    }
    if (custom)
    {
        m_flavor = custom->CustomFlavor();
        m_blockValues = custom->GetGCodeBlockTexts();
    }
    RebuildBlockEditors();
    BuildOptionRows();
}

void CustomGCodeConfig::BuildOptionRows()
{
    m_definitions.clear();
    if (!m_driver || !m_rowBuilder)
        return;
    QList<ProtocolSettingRow> rows;
    m_driver->GetCustomSettingsRows(rows);
    m_optionPlaceholder->hide();
    for (const ProtocolSettingRow& row : rows)
    {
        m_definitions.insert(row.key, row);
        // Page 2 (tools, accessories, abort options) is another panel's.
        if (row.variant != 255 && row.variant != 1)
            continue;
        if (QWidget* widget = m_rowBuilder->CreateSettingRow(row, this))
            m_settingLayout->addWidget(widget);
    }
    SettingsCallback(QString());
    m_options->adjustSize();
}

void CustomGCodeConfig::SettingsCallback(const QString&)
{
    if (m_rowBuilder)
    {
        auto* chars = qobject_cast<QLineEdit*>(m_rowBuilder->FindWidget("CommentChars"));
        auto* suppress = qobject_cast<QCheckBox*>(m_rowBuilder->FindWidget("SuppressComments"));
        if (chars && suppress)
        {
            const QString text = chars->text();
            m_templates.SetCommentStyle(text.size() > 0 ? text.at(0) : QChar(), text.size() > 1 ? text.at(1) : QChar(),
                                        suppress->isChecked());
        }
    }
    // QMap iterates its keys in alphabetical order.
    for (BlockEdit* editor : m_editors)
        UpdateBlockRow(editor);
}

void CustomGCodeConfig::on_cmbFlavor_currentIndexChanged(int)
{
    const qint32 chosen = m_flavorBox->currentData().toInt();
    QStringList titles;
    for (auto it = m_editors.constBegin(); it != m_editors.constEnd(); ++it)
        if (!it.value()->toPlainText().isEmpty())
            titles.append(m_templates.blockInfo.value(it.key()).first);
    if (titles.isEmpty())
    {
        m_flavor = chosen;
        RebuildBlockEditors();
        return;
    }
    QString text = tr("The following blocks have changes.\nWhat would you like to do?\n\n");
    for (const QString& title : titles)
        text += title + QLatin1Char('\n');
    const int answer = ShowWarningChoice(QStringLiteral("Overwrite GCode Blocks?"), text, tr("Overwrite"), tr("Keep"),
                                         tr("Abort"), 2, this);
    if (answer == 0)
    {
        m_flavor = chosen;
        m_blockValues.clear();
        RebuildBlockEditors();
    }
    else if (answer == 1)
    {
        // What the user typed since loading stays on top of the new defaults.
        for (auto it = m_editors.constBegin(); it != m_editors.constEnd(); ++it)
            if (!it.value()->toPlainText().isEmpty())
                m_blockValues.insert(it.key(), it.value()->toPlainText());
        m_flavor = chosen;
        RebuildBlockEditors();
    }
    else
    {
        const QSignalBlocker quiet(m_flavorBox);
        m_flavorBox->setCurrentIndex(m_flavor - 1);
    }
}

void CustomGCodeConfig::SaveToDevice()
{
    if (!m_driver || !m_driver->IsCustomGCode())
        return;
    QMap<QString, QString> texts;
    for (auto it = m_editors.constBegin(); it != m_editors.constEnd(); ++it)
        if (!it.value()->toPlainText().isEmpty())
            texts.insert(it.key(), it.value()->toPlainText());
    m_driver->SetGCodeBlocks(texts);
    if (m_device)
        m_device->SetSettingString(QLatin1StringView("GCodeFlavor"),
                                   GCodeBlocks::FlavorKey(m_flavorBox->currentData().toInt()));
    if (m_rowBuilder)
        m_rowBuilder->SaveSettings();
}

void CustomGCodeConfig::ClearBlockEditors()
{
    m_currentEditor = nullptr;
    m_checkTimer.stop();
    while (QLayoutItem* item = m_blockArea->takeAt(0))
    {
        delete item->widget();
        delete item;
    }
    m_titles.clear();
    m_separators.clear();
    m_rowKeys.clear();
    m_editors.clear();
    m_examples.clear();
    m_errors.clear();
    m_editorKeys.clear();
}

void CustomGCodeConfig::RebuildBlockEditors()
{
    // A working block set for the flavour: the device's texts over the
    // flavour's defaults, the missing ones from the base defaults.
    // A set of its own: the panel's parser keeps the comment style.
    GCodeTemplateSet working;
    GCodeBlocks blocks(&working);
    blocks.SetFlavor(m_flavor);
    QVariantMap custom;
    for (auto it = m_blockValues.constBegin(); it != m_blockValues.constEnd(); ++it)
        custom.insert(it.key(), it.value());
    blocks.customBlocks = custom;
    blocks.LoadDefaults();
    blocks.ApplyDefaults(false);
    const QMap<QString, QString> defaults = blocks.resolvedDefaults.value(m_flavor).values;

    m_sample = SampleRecord();

    QStringList order = working.blockNames;
    for (auto it = working.blockInfo.constBegin(); it != working.blockInfo.constEnd(); ++it)
        if (!order.contains(it.key()))
            order.append(it.key());

    ClearBlockEditors();
    bool first = true;
    for (const QString& key : order)
    {
        const auto info = working.blockInfo.constFind(key);
        if (!defaults.contains(key) || info == working.blockInfo.constEnd() || info->first.isEmpty())
            continue;
        if (!first)
        {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            m_blockArea->addWidget(line);
            m_separators.append(line);
        }
        first = false;
        GCodeBlockTexts texts;
        texts.defaultText = defaults.value(key);
        texts.current = m_blockValues.value(key, texts.defaultText);
        AddBlockEditor(key, texts, info->first, info->second);
        UpdateBlockRow(m_editors.value(key));
    }
    m_blockArea->addStretch(1);
}

void CustomGCodeConfig::AddBlockEditor(const QString& key, const GCodeBlockTexts& block, const QString& name,
                                       const QString& description)
{
    auto* title = new QLabel(QStringLiteral("<b>") + name.toHtmlEscaped() + QStringLiteral("</b>"));
    QFont titleFont = font();
    titleFont.setPointSize(int(titleFont.pointSizeF() * 1.2));
    title->setFont(titleFont);
    title->setToolTip(description);
    m_blockArea->addWidget(title);
    m_titles.append(title);

    auto* editor = new BlockEdit;
    editor->setFocusPolicy(Qt::StrongFocus);
    editor->setToolTip(description);
    editor->setPlaceholderText(block.defaultText);
    if (block.current != block.defaultText)
        editor->setPlainText(block.current);
    m_blockArea->addWidget(editor);
    m_rowKeys.append(key);
    m_editors.insert(key, editor);
    m_editorKeys.insert(editor, key);

    auto* example = new QLabel;
    example->hide();
    m_blockArea->addWidget(example);
    m_examples.insert(key, example);

    auto* error = new QLabel;
    error->setTextFormat(Qt::PlainText);
    error->setStyleSheet(GetCoreServices().styles.Lookup(QStringLiteral("LabelError")));
    error->hide();
    m_blockArea->addWidget(error);
    m_errors.insert(key, error);

    connect(editor, &QPlainTextEdit::textChanged, this, &CustomGCodeConfig::OnBlockTextChanged);
    SizeEditor(editor);
}

int CustomGCodeConfig::EditorLines(const BlockEdit* editor)
{
    const QString text = editor->toPlainText().isEmpty() ? editor->placeholderText() : editor->toPlainText();
    return int(text.count(QLatin1Char('\n'))) + 2;
}

void CustomGCodeConfig::SizeEditor(BlockEdit* editor)
{
    editor->setFixedHeight(EditorLines(editor) * editor->fontMetrics().lineSpacing());
}

void CustomGCodeConfig::UpdateBlockRow(BlockEdit* editor)
{
    if (!editor || !m_editorKeys.contains(editor))
        return;
    SizeEditor(editor);
    const QString key = m_editorKeys.value(editor);
    QLabel* example = m_examples.value(key);
    QLabel* error = m_errors.value(key);
    const QString text = editor->toPlainText().isEmpty() ? editor->placeholderText() : editor->toPlainText();
    const GCodeTemplate block = m_templates.Compile(text);
    if (!block.ok)
    {
        example->hide();
        error->setText(block.error);
        error->show();
        return;
    }
    if (text.isEmpty())
    {
        error->hide();
        example->hide();
        return;
    }
    error->hide();
    QByteArray rendered;
    GCodeVarTable values = m_sample;
    if (!m_templates.Expand(block, rendered, values, false))
        return;
    // The block's own text may hold markup characters: it shows as written.
    QString shown = QString::fromUtf8(rendered).trimmed().toHtmlEscaped();
    shown.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    example->setText(QStringLiteral("<b>Example:</b><br/> ") + shown);
    example->show();
}

void CustomGCodeConfig::OnBlockTextChanged()
{
    auto* editor = qobject_cast<BlockEdit*>(sender());
    if (!editor)
        return;
    m_checkTimer.start(400);
    m_currentEditor = editor;
    SizeEditor(editor);
}

void CustomGCodeConfig::onCustomCheckTimer()
{
    m_checkTimer.stop();
    if (!m_currentEditor)
        return;
    BlockEdit* editor = m_currentEditor;
    m_currentEditor = nullptr;
    UpdateBlockRow(editor);
}
