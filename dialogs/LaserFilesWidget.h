#pragma once

#include <QDockWidget>

// The main window's dock of the files stored on the controller. Stand-in until the panel is built: an
// empty dock under its title.
class LaserFilesWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit LaserFilesWidget(QWidget* parent = nullptr) : QDockWidget(parent)
    {
        setObjectName(QStringLiteral("LaserFilesWidget"));
        Retranslate();
    }

    void Retranslate() { setWindowTitle(tr("Laser Files")); }
};
