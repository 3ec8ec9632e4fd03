/*
 * Keeps named graphics in library files and holds the open libraries in one sorted, process-wide
 * list. Load turns a file's directory into entries while the thumbnails and shape data stay on
 * disk, read when asked for. Changes happen in memory first: additions hold the bytes of new
 * graphics, entries hold what the library should contain, and Save merges both with the old blobs
 * into a replacement file. NaturalCompare decides the order and equality of names everywhere, so
 * binary searches work only while every insertion goes through the same comparison. Importing and
 * copying settle name clashes with the user before they add anything, and can put a replaced
 * graphic back.
 */
#include "widgets/ArtLibrary.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeCloner.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/raster/ShapeRenderer.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/FileCommands.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
QList<ArtLibrary*>& OpenLibraries()
{
    // Built at the first call, so the list exists whichever code asks for it first.
    static QList<ArtLibrary*> libraries;
    return libraries;
}

// A run of number characters as a base-10 value; 0 when it does not fit in
// 32 bits or holds a number character that is no decimal digit.
qint64 RunValue(const QString& text, qsizetype from, qsizetype to)
{
    qint64 value = 0;
    for (qsizetype i = from; i < to; ++i)
    {
        const int digit = text.at(i).digitValue();
        if (digit < 0)
            return 0;
        value = value * 10 + digit;
        // Tested after each digit, so the 64-bit value never grows past about ten times the 32-bit
        // limit and cannot overflow, however long the run. 2147483647 is kept, 2147483648 gives 0.
        if (value > std::numeric_limits<qint32>::max())
            return 0;
    }
    return value;
}

// Gives `from` itself when no number character stands there, and the text's size when the run
// reaches the end.
qsizetype RunEnd(const QString& text, qsizetype from)
{
    while (from < text.size() && text.at(from).isNumber())
        ++from;
    return from;
}

// Binary search by name: the index of an equal name, or -1 minus the place
// where the name belongs.
int FindByName(const QList<ArtLibrary*>& list, const QString& name)
{
    int low = 0;
    int high = int(list.size()) - 1;
    while (low <= high)
    {
        const int mid = low + (high - low) / 2;
        const int c = NaturalCompare(list.at(mid)->name, name, false);
        if (c == 0)
            return mid;
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // Here `low` is the first place whose name sorts after the wanted one. The extra -1 keeps
    // place 0 apart from a match at index 0: a name that belongs in front comes back as -1.
    return -1 - low;
}
} // namespace

// Walks both names in step, taking either a number run from each or a text segment from each, and
// returns at the first difference. "Part2" against "Part10" first compares "PART" with "PART",
// then 2 with 10, and gives -1. Callers may rely only on the sign, since text differences return
// whatever the string comparison gives.
int NaturalCompare(const QString& a, const QString& b, bool localeAware)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size())
    {
        if (a.at(i).isNumber() && b.at(j).isNumber())
        {
            const qsizetype endA = RunEnd(a, i);
            const qsizetype endB = RunEnd(b, j);
            const qint64 va = RunValue(a, i, endA);
            const qint64 vb = RunValue(b, j, endB);
            if (va != vb)
                return va < vb ? -1 : 1;
            // Equal values: the longer run first.
            if (endA - i != endB - j)
                return endA - i > endB - j ? -1 : 1;
            // Both runs have the same value and length here, so the comparison goes on behind
            // them.
            i = endA;
            j = endB;
            continue;
        }
        // A segment of each: at least one character, then on while both
        // still have text and the two characters are not both numbers.
        const qsizetype startA = i;
        const qsizetype startB = j;
        // The body runs before the test, so each pass consumes a character and the outer loop
        // always ends. A digit facing a letter stays in the text: "a1" and "ab" are compared as
        // "A1" and "AB".
        do
        {
            ++i;
            ++j;
        } while (i < a.size() && j < b.size() && !(a.at(i).isNumber() && b.at(j).isNumber()));
        const QString segA = a.mid(startA, i - startA).toUpper();
        const QString segB = b.mid(startB, j - startB).toUpper();
        const int c = localeAware ? QString::localeAwareCompare(segA, segB) : segA.compare(segB);
        if (c != 0)
            return c;
    }
    // All shared parts were equal, so the name with text left over sorts last: "ab" before "abc".
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

