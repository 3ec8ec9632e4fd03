/*
 * Declares a window class reached through a static Instance(), with Zoom().
 */
#pragma once

class MainWindow
{
public:
    static MainWindow* Instance();
    void Zoom();
};
