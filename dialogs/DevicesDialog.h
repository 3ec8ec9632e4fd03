#pragma once

#include <QDialog>

// The list of configured devices, where devices are added, edited and removed. Stand-in until the dialog is
// built: its title and what it was opened with.
class DevicesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DevicesDialog(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("DevicesDialog"));
        setWindowTitle(tr("Devices"));
    }
};
