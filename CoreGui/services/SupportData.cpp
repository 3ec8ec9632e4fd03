/*
 * Turns build, preference and system details into compact JSON, compresses it and encodes it as
 * Base64; decoding takes the same steps backwards, with a size-bounded inflate in place of
 * qUncompress. The text store behind g_textLock is separate: building a text does not fill it, a
 * caller has to pass the result to SetSupportDataText.
 */
#include "CoreGui/services/SupportData.h"

#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/services/JsonTreeModel.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QDebug>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QScreen>
#include <QSysInfo>

#include <zlib.h>

namespace
{
// Guards g_text; the getter makes its copy while still holding the lock.
QMutex g_textLock;
QString g_text;

// qUncompress with a bound: the declared size (the first four bytes, big
// endian) must be within the limit, and inflating stops there.
QByteArray BoundedUncompress(const QByteArray& data)
{
    if (data.size() < 4)
        return QByteArray();
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    // Bytes 00 00 01 00 declare 256. Each byte is widened before its shift, so a first byte of 80
    // or above cannot reach a sign bit.
    const quint64 declared =
        (quint64(bytes[0]) << 24) | (quint64(bytes[1]) << 16) | (quint64(bytes[2]) << 8) | quint64(bytes[3]);
    // Tested before the buffer is allocated, so a forged header cannot demand more than the limit;
    // exactly 64 MiB still passes.
    if (declared == 0 || declared > quint64(kSupportDataLimit))
        return QByteArray();

    // Left unfilled, since truncating to the produced length keeps just the bytes inflate wrote.
    QByteArray out(qsizetype(declared), Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return QByteArray();
    stream.next_in = const_cast<Bytef*>(bytes + 4);
    // The length check at the top keeps this subtraction from wrapping below zero.
    stream.avail_in = uInt(data.size() - 4);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(declared);
    // A single call has to finish the stream. With 10 bytes declared, a stream of 8 ends normally
    // and is cut to 8 below, while one of 12 runs out of room and is rejected.
    const int result = inflate(&stream, Z_FINISH);
    const qsizetype produced = qsizetype(stream.total_out);
    // Released before the result is judged, so the failing path frees zlib's state too.
    inflateEnd(&stream);
    // More than declared (Z_BUF_ERROR with the output full) or a broken
    // stream counts as corrupt.
    if (result != Z_STREAM_END)
        return QByteArray();
    out.truncate(produced);
    return out;
}

QJsonObject BuildObject(const QString& versionText)
{
    QJsonObject build;
    build.insert(QStringLiteral("version"), versionText);
    build.insert(QStringLiteral("build_hash"), AppVersion::BuildHash());
    build.insert(QStringLiteral("build_type"), AppVersion::ChannelName());
    build.insert(QStringLiteral("date"),
                 AppVersion::BuildTime().toLocalTime().toString(QStringLiteral("ddd yyyy-MM-dd @ hh:mm")));
    return build;
}

QJsonObject SystemObject()
{
    QJsonObject system;
    system.insert(QStringLiteral("build_arch"), QSysInfo::buildCpuArchitecture());
    system.insert(QStringLiteral("arch"), QSysInfo::currentCpuArchitecture());
    system.insert(QStringLiteral("kernel"), QSysInfo::kernelType());
    system.insert(QStringLiteral("kernel_version"), QSysInfo::kernelVersion());
    system.insert(QStringLiteral("name"), QSysInfo::prettyProductName());
    system.insert(QStringLiteral("type"), QSysInfo::productType());
    system.insert(QStringLiteral("os_version"), QSysInfo::productVersion());
    QJsonArray screens;
    // Screens exist only under a GUI application; with a plain core application, or none, the
    // array stays empty.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    {
        for (const QScreen* screen : QGuiApplication::screens())
        {
            const QRect g = screen->geometry();
            screens.append(QJsonObject{{QStringLiteral("PosX"), g.left()},
                                       {QStringLiteral("PosY"), g.top()},
                                       {QStringLiteral("SizeX"), g.width()},
                                       {QStringLiteral("SizeY"), g.height()}});
        }
    }
    system.insert(QStringLiteral("screens"), screens);
    return system;
}
} // namespace

QString BuildSupportData(const QString& versionText, const AppPrefs& prefs)
{
    QJsonObject prefsObject;
    prefs.ToJson(prefsObject);
    QJsonObject root;
    root.insert(QStringLiteral("build"), BuildObject(versionText));
    root.insert(QStringLiteral("prefs"), prefsObject);
    root.insert(QStringLiteral("system"), SystemObject());
    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(qCompress(json).toBase64());
}

QByteArray DecodeSupportData(const QString& text)
{
    // Characters outside the Base64 alphabet are skipped by default, so line breaks in a pasted
    // text do no harm.
    const QByteArray decoded = QByteArray::fromBase64(text.toLatin1());
    // Plain JSON is not support data.
    if (decoded.size() > 2 && decoded.startsWith("{\""))
        return QByteArray();
    return BoundedUncompress(decoded);
}

JsonTreeModel* LoadSupportDataModel(const QString& text)
{
    auto* model = new JsonTreeModel();
    const QByteArray bytes = DecodeSupportData(text);
    // An empty result short-circuits, so LoadJson sees only non-empty bytes. The model is returned
    // on failure as well, and the caller has to delete it either way.
    if (bytes.isEmpty() || !model->LoadJson(bytes))
        qDebug() << "Unable to load Support Data JSON!";
    return model;
}

QString SupportDataText()
{
    QMutexLocker lock(&g_textLock);
    return g_text;
}

void SetSupportDataText(const QString& text)
{
    QMutexLocker lock(&g_textLock);
    g_text = text;
}
