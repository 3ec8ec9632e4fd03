/*
 * Returns the layers of the MainWindow from Instance(); its destructor is empty.
 */
#include "app/window/MainWindow.h"

QList<int> MainWindow::Layers() const
{
    return MainWindow::Instance()->layers;
}

MainWindow::~MainWindow()
{
}
