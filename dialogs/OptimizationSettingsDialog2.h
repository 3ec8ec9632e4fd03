#pragma once

#include <QDialog>

// The cut-order settings dialog as the main window runs it: modal, with the window as
// parent, doing its own work. This stand-in has no form; a caller (tests)
// accepts or rejects it.
class OptimizationSettingsDialog2 : public QDialog
{
    Q_OBJECT

public:
    explicit OptimizationSettingsDialog2(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("OptimizationSettingsDialog2"));
        setWindowTitle(tr("Optimization Settings"));
    }
};
