/*
 * Loads a colour theme from JSON, holds it and puts it into effect. Loading runs from a path
 * through LoadFromFile to Deserialize, which gathers the colours in locals and takes them over
 * when the whole document has passed. Taking them over publishes the icon colours at once, whereas
 * the application palette changes when Apply is called. The name tables serve as JSON keys and as
 * index order, so a colour's place in a table decides which Qt role it fills. Changes to the
 * content through Deserialize or SetName mark the hash stale, and GetHash recomputes it on demand.
 */
#include "CoreGui/services/Core_Theme.h"

#include "CoreGui/foundation/AppIconTheme.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/StaticTables.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyleHints>

namespace
{
// The loops below index these tables up to the counts in the class, so a table that grows or
// shrinks without its count must stop the build.
static_assert(StaticTables::PaletteRoleNames.size() == Core_Theme::PaletteRoleCount);
static_assert(StaticTables::PaletteGroupNames.size() == Core_Theme::PaletteGroupCount);
static_assert(StaticTables::ThemeColorRoleNames.size() == Core_Theme::WorkspaceRoleCount);

// Keys under "IconTheme" in a theme file. The position is the role number handed to SetColorAt and
// ColorAt, so reordering would move colours to other roles.
const char* const kIconRoles[Core_Theme::IconRoleCount] = {"Base",     "Foreground", "Highlight", "Info",
                                                           "Question", "Warning",    "Critical",  "Success"};

// Qt's icon modes 0 to 3.
const char* const kIconModes[Core_Theme::IconModeCount] = {"Normal", "Disabled", "Active", "Selected"};

// Null means that Qt is asked.
ColorSchemeQuery g_schemeQuery = nullptr;

// Style hints and the application palette need a GUI application, hence the early Unknown. Before
// Qt 6.5 there is no scheme to ask for, so the Window colour decides: a lightness of 40 gives
// dark, 128 gives light.
ColorScheme QtColorScheme()
{
    if (!qGuiApp)
        return ColorScheme_Unknown;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (QGuiApplication::styleHints()->colorScheme())
    {
    case Qt::ColorScheme::Light:
        return ColorScheme_Light;
    case Qt::ColorScheme::Dark:
        return ColorScheme_Dark;
    default:
        return ColorScheme_Unknown;
    }
#else
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? ColorScheme_Dark
                                                                                : ColorScheme_Light;
#endif
}

QColor ColorFrom(const QJsonValue& value)
{
    // A text that is no colour gives an invalid colour, which is no error.
    return QColor::fromString(value.toString());
}

// Demands exactly LayerCount entries and checks this before writing, so `out` is untouched when it
// returns false. An entry that is no colour still passes, as an invalid colour.
bool ReadColorArray(const QJsonObject& workspace, const char* key, QColor (&out)[Core_Theme::LayerCount])
{
    const QJsonValue value = workspace.value(QLatin1String(key));
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    if (array.size() != Core_Theme::LayerCount)
        return false;
    for (int i = 0; i < Core_Theme::LayerCount; ++i)
        out[i] = ColorFrom(array.at(i));
    return true;
}

void HashTrace(const char* line)
{
    if (DebugLogEnabled)
        qDebug() << line;
}
} // namespace

// Both paths are set during static initialisation, so a theme built by a global object in another
// source file could find them still empty.
const QString Core_Theme::BuiltInLightPath = QStringLiteral(":/res/themes/classic_light.json");
const QString Core_Theme::BuiltInDarkPath = QStringLiteral(":/res/themes/classic_dark.json");

ColorScheme PlatformColorScheme()
{
    return g_schemeQuery ? g_schemeQuery() : QtColorScheme();
}

void SetColorSchemeQuery(ColorSchemeQuery query)
{
    g_schemeQuery = query;
}

QString Core_Theme::PaletteRoleName(int role)
{
    return role >= 0 && role < PaletteRoleCount ? QLatin1String(StaticTables::PaletteRoleNames[role]) : QString();
}

QString Core_Theme::PaletteGroupName(int group)
{
    return group >= 0 && group < PaletteGroupCount ? QLatin1String(StaticTables::PaletteGroupNames[group]) : QString();
}

QString Core_Theme::IconRoleName(int role)
{
    return role >= 0 && role < IconRoleCount ? QLatin1String(kIconRoles[role]) : QString();
}

QString Core_Theme::IconModeName(int mode)
{
    return mode >= 0 && mode < IconModeCount ? QLatin1String(kIconModes[mode]) : QString();
}

QString Core_Theme::WorkspaceRoleName(int role)
{
    return role >= 0 && role < WorkspaceRoleCount ? QLatin1String(StaticTables::ThemeColorRoleNames[role]) : QString();
}

// An unknown scheme is not dark and so selects the light theme. The result of the load is ignored:
// if it fails, the member defaults stay and IsLoaded() is false.
Core_Theme::Core_Theme()
{
    LoadBuiltIn(PlatformColorScheme() == ColorScheme_Dark);
    // A successful load has published the icon theme already; this call covers the failed one, so
    // that the defaults are published.
    SetAppIconTheme(iconTheme);
}

