// Saving and loading whole project documents (kwrk and kwrk2).

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeDisposal.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/XmlText.h"
#include "CoreGui/projectfile/DeviceOptionRecords.h"
#include "CoreGui/projectfile/PathRecord.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/projectfile/ProjectOptionsXml.h"
#include "CoreGui/projectfile/ProjectXml.h"
#include "CoreGui/projectfile/SaveQueue.h"
#include "CoreGui/projectfile/ShapeRecords.h"
#include "CoreGui/projectfile/VertexTextCuts.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QBuffer>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileDevice>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// Writes a project document as XML and reads it back. A save numbers the shared geometry, links,
// images and arrays (NumberForWrite), then writes the head and the body through one XML writer;
// those numbers hold for that one write and are cleared when it ends, also on failure. A load
// chooses its input, cutting vertex texts out of large ones, and goes through the root's children
// one by one between BeginShapeRead and EndShapeRead. With deferGlobals set, elements that change
// program-wide settings are stored as XML and take effect in ApplyDeferredGlobals. Both directions
// work on the document and its ProjectFileState, so one read or write must finish before the next
// begins.
const QString kProjectRoot = QStringLiteral("KerfwerksProject");
// Stands in for a missing or empty AppVersion. It is below 0.9.17, so such a file also goes
// through EnableLegacyLayerTabs.
const QString kLegacyVersion = QStringLiteral("0.8.06");

// Layers that go into the file: those shapes use, or every layer of an
// empty document; never the array layer behind index 31.
void WriteLayerList(QXmlStreamWriter& xml, bool forImage, const QSet<const CutSetting*>& used, bool noShapes)
{
    const QString element = forImage ? QStringLiteral("CutSetting_Img") : QStringLiteral("CutSetting");
    for (const CutSetting* setting : CopyCutSettingList(forImage))
    {
        const LayerRecord* record = setting ? setting->layer : nullptr;
        if (!record || record->index < 0 || record->index > 31)
            continue;
        // Membership goes by address: the set must hold the very CutSetting objects the list hands
        // out, not equal copies.
        if (!noShapes && !used.contains(setting))
            continue;
        xml.writeStartElement(element);
        setting->WriteXml(xml);
        xml.writeEndElement();
    }
}

// Parts of a version text: exactly three decimal numbers.
bool VersionParts(const QString& text, qint32 parts[3])
{
    const QStringList pieces = text.split(QLatin1Char('.'));
    if (pieces.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        bool ok = false;
        parts[i] = pieces.at(i).toInt(&ok, 10);
        if (!ok)
            return false;
    }
    return true;
}

// The element the reader stands on, copied token by token up to its end
// element, where the reader is left (or where it met an error).
QByteArray CopyElement(QXmlStreamReader& xml)
{
    QByteArray bytes;
    QXmlStreamWriter out(&bytes);
    out.writeCurrentToken(xml);
    // The start element written above counts as the first open level. For an element A holding one
    // empty element B, depth runs 1, 2, 1, 0, and the loop stops right after A's end was copied.
    qint32 depth = 1;
    while (depth > 0 && !xml.atEnd())
    {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // After an error there is no token to copy; the bytes then end without the closing
        // element.
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
        out.writeCurrentToken(xml);
    }
    return bytes;
}

// The share of the reader's device read so far, per mille.
int ReadPermille(const QXmlStreamReader& xml)
{
    const QIODevice* device = xml.device();
    const qint64 size = device ? device->size() : 0;
    if (size <= 0)
        return 0;
    // Multiplied before dividing, since whole-number division would otherwise give 0 until the
    // end: position 512 of 2048 gives 250. The position is that of the device, which the reader
    // fills its buffer from, so it can run ahead of the element being parsed.
    return int(std::clamp<qint64>(device->pos() * 1000 / size, 0, 1000));
}
} // namespace

// --- writing ---

