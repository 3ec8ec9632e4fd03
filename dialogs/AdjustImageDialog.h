#pragma once

#include <QDialog>
#include <QString>

class BitmapShape;
class Protocol;

// The adjust image dialog as the main window uses it: modal over one
// bitmap; on acceptance it holds the chosen image mode, resolution, line
// interval, negative flag, cells per inch, halftone angle and library link
// of the bitmap's layer and the bitmap's gamma, contrast, brightness and
// enhancement (as its property values). This stand-in has no form: the
// values start from the bitmap and its layer, and a caller (tests) changes
// them.
class AdjustImageDialog : public QDialog
{
    Q_OBJECT

public:
    AdjustImageDialog(QWidget* parent, BitmapShape* bitmap, Protocol* driver);

    BitmapShape* bitmap = nullptr; // not owned
    Protocol* driver = nullptr;    // not owned
    int ditherMode = 0;
    float dpi = 254.0f;
    float interval = 0.1f;
    bool negative = false;
    float cellsPerInch = 50.0f;
    float halftoneAngle = 22.5f;
    QString linkPath;
    float gamma = 1.0f;
    float contrast = 0.0f;
    float brightness = 0.0f;
    int enhanceRadius = 0;
    float enhanceAmount = 0.0f;
};
