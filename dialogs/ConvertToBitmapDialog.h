#pragma once

#include <QDialog>
#include <QList>

struct BitmapRenderSettings;
class Shape;

// The convert-to-bitmap dialog as the main window uses it: modal, editing
// the render settings it is given for the given shapes. This stand-in has no
// form; a caller (tests) sets the settings and accepts or rejects.
class ConvertToBitmapDialog : public QDialog
{
    Q_OBJECT

public:
    ConvertToBitmapDialog(QWidget* parent, BitmapRenderSettings* settings, const QList<Shape*>& shapes)
        : QDialog(parent), renderSettings(settings), sourceShapes(shapes)
    {
        setObjectName(QStringLiteral("ConvertToBitmapDialog"));
        setWindowTitle(tr("Convert to Bitmap"));
    }

    BitmapRenderSettings* renderSettings = nullptr; // not owned
    QList<Shape*> sourceShapes;                     // not owned
};