void ProjectFileIO::NumberForWrite()
{
    // Lists of shapes freed a moment ago leave the pools first, as they
    // would have had those shapes gone at once.
    ShapeDisposal::Settle();
    doc.saveMessages.clear();
    state.writeGroupDepth = 0;
    state.writeFlattened = false;
    // Sharing comes before numbering, because it can change which lists the shapes refer to.
    doc.ShareAllGeometry();
    for (GeometryPool* pool : {doc.primPool.get(), doc.vertexPool.get()})
    {
        pool->written.clear();
        pool->NumberLists();
    }
    LinkRecordTable::Clear();
    doc.NumberLinkedShapes();
    doc.imageStore.AssignSaveIds();
    // The set tells which images' data this save has already written, so entries of an earlier
    // save must not carry over.
    state.writtenImageHashes.clear();
    doc.NumberArrayShapes();
}

// The format and device name are stored in the document because WriteHead takes them from there;
// they stay changed even when the write fails.
bool ProjectFileIO::Save(QIODevice* device, qint32 format, const QString& deviceNameIn)
{
    NumberForWrite();
    doc.formatVersion = format;
    doc.deviceName = deviceNameIn;
    return WriteDocument(device);
}

// The buffer writes straight into the caller's array, so on false it holds the part written before
// the failure.
bool ProjectFileIO::SaveToBytes(qint32 format, const QString& deviceNameIn, QByteArray& bytes)
{
    // The whole document first: a file device buffers small writes and a
    // short write found only when the buffer is flushed goes unreported.
    bytes.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return Save(&buffer, format, deviceNameIn);
}

// The document is complete in memory before the path is touched, so a failure while making the XML
// leaves the target file alone. The reason for a failed file write goes to the debug log; the
// caller learns just that it failed.
bool ProjectFileIO::SaveToPath(const QString& path, qint32 format, const QString& deviceNameIn)
{
    QByteArray bytes;
    if (!SaveToBytes(format, deviceNameIn, bytes))
        return false;
    QString error;
    if (!WriteWholeFile(path, bytes, &error))
    {
        qDebug().noquote() << "Save: writing" << path << "failed:" << error;
        return false;
    }
    return true;
}

// Expects NumberForWrite to have run. When the head fails the body is not tried, and WriteHead has
// then cleared the numbering itself; otherwise WriteBody clears it.
bool ProjectFileIO::WriteDocument(QIODevice* device)
{
    QXmlStreamWriter xml(device);
    return WriteHead(xml) && WriteBody(xml, device);
}

