#pragma once

#include <QDialog>

// The smoothing and arc-fitting dialog as the main window runs it: modal, with the window as
// parent, doing its own work. This stand-in has no form; a caller (tests)
// accepts or rejects it.
class OptimizeShapesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OptimizeShapesDialog(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("OptimizeShapesDialog"));
        setWindowTitle(tr("Optimize Shapes"));
    }
};
