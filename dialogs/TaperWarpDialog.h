#pragma once

#include <QDialog>
#include <QList>

class Shape;

// Corrects the distortion of tapered objects on a rotary. Stand-in until the
// dialog is built: its title and the shapes it was given; it makes no step.
class TaperWarpDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TaperWarpDialog(const QList<Shape*>& shapes, QWidget* parent = nullptr)
        : QDialog(parent), shapes(shapes)
    {
        setObjectName(QStringLiteral("TaperWarpDialog"));
        setWindowTitle(tr("Taper Warp"));
    }

    QList<Shape*> shapes;
};
