#include "foundation/Ruler.h"

// The same body moved up a room: foundation now needs document.
int Ruler::Length() const
{
    return 3;
}
