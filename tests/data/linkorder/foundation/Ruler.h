#pragma once

// A foundation class whose bodies the fixture places in different rooms.
struct Ruler
{
    int Length() const;
    int Twice() const;
};
