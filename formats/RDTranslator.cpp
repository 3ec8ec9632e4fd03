#include "formats/RDTranslator.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/RuidaScrambler.h"
#include "CoreGui/settings/LayerPalette.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/RuidaReader.h"

#include <QColor>

#include <memory>

namespace
{
// Every job file starts with this command byte.
constexpr quint8 FirstCommand = 0xD8;

// Positions are 32-bit like the controller's; a damaged file wraps them.
qint32 Offset(qint32 position, qint32 delta)
{
    return qint32(quint32(position) + quint32(delta));
}

class RdWalker
{
public:
    RdWalker(QMap<quint8, quint32>& colours) : layerColours(colours), root(new GroupShape) { NewPath(); }

    void Walk(RuidaReader& reader);
    GroupShape* Finish();

private:
    void NewPath();
    void EndPath();
    void AddPoint(bool cut);

    QMap<quint8, quint32>& layerColours;
    std::unique_ptr<GroupShape> root;
    std::unique_ptr<PathShape> path;
    quint8 layer = 255;
    qint32 x = 0;
    qint32 y = 0;
};

void RdWalker::EndPath()
{
    if (path && path->PrimCount() > 0)
        root->AddChild(path.release(), false);
    path.reset();
}

void RdWalker::NewPath()
{
    EndPath();
    path = std::make_unique<PathShape>();
    qint32 index = 0;
    if (const auto it = layerColours.constFind(layer); it != layerColours.cend())
    {
        const quint32 rgb = it.value();
        const int nearest = FindNearestPaletteIndex(QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF),
                                                           int(rgb & 0xFF)),
                                                    true);
        index = nearest < 0 ? 0 : nearest;
    }
    path->layer = GetCutSetting(index);
}

void RdWalker::AddPoint(bool cut)
{
    const Point2 p(float(x) / 1000.0f, float(y) / 1000.0f);
    if (cut && path->VertexCount() == 0)
        path->verts.Append(PathVertex(Point2(0, 0)));
    path->verts.Append(PathVertex(p));
    if (cut)
    {
        const qint32 last = qint32(path->verts.Count() - 1);
        path->prims.Append(PathPrim(PrimType_Line, last - 1, last));
    }
}

void RdWalker::Walk(RuidaReader& reader)
{
    while (!reader.AtEnd())
    {
        const quint8 op = reader.ReadByte();
        switch (op)
        {
        case 0x88:
        case 0xA8:
            x = reader.ReadNumber35();
            y = reader.ReadNumber35();
            break;
        case 0x89:
        case 0xA9:
            x = Offset(x, reader.ReadSigned14());
            y = Offset(y, reader.ReadSigned14());
            break;
        case 0x8A:
        case 0xAA:
            x = Offset(x, reader.ReadSigned14());
            break;
        case 0x8B:
        case 0xAB:
            y = Offset(y, reader.ReadSigned14());
            break;
        case 0xCA:
        {
            const quint8 sub = reader.Peek();
            if (sub == 0x06)
            {
                reader.ReadByte();
                const quint8 number = reader.ReadByte();
                const quint32 value = quint32(reader.ReadNumber35());
                // The file keeps red in the low byte.
                layerColours.insert(number, ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF));
            }
            else if (sub == 0x02)
            {
                reader.ReadByte();
                layer = reader.ReadByte();
            }
            break;
        }
        default:
            break;
        }
        if (op >= 0x88 && op <= 0x8B)
        {
            NewPath();
            AddPoint(false);
        }
        else if (op >= 0xA8 && op <= 0xAB)
        {
            AddPoint(true);
        }
        // Parameters of commands not read here.
        while (!reader.AtEnd() && reader.Peek() < 0x80)
            reader.ReadByte();
    }
}

GroupShape* RdWalker::Finish()
{
    EndPath();
    if (root->ChildCount() == 0)
        return nullptr;
    root->InvalidateGeometry();
    return root.release();
}
} // namespace

Shape* RDTranslator::Import(const char* bytes, qsizetype size)
{
    if (size <= 0)
        return nullptr;
    RuidaScrambler scrambler;
    scrambler.FindKey(quint8(bytes[0]), FirstCommand);
    QByteArray plain(bytes, size);
    scrambler.UnscrambleBytes(plain.data(), plain.size());

    layerColours.clear();
    RuidaReader reader;
    reader.SetData(plain);
    RdWalker walker(layerColours);
    walker.Walk(reader);
    return walker.Finish();
}
