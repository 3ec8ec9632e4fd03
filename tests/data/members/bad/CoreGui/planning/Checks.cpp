#include "CoreGui/document/Shape.h"

// A local class of the same name as one of app/.
struct List
{
    int Count() const;
};

int List::Count() const
{
    return 0;
}

Shape* Shape::Handle::Find()
{
    return nullptr;
}
