#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class Core_Downloader;
struct AppVersion;

// The documentation index: help keys ("CutSettings", "Trace", ...) to
// addresses of the online documentation, downloaded for this version and
// kept as "docs.json" in the settings folder so help works offline. Unknown
// keys, and a missing index, open the documentation's home page. GUI thread.
class Core_Docs : public QObject
{
    Q_OBJECT

public:
    // Addresses from GetServiceAddresses() and the running version.
    Core_Docs();
    ~Core_Docs() override;

    // Reads "docs.json"; missing, empty or unparsable leaves nothing loaded.
    void LoadIndex();
    // Downloads this version's index again; a JSON object replaces
    // "docs.json" and is loaded, anything else leaves both alone.
    void Update();
    // Opens the key's page in the browser (the home page when unknown). Only
    // http and https addresses are opened; an address without a scheme is a
    // page of the documentation site. What the browser call returned.
    bool GetUrl(const QString& key);

    bool IsLoaded() const { return m_loaded; }
    const QMap<QString, QString>& Index() const { return m_index; }
    const QString& HomeAddress() const { return m_home; }
    const QString& IndexAddress() const { return m_indexAddress; }

    // base + "/AppDocs/Kerfwerks/v<major>.<minor>.json".
    static QString IndexAddressFor(const QString& base, const AppVersion& version);
    // "docs.json" in the settings folder.
    static QString IndexPath();

public slots:
    void download_complete();

private:
    QMap<QString, QString> m_index;
    bool m_loaded = false;
    QString m_home;
    QString m_indexAddress;
    std::unique_ptr<Core_Downloader> m_downloader;
};

// The process-wide index, made on first use.
Core_Docs& GetCoreDocs();
