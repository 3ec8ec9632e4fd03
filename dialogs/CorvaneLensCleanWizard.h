#pragma once

#include <QDialog>

// Lens cleaning of the first Corvane generation. Stand-in until the dialog is
// built: its title and what it was opened with.
class CorvaneLensCleanWizard : public QDialog
{
    Q_OBJECT

public:
    explicit CorvaneLensCleanWizard(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("CorvaneLensCleanWizard"));
        setWindowTitle(tr("Lens Cleaning"));
    }
};
