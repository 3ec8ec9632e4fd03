/*
 * Doubles whatever Length() returns, so a length of 3 gives 6.
 */
#include "foundation/Ruler.h"

int Ruler::Twice() const
{
    return 2 * Length();
}
