#include "foundation/Ruler.h"

int DriverSpeed();

// Calls down and to the drivers: both allowed.
int SheetWidth()
{
    return Ruler().Twice() + DriverSpeed();
}
