/*
 * Loads the cursor pictures into two tables, as drawn and with inverted colours, and puts the
 * wanted one on a tool's canvas. The tables are filled at the first request and serve later ones
 * until they are marked stale. The four rotation cursors have a cache of their own, which
 * remembers the settings it was made with and rebuilds itself when they differ. Both caches are
 * unlocked function statics, and a picture that fails to load becomes the system arrow.
 */
#include "app/canvas/tools/ToolCursors.h"

#include "CoreGui/document/ShapeHit.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/PixmapLightness.h"
#include "CoreGui/settings/AppPrefs.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/UITool.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <array>

namespace
{
// The array below is indexed by ToolCursors::Number, so its rows must keep the order of that enum.
// A row missing at the end would be value-initialised to a null path and show the arrow.
struct CursorPicture
{
    const char* path; // null: a system cursor
    // The hot spot is in pixels of the unscaled picture; BuildTables multiplies it by CursorScale
    // together with the image.
    int hotX;
    int hotY;
};

// Numbers 14 and 16 are the system I-beam and arrow.
constexpr std::array<CursorPicture, ToolCursors::Count> kPictures{{
    {":/res/icons/PointCursor.png", 16, 16},
    {":/res/icons/IntersectionCursor.png", 16, 16},
    {":/res/icons/LineCursor.png", 16, 16},
    {":/res/icons/LineCenter.png", 16, 16},
    {":/res/icons/PointCursor-Fillet.png", 16, 16},
    {":/res/icons/FilletCursor-NoCurved.png", 16, 16},
    {":/res/icons/FilletCursor-NoSpace.png", 16, 16},
    {":/res/icons/PointCursor-Corner.png", 16, 16},
    {":/res/icons/BendCursor.png", 16, 10},
    {":/res/icons/Cursor-TwoPointRot.png", 2, 2},
    {":/res/icons/CursorInvalid.png", 8, 8},
    {":/res/icons/CursorInsertTab.png", 8, 8},
    {":/res/icons/CursorMoveTab.png", 8, 8},
    {":/res/icons/TrimCursor.png", 11, 11},
    {nullptr, 0, 0},
    {":/res/icons/barcode.png", 0, 0},
    {nullptr, 0, 0},
}};

struct CursorTables
{
    std::array<QCursor, ToolCursors::Count> normal;
    std::array<QCursor, ToolCursors::Count> inverted;
    bool built = false;
};

// Constructed at the first call instead of at program start, because QCursor objects need an
// existing QGuiApplication.
CursorTables& Tables()
{
    static CursorTables tables;
    return tables;
}

qreal WindowPixelRatio()
{
    if (QWidget* window = MainWindowWidget())
        return window->devicePixelRatioF();
    // The cast gives null without an application or with a plain QCoreApplication, and the ratio
    // is then 1.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return app->devicePixelRatio();
    return 1.0;
}

// Without preferences the background counts as light.
bool DarkBackground()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DarkBackground;
}

void BuildTables()
{
    RegisterBuiltInResources();
    CursorTables& t = Tables();
    const qreal ratio = WindowPixelRatio();
    for (int n = 0; n < ToolCursors::Count; ++n)
    {
        const CursorPicture& picture = kPictures[size_t(n)];
        if (!picture.path)
        {
            // System cursors are the same in both tables; the platform draws them, so there is
            // nothing to invert.
            const Qt::CursorShape shape = n == ToolCursors::Text ? Qt::IBeamCursor : Qt::ArrowCursor;
            t.normal[size_t(n)] = QCursor(shape);
            t.inverted[size_t(n)] = QCursor(shape);
            continue;
        }
        QImage image(QString::fromLatin1(picture.path));
        if (image.isNull())
        {
            // A picture missing from the build still leaves a usable cursor.
            t.normal[size_t(n)] = QCursor(Qt::ArrowCursor);
            t.inverted[size_t(n)] = QCursor(Qt::ArrowCursor);
            continue;
        }
        image = image.scaled(image.size() * CursorScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(ratio);
        const int hotX = int(float(picture.hotX) * CursorScale);
        const int hotY = int(float(picture.hotY) * CursorScale);
        t.normal[size_t(n)] = QCursor(QPixmap::fromImage(image), hotX, hotY);
        // Inverts in place, so the normal cursor has to be made first. The default mode of
        // invertPixels changes the colours and leaves alpha alone, which keeps the transparent
        // parts transparent.
        image.invertPixels();
        t.inverted[size_t(n)] = QCursor(QPixmap::fromImage(image), hotX, hotY);
    }
    // Set even when pictures failed to load, so the arrows stay in place and loading is not
    // retried at each request.
    t.built = true;
}

// `dark` and `sizeSetting` are the key the cursors were built for; RotateCursors::Get compares
// them with the current preferences, so MarkStale is not involved here.
struct RotateSet
{
    std::array<QCursor, 4> cursors;
    bool built = false;
    bool dark = false;
    qint32 sizeSetting = 0;
};

RotateSet& Rotations()
{
    static RotateSet set;
    return set;
}

float RotateScale(qint32 setting)
{
    switch (setting)
    {
    case 1:
        return 0.75f;
    case 2:
        return 1.0f;
    case 3:
        return 1.25f;
    default:
        return 0.66f;
    }
}
} // namespace

