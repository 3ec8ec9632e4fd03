#include "foundation/Ruler.h"

// Its own room: the call from Ruler::Twice stays in foundation.
int Ruler::Length() const
{
    return 3;
}