Core_Theme::Core_Theme(const QString& path)
{
    if (!LoadFromFile(path))
        LoadBuiltIn(false);
    SetAppIconTheme(iconTheme);
}

// Clears `loaded` first, so after a failure IsLoaded() is false even though the colours of an
// earlier load are still held.
bool Core_Theme::LoadFromFile(const QString& path)
{
    loaded = false;
    if (path.isEmpty())
        return false;
    // The built-in paths point into Qt resources, which have to be registered before the file is
    // looked up.
    RegisterBuiltInResources();
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray document = file.readAll();
    file.close();
    if (!Deserialize(document))
        return false;
    loaded = true;
    return true;
}

bool Core_Theme::LoadBuiltIn(bool dark)
{
    return LoadFromFile(dark ? BuiltInDarkPath : BuiltInLightPath);
}

// Header fields go straight into the members as they are checked, while colours wait in locals
// until nothing can fail any more. A new required section therefore belongs before the block that
// assigns the members.
bool Core_Theme::Deserialize(const QByteArray& document)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    // A document whose top level is an array gives an empty object here and fails at the "Version"
    // check.
    const QJsonObject root = doc.object();

    if (!root.contains(QLatin1String("Version")))
        return false;
    version = root.value(QLatin1String("Version")).toInt(0);
    if (!root.contains(QLatin1String("Name")))
        return false;
    name = root.value(QLatin1String("Name")).toString();
    if (!root.contains(QLatin1String("Description")))
        return false;
    description = root.value(QLatin1String("Description")).toString();
    if (!root.contains(QLatin1String("ReadOnly")))
        return false;
    readOnly = root.value(QLatin1String("ReadOnly")).toBool(false);
    if (!root.contains(QLatin1String("ColorScheme")))
        return false;
    // Any value but the exact text "light" counts as dark, including one that is not a string.
    colorScheme = root.value(QLatin1String("ColorScheme")).toString() == QLatin1String("light") ? 0 : 1;
    // Optional, unlike the fields above: a file without it gets false.
    flatStyle = root.value(QLatin1String("FlatStyle")).toBool(false);

    if (!root.contains(QLatin1String("Palette")))
        return false;
    const QJsonObject paletteObject = root.value(QLatin1String("Palette")).toObject();
    QPalette newPalette;
    // The loop numbers are cast to Qt's ColorRole and ColorGroup, so both name tables must follow
    // the order of those enums. All 21 x 3 = 63 entries must be present, though their texts need
    // not be valid colours.
    for (int role = 0; role < PaletteRoleCount; ++role)
    {
        const QJsonValue roleValue = paletteObject.value(QLatin1String(StaticTables::PaletteRoleNames[role]));
        if (!roleValue.isObject())
            return false;
        const QJsonObject groups = roleValue.toObject();
        for (int group = 0; group < PaletteGroupCount; ++group)
        {
            const QLatin1String key(StaticTables::PaletteGroupNames[group]);
            if (!groups.contains(key))
                return false;
            newPalette.setBrush(QPalette::ColorGroup(group), QPalette::ColorRole(role),
                                QBrush(ColorFrom(groups.value(key))));
        }
    }

    if (!root.contains(QLatin1String("IconTheme")))
        return false;
    const QJsonObject iconObject = root.value(QLatin1String("IconTheme")).toObject();
    KWIconTheme newIcons;
    for (int role = 0; role < IconRoleCount; ++role)
    {
        const QJsonValue roleValue = iconObject.value(QLatin1String(kIconRoles[role]));
        if (!roleValue.isObject())
            return false;
        const QJsonObject modes = roleValue.toObject();
        for (int mode = 0; mode < IconModeCount; ++mode)
        {
            // The role object is required but its modes are not: a mode left out keeps the colour
            // of a default KWIconTheme.
            const QLatin1String key(kIconModes[mode]);
            if (modes.contains(key))
                newIcons.SetColorAt(ColorFrom(modes.value(key)), role, QIcon::Mode(mode));
        }
    }

    if (!root.contains(QLatin1String("Workspace")))
        return false;
    const QJsonObject workspace = root.value(QLatin1String("Workspace")).toObject();
    QColor newWorkspace[WorkspaceRoleCount];
    for (int role = 0; role < WorkspaceRoleCount; ++role)
    {
        const QLatin1String key(StaticTables::ThemeColorRoleNames[role]);
        if (!workspace.contains(key))
            return false;
        newWorkspace[role] = ColorFrom(workspace.value(key));
    }
    QColor newLayers[LayerCount];
    QColor newLayerTexts[LayerCount];
    if (!ReadColorArray(workspace, "LayerColors", newLayers) ||
        !ReadColorArray(workspace, "LayerTextColors", newLayerTexts))
        return false;

    // From here on nothing returns false, so the colour sets change together or not at all.
    palette = newPalette;
    iconTheme = newIcons;
    std::copy(std::begin(newWorkspace), std::end(newWorkspace), std::begin(workspaceColors));
    std::copy(std::begin(newLayers), std::end(newLayers), std::begin(layerColors));
    std::copy(std::begin(newLayerTexts), std::end(newLayerTexts), std::begin(layerTextColors));
    hashValid = false;
    SetAppIconTheme(iconTheme);
    // The application palette still shows the earlier state until Apply runs again.
    applied = false;
    return true;
}

