#pragma once

#include "CoreGui/laser/gcode/GCodeTemplateSet.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimer>

#include <memory>

class BlockEdit;
class QFrame;
class QLabel;
class QVBoxLayout;

// A block's text in use and its default.
struct GCodeBlockTexts
{
    QString current;
    QString defaultText;
};

// The configuration dialog of a custom G-code device, as far as its block
// editors go: one row per block of the chosen flavour (title, editor whose
// placeholder is the default, example and error label), built from the
// flavour's defaults and the device's own block texts, each row checked and
// rendered with sample values 400 ms after its last change.
class CustomGCodeConfig : public QDialog
{
    Q_OBJECT

public:
    explicit CustomGCodeConfig(QWidget* parent = nullptr);
    ~CustomGCodeConfig() override;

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
    QStringList RowKeys() const { return m_rowKeys; }
    BlockEdit* Editor(const QString& key) const { return m_editors.value(key); }
    QLabel* ExampleLabel(const QString& key) const { return m_examples.value(key); }
    QLabel* ErrorLabel(const QString& key) const { return m_errors.value(key); }
    BlockEdit* CurrentEditor() const { return m_currentEditor; }
    const GCodeVarTable& SampleValues() const { return m_sample; }
    // The text an editor's height is measured from: its own, or the
    // placeholder when empty.
    static int EditorLines(const BlockEdit* editor);

public slots:
    void onCustomCheckTimer();
    void OnBlockTextChanged();

private:
    void SizeEditor(BlockEdit* editor);

    QVBoxLayout* m_blockArea = nullptr;
    qint32 m_flavor = 1;
    QMap<QString, QString> m_blockValues;
    GCodeTemplateSet m_templates;
    GCodeVarTable m_sample;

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
