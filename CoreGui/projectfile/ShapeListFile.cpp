// Shape-list documents: the clipboard, the art library and project import
// carry shapes without layers, options or notes.

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/projectfile/ShapeRecords.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

void Project::WriteShapes(QIODevice* device, const QList<Shape*>& list)
{
    ShareAllGeometry();
    for (GeometryPool* pool : {primPool.get(), vertexPool.get()})
    {
        pool->written.clear();
        pool->NumberLists();
    }
    // Only the two forms have geometry elements; a document read from a file
    // of another format copies its shapes as kwrk.
    const qint32 form = formatVersion == 1 ? 1 : 0;

    QXmlStreamWriter xml(device);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    const AppPrefs* prefs = GetAppPrefs();
    xml.writeStartElement(QStringLiteral("KerfwerksShapes"));
    xml.writeAttribute(QStringLiteral("FormatVersion"), QString::number(form));
    xml.writeAttribute(QStringLiteral("MirrorX"),
                       prefs && prefs->DeviceMirrorX ? QStringLiteral("True") : QStringLiteral("False"));
    xml.writeAttribute(QStringLiteral("MirrorY"),
                       prefs && prefs->DeviceMirrorY ? QStringLiteral("True") : QStringLiteral("False"));

    LinkRecordTable::Clear();
    NumberLinkedShapes();
    imageStore.AssignSaveIds();
    NumberArrayShapes();
    for (Shape* shape : list)
        if (shape)
            WriteShape(shape, form, xml, QStringLiteral("Shape"), true);

    ClearShapeIds();
    LinkRecordTable::Clear();
    xml.writeEndElement();
    xml.writeEndDocument();
}

bool Project::ReadShapes(QIODevice* device, bool takeLayerRefs)
{
    QElapsedTimer timer;
    timer.start();
    if (!device)
        return false;
    QXmlStreamReader xml(device);
    bool found = false;
    while (!xml.atEnd())
    {
        if (xml.readNext() == QXmlStreamReader::StartElement)
        {
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    const QStringView root = xml.name();
    if (root != u"KerfwerksShapes" && root != u"SpindlexShapes" && root != u"KerfwerksProject" &&
        root != u"SpindlexProject")
        return false;

    ReadFormatAndMirror(xml.attributes());
    ClearShapeIds();
    LinkRecordTable::Clear();
    AppPrefs* prefs = GetAppPrefs();
    imageSharingWasOff = prefs && !prefs->ImageDataSharing;
    if (prefs)
        prefs->ImageDataSharing = true;
    imageStore.HashBySaveId().clear();
    ClearArrayIds();
    readDepth = 0;
    readShapeCount = 0;
    readLimitNoted = false;

    // Reading messages are collected into a list nobody shows: shape lists
    // report nothing.
    const QStringList warnings = loadMessages;
    while (xml.readNextStartElement())
    {
        if (xml.name() == u"Shape")
        {
            if (Shape* shape = ReadShape(xml, nullptr))
                AppendShape(shape, takeLayerRefs);
        }
        else
        {
            xml.skipCurrentElement();
        }
    }
    loadMessages = warnings;

    ResolveLinksById();
    if (prefs)
        prefs->ImageDataSharing = !imageSharingWasOff;
    imageSharingWasOff = false;
    if (prefs && !prefs->ImageDataSharing)
        imageStore.Clear();
    ResolveLegacyLinks(shapes);
    LinkRecordTable::Clear();
    ResolveArraySources();

    qDebug().noquote() << QStringLiteral("ReadShapes: %1ms").arg(timer.elapsed());
    return true;
}
