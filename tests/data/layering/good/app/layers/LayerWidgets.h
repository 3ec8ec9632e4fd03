/*
 * Carries one tab bar pointer, which stays null until somebody assigns it.
 */
#pragma once

class QTabBar;

struct LayerWidgets
{
    QTabBar* tabCuts = nullptr;
};
