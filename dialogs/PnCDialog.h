#pragma once

#include <QDialog>

// The print-and-cut wizard as the main window opens it: modeless, calling
// the window's target and alignment operations. This stand-in has no pages;
// a caller (tests) accepts or rejects it.
class PnCDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PnCDialog(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("PnCDialog"));
        setWindowTitle(tr("Print and Cut"));
    }
};
