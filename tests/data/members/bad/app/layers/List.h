/*
 * Declares List, whose constructor is declared here and defaulted in List.cpp.
 */
#pragma once

class List
{
public:
    List();
};
