// The window's side of the material library panel and the console.

#include "app/MainWindow.h"

#include "CoreGui/laser/Protocol.h"

void MainWindow::SetVerboseComms(bool on)
{
    if (Protocol* driver = GetCurrentProtocol())
        driver->SetLogComms(on);
}
