#pragma once

#include <QDialog>

#include <memory>

class QShowEvent;
class QTreeWidgetItem;
struct DeviceRecord;

namespace Ui
{
class CameraChooser;
}

// "Camera Selection Help": for a machine's work area, what each camera
// model sees and how high above the bed it must sit at least. Double-
// clicking a model opens its product page.
class CameraChooser : public QDialog
{
    Q_OBJECT

public:
    explicit CameraChooser(QWidget* parent = nullptr);
    ~CameraChooser() override;

    // Set before the dialog is first shown; its work area fills the sizes.
    DeviceRecord* device = nullptr;
    bool shown = false;

public slots:
    void showEvent(QShowEvent* event) override;
    void on_twTable_itemDoubleClicked(QTreeWidgetItem* item, int column);
    void on_sbWidth_valueChanged(int arg1);
    void on_sbHeight_valueChanged(int arg1);

private:
    void RebuildTable();

    std::unique_ptr<Ui::CameraChooser> ui;
};
