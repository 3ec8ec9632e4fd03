#pragma once

#include <QDialog>

// The measure tool's read-out window, open while the measure tool is
// active. Stand-in until the measure dialog is built: an empty dialog under
// its title.
class MeasureToolDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MeasureToolDialog(QWidget* parent = nullptr) : QDialog(parent) { setWindowTitle(tr("Measure")); }
};
