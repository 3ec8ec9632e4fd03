#pragma once

// Art library files for the tests: a reader and a writer in Python written
// from the file's table (struct and zlib only), a plain C++ writer for hand-
// made directories, small shapes, and a guard that makes a file read-only
// even for root.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/Point2.h"

#include "support/ImageBytes.h"
#include "support/Python.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

#include <unistd.h>

// Reads a library from standard input and prints it as JSON: the header,
// and per record its name (and how many code units it has), offsets,
// lengths, sizes, whether the thumbnail is a PNG, and the uncompressed
// document's declared and real length and root element.
inline const char* kArtReaderScript = R"PY(
import json, re, struct, sys, zlib
data = sys.stdin.buffer.read()
directory, count = struct.unpack('>ii', data[:8])
out = {'size': len(data), 'directory': directory, 'count': count, 'entries': []}
for i in range(count):
    rec = data[directory + 136 * i: directory + 136 * (i + 1)]
    units = []
    for u in struct.unpack('>52H', rec[:104]):
        if u == 0:
            break
        units.append(u)
    name = b''.join(struct.pack('>H', u) for u in units).decode('utf-16-be', 'surrogatepass')
    to, tl, do, dl = struct.unpack('>iiii', rec[104:120])
    w, h = struct.unpack('>dd', rec[120:136])
    thumb = data[to:to + tl]
    blob = data[do:do + dl]
    declared = struct.unpack('>I', blob[:4])[0]
    doc = zlib.decompress(blob[4:])
    root = re.search(rb'<([A-Za-z]+)[ >]', doc.split(b'?>', 1)[-1])
    out['entries'].append({'name': name, 'units': len(units), 'thumbOffset': to, 'thumbLength': tl,
                           'dataOffset': do, 'dataLength': dl, 'width': w, 'height': h,
                           'png': thumb[:8] == b'\x89PNG\r\n\x1a\n', 'declared': declared,
                           'documentLength': len(doc), 'root': root.group(1).decode() if root else ''})
print(json.dumps(out))
)PY";

// Writes a library to standard output from JSON on standard input: a list of
// graphics, each {name, thumbnail (base64), document (base64), width,
// height}; blobs in list order from byte 8, the directory after them.
inline const char* kArtWriterScript = R"PY(
import base64, json, struct, sys, zlib
items = json.load(sys.stdin)
blobs = b''
records = b''
position = 8
for item in items:
    thumb = base64.b64decode(item['thumbnail'])
    doc = base64.b64decode(item['document'])
    data = struct.pack('>I', len(doc)) + zlib.compress(doc)
    units = item['name'].encode('utf-16-be', 'surrogatepass')[:104]
    records += units + b'\0' * (104 - len(units))
    records += struct.pack('>iiii', position, len(thumb), position + len(thumb), len(data))
    records += struct.pack('>dd', item['width'], item['height'])
    blobs += thumb + data
    position += len(thumb) + len(data)
sys.stdout.buffer.write(struct.pack('>ii', position, len(items)) + blobs + records)
)PY";

inline QJsonObject ReadLibraryWithPython(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        error = QStringLiteral("cannot read ") + path;
        return {};
    }
    QByteArray output;
    if (!RunPython(QString::fromLatin1(kArtReaderScript), file.readAll(), output, error))
        return {};
    return QJsonDocument::fromJson(output).object();
}

inline QByteArray WriteLibraryWithPython(const QJsonArray& items, QString& error)
{
    QByteArray output;
    if (!RunPython(QString::fromLatin1(kArtWriterScript), QJsonDocument(items).toJson(), output, error))
        return {};
    return output;
}

// One directory record as the table says, for hand-made directories.
struct RawRecord
{
    QString name;
    qint32 thumbOffset = 8;
    qint32 thumbLength = 0;
    qint32 dataOffset = 8;
    qint32 dataLength = 0;
    double width = 0.0;
    double height = 0.0;
};

inline QByteArray RawLibrary(qint32 directory, qint32 count, const QByteArray& blobs,
                             const QList<RawRecord>& records)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << directory << count;
    out.writeRawData(blobs.constData(), int(blobs.size()));
    for (const RawRecord& r : records)
    {
        for (int i = 0; i < 52; ++i)
            out << quint16(i < r.name.size() ? r.name.at(i).unicode() : 0);
        out << r.thumbOffset << r.thumbLength << r.dataOffset << r.dataLength << r.width << r.height;
    }
    return bytes;
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray SolidPng(const QColor& colour, int size = 256)
{
    return PngBytes(size, size, colour);
}

// A closed rectangle outline from (x, y), w by h millimetres.
inline PathShape* RectanglePath(float x, float y, float w, float h)
{
    auto* path = new PathShape;
    path->AppendLine(Point2(x, y), Point2(x + w, y));
    path->AppendLine(Point2(x + w, y), Point2(x + w, y + h));
    path->AppendLine(Point2(x + w, y + h), Point2(x, y + h));
    path->AppendLine(Point2(x, y + h), Point2(x, y));
    return path;
}

// Makes a file unwritable for this process while it lives: no write bits,
// and for root (whom the bits do not stop) the immutable attribute.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString& path) : m_path(path)
    {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        if (geteuid() == 0)
            m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    }
    ~ReadOnlyFile()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The file really refuses writing.
    bool Holds() const
    {
        QFile file(m_path);
        return !file.open(QIODevice::ReadWrite);
    }

private:
    QString m_path;
    bool m_immutable = false;
};
