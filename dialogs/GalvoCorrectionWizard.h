#pragma once

#include <QDialog>

// The nine-point field correction of a galvo marker. Stand-in until the dialog is built: its title and what
// it was opened with.
class GalvoCorrectionWizard : public QDialog
{
    Q_OBJECT

public:
    explicit GalvoCorrectionWizard(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("GalvoCorrectionWizard"));
        setWindowTitle(tr("9 Point Correction"));
    }
};
