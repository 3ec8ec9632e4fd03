/*
 * Makes shapes on the heap for the caller to own; Move() does nothing.
 */
#include "CoreGui/document/Shape.h"

Shape* Shape::Make()
{
    return new Shape;
}

void Shape::Move()
{
}