bool ProjectFileIO::WriteHead(QXmlStreamWriter& xml, qint64* thumbnailAt, const QSet<const CutSetting*>* usedLayers)
{
    // The numbering of this save ends with the write, whichever way it ends:
    // here when the head failed.
    struct EndOnFailure
    {
        Project& doc;
        bool failed = true;
        ~EndOnFailure()
        {
            // After a good head the ids must live on, since WriteBody still writes the shapes with
            // them.
            if (!failed)
                return;
            doc.ClearShapeIds();
            LinkRecordTable::Clear();
        }
    } endOnFailure{doc};

    QIODevice* device = xml.device();
    if (!device || xml.hasError())
        return false;
    // Reset once per write, here and not in WriteBody, so a short write from an earlier save does
    // not fail this one.
    state.rawWriteFailed = false;
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    if (xml.hasError())
        return false;

    // The preferences may be null; both mirror attributes are then written as false.
    const AppPrefs* prefs = GetAppPrefs();
    xml.writeStartElement(kProjectRoot);
    xml.writeAttribute(QStringLiteral("AppVersion"), AppVersion::VersionText());
    xml.writeAttribute(QStringLiteral("DeviceName"), XmlSafeText(doc.deviceName));
    xml.writeAttribute(QStringLiteral("FormatVersion"), QString::number(doc.formatVersion));
    xml.writeAttribute(QStringLiteral("MaterialHeight"), ProjectXml::Float8(doc.materialHeight));
    xml.writeAttribute(QStringLiteral("MirrorX"), ProjectXml::TrueFalse(prefs && prefs->DeviceMirrorX));
    xml.writeAttribute(QStringLiteral("MirrorY"), ProjectXml::TrueFalse(prefs && prefs->DeviceMirrorY));

    if (!doc.thumbnail.isEmpty())
    {
        xml.writeEmptyElement(QStringLiteral("Thumbnail"));
        // Base64 consists of one-byte characters that XML leaves unescaped, so the length of this
        // text is also its byte count in the device. With the position at 1000 after the attribute
        // and 300 characters of text, the text starts at 1000 - 1 - 300 = 699.
        const QString source = QString::fromLatin1(doc.thumbnail.toBase64());
        xml.writeAttribute(QStringLiteral("Source"), source);
        // The attribute's text ends the bytes so far, before its quote.
        if (thumbnailAt)
            *thumbnailAt = device->pos() - 1 - source.size();
    }
    xml.writeStartElement(QStringLiteral("VariableText"));
    GetVariableTextSettings().WriteXml(xml);
    xml.writeEndElement();
    WriteXml(xml, doc.uiPrefs);
    // Left out when equal to the defaults; ReadDocument does not touch autoFeed when the element
    // is absent.
    if (!(doc.autoFeed == AutoFeedPrefs()))
        WriteXml(xml, doc.autoFeed);
    WriteDeviceOptionRecords(xml);
    if (xml.hasError())
        return false;

    // The layers of the shapes outside groups and inside them, groups
    // themselves left out, in one walk: neighbours mostly share a layer.
    QSet<const CutSetting*> used;
    const CutSetting* lastUsed = nullptr;
    std::vector<const MinNode*> resume;
    if (usedLayers)
        used = *usedLayers;
    // With layers supplied by the caller the walk starts at null and is skipped altogether.
    for (const MinNode* node = usedLayers ? nullptr : doc.shapes.head; node;)
    {
        const auto* shape = static_cast<const Shape*>(node);
        // Stepped on before the shape is looked at, so that entering a group can store the place
        // behind it.
        node = node->next;
        const ShapeType type = shape->GetType();
        if (type == ShapeType_Group)
        {
            if (const MinNode* first = static_cast<const GroupShape*>(shape)->children.head)
            {
                // The stored place may be null when the group is last in its list. For a list of
                // group G holding A, followed by B: B is stored, A is visited, then B is taken
                // back. An explicit stack keeps deep nesting off the call stack.
                resume.push_back(node);
                node = first;
            }
        }
        else if (shape->layer && shape->layer != lastUsed && type != ShapeType_VirtualArray)
        {
            used.insert(shape->layer);
            lastUsed = shape->layer;
        }
        // A loop, not a single step: when several groups end at the same shape, each gives back
        // null until an outer list has something left.
        while (!node && !resume.empty())
        {
            node = resume.back();
            resume.pop_back();
        }
    }
    // Asks for shapes, not for used layers: a document whose shapes have no layer is not empty and
    // gets no layer elements.
    const bool noShapes = doc.shapes.IsEmpty();
    WriteLayerList(xml, false, used, noShapes);
    if (xml.hasError())
        return false;
    WriteLayerList(xml, true, used, noShapes);
    if (xml.hasError())
        return false;
    // Set after the last check, so every earlier return clears the numbering.
    endOnFailure.failed = false;
    return true;
}

bool ProjectFileIO::WriteBody(QXmlStreamWriter& xml, QIODevice* device)
{
    // Covers the early return below; on the full path the ids are already cleared before the
    // notes, and clearing again changes nothing.
    struct EndOfWrite
    {
        Project& doc;
        ~EndOfWrite()
        {
            doc.ClearShapeIds();
            LinkRecordTable::Clear();
        }
    } endOfWrite{doc};

    if (state.writeBeforeShapes)
        state.writeBeforeShapes();
    SaveProgressCounter() = 0;
    // Kept as a local so that it lives until the whole shape list is written and ends with this
    // call on each way out.
    VertexTextBatch vertexTexts(doc, doc.formatVersion, device);
    WriteShapeList(doc.shapes, doc.formatVersion, xml);
    // Bytes written past the XML writer do not show in its error state, so both flags have to be
    // asked.
    if (xml.hasError() || state.rawWriteFailed)
        return false;
    // Has to follow the shapes, since writing them is what finds groups nested too deep.
    NoteFlattenedGroups();

    doc.ClearShapeIds();
    LinkRecordTable::Clear();
    WriteNotes(xml);
    // Closes the root element that WriteHead opened, which is why both parts need the same writer.
    xml.writeEndElement();
    xml.writeEndDocument();
    return !xml.hasError() && !state.rawWriteFailed;
}

