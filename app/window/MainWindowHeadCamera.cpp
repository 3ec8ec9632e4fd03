/*
 * Fetches a layer's icon from LayerSwatchIcon, always with its flag false.
 */
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "widgets/LayerSwatches.h"

QIcon MainWindow::LayerIcon(int index)
{
    return LayerSwatchIcon(index, false);
}
