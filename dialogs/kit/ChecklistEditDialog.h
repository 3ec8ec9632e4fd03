#pragma once

#include <QDialog>
#include <QString>

#include <memory>

struct DeviceRecord;

namespace Ui
{
class ChecklistEditDialog;
}

// A device's job checklist: free text the user is asked to confirm before a
// job starts. The caller stores CurrentText into the record when the dialog
// was accepted and IsChanged.
class ChecklistEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ChecklistEditDialog(QWidget* parent = nullptr);
    ~ChecklistEditDialog() override;

    // Shows the device's checklist; the record is not owned.
    void SetDevice(DeviceRecord* device);
    bool IsChanged() const { return m_currentText != m_initialText; }
    QString CurrentText() const { return m_currentText; }
    // The text the dialog hands back: the edited text when accepted, the
    // device's own when cancelled.
    QString ResultText() const { return m_resultText; }
    DeviceRecord* Device() const { return m_device; }

public slots:
    void on_teChecklist_textChanged();
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    std::unique_ptr<Ui::ChecklistEditDialog> ui;
    QString m_resultText;
    DeviceRecord* m_device = nullptr;
    QString m_initialText;
    QString m_currentText;
};
