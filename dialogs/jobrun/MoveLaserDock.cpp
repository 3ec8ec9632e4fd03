/*
 * Wraps the move panel in a dock that can be closed, moved and floated, and passes language and
 * device changes on to it.
 */
#include "dialogs/jobrun/MoveLaserDock.h"

#include "CoreGui/laser/Protocol.h"
#include "dialogs/jobrun/MoveLaserWidget.h"

MoveLaserDock::MoveLaserDock(QWidget* parent) : QDockWidget(parent)
{
    panel = new MoveLaserWidget(this);
    // QMainWindow saves and restores dock layouts by object name, so this stays fixed and
    // untranslated.
    setObjectName(QStringLiteral("Move"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setWindowTitle(tr("Move"));
    setWidget(panel);
}

void MoveLaserDock::Retranslate()
{
    setWindowTitle(tr("Move"));
    panel->Retranslate();
}

void MoveLaserDock::ApplyDeviceRules(Protocol* driver, DeviceRecord* device)
{
    setEnabled(!(driver && driver->IsGalvo()));
    panel->ApplyDeviceRules(driver, device);
}
