#pragma once

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// A checklist of preset names to export to a file or import from one. Knows
// nothing about presets: after acceptance the caller reads `chosenNames`,
// the checked names in list order.
class PresetExportChooserDialog : public QDialog
{
    Q_OBJECT

public:
    PresetExportChooserDialog(const QString& title, const QStringList& names, bool exporting,
                              const QStringList& checkedNames, QWidget* parent = nullptr);

    QStringList chosenNames;
    QStringList names;
    QListWidget* listSelect = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QPushButton* acceptButton = nullptr;

public slots:
    void on_pbAll_clicked();
    void on_pbNone_clicked();
    void on_pbInvert_clicked();
    void on_PresetExportChooserDialog_accepted();
    void on_listSelect_itemChanged(QListWidgetItem* item);
};
