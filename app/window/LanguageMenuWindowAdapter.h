#pragma once

#include "app/shell/LanguageMenuWindow.h"

class MainWindow;

// The window as its Language menu sees it.
class LanguageMenuWindowAdapter : public LanguageMenuWindow
{
public:
    explicit LanguageMenuWindowAdapter(MainWindow& window) : w(window) {}

    QMenu* Menu() override;
    QList<QAbstractSpinBox*> LocaleBoxes() override;

private:
    MainWindow& w;
};
