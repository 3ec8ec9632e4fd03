#pragma once

#include <QDialog>

// Lens cleaning of the second Corvane generation. Stand-in until the dialog is
// built: its title and what it was opened with.
class CorvaneLensCleanWizard2 : public QDialog
{
    Q_OBJECT

public:
    explicit CorvaneLensCleanWizard2(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("CorvaneLensCleanWizard2"));
        setWindowTitle(tr("Lens Cleaning"));
    }
};