// Only drops the flag. A canvas keeps the cursor it was given until the next Set.
void ToolCursors::MarkStale()
{
    Tables().built = false;
}

QCursor ToolCursors::Get(int number, bool inverted)
{
    if (!Tables().built)
        BuildTables();
    // The clamp keeps the index inside the tables: -1 gives Point and 40 gives Arrow.
    const size_t n = size_t(std::clamp(number, 0, int(Arrow)));
    return inverted ? Tables().inverted[n] : Tables().normal[n];
}

// Returns a cursor number and shows nothing itself. With `otherwise` = Arrow, an edge gives 2, a
// midpoint 3 by default, and a box alignment 16.
int ToolCursors::ForSnapKind(int kind, int otherwise, int midpoint)
{
    switch (kind)
    {
    case SnapKind_Center:
    case SnapKind_Intersection:
        return Intersection;
    case SnapKind_Vertex:
    case 3: // no shape offers it; kept with the node kinds
    case SnapKind_Handle1:
    case SnapKind_Handle2:
        return Point;
    case SnapKind_Edge:
        return Line;
    case SnapKind_Midpoint:
        return midpoint;
    default:
        return otherwise;
    }
}

void ToolCursors::Set(UITool* tool, int number)
{
    if (!tool || !tool->canvas)
        return;
    tool->canvas->setCursor(Get(std::min(number, int(Arrow)), DarkBackground()));
}

void ToolCursors::SetRotate(UITool* tool)
{
    if (!tool || !tool->canvas)
        return;
    tool->canvas->setCursor(RotateCursors::Get(RotateCursors::UpperRight));
}

QCursor RotateCursors::Get(Corner corner)
{
    RotateSet& set = Rotations();
    const AppPrefs* prefs = GetAppPrefs();
    const bool dark = DarkBackground();
    // Missing preferences count as setting 0, which RotateScale maps to its default of 0.66.
    const qint32 sizeSetting = prefs ? prefs->NodeCursorSize : 0;
    if (!set.built || set.dark != dark || set.sizeSetting != sizeSetting)
    {
        RegisterBuiltInResources();
        QPixmap picture(QStringLiteral(":/res/icons/cursor_rotate_lowerleft_128.png"));
        if (picture.isNull())
        {
            set.cursors.fill(QCursor(Qt::ArrowCursor));
        }
        else
        {
            if (dark)
                picture = InvertPixmapLightness(picture);
            const qreal ratio = WindowPixelRatio();
            // The side is in physical pixels: setting 2 at ratio 2 gives 48 * 1.0 * 2 = 96, which
            // the pixel ratio set below shows as 48 again. The fraction is cut off, so setting 0
            // at ratio 1 gives 31 from 31.68.
            const int side = std::max(1, int(48.0 * double(RotateScale(sizeSetting)) * ratio));
            QImage image =
                picture.toImage().scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // The order must match the Corner values, since the corner is used directly as the
            // index.
            const QImage variants[4] = {image, image.mirrored(true, false), image.mirrored(false, true),
                                        image.mirrored(true, true)};
            for (int i = 0; i < 4; ++i)
            {
                QPixmap pixmap = QPixmap::fromImage(variants[i]);
                pixmap.setDevicePixelRatio(ratio);
                set.cursors[size_t(i)] = QCursor(pixmap, -1, -1); // -1: the centre
            }
        }
        set.built = true;
        set.dark = dark;
        set.sizeSetting = sizeSetting;
    }
    return set.cursors[size_t(std::clamp(int(corner), 0, 3))];
}