// The state belongs to the document, so all ProjectFileIO objects made for one project work on the
// same state.
ProjectFileState& FileState(Project& doc)
{
    if (!doc.fileState)
        doc.fileState = std::make_shared<ProjectFileState>();
    return *doc.fileState;
}

void ProjectFileIO::NoteFlattenedGroups()
{
    if (state.writeFlattened)
        doc.saveMessages.append(
            QStringLiteral("Groups nested more than %1 levels deep were saved with the groups inside "
                           "them dissolved, so that other programs can read the file; every shape "
                           "keeps its place.")
                .arg(Project::MaxWrittenGroupDepth));
}

void ProjectFileIO::WriteNotes(QXmlStreamWriter& xml)
{
    xml.writeEmptyElement(QStringLiteral("Notes"));
    xml.writeAttribute(QStringLiteral("ShowOnLoad"), QString::number(doc.showNotesOnLoad));
    // XmlSafeText here and XmlRestoredText in ReadDocument are a pair; changing one alone would
    // alter notes on their way through a file.
    xml.writeAttribute(QStringLiteral("Notes"), XmlSafeText(doc.notes));
}

// --- reading ---

bool ProjectFileIO::Load(QIODevice* device)
{
    doc.loadMessages.clear();
    if (!device)
        return false;
    // Zero means the size is unknown, as for a sequential device. The lower bound covers a
    // position beyond the end.
    state.readInputBytes = device->isSequential() ? 0 : std::max<qint64>(device->size() - device->pos(), 0);
    // A large file in memory or on disk: its plain vertex texts are cut out
    // and parsed on several threads while the rest is read.
    QByteArray bytes;
    QFileDevice* file = qobject_cast<QFileDevice*>(device);
    uchar* mapped = nullptr;
    if (auto* buffer = qobject_cast<QBuffer*>(device))
    {
        const qint64 at = buffer->pos();
        // Borrows the buffer's memory without copying, so the buffer must keep its contents
        // unchanged until the read is over.
        if (buffer->size() - at >= doc.cutVertexTextsFrom)
            bytes = QByteArray::fromRawData(buffer->data().constData() + at, buffer->size() - at);
    }
    else if (file && !file->isSequential() && file->size() - file->pos() >= doc.cutVertexTextsFrom)
    {
        // Mapping can fail; bytes then stays empty, no cuts are made and the file is read through
        // the device as usual.
        mapped = file->map(file->pos(), file->size() - file->pos());
        if (mapped)
            bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file->size() - file->pos());
    }
    // Declared before the guard below, and the XML reader after it: on return the reader goes
    // first, then the cuts and the mapping, then the buffers.
    QBuffer rest;
    // The cuts' threads read the mapped file: they stop before it goes.
    struct EndOfRead
    {
        ProjectFileState& state;
        QFileDevice* file;
        uchar* mapped;
        std::unique_ptr<VertexTextCuts> cuts;
        ~EndOfRead()
        {
            state.vertexCuts = nullptr;
            cuts.reset();
            if (mapped)
                file->unmap(mapped);
        }
    } endOfRead{state, file, mapped,
                bytes.isEmpty()
                    ? nullptr
                    : VertexTextCuts::Make(bytes, qint64(doc.readMadePerByte * double(bytes.size())))};
    const VertexTextCuts* cuts = endOfRead.cuts.get();
    if (cuts)
    {
        rest.setData(cuts->Filtered());
        rest.open(QIODevice::ReadOnly);
    }
    state.vertexCuts = endOfRead.cuts.get();
    // With cuts in use the reader sees the filtered text in place of the device, so progress is
    // then measured against the filtered size.
    QXmlStreamReader xml(cuts ? static_cast<QIODevice*>(&rest) : device);
    if (!ProjectXml::FirstStartElement(xml))
    {
        // An empty stream is an empty document; anything else that holds no
        // element is at least told.
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            NoteReaderError(xml);
        return true;
    }
    if (xml.name() != kProjectRoot)
        return false;
    ReadDocument(xml);
    // A read stopped through readStop also gives false, with the shapes read up to then left in
    // the document.
    return !doc.readStopped;
}

