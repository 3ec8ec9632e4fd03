#pragma once

#include <QDialog>

// Finding and setting up Corvane machines on Wi-Fi. Stand-in until the dialog
// is built: its title and what it was opened with.
class CorvaneWirelessWizard : public QDialog
{
    Q_OBJECT

public:
    explicit CorvaneWirelessWizard(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("CorvaneWirelessWizard"));
        setWindowTitle(tr("Wi-Fi Setup"));
    }
};