namespace
{
QString Tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("ArtLibrary", text, comment);
}

// Holds the replacement for the name dialog; an empty function means the real dialog is shown.
ArtNamePrompt& NamePrompt()
{
    static ArtNamePrompt prompt;
    return prompt;
}

// Binary search of a name-sorted list by NaturalCompare.
template <typename List, typename NameOf>
int SearchByName(const List& list, const QString& name, NameOf nameOf)
{
    int low = 0;
    int high = int(list.size()) - 1;
    while (low <= high)
    {
        const int mid = low + (high - low) / 2;
        // Compared without the locale, so that the order of a list, and with it the search, is the
        // same under every language setting.
        const int c = NaturalCompare(nameOf(list.at(mid)), name, false);
        if (c == 0)
            return mid;
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // With "a" and "c" in the list, a search for "b" ends with low = 1 and returns -2, which
    // InsertionPoint turns back into place 1.
    return -1 - low;
}

// Accepts both kinds of search result: a match gives its own index, a miss the place where the
// name belongs.
int InsertionPoint(int found)
{
    return found >= 0 ? found : -1 - found;
}

qint32 ReadInt32(const char* p)
{
    return qFromBigEndian<qint32>(p);
}

// The file stores sizes as doubles, memory keeps floats. Infinities and NaN become 0, and finite
// values are clamped first because converting a double outside the float range is undefined in
// C++.
float ReadSize(const char* p)
{
    const double v = qFromBigEndian<double>(p);
    if (!std::isfinite(v))
        return 0.0f;
    constexpr double largest = double(std::numeric_limits<float>::max());
    return float(std::clamp(v, -largest, largest));
}

void AppendInt32(QByteArray& out, qint32 v)
{
    char bytes[4];
    qToBigEndian(v, bytes);
    out.append(bytes, 4);
}

void AppendDouble(QByteArray& out, double v)
{
    char bytes[8];
    qToBigEndian(v, bytes);
    out.append(bytes, 8);
}

// One directory record: the name cut to 52 units and padded with 0.
QByteArray DirectoryRecord(const ArtLibraryEntry& e)
{
    // The fields must follow the order and offsets that Load reads: 52 * 2 = 104 bytes of name,
    // four 4-byte integers up to 120, two 8-byte doubles up to 136.
    QByteArray record;
    record.reserve(ArtLibrary::RecordSize);
    const QString name = ArtLibrary::CutName(e.name);
    for (int i = 0; i < ArtLibrary::NameLength; ++i)
    {
        // A shorter name is ended by its first 0 unit. A name of the full 52 units has no
        // terminator, so a reader has to stop at NameLength as well.
        const char16_t unit = i < name.size() ? name.at(i).unicode() : 0;
        char bytes[2];
        qToBigEndian(quint16(unit), bytes);
        record.append(bytes, 2);
    }
    AppendInt32(record, e.thumbOffset);
    AppendInt32(record, e.thumbLength);
    AppendInt32(record, e.dataOffset);
    AppendInt32(record, e.dataLength);
    AppendDouble(record, double(e.width));
    AppendDouble(record, double(e.height));
    return record;
}

bool WriteAll(QIODevice& out, const QByteArray& bytes)
{
    return out.write(bytes) == bytes.size();
}

// Copies `length` bytes at `offset` of the old file, in chunks.
bool CopyBlob(QFile& from, qint64 offset, qint64 length, QIODevice& to)
{
    // An empty blob needs no bytes, so its offset is not even looked at.
    if (length == 0)
        return true;
    if (!from.seek(offset))
        return false;
    while (length > 0)
    {
        // Reading at most CopyChunk bytes at a time keeps memory use small for large blobs.
        const QByteArray chunk = from.read(std::min(length, ArtLibrary::CopyChunk));
        // An empty chunk means a read error or an old file that ends too early. Without this test
        // the loop would never finish, as `length` would stop shrinking.
        if (chunk.isEmpty() || !WriteAll(to, chunk))
            return false;
        length -= chunk.size();
    }
    return true;
}

// A short read counts as failure, though `bytes` then holds what was read; callers use it only
// after true.
bool ReadExactly(const QString& path, qint64 offset, qint64 length, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return false;
    bytes = file.read(length);
    return bytes.size() == length;
}

QDateTime ModificationTime(const QString& path)
{
    return QFileInfo(path).lastModified();
}
} // namespace

