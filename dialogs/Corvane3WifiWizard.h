#pragma once

#include <QDialog>

// Connecting a Corvane Pro to Wi-Fi. Stand-in until the dialog is built: its
// title and what it was opened with.
class Corvane3WifiWizard : public QDialog
{
    Q_OBJECT

public:
    explicit Corvane3WifiWizard(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("Corvane3WifiWizard"));
        setWindowTitle(tr("Wi-Fi Setup"));
    }
};
