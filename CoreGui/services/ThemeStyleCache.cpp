/*
 * Expands style sheet templates by replacing "$...$" placeholders with theme colours and font-size
 * fragments, and caches the results by template name. Lookup compares the theme's present hash
 * with the one the sheets were built for and rebuilds the whole set when they differ or none
 * exist. The base font size is not part of that comparison, so its setter starts the rebuild
 * itself. The scaling functions at the end do not use the cache; they share just the choice of
 * ratio and the truncation.
 */
#include "CoreGui/services/ThemeStyleCache.h"

#include "CoreGui/services/Core_Theme.h"

#include <QGuiApplication>

#include <cmath>

namespace
{
struct Template
{
    const char* name;
    const char* text;
};

// The names are the keys Lookup takes. Placeholders must match a role or font key in exact letter
// case, as the replacement is case-sensitive; one that matches nothing stays in the sheet as text.
constexpr Template kTemplates[] = {
    {"LabelError", "QLabel { color : $CriticalFill$; }"},
    {"LabelStatusNormal", "QLabel { color : $WindowText$; background-color : $Window$; }"},
    {"LabelStatusInfo", "QLabel { color : $InfoLine$; background-color : $InfoFill$; }"},
    {"LabelStatusSuccess", "QLabel { color : $SuccessLine$; background-color : $SuccessFill$; }"},
    {"LabelLegendText", "QLabel { color : $PreviewCut$; }"},
    {"LabelLegendMarker", "QLabel { border-style: solid; border-width: 2px; border-radius: 2px; }"},
    {"KeySeqEditActive", "QLineEdit { color: $SuccessLine$; background: $SuccessFill$; border-style: solid; "
                         "border-color: $Mid$; border-width: 2px; padding: 1px; }"},
    {"KeySeqEditInactive",
     "QLineEdit { border-style: solid; border-color: $Mid$; border-width: 2px; padding: 1px; }"},
    {"LabelImgPresetMsgNormal", "QLabel {  color : $WindowText$; font-size: 12px; }"},
    {"LabelImgPresetMsgWarning", "QLabel {  color : $CriticalFill$; font-size: 12px; }"},
    {"LabelSettingsItemName", "QLabel { $H3$ }"},
    {"ToolButtonSettingsItemSelect",
     "QToolButton { $H5$ } QToolButton::checked {font-weight: bold; border-style: "
     "solid; border-width: 5px; border-color: $Highlight$; }"},
    {"LabelWizardMoveWarning", "QLabel { $H4$ }"},
    {"CheckBoxLargeVariant", "QCheckBox { $H4$ } QCheckBox::indicator { width: 64px; height: 64px; }"},
    {"LabelBold", "QLabel { $H5$ font-weight: bold;}"},
    {"SettingLabelHeadMinor", "QLabel { $H4$ }"},
    {"SettingsGrpBox", "QGroupBox { $H5$ font-weight: bold;}"},
    {"Diagram",
     "QLabel { alignment: center; border-style: solid; border-color: $Midlight$; border-width: 2px; "
     "border-radius: 2px; }"},
};

struct FontKey
{
    const char* key;
    float factor; // 0 for no size
    bool bold;
};

// Factors of the base size: at 12, H1 is 24px, H3 18px and H5 13.2px.
constexpr FontKey kFontKeys[] = {
    {"Normal", 0.0f, false}, {"Title", 2.5f, true}, {"H1", 2.0f, true},  {"H2", 1.75f, true},
    {"H3", 1.5f, true},      {"H4", 1.2f, true},    {"H5", 1.1f, false},
};

double EffectiveRatio(double ratio)
{
    // Zero, negative and NaN ratios all fail this test and fall through to the application's
    // ratio, or to 1 without a GUI application.
    if (ratio > 0.0)
        return ratio;
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

int Truncated(double v)
{
    // Cuts toward zero: -2.7 becomes -2, where floor would give -3.
    return int(std::trunc(v));
}
} // namespace

void ThemeStyleCache::SetTheme(Core_Theme* newTheme)
{
    theme = newTheme;
    const quint64 themeHash = theme ? theme->GetHash() : 0;
    // Sheets built before keep the hash they were built for, so those of
    // another theme are rebuilt at the next lookup.
    if (built.isEmpty())
        hash = themeHash;
}

void ThemeStyleCache::SetBaseFontSize(float size)
{
    // Adjusted before the comparison, so asking for 5 while the size is 12 counts as no change and
    // skips the rebuild.
    if (size < 7.0f)
        size = 12.0f;
    if (size == baseFontSize)
        return;
    baseFontSize = size;
    Rebuild();
}

QString ThemeStyleCache::Lookup(const QString& name)
{
    if (!theme)
        return QString();
    // Asked for at each lookup, so a theme whose content changed behind the same pointer is
    // noticed too.
    const quint64 themeHash = theme->GetHash();
    if (built.isEmpty() || hash != themeHash)
        Rebuild();
    auto it = built.find(name);
    // An unknown name gets an empty entry, found directly next time; the next rebuild drops it
    // again.
    if (it == built.end())
        it = built.insert(name, QString());
    return it.value();
}

void ThemeStyleCache::FillTemplates()
{
    for (const Template& t : kTemplates)
        templates.insert(QLatin1String(t.name), QLatin1String(t.text));
}

void ThemeStyleCache::Rebuild()
{
    if (!theme)
        return;
    // Templates are filled in once and keep their placeholders; the expanded text goes to a
    // separate map, so each rebuild can start from them again.
    if (templates.isEmpty())
        FillTemplates();

    buildFontSize = baseFontSize;
    fontSizes.clear();
    for (const FontKey& f : kFontKeys)
    {
        // Stays empty for a factor of 0, so "$Normal$" disappears from a sheet and sets no size.
        QString fragment;
        if (f.factor > 0.0f)
        {
            const float size = f.factor * buildFontSize;
            // "%g" keeps six significant digits and drops trailing zeros: H4 at 12 prints 14.4
            // despite float rounding, and H3 prints 18.
            const QString number = QString::asprintf("%g", double(size));
            fragment = f.bold ? QStringLiteral("font-size: %1px; font-weight: bold;").arg(number)
                              : QStringLiteral("font-size: %1px;").arg(number);
        }
        fontSizes.insert(QLatin1String(f.key), fragment);
    }

    built.clear();
    const QPalette& palette = theme->GetPalette();
    for (auto it = templates.constBegin(); it != templates.constEnd(); ++it)
    {
        QString sheet = it.value();
        // Sheets without a placeholder, such as LabelLegendMarker, skip the role loops and are
        // stored as they are.
        if (sheet.contains(QLatin1Char('$')))
        {
            // Both dollar signs belong to the search text, so "$Window$" does not touch
            // "$WindowText$". Workspace roles run first and win if a palette role has the same
            // name.
            for (int role = 0; role < Core_Theme::WorkspaceRoleCount; ++role)
                sheet.replace(QLatin1Char('$') + Core_Theme::WorkspaceRoleName(role) + QLatin1Char('$'),
                              ColorToCss(theme->GetLayerColor(role)));
            for (int role = 0; role < Core_Theme::PaletteRoleCount; ++role)
                sheet.replace(QLatin1Char('$') + Core_Theme::PaletteRoleName(role) + QLatin1Char('$'),
                              ColorToCss(palette.color(QPalette::Active, QPalette::ColorRole(role))));
            // The added spaces keep a fragment apart from its neighbours. At base size 12, "$H5$"
            // in LabelBold becomes "font-size: 13.2px;" and the template's own bold rule follows.
            for (auto f = fontSizes.constBegin(); f != fontSizes.constEnd(); ++f)
                sheet.replace(QLatin1Char('$') + f.key() + QLatin1Char('$'),
                              QLatin1Char(' ') + f.value() + QLatin1Char(' '));
        }
        built.insert(it.key(), sheet);
    }
    // Records what the sheets now stand for; until the theme's hash moves away from it, lookups
    // reuse them.
    hash = theme->GetHash();
    ++rebuilds;
}

QString ThemeStyleCache::ColorToCss(const QColor& colour)
{
    return QStringLiteral("rgba( %1, %2, %3, %4 )")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

// Multiplies in double and narrows to float at the end; unlike the integer versions, it keeps
// fractions.
Point2 ScaleToDevicePixels(const Point2& p, double ratio)
{
    const double r = EffectiveRatio(ratio);
    return Point2(float(double(p.x) * r), float(double(p.y) * r));
}

// At ratio 1.5 the point (3, -3) becomes (4, -4), from 4.5 and -4.5.
QPoint ScalePointToDevicePixels(const QPoint& p, double ratio)
{
    const double r = EffectiveRatio(ratio);
    return QPoint(Truncated(p.x() * r), Truncated(p.y() * r));
}

QRect ScaleRectToDevicePixels(const QRect& rect, double ratio)
{
    return QRect(ScalePointToDevicePixels(rect.topLeft(), ratio),
                 ScalePointToDevicePixels(rect.bottomRight(), ratio));
}

QSize ScaleSizeToDevicePixels(const QSize& s, double ratio)
{
    const double r = EffectiveRatio(ratio);
    return QSize(Truncated(s.width() * r), Truncated(s.height() * r));
}

QPoint ScalePointFromDevicePixels(const QPoint& p, double ratio)
{
    const double r = EffectiveRatio(ratio);
    return QPoint(Truncated(p.x() / r), Truncated(p.y() / r));
}

// Truncation in both directions can lose a pixel: at 1.25, width 101 scales to 126, and 126 comes
// back as 100.
QSize DeviceIndependentSize(const QSize& s, double ratio)
{
    const double r = EffectiveRatio(ratio);
    return QSize(Truncated(s.width() / r), Truncated(s.height() / r));
}