bool PromptForArtName(QWidget* parent, const QString& title, const QString& prompt, int maxLength,
                      QString& name)
{
    // An installed prompt takes over completely: no dialog is created and `parent` is not used.
    if (NamePrompt())
        return NamePrompt()(title, prompt, maxLength, name);
    QInputDialog dialog(parent ? parent : MainWindowWidget());
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(name);
    dialog.setMinimumWidth(400);
    // QInputDialog has no length setting of its own, so the limit is set on the line edit inside
    // it.
    if (auto* edit = dialog.findChild<QLineEdit*>())
    {
        edit->setMaxLength(maxLength);
        edit->selectAll();
    }
    // On cancel `name` keeps the value the caller passed in.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.textValue();
    return true;
}

void SetArtNamePrompt(ArtNamePrompt prompt)
{
    NamePrompt() = std::move(prompt);
}

// --- ArtLibrary ---

QString ArtLibrary::CutName(const QString& text)
{
    if (text.size() <= NameLength)
        return text;
    // Looks at the last unit that would be kept. If it is the first half of a surrogate pair, 51
    // units are kept instead of 52, so the stored name never ends in half a character.
    const int keep = text.at(NameLength - 1).isHighSurrogate() ? NameLength - 1 : NameLength;
    return text.left(keep);
}

// Relies on `entries` being sorted by NaturalCompare, so names that differ only in letter case
// count as the same entry.
int ArtLibrary::FindEntry(const QString& entryName) const
{
    return SearchByName(entries, entryName,
                        [](const ArtLibraryEntry& e) -> const QString& { return e.name; });
}

int ArtLibrary::FindAddition(const QString& entryName) const
{
    return SearchByName(additions, entryName,
                        [](const ArtLibraryAddition& a) -> const QString& { return a.name; });
}

// Checks header, directory bounds and each record before anything is published: records are
// collected in a local list that reaches `entries` only at the end.
bool ArtLibrary::Load(const QString& filePath)
{
    // Everything in memory goes first, pending additions included, so a failed load leaves an
    // empty library that still knows its path and name.
    entries.clear();
    additions.clear();
    m_replaced.clear();
    path = filePath;
    name = QFileInfo(filePath).completeBaseName();

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const QByteArray header = file.read(HeaderSize);
    if (header.size() != HeaderSize)
        return false;
    const qint64 directory = ReadInt32(header.constData());
    const qint64 count = ReadInt32(header.constData() + 4);
    // The format has no magic number and no checksum: the directory must at
    // least fit the file before anything is read through it.
    if (directory < HeaderSize || directory > size || count < 0 || count > (size - directory) / RecordSize)
        return false;
    if (!file.seek(directory))
        return false;
    // The count was checked against the space behind the directory offset, so this request cannot
    // exceed the file. With 1000 bytes and the directory at 456, 544 / 136 allows at most 4
    // records.
    const QByteArray records = file.read(count * RecordSize);
    if (records.size() != count * RecordSize)
        return false;

    QList<ArtLibraryEntry> loaded;
    loaded.reserve(count);
    for (qint64 r = 0; r < count; ++r)
    {
        const char* p = records.constData() + r * RecordSize;
        QString entryName;
        for (int i = 0; i < NameLength; ++i)
        {
            const quint16 unit = qFromBigEndian<quint16>(p + 2 * i);
            if (unit == 0)
                break;
            entryName.append(QChar(unit));
        }
        ArtLibraryEntry e;
        e.name = entryName;
        e.thumbOffset = ReadInt32(p + 104);
        e.thumbLength = ReadInt32(p + 108);
        e.dataOffset = ReadInt32(p + 112);
        e.dataLength = ReadInt32(p + 116);
        e.width = ReadSize(p + 120);
        e.height = ReadSize(p + 128);
        // The 32-bit values are widened to 64 bits, so offset plus length cannot overflow:
        // 2000000000 + 2000000000 stays 4000000000 and is refused. A blob of length 0 passes as
        // long as its offset lies between the header and the directory.
        const auto blobFits = [directory](qint64 offset, qint64 length)
        { return offset >= HeaderSize && length >= 0 && offset + length <= directory; };
        if (!blobFits(e.thumbOffset, e.thumbLength) || !blobFits(e.dataOffset, e.dataLength))
            return false;

        const int found =
            SearchByName(loaded, e.name, [](const ArtLibraryEntry& x) -> const QString& { return x.name; });
        if (found >= 0)
        {
            qDebug().noquote() << QStringLiteral("Duplicate ArtLib entry?  This shouldn't happen - ") +
                                      filePath;
            // The first record of a name wins; keeping both would break the rule that no two
            // entries are equal.
            continue;
        }
        // Sorted while loading, so the order of the records in the file does not matter.
        loaded.insert(InsertionPoint(found), e);
    }
    entries = loaded;
    fileTime = ModificationTime(filePath);
    return true;
}

