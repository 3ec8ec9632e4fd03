// Tests may stand in for a class's bodies.
void Shape::Grow(float)
{
}
