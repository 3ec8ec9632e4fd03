#pragma once

#include "CoreGui/foundation/Point2.h"
#include "laser/galvo/GalvoGridCorrection.h"

#include <QList>
#include <QPixmap>
#include <QWizard>

#include <functional>
#include <memory>

class CutSetting;
class FrameAdvanced;
class Project;
class Protocol;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPainter;
class QPushButton;
class QSpinBox;
class Shape;

// The nine-point lens correction of a galvo marker: the user marks a test
// square with centre lines and an orientation figure, picks the figure's
// orientation, measures twelve distances, and Finish writes axis
// assignment, signs, scale, bulge and trapezoid into the device settings.
// From construction to destruction the driver runs uncorrected.
class GalvoCorrectionWizard : public QWizard
{
    Q_OBJECT

public:
    static constexpr int XReversedMask = 1;
    static constexpr int YReversedMask = 2;
    static constexpr int AxesSwappedMask = 4;

    explicit GalvoCorrectionWizard(QWidget* parent = nullptr);
    ~GalvoCorrectionWizard() override;

    // 10 x round(field x 0.85 / 10 + 0.5).
    static int ProposedBoxSize(float field);
    int GetOrientation() const;
    static QPixmap OrientImage(const QPixmap& picture, bool swapped, bool xReversed, bool yReversed);
    static void DrawMeasureArrow(QPainter& painter, const Point2& p1, const Point2& p2, int number);
    // The guide picture of page 3 (horizontal) or 4 (vertical).
    QPixmap GuidePicture(bool vertical) const;
    bool LoadCalibrationProject();
    // False when the calibration project could not be read.
    bool PrepareJob();
    void ComputeCorrection();
    void ShowResults();
    void UpdateFieldResults();
    // Every solved factor finite and both scales above 0.
    bool ResultsUsable() const;

    // The framing dialog's modal run; tests replace it.
    std::function<int(FrameAdvanced& dialog)> runFrameDialog;

    Protocol* driver = nullptr; // not owned; null when the driver is no galvo
    float fieldSize = 300.0f;
    float boxSize = 260.0f;
    std::unique_ptr<Project> project;
    QList<Shape*> testShapes;
    std::unique_ptr<CutSetting> testCut;
    GalvoGridCorrection grid;
    // The field and scales the results page shows and Finish writes.
    float resultField = 0.0f;
    float resultScaleX = 1.0f;
    float resultScaleY = 1.0f;

    QSpinBox* sbFieldSize = nullptr;
    QSpinBox* sbBoxSize = nullptr;
    QLabel* lblBoxPercent = nullptr;
    QSpinBox* sbSpeed = nullptr;
    QDoubleSpinBox* sbPower = nullptr;
    QDoubleSpinBox* sbFreq = nullptr;
    QSpinBox* sbQPulse = nullptr;
    QPushButton* pbStart = nullptr;
    QPushButton* pbFrame = nullptr;
    QPushButton* pbStop = nullptr;
    QPushButton* orientButtons[8] = {};
    QLabel* lblMeasure_H = nullptr;
    QLabel* lblMeasure_V = nullptr;
    QDoubleSpinBox* sbH[6] = {};
    QDoubleSpinBox* sbV[6] = {};
    QLabel* lblG1Axis = nullptr;
    QLabel* lblG1Scale = nullptr;
    QLabel* lblG1Bulge = nullptr;
    QLabel* lblG1Skew = nullptr;
    QLabel* lblG1Trapezoid = nullptr;
    QLabel* lblG2Axis = nullptr;
    QLabel* lblG2Scale = nullptr;
    QLabel* lblG2Bulge = nullptr;
    QLabel* lblG2Skew = nullptr;
    QLabel* lblG2Trapezoid = nullptr;
    QLabel* lblRecommended = nullptr;
    QLabel* lblMaxField = nullptr;
    QLabel* lblWarning = nullptr;
    QCheckBox* cbMaximizeArea = nullptr;

public slots:
    void on_sbFieldSize_valueChanged(int value);
    void on_sbBoxSize_valueChanged(int value);
    void on_pbFrame_clicked();
    void on_pbStart_clicked();
    void on_pbStop_clicked();
    void on_GalvoCorrectionWizard_currentIdChanged(int id);
    void on_GalvoCorrectionWizard_finished(int result);
    void on_cbMaximizeArea_stateChanged(int state);

private:
    void BuildPages();
    void SetupOrientationButtons();
    void AssignCutSetting(Shape* shape, CutSetting* setting);
};