// Recomputes the hash even when it is valid, then hands out the palette and the icons. Without a
// GUI application the palette step is skipped.
void Core_Theme::Apply()
{
    hash = GenerateHash();
    if (qGuiApp)
        QGuiApplication::setPalette(palette);
    SetAppIconTheme(iconTheme);
    applied = true;
}

// Filters first and trims second, so dots that come to the ends through the filter go as well: "
// .My Theme!." becomes ".MyTheme." and then "MyTheme". Letters outside ASCII are dropped, and a
// text with no allowed character leaves the name empty.
void Core_Theme::SetName(const QString& newName)
{
    if (newName.isEmpty())
        return;
    QString kept;
    kept.reserve(newName.size());
    for (const QChar c : newName)
    {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                             u == '_' || u == '-' || u == '.' || u == '(' || u == ')';
        if (allowed)
            kept.append(c);
    }
    qsizetype first = 0;
    qsizetype last = kept.size();
    auto stripped = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(' '); };
    while (first < last && stripped(kept[first]))
        ++first;
    while (last > first && stripped(kept[last - 1]))
        --last;
    name = kept.mid(first, last - first);
    hashValid = false;
}

namespace
{
float g_fontHeightOverride = 0.0f;
}

// With an override set, the application font is not consulted.
float Core_Theme::GetFontHeight()
{
    if (g_fontHeightOverride > 0.0f)
        return g_fontHeightOverride;
    return float(QFontMetricsF(QGuiApplication::font()).height());
}

void Core_Theme::SetFontHeightOverride(float height)
{
    g_fontHeightOverride = height > 0.0f ? height : 0.0f;
}

QColor Core_Theme::GetPaletteColor(QPalette::ColorRole role, QPalette::ColorGroup group) const
{
    return palette.color(group, role);
}

// Reads the workspace colours, not the layer colours, despite the name.
QColor Core_Theme::GetLayerColor(int workspaceRole) const
{
    if (workspaceRole < 0 || workspaceRole >= WorkspaceRoleCount)
        return QColor();
    return workspaceColors[workspaceRole];
}

// Serialises the content in a fixed order and byte order, then folds its MD5 digest to 64 bits.
// Changing the order, a width or a table gives the same theme another hash. Description, read-only
// flag and flat style do not take part, so themes differing only there share a hash.
quint64 Core_Theme::GenerateHash()
{
    HashTrace("Generating Hash");
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Raw UTF-8 without a length prefix; the 912 bytes that follow (8 theme info, 256 layers, 268
    // workspace, 128 icons, 252 palette) have a fixed size.
    out.writeRawData(name.toUtf8().constData(), int(name.toUtf8().size()));
    out << qint32(version) << qint32(colorScheme);
    HashTrace(" - Theme Info Added");
    for (int i = 0; i < LayerCount; ++i)
        out << quint32(layerColors[i].rgba()) << quint32(layerTextColors[i].rgba());
    HashTrace(" - Theme Layers Added");
    for (const QColor& c : workspaceColors)
        out << quint32(c.rgba());
    HashTrace(" - Theme Layers Added");
    for (int role = 0; role < IconRoleCount; ++role)
    {
        for (int mode = 0; mode < IconModeCount; ++mode)
            out << quint32(iconTheme.ColorAt(role, QIcon::Mode(mode)).rgba());
    }
    HashTrace(" - Theme Icons Added");
    for (int role = 0; role < PaletteRoleCount; ++role)
    {
        for (int group = 0; group < PaletteGroupCount; ++group)
            out << quint32(palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)).rgba());
    }
    HashTrace(" - Theme QPalette Added");

    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    quint64 low = 0;
    quint64 high = 0;
    // Builds both halves with the lowest byte first, whatever the host's byte order: digest bytes
    // 0x01, 0x02 start `low` as 0x0201. The cast to quint8 keeps a byte of 0x80 or more from being
    // sign-extended over the higher bits.
    for (int i = 0; i < 8; ++i)
    {
        low |= quint64(quint8(digest[i])) << (8 * i);
        high |= quint64(quint8(digest[8 + i])) << (8 * i);
    }
    hash = low ^ high;
    hashValid = true;
    return hash;
}

// Not const, because a stale hash is computed and stored on the way.
quint64 Core_Theme::GetHash()
{
    return hashValid ? hash : GenerateHash();
}
