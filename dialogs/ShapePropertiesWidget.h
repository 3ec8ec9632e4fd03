#pragma once

#include <QDockWidget>

// The main window's dock of the selected shape's properties; the window
// hands it the selection events. Stand-in until the panel is built: an
// empty dock under its title.
class ShapePropertiesWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit ShapePropertiesWidget(QWidget* parent = nullptr) : QDockWidget(parent)
    {
        setObjectName(QStringLiteral("ShapePropertiesWidget"));
        Retranslate();
    }

    void Retranslate() { setWindowTitle(tr("Shape Properties")); }
};
