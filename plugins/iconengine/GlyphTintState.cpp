/*
 * Holds the state shared by the engines and fills it from properties of the application object.
 * loadApplicationTheme() reads the switches and copies the theme into the shared storage, and
 * CurrentThemeKey() then identifies that theme. Without a usable theme property the pointer stays
 * null, which leaves the GlyphTint constructor to build a base theme.
 */
#include "plugins/iconengine/GlyphTintState.h"

#include "plugins/iconengine/IconRecolor.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QVariant>

#include <cstring>

static_assert(sizeof(IconTheme) == 536, "the program hands the theme over by its bytes");
static_assert(offsetof(IconTheme, cachedKey) == 8 && offsetof(IconTheme, cachedKeyValid) == 16 &&
                  offsetof(IconTheme, colours) == 20,
              "the program hands the theme over by its bytes");

GlyphTintState& PluginState()
{
    static GlyphTintState state;
    return state;
}

namespace
{
// The program registers the value under its own meta type, which this
// library does not share; a value of that name and size is the same record.
bool CopyTheme(const QVariant& value, IconTheme& out)
{
    const QMetaType type = value.metaType();
    const QByteArray name(type.name() ? type.name() : "");
    if ((name == "IconTheme" || name == "KWIconTheme") && type.sizeOf() == qsizetype(sizeof(IconTheme)) &&
        value.constData() != nullptr)
    {
        // The raw copy brings the cached key and its valid flag along with the colours, which is
        // why their offsets are asserted above.
        std::memcpy(static_cast<void*>(&out), value.constData(), sizeof(IconTheme));
        return true;
    }
    const QMetaType ours = QMetaType::fromType<IconTheme>();
    if (!value.canConvert(ours))
        return false;
    QVariant converted = value;
    if (!converted.convert(ours))
        return false;
    out = converted.value<IconTheme>();
    return true;
}
} // namespace

void loadApplicationTheme()
{
    static bool aliasRegistered = false;
    if (!aliasRegistered)
    {
        aliasRegistered = true;
        if (QByteArray(QMetaType::fromType<IconTheme>().name()) != "KWIconTheme")
            qRegisterMetaType<IconTheme>("KWIconTheme");
    }
    GlyphTintState& state = PluginState();
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object nothing is marked as loaded, so a later call tries again.
    if (app == nullptr || state.loaded)
        return;
    // An invalid value means the property is not set, and the default stays: debug off, DPI
    // awareness on.
    const QVariant debug = app->property("kwIconTheme/DebugEnabled");
    if (debug.isValid())
        state.debug = debug.toBool();
    const QVariant dpi = app->property("kwIconTheme/DPIAware");
    if (dpi.isValid())
        state.dpiAware = dpi.toBool();
    const QVariant folder = app->property("kwIconTheme/ThemeFolder");
    if (folder.isValid())
        state.themeFolder = folder.toString();
    const QVariant theme = app->property("kwIconTheme/IconTheme");
    if (theme.isValid() && CopyTheme(theme, state.storage))
        state.current = &state.storage;
    state.loaded = true;
}

quint64 CurrentThemeKey()
{
    GlyphTintState& state = PluginState();
    return state.current ? themeKey(*state.current) : 0;
}
