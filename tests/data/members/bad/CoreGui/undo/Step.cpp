/*
 * Defines Shape's Grow() and count; Step() calls Move() and Make() by qualified name.
 */
#include "CoreGui/document/Shape.h"

void Shape::Grow(float by)
{
    (void)by;
}

int Shape::count = 0;

void Step(Shape& shape)
{
    shape.Shape::Move();
    Shape::Make();
}
