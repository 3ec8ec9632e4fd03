/*
 * Puts the window and its machine control into program-wide slots on construction, and on
 * destruction empties those that still hold them. In between, it handles one custom event itself
 * and passes the others to QMainWindow.
 */
#include "app/PlaceholderWindow.h"

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "app/BackupMigration.h"

#include <QAction>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>

PlaceholderWindow::PlaceholderWindow()
{
    // Before anything is backed up.
    MigrateLegacyBackups();
    setObjectName(QStringLiteral("MainWindow"));
    label = new QLabel(tr("Kerfwerks"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    auto* quit = new QAction(tr("E&xit"), this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);
    resize(1024, 700);
    machineControl = new Core_MachineControl(this);
    SetMachineControl(machineControl);
    SetEventReceiver(this);
    SetMainWindowHooks(this);
}

PlaceholderWindow::~PlaceholderWindow()
{
    // Each slot is compared first: one that has since been given another object keeps it, and none
    // is left pointing at this window.
    if (GetEventReceiver() == this)
        SetEventReceiver(nullptr);
    if (GetMainWindowHooks() == this)
        SetMainWindowHooks(nullptr);
    if (GetMachineControl() == machineControl)
        SetMachineControl(nullptr);
}

bool PlaceholderWindow::event(QEvent* e)
{
    if (e->type() == QEvent::Type(LaserEvent_SaveStartupPrefs))
    {
        GetStartupPrefs().SaveToFile(StartupPrefs::FilePath());
        return true;
    }
    return QMainWindow::event(e);
}

void PlaceholderWindow::OpenProject(const QString& path, bool, bool, bool)
{
    // A path opened twice is listed twice; the label shows the latest, and the three flags have no
    // effect.
    opened.append(path);
    label->setText(path);
}

bool PlaceholderWindow::AskInteger(const QString& title, const QString& label, int minimum, int maximum,
                                   int& value)
{
    bool accepted = false;
    // The dialog starts from the caller's value, and Cancel leaves that untouched: with 5 passed
    // in and 8 typed, Cancel returns false and value stays 5.
    const int entered = QInputDialog::getInt(this, title, label, value, minimum, maximum, 1, &accepted);
    if (accepted)
        value = entered;
    return accepted;
}
