/*
 * Builds one editor row per G-code block of a flavour and shows under each either a rendered
 * example or the compile error. RebuildBlockEditors prepares the templates and sample values,
 * drops the old rows, adds new ones and checks each through UpdateBlockRow. Typing resizes the
 * editor at once and restarts a single-shot timer, whose timeout runs the same check on the editor
 * last changed. The flavour and block value setters only store, so a rebuild must follow them.
 * Edits stay in the editors and are not written back to m_blockValues.
 */
#include "dialogs/CustomGCodeConfig.h"

#include "CoreGui/laser/gcode/GCodeBlocks.h"
#include "CoreGui/services/CoreServices.h"
#include "widgets/BlockEdit.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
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
} // namespace

CustomGCodeConfig::CustomGCodeConfig(QWidget* parent) : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* area = new QWidget(scroll);
    m_blockArea = new QVBoxLayout(area);
    scroll->setWidget(area);
    layout->addWidget(scroll);
    m_checkTimer.setSingleShot(true);
    m_checkTimer.setInterval(400);
    connect(&m_checkTimer, &QTimer::timeout, this, &CustomGCodeConfig::onCustomCheckTimer);
}

CustomGCodeConfig::~CustomGCodeConfig() = default;

void CustomGCodeConfig::ClearBlockEditors()
{
    // The pointer and the pending check go before the widgets do, so the timer cannot fire on a
    // deleted editor.
    m_currentEditor = nullptr;
    m_checkTimer.stop();
    // takeAt hands over the layout item but does not delete its widget, so both are deleted here.
    // The trailing stretch has no widget, and deleting null does nothing.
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
    m_templates = GCodeTemplateSet();
    // Works on the member through its address, so the later Compile and Expand calls use what is
    // loaded here.
    GCodeBlocks blocks(&m_templates);
    blocks.SetFlavor(m_flavor);
    QVariantMap custom;
    for (auto it = m_blockValues.constBegin(); it != m_blockValues.constEnd(); ++it)
        custom.insert(it.key(), it.value());
    blocks.customBlocks = custom;
    blocks.LoadDefaults();
    blocks.ApplyDefaults(false);
    const QMap<QString, QString> defaults = blocks.resolvedDefaults.value(m_flavor).values;

    m_sample = SampleRecord();

    // Keys listed in blockNames come first, then those found only in blockInfo.
    QStringList order = m_templates.blockNames;
    for (auto it = m_templates.blockInfo.constBegin(); it != m_templates.blockInfo.constEnd(); ++it)
        if (!order.contains(it.key()))
            order.append(it.key());

    ClearBlockEditors();
    bool first = true;
    for (const QString& key : order)
    {
        const auto info = m_templates.blockInfo.constFind(key);
        // Skipped before the separator is added, so a block without a default or info leaves no
        // stray line.
        if (!defaults.contains(key) || info == m_templates.blockInfo.constEnd())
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
        // A block without its own text gets the default as its current text, which leaves its
        // editor empty.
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
    // Truncates: a 9 point font gives 10.8 and so a 10 point title.
    titleFont.setPointSize(int(titleFont.pointSizeF() * 1.2));
    title->setFont(titleFont);
    title->setToolTip(description);
    m_blockArea->addWidget(title);
    m_titles.append(title);

    auto* editor = new BlockEdit;
    editor->setFocusPolicy(Qt::StrongFocus);
    editor->setToolTip(description);
    editor->setPlaceholderText(block.defaultText);
    // An empty editor stands for the default, which shows as the placeholder.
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

    // Connected after the initial text is set, so filling a row does not start the timer.
    connect(editor, &QPlainTextEdit::textChanged, this, &CustomGCodeConfig::OnBlockTextChanged);
    SizeEditor(editor);
}

int CustomGCodeConfig::EditorLines(const BlockEdit* editor)
{
    const QString text = editor->toPlainText().isEmpty() ? editor->placeholderText() : editor->toPlainText();
    // One more than the number of lines: "a\nb" has one break and gives 3, leaving a spare line.
    return int(text.count(QLatin1Char('\n'))) + 2;
}

void CustomGCodeConfig::SizeEditor(BlockEdit* editor)
{
    editor->setFixedHeight(EditorLines(editor) * editor->fontMetrics().lineSpacing());
}

void CustomGCodeConfig::UpdateBlockRow(BlockEdit* editor)
{
    // The editor may be null, since the timer passes m_currentEditor as it stands.
    if (!editor || !m_editorKeys.contains(editor))
        return;
    SizeEditor(editor);
    const QString key = m_editorKeys.value(editor);
    QLabel* example = m_examples.value(key);
    QLabel* error = m_errors.value(key);
    // An empty editor is checked by its default text.
    const QString text = editor->toPlainText().isEmpty() ? editor->placeholderText() : editor->toPlainText();
    const GCodeTemplate block = m_templates.Compile(text);
    if (!block.ok)
    {
        example->hide();
        error->setText(block.error);
        error->show();
        return;
    }
    error->hide();
    QByteArray rendered;
    // Expand gets a copy, so one block's rendering cannot alter the samples used for the next.
    GCodeVarTable values = m_sample;
    m_templates.Expand(block, rendered, values, false);
    // The block's own text may hold markup characters: it shows as written.
    QString shown = QString::fromUtf8(rendered).trimmed().toHtmlEscaped();
    // Done after escaping, or the break tags would themselves be escaped.
    shown.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    example->setText(QStringLiteral("<b>Example:</b><br/> ") + shown);
    example->show();
}

void CustomGCodeConfig::OnBlockTextChanged()
{
    // sender() is null when the slot is called directly rather than by a signal, and then nothing
    // happens.
    auto* editor = qobject_cast<BlockEdit*>(sender());
    if (!editor)
        return;
    // Restarting postpones the check: changes at 0 and 300 ms lead to a single check at 700 ms.
    m_checkTimer.start(400);
    m_currentEditor = editor;
    SizeEditor(editor);
}

void CustomGCodeConfig::onCustomCheckTimer()
{
    UpdateBlockRow(m_currentEditor);
}
