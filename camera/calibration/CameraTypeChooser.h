#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class CameraTypeChooser;
}

// Asks whether the camera is fixed above the work area or rides on the
// laser head; each button closes the dialog accepted.
class CameraTypeChooser : public QDialog
{
    Q_OBJECT

public:
    enum Choice
    {
        Choice_None = 0,
        Choice_Overhead = 1,
        Choice_HeadMounted = 2,
    };

    explicit CameraTypeChooser(QWidget* parent = nullptr);
    ~CameraTypeChooser() override;

    // 0 while no button was pressed (the dialog closed without a choice).
    int choice = Choice_None;
    int ChosenType() const { return choice; }

public slots:
    void on_pbOverhead_clicked();
    void on_pbHeadMounted_clicked();

private:
    std::unique_ptr<Ui::CameraTypeChooser> ui;
};
