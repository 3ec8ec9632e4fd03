#pragma once

#include "CoreGui/geometry/ShapeCut.h"

#include <QDialog>

#include <memory>

namespace Ui
{
class CloseShapesWidget;
}

// "Close Paths": closes the open paths of the selection whose ends lie
// within the slider's distance, by moving the ends together or joining them
// with a line. Each change takes back the previous run and applies a new one
// as one "Close Shapes" step. The Cancel button takes the last run back;
// closing otherwise keeps it. GUI thread.
class CloseShapesWidget : public QDialog
{
    Q_OBJECT

public:
    explicit CloseShapesWidget(QWidget* parent = nullptr);
    ~CloseShapesWidget() override;

    // (slider x 0.05)² millimetres.
    float Tolerance() const;
    bool Applied() const { return m_applied; }
    const CloseShapesJob& Job() const { return m_job; }

public slots:
    void on_hsTolerance_valueChanged(int value);
    void on_buttonBox_rejected();
    void on_rbMoveEndsTogether_clicked();
    void on_rbJoinWithLine_clicked();

private:
    void UpdatePreview();

    std::unique_ptr<Ui::CloseShapesWidget> ui;
    CloseShapesJob m_job;
    bool m_applied = false;
};
