#pragma once

#include <QDialog>

// The alignment assistant as the main window runs it: modal, with the window as
// parent, doing its own work. This stand-in has no form; a caller (tests)
// accepts or rejects it.
class AlignToolsHelper : public QDialog
{
    Q_OBJECT

public:
    explicit AlignToolsHelper(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("AlignToolsHelper"));
        setWindowTitle(tr("Alignment Tools"));
    }
};
