#pragma once

#include <QDialog>

class QPushButton;

// Asks how a portrait device is to be turned: not at all (0), clockwise
// (+1) or counter-clockwise (-1) by 90 degrees. The pictures show the
// device's own origin corner, following its mirror flags. The opener sets
// the flags, runs the dialog and after OK reads `rotation`.
class PortraitToLandscapeChooser : public QDialog
{
    Q_OBJECT

public:
    explicit PortraitToLandscapeChooser(QWidget* parent = nullptr);

    int rotation = 0;
    bool mirrorX = false;
    bool mirrorY = false;

    QPushButton* OriginalButton() const { return pbOrig; }
    QPushButton* ClockwiseButton() const { return pbCW; }
    QPushButton* CounterClockwiseButton() const { return pbCCW; }

public slots:
    void on_buttonBox_accepted() {}
    void on_pbOrig_clicked(bool checked);
    void on_pbCW_clicked(bool checked);
    void on_pbCCW_clicked(bool checked);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Choose(int value);

    QPushButton* pbOrig = nullptr;
    QPushButton* pbCCW = nullptr;
    QPushButton* pbCW = nullptr;
};
