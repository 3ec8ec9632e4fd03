#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <vector>

class PathShape;
class Project;
class QIODevice;
class QXmlStreamReader;
struct PathVertex;

// While it lives, the vertex texts of a kwrk2 document written into memory
// are made up front on several threads (most of a large save's time), and
// the path writer takes each from here. Other writes format as they go.
class VertexTextBatch
{
public:
    VertexTextBatch(const Project& doc, int format, const QIODevice* device);
    ~VertexTextBatch();
    VertexTextBatch(const VertexTextBatch&) = delete;
    VertexTextBatch& operator=(const VertexTextBatch&) = delete;

    // The text of a list made here, or a null array.
    static QByteArray Find(const QList<PathVertex>& list);

private:
    QHash<const void*, qsizetype> index;
    std::vector<QByteArray> texts;
};

// One "V" element of a kwrk path: its vertex is appended; missing handle
// values take (1, 0), values that are not finite numbers give 0.
void ReadVertexElement(QXmlStreamReader& xml, PathShape& path);
// One "P" element: appends the primitive and answers true when both indices
// are given and lie within the vertices read so far; otherwise nothing.
bool ReadPrimElement(QXmlStreamReader& xml, PathShape& path);