void ProjectFileIO::ApplyDeferredGlobals()
{
    const bool saveRotaryConfig = SaveRotaryConfigEnabled();
    // Each stored position counts the messages present when the element was set aside, so every
    // message inserted here shifts the later ones. With positions 2 and 3 and both failing, the
    // first goes in at 2 and the second at 3 + 1 = 4.
    qsizetype inserted = 0;
    for (const ProjectFileState::DeferredElement& element : std::as_const(state.deferredElements))
    {
        QXmlStreamReader xml(element.xml);
        // A fragment without a readable start element is passed over, and the others still take
        // effect.
        if (!xml.readNextStartElement())
            continue;
        switch (element.kind)
        {
        case ProjectFileState::DeferredElement::VariableText:
        {
            VariableTextSettings& settings = GetVariableTextSettings();
            if (!settings.ReadXml(xml))
            {
                const qsizetype at = qMin(element.messageAt + inserted, doc.loadMessages.size());
                doc.loadMessages.insert(at,
                                        QStringLiteral("Could not load CSV file %1").arg(settings.fileName));
                ++inserted;
            }
            break;
        }
        case ProjectFileState::DeferredElement::DeviceOption:
            ReadDeviceOptionRecord(xml, saveRotaryConfig);
            break;
        case ProjectFileState::DeferredElement::Layer:
            CutSetting::ReadXml(xml);
            break;
        }
    }
    state.deferredElements.clear();
    // Runs after the loop because the tabs are set on layers, which the stored elements may have
    // just changed. The flag is cleared in the same step, so another call does not repeat the
    // work.
    if (std::exchange(state.deferredLegacyTabs, false))
        ProjectFileIO::EnableLegacyLayerTabs(doc.shapes);
    // ReadDocument appended these shapes with false as the second argument, leaving the layer
    // counts to this loop. Calling this function twice for one read would count them twice.
    for (Shape* shape : MinListRange<Shape>(doc.shapes))
        shape->UpdateLayerRefs(+1);
    // Outlines made on the worker showed the counter before the file's.
    doc.RefreshVariableText();
}

// An absent attribute leaves the document's value as it was, while a FormatVersion that is no
// number sets 0. Either mirror attribute alone sets hasMirrorState; "true" in any letter case
// means mirrored, any other text does not.
void ProjectFileIO::ReadFormatAndMirror(const QXmlStreamAttributes& attrs)
{
    const QStringView format = attrs.value(QStringLiteral("FormatVersion"));
    if (!format.isEmpty())
    {
        bool ok = false;
        const qint32 value = format.toInt(&ok, 10);
        doc.formatVersion = ok ? value : 0;
    }
    const QStringView mx = attrs.value(QStringLiteral("MirrorX"));
    if (!mx.isEmpty())
    {
        doc.hasMirrorState = true;
        doc.mirrorX = mx.compare(u"True", Qt::CaseInsensitive) == 0;
    }
    const QStringView my = attrs.value(QStringLiteral("MirrorY"));
    if (!my.isEmpty())
    {
        doc.hasMirrorState = true;
        doc.mirrorY = my.compare(u"True", Qt::CaseInsensitive) == 0;
    }
}

