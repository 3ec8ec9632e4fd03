#include "app/shell/WindowPlacement.h"

#include "CoreGui/services/ThemeStyleCache.h"

#include <QCryptographicHash>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <cmath>

QString ScreenHashOf(const QString& name, const QString& serialNumber)
{
    const QString id =
        (name.contains(QLatin1String("Built-in")) ? QStringLiteral("Built-in") : name) + serialNumber;
    return QString::fromLatin1(QCryptographicHash::hash(id.toLatin1(), QCryptographicHash::Md5).toBase64());
}

QString ScreenHash(const QScreen* screen)
{
    if (!screen)
        return QString();
    return ScreenHashOf(screen->name(), screen->serialNumber());
}

int ScreenIndexForHash(const QString& hash)
{
    if (hash.isEmpty())
        return -1;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i)
    {
        if (ScreenHash(screens.at(i)) == hash)
            return i;
    }
    return -1;
}

QRect FitRectIntoArea(const QRect& area, const QRect& rect, bool relative)
{
    const int width = std::min(area.width(), rect.width());
    const int height = std::min(area.height(), rect.height());
    int left = std::max(area.left(), rect.left()) - area.left();
    int top = std::max(area.top(), rect.top()) - area.top();
    if (left + width > area.width())
        left = (area.width() - width) / 2;
    if (top + height > area.height())
        top = (area.height() - height) / 2;
    QRect fitted(left, top, width, height);
    if (!relative)
        fitted.translate(area.topLeft());
    return fitted;
}

QRect PhysicalToLogicalRect(const QRect& rect, double ratio)
{
    return QRect(ScalePointFromDevicePixels(rect.topLeft(), ratio),
                 ScalePointFromDevicePixels(rect.bottomRight(), ratio));
}

QRect LogicalToPhysicalRect(const QRect& rect, double ratio)
{
    return ScaleRectToDevicePixels(rect, ratio);
}

QRect ScaledWindowRect(const QRect& rect, double factor)
{
    return QRect(int(std::lround(rect.x() * factor)), int(std::lround(rect.y() * factor)),
                 int(std::lround(rect.width() * factor)), int(std::lround(rect.height() * factor)));
}

void PinDockWidthsForScale(QMainWindow* window, double savedRatio, double currentRatio)
{
    if (!window || currentRatio == 0.0)
        return;
    if (savedRatio == 0.0)
        savedRatio = currentRatio;
    if (savedRatio == currentRatio)
        return;
    const double factor = savedRatio / currentRatio;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
    {
        if (dock->isFloating())
        {
            dock->resize(int(std::round(dock->width() * factor)), int(std::round(dock->height() * factor)));
        }
        else if (dock->minimumWidth() != dock->maximumWidth())
        {
            dock->setProperty("OldMaxWidth", dock->maximumWidth());
            dock->setMaximumWidth(dock->minimumWidth());
        }
    }
}
