#pragma once

#include <QDockWidget>

// The main window's dock of the material library. Stand-in until the panel is built: an
// empty dock under its title.
class CutLibraryWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit CutLibraryWidget(QWidget* parent = nullptr) : QDockWidget(parent)
    {
        setObjectName(QStringLiteral("CutLibraryWidget"));
        Retranslate();
    }

    void Retranslate() { setWindowTitle(tr("Library")); }
};
