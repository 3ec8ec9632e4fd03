// Shape-list documents: the clipboard, the art library and project import
// carry shapes without layers, options or notes.

#include "CoreGui/projectfile/ProjectFileIO.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/projectfile/ProjectXml.h"
#include "CoreGui/projectfile/ShapeRecords.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

void ProjectFileIO::WriteShapes(QIODevice* device, const QList<Shape*>& list)
{
    NumberForWrite();
    // Only the two forms have geometry elements; a document read from a file
    // of another format copies its shapes as kwrk.
    const qint32 form = doc.formatVersion == 1 ? 1 : 0;

    QXmlStreamWriter xml(device);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    const AppPrefs* prefs = GetAppPrefs();
    xml.writeStartElement(QStringLiteral("KerfwerksShapes"));
    xml.writeAttribute(QStringLiteral("FormatVersion"), QString::number(form));
    xml.writeAttribute(QStringLiteral("MirrorX"), ProjectXml::TrueFalse(prefs && prefs->DeviceMirrorX));
    xml.writeAttribute(QStringLiteral("MirrorY"), ProjectXml::TrueFalse(prefs && prefs->DeviceMirrorY));

    state.rawWriteFailed = false;
    bool afterSibling = false;
    for (Shape* shape : list)
    {
        const ListPlace place{1, afterSibling};
        if (shape && WriteShape(shape, form, xml, QStringLiteral("Shape"), true, nullptr, &place))
            afterSibling = true;
    }
    NoteFlattenedGroups();

    doc.ClearShapeIds();
    LinkRecordTable::Clear();
    xml.writeEndElement();
    xml.writeEndDocument();
}

bool ProjectFileIO::ReadShapes(QIODevice* device, bool takeLayerRefs)
{
    QElapsedTimer timer;
    timer.start();
    if (!device)
        return false;
    QXmlStreamReader xml(device);
    if (!ProjectXml::FirstStartElement(xml))
        return false;
    const QStringView root = xml.name();
    if (root != u"KerfwerksShapes" && root != u"SpindlexShapes" && root != u"KerfwerksProject" &&
        root != u"SpindlexProject")
        return false;

    ReadFormatAndMirror(xml.attributes());
    state.readInputBytes = device->isSequential() ? 0 : std::max<qint64>(device->size(), 0);
    BeginShapeRead();

    // Reading messages are collected into a list nobody shows: shape lists
    // report nothing.
    const QStringList warnings = doc.loadMessages;
    while (xml.readNextStartElement())
    {
        if (xml.name() == u"Shape")
        {
            if (Shape* shape = ReadShape(xml, nullptr))
                doc.AppendShape(shape, takeLayerRefs);
        }
        else
        {
            xml.skipCurrentElement();
        }
    }
    doc.loadMessages = warnings;

    // Shape lists keep their outlines as written: no mirror correction.
    EndShapeRead(false);

    qDebug().noquote() << QStringLiteral("ReadShapes: %1ms").arg(timer.elapsed());
    return true;
}
