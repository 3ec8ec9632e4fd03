/*
 * Declares Shape, with one count for all shapes and a nested Handle.
 */
#pragma once

class Shape
{
public:
    static Shape* Make();
    void Move();
    void Grow(float by);
    static int count;

    struct Handle
    {
        Shape* Find();
    };
};
