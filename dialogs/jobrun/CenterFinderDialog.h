#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QDialog>

#include <memory>

class Protocol;

namespace Ui
{
class CenterFinderDialog;
}

// Finds the centre of a round part on the bed from three head positions on
// its edge (the meeting point of the two chords' perpendicular bisectors),
// jogs there, and on OK can add the circle as a guide on the first tool
// layer. Opened modeless by the main window, which sets the driver. GUI
// thread.
class CenterFinderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CenterFinderDialog(QWidget* parent = nullptr);
    ~CenterFinderDialog() override;

    struct CirclePoint
    {
        float x = 0.0f;
        float y = 0.0f;
        bool valid = false;
    };

    // Not owned; null until the opener sets it.
    Protocol* pLaserComm = nullptr;

    const CirclePoint& PointAt(int index) const { return m_points[index]; }
    Point2 Center() const { return m_center; }
    // A centre was computed from the three present points.
    bool HasCenter() const { return m_centerValid; }

public slots:
    void Reset();
    void SetTargetA(Protocol* pLaserComm);
    void SetTargetB(Protocol* pLaserComm);
    void SetTargetC(Protocol* pLaserComm);
    void on_pbSetFirst_clicked();
    void on_pbSetSecond_clicked();
    void on_pbSetThird_clicked();
    void ComputeCenter();
    void on_pbReset_clicked();
    void on_pbJogToCenter_clicked();
    void on_buttonBox_accepted();

private:
    bool TakePoint(int index, Protocol* driver);
    void ShowProgressPage();
    void StartOver();
    void ReadFailed();
    void TooClose();

    bool m_secondFarEnough = true;
    bool m_thirdFarEnough = true;
    CirclePoint m_points[3];
    Point2 m_center;
    bool m_centerValid = false;
    std::unique_ptr<Ui::CenterFinderDialog> ui;
};
