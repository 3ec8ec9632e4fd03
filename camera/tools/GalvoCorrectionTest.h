#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QDialog>

#include <array>
#include <memory>

class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QPainter;

// Simulates a galvo lens correction: the factors a device setting carries
// become the two 65 x 65 offset tables, a 3 x 3 grid of test points goes
// through them, and the dialog draws the marked square and logs the
// distances a ruler would read. Nothing is stored or sent.
class GalvoCorrectionTest : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kNodes = 65;
    static constexpr int kEntries = kNodes * kNodes;
    // Below this field (mm) the millimetre-to-galvo factor is meaningless.
    static constexpr float kMinField = 1.0f;

    explicit GalvoCorrectionTest(QWidget* parent = nullptr);
    ~GalvoCorrectionTest() override;

    // One table: sign-magnitude entries (bit 15 negative, magnitude at most
    // 4095) at row x 65 + column, the row following y. The Y table swaps the
    // roles of rows and columns.
    static void BuildTable(quint16* table, float skew, float trapezoid, float bulge, bool yTable);
    static qint32 DecodeEntry(quint16 entry);
    // The point (galvo units) moved by the interpolated table offsets.
    Point2 CorrectPoint(const Point2& p) const;

    // The measured distances of the last view update (mm); `valid` false
    // when the field was too small to draw.
    struct Distances
    {
        bool valid = false;
        float htop = 0, hmid = 0, hbot = 0, vlft = 0, vmid = 0, vrgt = 0, diaDown = 0, diaUp = 0;
    };
    Distances distances;

    std::array<float, 2> baseScale{1.0f, 1.0f};
    std::array<float, 2> axisScale{100.0f, 100.0f};
    float bulgeX = 1.0f, bulgeY = 1.0f, skewX = 1.0f, skewY = 1.0f, trapezoidX = 1.0f, trapezoidY = 1.0f;
    std::unique_ptr<quint16[]> xTable;
    std::unique_ptr<quint16[]> yTable;

    QLabel* lblImage = nullptr;
    QDoubleSpinBox* sbField = nullptr;
    QDoubleSpinBox* sbSize = nullptr;
    QDoubleSpinBox* sbXScale = nullptr;
    QDoubleSpinBox* sbXBulge = nullptr;
    QDoubleSpinBox* sbXTrap = nullptr;
    QDoubleSpinBox* sbXSkew = nullptr;
    QDoubleSpinBox* sbYScale = nullptr;
    QDoubleSpinBox* sbYBulge = nullptr;
    QDoubleSpinBox* sbYTrap = nullptr;
    QDoubleSpinBox* sbYSkew = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void UpdateBoth();
    void UpdateView();
    void ComputeDistortionCorrection();
    void on_sbField_valueChanged(double);
    void on_sbSize_valueChanged(double);
    void on_sbXScale_valueChanged(double);
    void on_sbYScale_valueChanged(double);
    void on_sbXBulge_valueChanged(double);
    void on_sbYBulge_valueChanged(double);
    void on_sbXTrap_valueChanged(double);
    void on_sbYTrap_valueChanged(double);
    void on_sbXSkew_valueChanged(double);
    void on_sbYSkew_valueChanged(double);

private:
    void DrawCorrectedLine(QPainter& painter, const Point2& a, const Point2& b) const;
};
