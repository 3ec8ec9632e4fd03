#pragma once

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QString>

class QAction;
class QDialogButtonBox;
class QKeySequence;
class QKeySequenceEditCustom;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The dialog in which the user gives the window's commands their keys: the
// registry's categories on the left, their commands with their shortcuts on
// the right, a search over all commands, and the key entry of the selected
// command. Keys change at once; OK writes "hotkeys.json", Cancel keeps the
// changes for this run only. GUI thread.
class HotKeyEditor : public QDialog
{
    Q_OBJECT

public:
    explicit HotKeyEditor(QWidget* parent = nullptr);

    // Refills the category list from the registry.
    void FillCategories();
    // The reason a sequence is refused, empty when it may be used.
    QString CheckSequence(const QKeySequence& keys) const;

    QListWidget* lwCategories = nullptr;
    QTreeWidget* twCommands = nullptr;
    QLineEdit* leSearch = nullptr;
    QKeySequenceEditCustom* ksEditKey = nullptr;
    QPushButton* pbClear = nullptr;
    QPushButton* pbImport = nullptr;
    QPushButton* pbExport = nullptr;
    QPushButton* pbResetAll = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblStatus_2 = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void on_lwCategories_currentRowChanged(int currentRow);
    void on_twCommands_itemSelectionChanged();
    void on_ksEditKey_editingFinished();
    void on_pbClear_clicked();
    void on_leSearch_textChanged(const QString& arg1);
    void on_pbExport_clicked();
    void on_pbImport_clicked();
    void on_pbResetAll_clicked();
    void on_HotKeyEditor_accepted();

private:
    void BuildForm();
    void AddCommandItem(QAction* action);
    void ApplySequence(const QKeySequence& keys);

    // Keys allowed without Alt or Ctrl, by their portable names.
    QSet<QString> m_unmodifiedKeys;
    QString m_searchText;
    QString m_uncategorized;
    QPointer<QAction> m_current;
};
