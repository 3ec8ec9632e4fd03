#include "formats/KWRKTranslator.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/ProjectFileIO.h"

#include <QBuffer>

Shape* KWRKTranslator::Import(const char* bytes, qsizetype size)
{
    if (!bytes || size <= 0)
        return nullptr;
    QByteArray data = QByteArray::fromRawData(bytes, size);
    QBuffer device(&data);
    if (!device.open(QIODevice::ReadOnly))
        return nullptr;

    // A scratch document holds the shapes while the reader resolves their
    // links and the mirroring is matched to the current device.
    Project scratch;
    if (!ProjectFileIO(scratch).ReadShapes(&device, false) || scratch.CountShapes() == 0)
        return nullptr;
    scratch.PostLoadFixups();

    auto* group = new GroupShape;
    while (Shape* shape = scratch.FirstShape())
    {
        scratch.RemoveShape(shape, false);
        group->AddChild(shape, false);
    }
    return group;
}
