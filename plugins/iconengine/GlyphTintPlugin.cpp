/*
 * Creates an icon engine for a file name, deciding by that name whether the icon is recoloured. A
 * null name gives an engine without a pixmap.
 */
#include "plugins/iconengine/GlyphTintPlugin.h"

#include "plugins/iconengine/GlyphTint.h"
#include "plugins/iconengine/GlyphTintState.h"

#include <QtDebug>

GlyphTintPlugin::GlyphTintPlugin(QObject* parent) : QIconEnginePlugin(parent), m_parent(parent) {}

GlyphTintPlugin::~GlyphTintPlugin() = default;

QIconEngine* GlyphTintPlugin::create(const QString& fileName)
{
    auto* engine = new GlyphTint();
    if (!fileName.isNull())
    {
        loadApplicationTheme();
        if (m_parent && PluginState().debug)
            qDebug() << "Icon Engine - Parent Name:\t" << m_parent->objectName();
        // Any part of the excluded names counts, so an empty name does too.
        engine->SetRecolouringEnabled(!QLatin1StringView(kExcludedIcons).contains(fileName));
        // The recolouring switch must be set before this call, because addFile() recolours the
        // pixmap as it stores it.
        engine->addFile(fileName, QSize(), QIcon::Normal, QIcon::Off);
    }
    loadApplicationTheme();
    if (PluginState().debug)
        qDebug() << "GlyphTint created:\t" << fileName;
    return engine;
}