bool ProjectFileIO::ReadDocument(QXmlStreamReader& xml)
{
    doc.mirrorFixPaths.clear();
    state.loadCounter = 0;
    QElapsedTimer timer;
    timer.start();

    const QXmlStreamAttributes attrs = xml.attributes();
    const QString version = attrs.value(QStringLiteral("AppVersion")).toString();
    doc.appVersion = version.isEmpty() ? kLegacyVersion : version;
    doc.deviceName = XmlRestoredText(attrs.value(QStringLiteral("DeviceName")));
    ReadFormatAndMirror(attrs);
    doc.materialHeight = ProjectXml::ParseFloat(attrs.value(QStringLiteral("MaterialHeight")));

    BeginShapeRead();
    // Not asked for in a deferred read; ApplyDeferredGlobals asks for it when the records are
    // taken up.
    const bool saveRotaryConfig = doc.deferGlobals ? false : SaveRotaryConfigEnabled();
    state.deferredElements.clear();
    state.deferredLegacyTabs = false;
    doc.readStopped = false;
    auto defer = [this, &xml](ProjectFileState::DeferredElement::Kind kind)
    {
        // The braces evaluate in order: the element is copied first, which moves the reader to its
        // end element, then the messages are counted.
        state.deferredElements.push_back(
            ProjectFileState::DeferredElement{kind, CopyElement(xml), doc.loadMessages.size()});
    };

    // Each branch must leave the reader on the end of its own element. Stopping short would make
    // the next call return a nested element as if it were a child of the root.
    while (xml.readNextStartElement())
    {
        // Looked at between elements, so a stop takes effect once the current shape is complete.
        // It leaves the loop instead of returning, because EndShapeRead still has to run.
        if (doc.readStop && doc.readStop->load())
        {
            doc.readStopped = true;
            break;
        }
        if (doc.readPermille)
            doc.readPermille->store(ReadPermille(xml));
        const QStringView name = xml.name();
        // The deferring branches must stand before those of the same names below. UIPrefs,
        // AutoFeedPrefs, shapes and notes belong to the document and are read at once in both
        // modes.
        if (doc.deferGlobals && name == u"VariableText")
        {
            defer(ProjectFileState::DeferredElement::VariableText);
        }
        else if (doc.deferGlobals && (name == u"CylinderCorrection" || name == u"GantryRotaryConfig" ||
                                      name == u"GalvoRotaryConfig"))
        {
            defer(ProjectFileState::DeferredElement::DeviceOption);
        }
        else if (doc.deferGlobals && (name == u"CutSetting" || name == u"CutSetting_Img"))
        {
            defer(ProjectFileState::DeferredElement::Layer);
        }
        else if (name == u"VariableText")
        {
            VariableTextSettings& settings = GetVariableTextSettings();
            if (!settings.ReadXml(xml))
                doc.loadMessages.append(QStringLiteral("Could not load CSV file %1").arg(settings.fileName));
        }
        else if (name == u"UIPrefs")
        {
            ReadXml(xml, doc.uiPrefs);
        }
        else if (name == u"CylinderCorrection" || name == u"GantryRotaryConfig" ||
                 name == u"GalvoRotaryConfig")
        {
            ReadDeviceOptionRecord(xml, saveRotaryConfig);
        }
        else if (name == u"AutoFeedPrefs")
        {
            ReadXml(xml, doc.autoFeed);
        }
        else if (name == u"CutSetting" || name == u"CutSetting_Img")
        {
            CutSetting::ReadXml(xml);
        }
        else if (name == u"Shape")
        {
            // ReadShape gives null for an element that yields no shape; nothing is appended then,
            // and reading goes on.
            if (Shape* shape = ReadShape(xml, nullptr))
                doc.AppendShape(shape, !doc.deferGlobals);
        }
        else if (name == u"Notes")
        {
            const QXmlStreamAttributes notesAttrs = xml.attributes();
            bool ok = false;
            const qint32 show = notesAttrs.value(QStringLiteral("ShowOnLoad")).toInt(&ok, 10);
            doc.showNotesOnLoad = ok ? show : 0;
            doc.notes = XmlRestoredText(notesAttrs.value(QStringLiteral("Notes")));
            xml.skipCurrentElement();
        }
        else
        {
            // Unknown elements are stepped over with all they contain, so extra elements do not
            // stop a load. Thumbnail also ends up here.
            xml.skipCurrentElement();
        }
        NoteReaderError(xml);
    }
    NoteReaderError(xml);

    // Also needed after a stop or an error, since it puts back the image sharing preference that
    // BeginShapeRead switched on.
    EndShapeRead(true);

    // A version that is not three numbers counts as older, so a file marked "1.0" gets its layer
    // tabs switched on just like one marked "0.9.16".
    if (!ProjectFileIO::VersionAtLeast(doc.appVersion, QStringLiteral("0.9.17")))
    {
        // The tabs are the layers': after the file's layers went in.
        if (doc.deferGlobals)
            state.deferredLegacyTabs = true;
        else
            ProjectFileIO::EnableLegacyLayerTabs(doc.shapes);
    }
    // The last share stored was taken before the final element was read, so the end is reported
    // separately; a stopped read keeps the share it reached.
    if (doc.readPermille && !doc.readStopped)
        doc.readPermille->store(1000);

    qDebug().noquote() << QStringLiteral("ReadProject: %1ms").arg(timer.elapsed());
    return true;
}

