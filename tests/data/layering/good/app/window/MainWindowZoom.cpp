/*
 * Defines MainWindow::Zoom() with an empty body, so calling it changes nothing.
 */
#include "app/window/MainWindow.h"

void MainWindow::Zoom()
{
}
