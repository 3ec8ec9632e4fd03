#pragma once

#include "CoreGui/laser/ProtocolSettingRow.h"
#include "CoreGui/laser/gcode/GCodeTemplateSet.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class BlockEdit;
class Protocol;
class QComboBox;
class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;
struct DeviceRecord;
namespace ProtocolSettings
{
class ProtocolSettingsUI;
class StyleSource;
}

// A block's text in use and its default.
struct GCodeBlockTexts
{
    QString current;
    QString defaultText;
};

// The panel of a custom G-code device: one editor row per block of the
// chosen flavour (title, editor whose placeholder is the default, example
// and error label), the flavour box and the driver's custom G-code option
// rows. Each editor is checked and rendered with example values 400 ms after
// its last change. Nothing reaches the device before SaveToDevice. GUI
// thread.
class CustomGCodeConfig : public QWidget
{
    Q_OBJECT

public:
    explicit CustomGCodeConfig(QWidget* parent = nullptr);
    ~CustomGCodeConfig() override;

    // Binds the panel to the device and its custom G-code driver and loads
    // the flavour, the blocks and the option rows.
    void Init(DeviceRecord* device, Protocol* driver);
    void LoadFromDevice();
    // Blocks (without empty editors and defaults), flavour key and option
    // rows into the device; nothing unless the driver is custom G-code.
    void SaveToDevice();

    // The flavour whose blocks and defaults the rows show.
    void SetFlavor(qint32 id) { m_flavor = id; }
    qint32 Flavor() const { return m_flavor; }
    // The device's own block texts, by key.
    void SetBlockValues(const QMap<QString, QString>& blocks) { m_blockValues = blocks; }
    const QMap<QString, QString>& BlockValues() const { return m_blockValues; }

    // Rebuilds every row from the flavour and the block values.
    void RebuildBlockEditors();
    void AddBlockEditor(const QString& key, const GCodeBlockTexts& block, const QString& name,
                        const QString& description);
    // Deletes every row's widgets and forgets them.
    void ClearBlockEditors();
    // Sizes the editor to its text and checks it: an example when the block
    // parses, else the error. Nothing for none.
    void UpdateBlockRow(BlockEdit* editor);

    QVBoxLayout* BlockArea() const { return m_blockArea; }
    QVBoxLayout* SettingLayout() const { return m_settingLayout; }
    QComboBox* FlavorBox() const { return m_flavorBox; }
    QStringList RowKeys() const { return m_rowKeys; }
    BlockEdit* Editor(const QString& key) const { return m_editors.value(key); }
    QLabel* ExampleLabel(const QString& key) const { return m_examples.value(key); }
    QLabel* ErrorLabel(const QString& key) const { return m_errors.value(key); }
    QLabel* TitleLabel(const QString& key) const;
    BlockEdit* CurrentEditor() const { return m_currentEditor; }
    const GCodeVarTable& SampleValues() const { return m_sample; }
    const GCodeTemplateSet& Templates() const { return m_templates; }
    ProtocolSettings::ProtocolSettingsUI* RowBuilder() const { return m_rowBuilder.get(); }
    // The text an editor's height is measured from: its own, or the
    // placeholder when empty.
    static int EditorLines(const BlockEdit* editor);

public slots:
    void onCustomCheckTimer();
    void OnBlockTextChanged();
    void on_cmbFlavor_currentIndexChanged(int index);
    void SettingsCallback(const QString& key);

private:
    void SizeEditor(BlockEdit* editor);
    void BuildOptionRows();

    QVBoxLayout* m_blockArea = nullptr;
    QVBoxLayout* m_settingLayout = nullptr;
    QComboBox* m_flavorBox = nullptr;
    QLabel* m_optionHeading = nullptr;
    QLabel* m_optionPlaceholder = nullptr;
    QScrollArea* m_options = nullptr;
    qint32 m_flavor = 1;
    QMap<QString, QString> m_blockValues;
    GCodeTemplateSet m_templates;
    GCodeVarTable m_sample;
    DeviceRecord* m_device = nullptr;
    Protocol* m_driver = nullptr;
    std::unique_ptr<ProtocolSettings::StyleSource> m_styles;
    std::unique_ptr<ProtocolSettings::ProtocolSettingsUI> m_rowBuilder;
    QMap<QByteArray, ProtocolSettingRow> m_definitions;

    QList<QLabel*> m_titles;
    QList<QFrame*> m_separators;
    QStringList m_rowKeys;
    QMap<QString, BlockEdit*> m_editors;
    QMap<QString, QLabel*> m_examples;
    QMap<QString, QLabel*> m_errors;
    QMap<BlockEdit*, QString> m_editorKeys;
    BlockEdit* m_currentEditor = nullptr;
    QTimer m_checkTimer;
};