// Must be paired with EndShapeRead. A second call before that would find sharing already on and
// lose the user's own setting.
void ProjectFileIO::BeginShapeRead()
{
    state.readDepth = 0;
    state.readShapeCount = 0;
    state.readLimitNoted = false;
    state.readMade = 0;
    state.readMadeLimitNoted = false;
    state.readPrimReach.clear();
    doc.ClearShapeIds();
    LinkRecordTable::Clear();
    AppPrefs* prefs = GetAppPrefs();
    state.imageSharingWasOff = prefs && !prefs->ImageDataSharing;
    if (prefs)
        prefs->ImageDataSharing = true;
    // Save ids are given out anew for each write, so an id from another file could point to a
    // different image here.
    doc.imageStore.HashBySaveId().clear();
    state.undecodedImages.clear();
    doc.ClearArrayIds();
}

void ProjectFileIO::EndShapeRead(bool fixMirroredPaths)
{
    state.readPrimReach.clear();
    doc.ResolveLinksById();
    AppPrefs* prefs = GetAppPrefs();
    if (prefs)
        prefs->ImageDataSharing = !state.imageSharingWasOff;
    state.imageSharingWasOff = false;
    // With sharing off by preference, the store served just this read and is emptied again.
    if (prefs && !prefs->ImageDataSharing)
        doc.imageStore.Clear();
    if (fixMirroredPaths)
        doc.FixMirroredPaths();
    // Comes before the record table is cleared, so that both link passes can still find this
    // read's records.
    doc.ResolveLegacyLinks(doc.shapes);
    LinkRecordTable::Clear();
    doc.ResolveArraySources();
}

// With no device or no element the outputs stay as the caller set them; a different root empties
// them. The reader takes bytes from the device, so the caller must go back to the start before
// loading from it. Messages of an earlier load are dropped.
void ProjectFileIO::PeekHeader(QIODevice* device, QString& versionOut, QString& deviceNameOut)
{
    doc.loadMessages.clear();
    if (!device)
        return;
    QXmlStreamReader xml(device);
    if (!ProjectXml::FirstStartElement(xml))
        return;
    if (xml.name() != kProjectRoot)
    {
        versionOut.clear();
        deviceNameOut.clear();
        return;
    }
    ReadHeaderAttributes(xml.attributes(), versionOut, deviceNameOut);
}

void ProjectFileIO::ReadHeaderAttributes(const QXmlStreamAttributes& attrs, QString& versionOut,
                                         QString& deviceNameOut)
{
    const QString version = attrs.value(QStringLiteral("AppVersion")).toString();
    // A project root therefore gives a version that is not empty, even when the file names none.
    versionOut = version.isEmpty() ? kLegacyVersion : version;
    deviceNameOut = XmlRestoredText(attrs.value(QStringLiteral("DeviceName")));
}

bool ProjectFileIO::VersionAtLeast(const QString& version, const QString& minimum)
{
    qint32 have[3];
    qint32 need[3];
    if (!VersionParts(version, have) || !VersionParts(minimum, need))
        return false;
    for (int i = 0; i < 3; ++i)
    {
        // The first differing part decides, compared as a number: "0.10.0" is above "0.9.17"
        // because 10 is greater than 9, where comparing the texts would say the opposite.
        if (have[i] != need[i])
            return have[i] > need[i];
    }
    return true;
}

void ProjectFileIO::EnableLegacyLayerTabs(const MinList& list)
{
    for (Shape* shape : MinListRange<Shape>(list))
    {
        if (shape->GetType() == ShapeType_Group)
        {
            // A group's own layer is passed over; what counts are the shapes inside, at any depth.
            EnableLegacyLayerTabs(static_cast<GroupShape*>(shape)->children);
            continue;
        }
        CutSetting* layer = shape->layer;
        // A layer with tabs on any sublayer is left as it is, so settings that came with the file
        // are not overridden.
        if (!layer || layer->AnySubLayerHasTabs())
            continue;
        // One matching shape is enough to switch tabs on for everything on its layer. A shape does
        // not match when its flag is set and its tabsA is empty; a cleared flag, or any entry in
        // tabsA, does.
        if (!shape->TestFlag(Shape::TabsAFlag) || !shape->tabsA.isEmpty())
            layer->SetTabsEnabled(true);
    }
}
