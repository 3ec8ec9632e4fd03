#pragma once

#include <QIconEnginePlugin>
#include <QPointer>

// The icon-engine plug-in: Qt asks it for an engine for every icon file
// whose suffix it claims.
class GlyphTintPlugin : public QIconEnginePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QIconEngineFactoryInterface_iid FILE "glyphtint.json")

public:
    explicit GlyphTintPlugin(QObject* parent = nullptr);
    ~GlyphTintPlugin() override;

    QIconEngine* create(const QString& fileName = QString()) override;

private:
    QPointer<QObject> m_parent; // not owned
};
