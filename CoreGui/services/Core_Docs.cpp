/*
 * Keeps a map from help keys to addresses and opens the matching page. LoadIndex fills the map
 * from the file on disk; Update fetches a new index, and download_complete checks it, writes it to
 * that file and runs LoadIndex again. GetUrl works at any time: without a loaded index or a known
 * key it falls back to the home page.
 */
#include "CoreGui/services/Core_Docs.h"

#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/Core_Downloader.h"
#include "CoreGui/services/ServiceAddresses.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace
{
// Text of a plain value: 2.5 gives "2.5" and true gives "true". Null, arrays and objects give an
// empty string, so the key stays in the index without an address.
QString ValueText(const QJsonValue& value)
{
    switch (value.type())
    {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
    case QJsonValue::Bool:
        return value.toVariant().toString();
    default:
        return QString();
    }
}
} // namespace

Core_Docs::Core_Docs()
    : m_home(GetServiceAddresses().docsHome),
      m_indexAddress(IndexAddressFor(GetServiceAddresses().docsIndexBase, AppVersion::Current())),
      m_downloader(std::make_unique<Core_Downloader>())
{
}

// Defined here because the unique_ptr can only delete Core_Downloader where that type is complete.
Core_Docs::~Core_Docs() = default;

QString Core_Docs::IndexAddressFor(const QString& base, const AppVersion& version)
{
    // The arg() calls bind to the literal, not to the base, so percent escapes in the base are not
    // taken for placeholders. Version 1.7 gives a name ending in "v1.7.json".
    return base + QStringLiteral("/AppDocs/%1/v%2.%3.json")
                      .arg(QStringLiteral("Kerfwerks"))
                      .arg(version.major)
                      .arg(version.minor);
}

QString Core_Docs::IndexPath()
{
    return SettingsFolder() + QStringLiteral("/docs.json");
}

void Core_Docs::LoadIndex()
{
    // Cleared first, so a failed read leaves no entries of an earlier index behind.
    m_loaded = false;
    m_index.clear();
    QFile file(IndexPath());
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (bytes.isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
    {
        qDebug() << "Docs file parse error:" << error.errorString() << error.offset;
        return;
    }
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        m_index.insert(it.key(), ValueText(it.value()));
    m_loaded = true;
}

void Core_Docs::Update()
{
    // Connected before the download starts. The unique connection keeps repeated updates from
    // running download_complete several times per download.
    connect(m_downloader.get(), &Core_Downloader::complete, this, &Core_Docs::download_complete,
            Qt::UniqueConnection);
    m_downloader->Download(m_indexAddress);
}

void Core_Docs::download_complete()
{
    if (!m_downloader->Success())
    {
        qDebug().noquote() << "Docs download error: " + m_downloader->ErrorText();
        return;
    }
    // A portal page or a cut transfer must not replace a good index.
    const QByteArray& bytes = m_downloader->Buffer();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
    {
        qDebug() << "Docs download is not a JSON object:" << error.errorString();
        return;
    }
    ReplacingFile file(IndexPath());
    if (!file.open(QIODevice::WriteOnly))
    {
        qDebug() << "Docs file cannot be written:" << file.errorString();
        return;
    }
    // A short write counts as a failure too. The error text is read before the file is cancelled.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
    {
        qDebug() << "Docs file cannot be written:" << file.errorString();
        file.cancelWriting();
        return;
    }
    // Read back from the file, so the map matches what the next start will load.
    LoadIndex();
}

bool Core_Docs::GetUrl(const QString& key)
{
    QString address = m_home;
    if (m_loaded)
    {
        if (m_index.contains(key))
            address = m_index.value(key);
        else
            qDebug().noquote() << "Docs key not found: " + key;
    }
    QUrl url(address, QUrl::TolerantMode);
    // An index value such as "trace.html" has no scheme and is resolved against the home address.
    if (url.isRelative())
        url = QUrl(m_home, QUrl::TolerantMode).resolved(url);
    // Any other scheme in the index falls back to the home page, which has to pass the same test
    // before the browser is called.
    if (!IsWebUrl(url))
    {
        qDebug().noquote() << "Docs address not opened: " + address;
        url = QUrl(m_home, QUrl::TolerantMode);
        if (!IsWebUrl(url))
            return false;
    }
    return QDesktopServices::openUrl(url);
}

Core_Docs& GetCoreDocs()
{
    // Kept to the end of the process, like the other process-wide services.
    static Core_Docs* docs = new Core_Docs();
    return *docs;
}
