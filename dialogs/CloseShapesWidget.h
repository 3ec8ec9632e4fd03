#pragma once

#include <QDialog>

// The close-paths-with-tolerance dialog as the main window runs it: modal, with the window as
// parent, doing its own work. This stand-in has no form; a caller (tests)
// accepts or rejects it.
class CloseShapesWidget : public QDialog
{
    Q_OBJECT

public:
    explicit CloseShapesWidget(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("CloseShapesWidget"));
        setWindowTitle(tr("Close Shapes"));
    }
};
