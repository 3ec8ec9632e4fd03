#pragma once

#include "CoreGui/settings/DeviceRecord.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QShowEvent;
class QTreeWidgetItem;
struct StoredCoordinatesEditorForm;

// The saved positions of a device: add, name, edit, delete, reorder and sort
// a working copy, written back into the device record only on OK.
// Positions are millimetres, shown in the display length unit. The opener
// sets the fields below before running it. GUI thread.
class StoredCoordinatesEditor : public QDialog
{
    Q_OBJECT

public:
    explicit StoredCoordinatesEditor(QWidget* parent = nullptr);
    ~StoredCoordinatesEditor() override;

    DeviceRecord* device = nullptr; // not owned
    float currentX = 0.0f;
    float currentY = 0.0f;
    bool zCapable = false;
    float currentZ = 0.0f;

    const QList<SavedPosition>& WorkingList() const { return positions; }
    qint32 ShownIndex() const { return shownIndex; }

    void RebuildList();
    void UpdateRow(QTreeWidgetItem* row, const SavedPosition& entry);
    void SelectRow(QTreeWidgetItem* row);

public slots:
    void on_twList_itemClicked(QTreeWidgetItem* item, int column);
    void on_pbAddNew_clicked();
    void on_pbDelete_clicked();
    void on_buttonBox_accepted();
    void on_leName_textChanged(const QString& arg1);
    void on_sbXPos_valueChanged(double arg1);
    void on_sbYPos_valueChanged(double arg1);
    void on_sbZPos_valueChanged(double arg1);
    void on_cbIncludeZ_stateChanged(int arg1);
    void on_pbSortByName_clicked();
    void on_twList_itemMoved(int from, int to);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool CanEdit() const;
    void RefreshShownRow();
    // Selects the row of the shown entry again after the list was reordered.
    void ReselectShown();

    std::unique_ptr<StoredCoordinatesEditorForm> form;
    QList<SavedPosition> positions;
    qint32 shownIndex = -1;
    bool filling = false;
    bool firstShow = true;
};
