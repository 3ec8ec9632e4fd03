#pragma once

#include <QDialog>

// The application's settings (display, units, behaviour). Stand-in until the dialog is built: its title and
// what it was opened with.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("SettingsDialog"));
        setWindowTitle(tr("Settings"));
    }
};
