#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidgetItem>

class CutSetting;
class QWheelEvent;

// One row of the cut-layer list. Column 0 carries the same layer pointer as
// its Qt::UserRole data, which the row's cell widgets read.
class CutSettingTreeItem : public QTreeWidgetItem
{
public:
    explicit CutSettingTreeItem(CutSetting* layer) : setting(layer) {}
    ~CutSettingTreeItem() override;

    CutSetting* setting = nullptr; // not owned
};

// The layer of a row: column 0's Qt::UserRole data; null without one.
CutSetting* CutSettingOfRow(const QTreeWidgetItem* row);

// Decimals of a speed or power in the list: 1 below 10, 0 from 20, and
// between them 1 only when the tenths are not zero (12 -> "12", 12.5).
int SpeedPowerDecimals(float v);
// The layer's position in the vector-layer list, else in the image-layer
// list, else -1.
int FindLayerListIndex(CutSetting* setting);
// "Sort Cuts Last": fills and images, then lines, then tool layers (by
// index); within a rank by passes x power / speed, no speed counting as
// infinite. A strict weak order for std::sort.
bool CompareLayersForSort(const CutSetting* a, const CutSetting* b);

// A check box in a cell of the list (Frame, Output, Show, Air). Its own
// stateChanged drives checkChanged, which pushes the layer's undo step.
class CutCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    CutCheckBox(QTreeWidgetItem* row, int column, QWidget* parent = nullptr);

    bool updating = false; // while set, checkChanged does nothing
    QTreeWidgetItem* row = nullptr;
    int column = 0;

public slots:
    void checkChanged(int state);
};

// The mode combo box of column 2 (Line, Fill, Offset Fill). The mouse
// wheel never changes the mode: it goes on to the list, which scrolls.
class CutComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CutComboBox(QTreeWidgetItem* row, QWidget* parent = nullptr);

    bool updating = false; // while set, changeItem does nothing
    QTreeWidgetItem* row = nullptr;
    int column = 2;

public slots:
    void changeItem(int index);

protected:
    void wheelEvent(QWheelEvent* e) override;
};
