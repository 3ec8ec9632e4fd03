#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QColor>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class Core_Theme;

// Named style sheets filled in from the current theme and a base font size:
// templates hold "$Role$" placeholders for workspace and palette colours and
// "$H1$".."$H5$", "$Normal$", "$Title$" for font sizes. The sheets are
// rebuilt when the theme's content (its hash) or the base size changes. GUI
// thread.
class ThemeStyleCache
{
public:
    ThemeStyleCache() = default;

    // Not owned; null clears. Sheets already built stay until the theme's
    // hash differs from the one they were built for.
    void SetTheme(Core_Theme* theme);
    // Sizes below 7 become 12; a new size rebuilds at once.
    void SetBaseFontSize(float size);
    float BaseFontSize() const { return baseFontSize; }

    // The sheet of the name; empty without a theme or for an unknown name.
    QString Lookup(const QString& name);
    void Rebuild();

    // The font-size fragment of a key ("H1".."H5", "Normal", "Title") as
    // the last rebuild made it.
    QString FontSizeFragment(const QString& key) const { return fontSizes.value(key); }

    // How many rebuilds have run; lets callers see that a lookup reused the
    // built sheets.
    int RebuildCount() const { return rebuilds; }

    // "rgba( r, g, b, a )" with decimal components 0 to 255.
    static QString ColorToCss(const QColor& colour);

private:
    void FillTemplates();

    QMap<QString, QString> templates;
    QMap<QString, QString> built;
    QMap<QString, QString> fontSizes;
    Core_Theme* theme = nullptr;
    quint64 hash = 0;
    float baseFontSize = 7.0f;
    float buildFontSize = 7.0f;
    int rebuilds = 0;
};

// Device-independent to device pixels and back. A ratio not above 0 takes
// the application's device pixel ratio. Integer results truncate toward 0.
Point2 ScaleToDevicePixels(const Point2& p, double ratio = 0.0);
QPoint ScalePointToDevicePixels(const QPoint& p, double ratio = 0.0);
QRect ScaleRectToDevicePixels(const QRect& r, double ratio = 0.0);
QSize ScaleSizeToDevicePixels(const QSize& s, double ratio = 0.0);
QPoint ScalePointFromDevicePixels(const QPoint& p, double ratio = 0.0);
// For dialogs that restore a stored size.
QSize DeviceIndependentSize(const QSize& s, double ratio = 0.0);
