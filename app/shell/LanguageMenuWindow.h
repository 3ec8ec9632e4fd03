#pragma once

// What the Language menu asks of the window: the menu it fills and the
// number boxes that read the system's separators. GUI thread.

#include <QList>

class QAbstractSpinBox;
class QMenu;

class LanguageMenuWindow
{
public:
    virtual ~LanguageMenuWindow() = default;

    // The form's Language menu.
    virtual QMenu* Menu() = 0;
    // The Laser and layer boxes that take the system's locale with a
    // language.
    virtual QList<QAbstractSpinBox*> LocaleBoxes() = 0;
};