bool ArtLibrary::Create(const QString& filePath)
{
    path = filePath;
    name = QFileInfo(filePath).completeBaseName();
    ReplacingFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray header;
    // An empty library is just the header: the directory starts at byte 8, where the file also
    // ends, and holds 0 records. Load accepts exactly this.
    AppendInt32(header, HeaderSize);
    AppendInt32(header, 0);
    if (!WriteAll(file, header) || !file.commit())
        return false;
    entries.clear();
    additions.clear();
    m_replaced.clear();
    fileTime = ModificationTime(filePath);
    return true;
}

// Works in two passes over a copy of the entries. The first adds up the lengths to find where the
// directory goes, because the header is written before the blobs; the second writes the blobs and
// assigns their offsets. `entries` keeps the old offsets until the commit, since the old file is
// still read through them.
bool ArtLibrary::Save()
{
    if (!CanWrite())
        return false;
    QFile old(path);
    if (!old.open(QIODevice::ReadOnly))
        return false;

    // Offsets are 32-bit: the whole file has to stay below 2 GiB.
    QList<ArtLibraryEntry> written = entries;
    qint64 position = HeaderSize;
    for (ArtLibraryEntry& e : written)
    {
        const int added = FindAddition(e.name);
        if (added >= 0)
        {
            e.thumbLength = qint32(additions.at(added).thumbnail.size());
            e.dataLength = qint32(additions.at(added).data.size());
        }
        // Two graphics with blobs of 100 + 400 and 50 + 250 bytes move the position from 8 to 508
        // and then to 808, where the directory starts. The limit on this sum also bounds each blob
        // offset, so the casts to 32 bits below lose nothing.
        position += qint64(e.thumbLength) + qint64(e.dataLength);
        if (position > std::numeric_limits<qint32>::max())
            return false;
    }
    const qint64 directory = position;

    ReplacingFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray header;
    AppendInt32(header, qint32(directory));
    AppendInt32(header, qint32(written.size()));
    bool ok = WriteAll(out, header);

    position = HeaderSize;
    for (qsizetype i = 0; ok && i < written.size(); ++i)
    {
        ArtLibraryEntry& e = written[i];
        // The offsets in `written` are overwritten as the loop goes, so the places in the old file
        // come from the untouched `entries`.
        const ArtLibraryEntry& stored = entries.at(i);
        const int added = FindAddition(e.name);
        if (added >= 0)
        {
            ok = WriteAll(out, additions.at(added).thumbnail) && WriteAll(out, additions.at(added).data);
        }
        else
        {
            // Thumbnail and data each from their own place in the old file.
            ok = CopyBlob(old, stored.thumbOffset, stored.thumbLength, out) &&
                 CopyBlob(old, stored.dataOffset, stored.dataLength, out);
        }
        // Must advance exactly as the first pass did, or the records would not match the bytes. In
        // the example above the thumbnails land at 8 and 508, the data at 108 and 558.
        e.thumbOffset = qint32(position);
        e.dataOffset = qint32(position + e.thumbLength);
        position += qint64(e.thumbLength) + qint64(e.dataLength);
    }
    for (qsizetype i = 0; ok && i < written.size(); ++i)
        ok = WriteAll(out, DirectoryRecord(written.at(i)));
    // Closed before the commit, because Windows can refuse to replace a file that is still open.
    old.close();
    if (!ok)
    {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        return false;
    // Only now do the new offsets describe the file at `path`, and every graphic is stored there,
    // so no addition is pending any more.
    entries = written;
    additions.clear();
    m_replaced.clear();
    // Taken after our own write, so that ReloadChanged does not mistake it for a change made
    // elsewhere.
    fileTime = ModificationTime(path);
    return true;
}

// Keeps both lists sorted. The caller makes sure the name is free; `addition` is null for a
// graphic whose bytes lie in the file, and otherwise carries the same name as the entry.
void ArtLibrary::InsertEntry(const ArtLibraryEntry& entry, const ArtLibraryAddition* addition)
{
    entries.insert(InsertionPoint(FindEntry(entry.name)), entry);
    if (addition)
        additions.insert(InsertionPoint(FindAddition(addition->name)), *addition);
}

// Removes an entry together with its pending bytes, if it has any, so no addition outlives its
// entry. The index must be valid. Each output pointer may be null, and `addition` is filled only
// when there was one. The file is not touched: a stored graphic's offsets stay good until the next
// Save.
void ArtLibrary::TakeEntry(int index, ArtLibraryEntry* entry, ArtLibraryAddition* addition, bool* hadAddition)
{
    const ArtLibraryEntry taken = entries.takeAt(index);
    const int added = FindAddition(taken.name);
    if (hadAddition)
        *hadAddition = added >= 0;
    if (added >= 0)
    {
        const ArtLibraryAddition pending = additions.takeAt(added);
        if (addition)
            *addition = pending;
    }
    if (entry)
        *entry = taken;
}

bool ArtLibrary::AddShapes(const QList<Shape*>& shapes, const QString& requested)
{
    // Cut before the search, since two long names that differ only past the 52nd unit would end up
    // as the same stored name.
    const QString entryName = CutName(requested);
    if (shapes.isEmpty() || FindEntry(entryName) >= 0 || !CanWrite())
        return false;

    // A temporary document holds the clones, because both the writer and the thumbnail renderer
    // work on a whole project.
    Project document;
    ShapeCloner cloner;
    cloner.document = &document;
    cloner.CloneShapes(shapes, 0);
    for (Shape* clone : cloner.clones)
        document.AppendShape(clone, false);
    // Runs after all shapes are cloned, so that both shapes of a pair have their copies.
    cloner.LinkShapePairs();
    // The box of the shapes themselves, not of the shapes and the origin.
    const Rect2 box = GetShapeListBounds(shapes);

    document.formatVersion = 1;
    QByteArray xml;
    xml.reserve(32768);
    {
        // The inner scope ends the buffer before `xml` is compressed below.
        QBuffer buffer(&xml);
        buffer.open(QIODevice::WriteOnly);
        QList<Shape*> top;
        for (Shape* s = document.FirstShape(); s; s = static_cast<Shape*>(s->next))
            top.append(s);
        ProjectFileIO(document).WriteShapes(&buffer, top);
    }
    RenderProjectThumbnail(document);

    ArtLibraryAddition addition;
    addition.name = entryName;
    addition.thumbnail = document.thumbnail;
    // qCompress puts the uncompressed size in front as four big-endian bytes, which ReadShapeData
    // checks before it unpacks.
    addition.data = qCompress(xml);
    ArtLibraryEntry entry;
    entry.name = entryName;
    // The offsets stay 0 until Save assigns them; until then the readers find the bytes through
    // the addition of the same name.
    entry.thumbLength = qint32(addition.thumbnail.size());
    entry.dataLength = qint32(addition.data.size());
    entry.width = box.width;
    entry.height = box.height;
    InsertEntry(entry, &addition);
    return true;
}

bool ArtLibrary::RemoveEntry(int index)
{
    if (index < 0 || index >= entries.size() || !CanWrite())
        return false;
    // Only memory changes here. The graphic leaves the file at the next Save, which writes just
    // the entries that remain.
    TakeEntry(index, nullptr, nullptr, nullptr);
    return true;
}

bool ArtLibrary::RenameEntry(int index, const QString& requested, int* newIndex)
{
    if (!CanWrite() || index < 0 || index >= entries.size())
        return false;
    const QString newName = CutName(requested);
    const QString oldName = entries.at(index).name;
    // Looked up under the old name, before anything is renamed; entry and addition are tied
    // together only by their names.
    const int added = FindAddition(oldName);
    if (oldName.compare(newName, Qt::CaseInsensitive) != 0)
    {
        if (FindEntry(newName) >= 0)
            return false;
        ArtLibraryEntry entry;
        ArtLibraryAddition addition;
        bool hadAddition = false;
        // Taken out and inserted again, because a new name can belong elsewhere in both sorted
        // lists.
        TakeEntry(index, &entry, &addition, &hadAddition);
        entry.name = newName;
        addition.name = newName;
        InsertEntry(entry, hadAddition ? &addition : nullptr);
        if (newIndex)
            *newIndex = FindEntry(newName);
        return true;
    }
    // Only the letter case differs: the place stays.
    entries[index].name = newName;
    // The addition has to follow the entry's spelling; its place holds, since the order ignores
    // letter case.
    if (added >= 0)
        additions[added].name = newName;
    if (newIndex)
        *newIndex = index;
    return true;
}

void ArtLibrary::ResolveNameClash(QString& entryName, bool& proceed)
{
    // Forgets what an earlier question took out, so RestoreReplaced undoes only the latest one.
    m_replaced.clear();
    entryName = CutName(entryName);
    for (;;)
    {
        const int found = FindEntry(entryName);
        if (found < 0)
        {
            proceed = true;
            return;
        }
        // Skip is the last button, so that Escape and closing the box skip
        // too and no stored graphic is replaced by accident.
        const int choice = ShowWarningChoice(Tr("Name already in use"),
                                             Tr("That name is already in use.\nWould you like to skip this "
                                                "file, rename it, or replace the existing one?"),
                                             Tr("Rename", "Rename the file being imported"),
                                             Tr("Replace", "Replace the existing file"),
                                             Tr("Skip", "skip importing this file"), 2, MainWindowWidget());
        if (choice == 0)
        {
            QString typed = entryName;
            if (PromptForArtName(MainWindowWidget(),
                                 Tr("Enter new name", "enter a new name for the file being imported"),
                                 Tr("Name:", "name prompt for the text entry box"), NameLength, typed))
                entryName = CutName(typed);
            // The new name goes through the same search, as it may be taken too. A cancelled
            // prompt leaves the name unchanged, so the question comes up again.
            continue;
        }
        if (choice == 1)
        {
            if (CanWrite())
            {
                Replaced r;
                // With the entry gone, the next pass finds the name free and returns with
                // `proceed` true. The entry and its pending bytes are kept for RestoreReplaced.
                TakeEntry(found, &r.entry, &r.addition, &r.hadAddition);
                m_replaced.append(r);
                continue;
            }
            // A library that cannot be written cannot replace: ask again.
            continue;
        }
        proceed = false;
        return;
    }
}

void ArtLibrary::RestoreReplaced()
{
    for (const Replaced& r : m_replaced)
    {
        // A name that is in use again is left alone, so restoring cannot create a duplicate.
        if (FindEntry(r.entry.name) < 0)
            InsertEntry(r.entry, r.hadAddition ? &r.addition : nullptr);
    }
    m_replaced.clear();
}

bool ArtLibrary::CopyEntryFrom(ArtLibrary& source, int index)
{
    if (!CanWrite() || index < 0 || index >= source.entries.size())
        return false;
    // The bytes are fetched before the user is asked anything, so a source that cannot be read
    // leaves this library as it was. The data stays compressed and is stored as it is.
    QByteArray thumbnail;
    QByteArray data;
    if (!source.ReadThumbnail(index, thumbnail) || !source.ReadShapeData(index, data, false))
        return false;
    const ArtLibraryEntry& from = source.entries.at(index);
    QString entryName = from.name;
    bool proceed = false;
    ResolveNameClash(entryName, proceed);
    if (!proceed)
        return false;
    if (FindEntry(entryName) >= 0)
    {
        RestoreReplaced();
        return false;
    }
    ArtLibraryEntry entry;
    entry.name = entryName;
    entry.thumbLength = qint32(thumbnail.size());
    entry.dataLength = qint32(data.size());
    entry.width = from.width;
    entry.height = from.height;
    const ArtLibraryAddition addition{entryName, thumbnail, data};
    InsertEntry(entry, &addition);
    return Save();
}

bool ArtLibrary::ImportFile(const QString& filePath, QString* importedName)
{
    if (!CanWrite())
        return false;
    Shape* shape = LoadFileAsShape(filePath, Point2(0.0f, 0.0f), true);
    if (!shape)
        return false;
    QList<Shape*> collected;
    // Without preferences a group is taken apart, just as when the setting is off.
    const AppPrefs* prefs = GetAppPrefs();
    if (shape->GetType() == ShapeType_Group && !(prefs && prefs->GroupImportedShapes))
    {
        auto* group = static_cast<GroupShape*>(shape);
        // Each child is detached before the next is asked for, until the group is empty; only then
        // is the group deleted, without its former children.
        while (Shape* child = group->FirstChild())
        {
            group->RemoveChild(child, true);
            // Folds the group's transform into the child, so that it keeps its place once the
            // group is gone.
            child->SetTransform(child->transform * group->transform);
            collected.append(child);
        }
        delete group;
    }
    else
    {
        collected.append(shape);
    }

    QString entryName = CutName(QFileInfo(filePath).completeBaseName());
    bool proceed = false;
    ResolveNameClash(entryName, proceed);
    if (proceed)
    {
        // If the graphic cannot be added, the one the user agreed to replace comes back.
        if (!AddShapes(collected, entryName))
            RestoreReplaced();
        if (importedName)
            *importedName = entryName;
    }
    // AddShapes works on clones, so the loaded shapes still belong to this method and are deleted
    // whether the import went ahead or was skipped.
    qDeleteAll(collected);
    return true;
}

bool ArtLibrary::ReadThumbnail(int index, QByteArray& bytes) const
{
    if (index < 0 || index >= entries.size())
        return false;
    const ArtLibraryEntry& e = entries.at(index);
    const int added = FindAddition(e.name);
    // The addition comes first, because a pending entry has no valid offsets into the file yet.
    if (added >= 0)
    {
        bytes = additions.at(added).thumbnail;
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // False is kept for a bad index or a file that does not open; a failed seek gives empty bytes
    // and still returns true.
    bytes = file.seek(e.thumbOffset) ? file.read(e.thumbLength) : QByteArray();
    return true;
}

bool ArtLibrary::ReadShapeData(int index, QByteArray& bytes, bool uncompress) const
{
    if (index < 0 || index >= entries.size())
        return false;
    const ArtLibraryEntry& e = entries.at(index);
    QByteArray data;
    const int added = FindAddition(e.name);
    if (added >= 0)
        data = additions.at(added).data;
    else if (!ReadExactly(path, e.dataOffset, e.dataLength, data))
        return false;
    if (!uncompress)
    {
        bytes = data;
        return true;
    }
    // The first four bytes say how large the document is: refuse a size no
    // graphic has before any of it is allocated.
    if (data.size() < 4 || qFromBigEndian<quint32>(data.constData()) > quint64(MaxDocumentSize))
        return false;
    const QByteArray document = qUncompress(data);
    // qUncompress also returns an empty array on failure. Only a stated size of 0 makes an empty
    // result a valid document.
    if (document.isEmpty() && qFromBigEndian<quint32>(data.constData()) != 0)
        return false;
    bytes = document;
    return true;
}

bool ArtLibrary::CanWrite() const
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    // Tries a real open instead of reading permission flags. ReadWrite keeps the content, whereas
    // WriteOnly alone would truncate the library.
    return file.open(QIODevice::ReadWrite);
}

qint64 ArtLibrary::PendingSize() const
{
    // Starts with one for each addition, so the result is 0 only when nothing is pending, even if
    // the blobs are empty. Two additions of 300 and 500 bytes give 802.
    qint64 size = additions.size();
    for (const ArtLibraryAddition& a : additions)
        size += a.thumbnail.size() + a.data.size();
    return size;
}

// --- ArtLibraries ---

int ArtLibraries::Count()
{
    return int(OpenLibraries().size());
}

ArtLibrary* ArtLibraries::At(int index)
{
    const QList<ArtLibrary*>& list = OpenLibraries();
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

int ArtLibraries::IndexOfPath(const QString& path)
{
    const QList<ArtLibrary*>& list = OpenLibraries();
    for (qsizetype i = 0; i < list.size(); ++i)
    {
        if (list.at(i)->path == path)
            return int(i);
    }
    return -1;
}

// Compares paths, not pointers, so another object with the same path gives the index of the open
// one.
int ArtLibraries::IndexOf(const ArtLibrary* library)
{
    return library ? IndexOfPath(library->path) : -1;
}

ArtLibrary* ArtLibraries::Find(const QString& path)
{
    const int exact = IndexOfPath(path);
    if (exact >= 0)
        return At(exact);
    // Falls back to the bare file name, which lets a library be found after its folder changed.
    const QString base = QFileInfo(path).completeBaseName();
    for (ArtLibrary* library : OpenLibraries())
    {
        if (library->name == base)
            return library;
    }
    return nullptr;
}

bool ArtLibraries::Open(const QString& path)
{
    if (IndexOfPath(path) >= 0)
        return false;
    auto library = std::make_unique<ArtLibrary>();
    if (!library->Load(path))
        return false;
    // Ownership passes to the list. Insert does not refuse here: the path was checked above, and
    // Load keeps it unchanged.
    return Insert(library.release());
}

bool ArtLibraries::Insert(ArtLibrary* library)
{
    if (!library || IndexOfPath(library->path) >= 0)
        return false;
    QList<ArtLibrary*>& list = OpenLibraries();
    const int found = FindByName(list, library->name);
    // Libraries from different folders may share a name, so an equal name is no obstacle: the new
    // one goes in at the place of the match.
    list.insert(found >= 0 ? found : -1 - found, library);
    return true;
}

bool ArtLibraries::Close(const QString& path)
{
    ArtLibrary* library = Find(path);
    if (!library)
        return false;
    // Taken off the list before it is deleted, so the list never holds a dangling pointer.
    OpenLibraries().removeOne(library);
    delete library;
    return true;
}

void ArtLibraries::CloseAll()
{
    QList<ArtLibrary*>& list = OpenLibraries();
    qDeleteAll(list);
    list.clear();
}

bool ArtLibraries::ReloadChanged()
{
    bool reloaded = false;
    for (ArtLibrary* library : OpenLibraries())
    {
        // Only a newer file time counts. Load moves `fileTime` forward only on success, so a file
        // that did not load is tried again at the next call.
        if (library->fileTime < ModificationTime(library->path))
        {
            library->Load(library->path);
            reloaded = true;
        }
    }
    return reloaded;
}

void ArtLibraries::StorePaths()
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    QStringList paths;
    // Written in list order, that is, sorted by library name and not by the order of opening.
    for (const ArtLibrary* library : OpenLibraries())
        paths.append(library->path);
    prefs->ArtLibraries = paths;
}
