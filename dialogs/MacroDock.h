#pragma once

#include <QDockWidget>

// The main window's dock of the console macros. Stand-in until the panel is built: an
// empty dock under its title.
class MacroDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit MacroDock(QWidget* parent = nullptr) : QDockWidget(parent)
    {
        setObjectName(QStringLiteral("MacroDock"));
        Retranslate();
    }

    void Retranslate() { setWindowTitle(tr("Macros")); }
};
