/*
 * Keeps cut settings filed by material, thickness and description, and reads and writes them as
 * XML. The entries belong to entriesById; entriesByKey indexes the same pointers by key text, and
 * materialCounts holds the number of entries per material, which gives WriteXml its outer loop.
 * AddEntry and RemoveEntry update all three. A file that breaks off while being read marks the
 * library damaged, which makes SaveToOwnFile refuse and Save keep a copy first. The shared library
 * from Current also resolves the link paths of settings, through a lookup installed on first use.
 */
#include "CoreGui/settings/CutLibrary.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/settings/CutLibraryLink.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

// A thickness of -1 means none, and the entry's title stands in for it if there is one; without a
// title the text is "-1.0000". Four decimals make up the key, so 3.0 and 3.00001 both read
// "3.0000" and count as the same thickness.
QString CutLibraryEntry::ThicknessText(float thickness, const QString& noThicknessTitle)
{
    if (thickness == -1.0f && !noThicknessTitle.isEmpty())
        return noThicknessTitle;
    return QString::number(double(thickness), 'f', 4);
}

// Plywood of thickness 3 with description Engrave gives "Plywood/3.0000/Engrave". The arg call
// with several strings replaces in one pass, so a "%2" inside a material name is left as it is.
QString CutLibraryEntry::Key() const
{
    return QStringLiteral("%1/%2/%3").arg(material, ThicknessText(thickness, noThicknessTitle), description);
}

QString CutLibraryEntry::DisplayTitle() const
{
    QString shown;
    // Only the title shown is converted to the chosen units. Key uses the stored thickness, so
    // links keep working when the units change.
    if (thickness != -1.0f)
    {
        const Units& units = GetAppGlobals().units;
        shown = QString::number(double(thickness * units.lengthFactor), 'f', 4) + units.lengthAbbrev;
    }
    else if (!noThicknessTitle.isEmpty())
    {
        shown = noThicknessTitle;
    }
    else
    {
        shown = QCoreApplication::translate("CutLibraryEntry", "no thickness");
    }
    return QStringLiteral("%1 > %2 > %3").arg(material, shown, description);
}

CutLibrary::~CutLibrary()
{
    Clear();
}

namespace
{
// The settings records reach the current library through this.
class CurrentLibraryLookup : public CutLibraryLookup
{
public:
    CutLibraryEntry* FindEntry(const QString& linkPath) const override
    {
        return CutLibrary::Current().FindEntry(linkPath);
    }
    CutSetting* EntrySetting(CutLibraryEntry* entry) const override
    {
        return entry ? &entry->setting : nullptr;
    }
};

CurrentLibraryLookup g_currentLookup;
bool g_lookupInstalled = false;
} // namespace

CutLibrary& CutLibrary::Current()
{
    // Allocated once and not deleted, so references to it stay valid until the process ends.
    // ReleaseCurrent empties the object but does not destroy it.
    static CutLibrary* current = new CutLibrary; // lives for the whole run
    // Installing once, not at each call, leaves in place a lookup that other code sets afterwards.
    if (!g_lookupInstalled)
    {
        g_lookupInstalled = true;
        SetCutLibraryLookup(&g_currentLookup);
    }
    return *current;
}

void CutLibrary::ReleaseCurrent()
{
    CutLibrary& current = Current();
    // Current() above may just have installed the lookup. It is taken out before the entries are
    // deleted, and only if it is still this one, so a lookup set by other code stays.
    if (GetCutLibraryLookup() == &g_currentLookup)
        SetCutLibraryLookup(nullptr);
    g_lookupInstalled = false; // the next use installs it again
    current.Clear();
    current.path.clear();
    current.displayName.clear();
}

CutLibrary& CutLibrary::operator=(const CutLibrary& other)
{
    // Needed because Clear would delete the very entries about to be copied.
    if (this == &other)
        return *this;
    Clear();
    // The copies get new ids counted from 1, so ids and entry pointers taken from either library
    // don't carry over to the copy.
    for (const CutLibraryEntry* entry : std::as_const(other.entriesById))
        AddEntryCopy(*entry);
    // Has to follow the loop, since each AddEntry sets modified to true.
    modified = other.modified;
    damaged = other.damaged;
    readError = other.readError;
    path = other.path;
    displayName = other.displayName;
    return *this;
}

CutLibraryEntry* CutLibrary::AddEntryCopy(const CutLibraryEntry& entry)
{
    return AddEntry(entry.material, entry.thickness, entry.description, entry.noThicknessTitle, entry.setting,
                    entry.locked);
}

// Returns false for an unknown id and for a locked entry, and changes nothing then. The material
// and the key are read from the entry, so both steps come before the delete.
bool CutLibrary::RemoveEntry(quint32 id)
{
    CutLibraryEntry* entry = entriesById.value(id, nullptr);
    if (!entry || entry->locked)
        return false;
    ReleaseMaterial(entry->material);
    entriesById.remove(id);
    const QString key = entry->Key();
    // Only this entry's own place in the index: an older twin may hold none.
    auto it = entriesByKey.find(key);
    if (it != entriesByKey.end() && it.value() == entry)
        entriesByKey.erase(it);
    delete entry;
    modified = true;
    return true;
}

CutLibraryEntry* CutLibrary::FindEntryById(quint32 id) const
{
    return entriesById.value(id, nullptr);
}

// Invalidates each entry pointer handed out so far and starts ids at 1 again. The path, display
// name and damage state stay as they are.
void CutLibrary::Clear()
{
    qDeleteAll(entriesById);
    entriesById.clear();
    materialCounts.clear();
    entriesByKey.clear();
    nextId = 1;
    modified = false;
}

// Doesn't look for an existing entry with the same key: both stay in entriesById, and the key
// index points to the newer one. The source setting is copied, so the caller keeps its own.
CutLibraryEntry* CutLibrary::AddEntry(const QString& material, float thickness, const QString& description,
                                      const QString& noThicknessTitle, const CutSetting& source, bool locked)
{
    RetainMaterial(material);
    auto* entry = new CutLibraryEntry;
    entry->material = material;
    entry->thickness = thickness;
    entry->description = description;
    entry->noThicknessTitle = noThicknessTitle;
    entry->setting.CopyFrom(source, -1);
    entry->setting.doOutput = true;
    // The entry's setting belongs to no layer of the document.
    auto* record = new LayerRecord;
    record->owned = true;
    entry->setting.SetLayer(record);
    entry->id = quint32(nextId++);
    entry->locked = locked;
    const QString key = entry->Key();
    // The link path equals the index key, so FindEntry with this path leads back here, unless a
    // later entry takes over the same key.
    entry->setting.LinkPath = key;
    entriesById.insert(entry->id, entry);
    entriesByKey.insert(key, entry);
    modified = true;
    return entry;
}

CutLibraryEntry* CutLibrary::FindEntry(const QString& key) const
{
    return entriesByKey.value(key, nullptr);
}

void CutLibrary::RetainMaterial(const QString& material)
{
    ++materialCounts[material];
}

void CutLibrary::ReleaseMaterial(const QString& material)
{
    auto it = materialCounts.find(material);
    if (it == materialCounts.end())
        return;
    // A count of 1 drops to 0 and the material goes, so WriteXml doesn't write a Material element
    // without entries.
    if (--it.value() < 1)
        materialCounts.erase(it);
}

// Starting from nothing also drops keys that no entry has any more. Where entries share a key, the
// one visited last gets it.
void CutLibrary::RebuildKeyIndex()
{
    entriesByKey.clear();
    for (CutLibraryEntry* entry : std::as_const(entriesById))
        entriesByKey.insert(entry->Key(), entry);
}

// The path and a display name made from the file name are set even if opening fails. "oak.v2.lib"
// gives "oak.v2", which a DisplayName in the file overrides. Entries are added to those already
// held, so a caller who wants only the file's contents clears the library first.
bool CutLibrary::Load(const QString& filePath)
{
    path = filePath;
    displayName = QFileInfo(filePath).completeBaseName();
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return ReadXml(file);
}

namespace
{
void ReadEntry(CutLibrary& library, QXmlStreamReader& xml, const QString& material)
{
    const QXmlStreamAttributes a = xml.attributes();
    bool ok = false;
    float thickness = a.value(QStringLiteral("Thickness")).toFloat(&ok);
    // toFloat accepts "nan" and "inf" as valid, so ok alone is not enough. Missing, malformed and
    // non-finite values all become 0.
    if (!ok || !std::isfinite(thickness))
        thickness = 0.0f;
    // Only the number 1 locks an entry; a missing attribute or the text "true" leaves it unlocked.
    const bool locked = a.value(QStringLiteral("Locked")).toInt(&ok, 10) == 1 && ok;
    const QString description = a.value(QStringLiteral("Desc")).toString();
    const QString title = a.value(QStringLiteral("NoThickTitle")).toString();
    // One library entry is made per CutSetting element, so an Entry element with two of them
    // yields two entries with the same key, and one with none yields nothing. Other children must
    // be skipped whole, or the loop would step into them.
    while (xml.readNextStartElement())
    {
        if (xml.name() != QLatin1String("CutSetting"))
        {
            xml.skipCurrentElement();
            continue;
        }
        CutSetting setting;
        CutSetting::ReadXml(xml, &setting);
        setting.doOutput = true;
        library.AddEntry(material, thickness, description, title, setting, locked);
    }
}

void ReadMaterial(CutLibrary& library, QXmlStreamReader& xml)
{
    // The material name is only passed on to its entries, so a Material element without any leaves
    // no trace in the library.
    const QString material = xml.attributes().value(QStringLiteral("name")).toString();
    while (xml.readNextStartElement())
    {
        if (xml.name() == QLatin1String("Entry"))
            ReadEntry(library, xml, material);
        else
            xml.skipCurrentElement();
    }
}
} // namespace

bool CutLibrary::ReadXml(QIODevice& device)
{
    QXmlStreamReader xml(&device);
    if (!xml.readNextStartElement())
    {
        // No element at all: an empty library. Anything else that stops the
        // reader before the root is not a library.
        if (xml.error() != QXmlStreamReader::NoError &&
            xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return false;
        modified = false;
        return true;
    }
    if (xml.name() != QLatin1String("KerfwerksLibrary"))
        return false;
    const QXmlStreamAttributes root = xml.attributes();
    if (root.hasAttribute(QStringLiteral("DisplayName")))
        displayName = root.value(QStringLiteral("DisplayName")).toString();
    while (xml.readNextStartElement())
    {
        if (xml.name() == QLatin1String("Material"))
            ReadMaterial(*this, xml);
        else
            xml.skipCurrentElement();
    }
    damaged = false;
    readError.clear();
    // An error partway still returns true and keeps the entries read before it, so a caller has to
    // check damaged to know that the contents may be incomplete.
    if (xml.hasError())
    {
        qDebug().noquote() << xml.errorString() << "on line" << xml.lineNumber();
        damaged = true;
        readError = QStringLiteral("%1 on line %2").arg(xml.errorString()).arg(xml.lineNumber());
    }
    modified = false;
    RebuildKeyIndex();
    return true;
}

bool CutLibrary::WriteXml(QIODevice& device) const
{
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("KerfwerksLibrary"));
    if (!displayName.isEmpty())
        xml.writeAttribute(QStringLiteral("DisplayName"), displayName);
    // Walks all entries once per material, which groups them whatever their ids: 10 materials and
    // 200 entries take 2000 comparisons. Ids are not written; loading hands out new ones.
    for (auto m = materialCounts.cbegin(); m != materialCounts.cend(); ++m)
    {
        xml.writeStartElement(QStringLiteral("Material"));
        xml.writeAttribute(QStringLiteral("name"), m.key());
        for (const CutLibraryEntry* entry : std::as_const(entriesById))
        {
            if (entry->material != m.key())
                continue;
            xml.writeStartElement(QStringLiteral("Entry"));
            xml.writeAttribute(QStringLiteral("Thickness"), QString::number(double(entry->thickness), 'f', 4));
            if (entry->locked)
                xml.writeAttribute(QStringLiteral("Locked"), QStringLiteral("1"));
            xml.writeAttribute(QStringLiteral("Desc"), entry->description);
            // A title is written only where ThicknessText would use it, so leaving it out for
            // other thicknesses doesn't change the entry's key.
            if (entry->thickness == -1.0f && !entry->noThicknessTitle.isEmpty())
                xml.writeAttribute(QStringLiteral("NoThickTitle"), entry->noThicknessTitle);
            xml.writeStartElement(QStringLiteral("CutSetting"));
            entry->setting.WriteXml(xml);
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    // writeEndDocument would add a line break after the root's end tag.
    return !xml.hasError();
}

bool CutLibrary::Save(const QString& filePath)
{
    const QFileInfo info(filePath);
    QDir folder = info.absoluteDir();
    if (!folder.exists() && !folder.mkpath(QStringLiteral(".")))
        return false;
    // Comes before WriteXml, which stores the name as an attribute of the root.
    if (displayName.isEmpty())
        displayName = info.completeBaseName();

    // The new file takes the old one's place only once it is on the disk:
    // a full disk or a failing device leaves the old file as it was.
    ReplacingFile out(filePath);
    out.setTemporarySuffix(QStringLiteral(".new"));
    out.setLinks(ReplacingFile::Links::Replace);
    if (!out.open(QIODevice::WriteOnly))
    {
        qWarning() << "Couldn't open library file for writing";
        return false;
    }
    if (!WriteXml(out))
        return false;

    // Canonical paths resolve links and relative parts, so the same file reached by another name
    // is still recognised. They are empty for a file that doesn't exist, hence the check before.
    if (damaged && QFileInfo::exists(filePath) &&
        QFileInfo(filePath).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
    {
        // The damaged file may hold entries this library never read.
        const QString keep = filePath + QStringLiteral(".damaged");
        // QFile::copy doesn't overwrite, so an earlier copy has to go first. The copy is made
        // before the commit replaces the file, and if it fails the save stops there.
        QFile::remove(keep);
        if (!QFile::copy(filePath, keep))
            return false;
    }
    if (!out.commit())
    {
        qWarning().noquote() << "Couldn't write library file:" << out.errorString();
        return false;
    }
    // An explicit save has now kept what the damaged file held.
    damaged = false;
    readError.clear();
    return true;
}

// A damaged library is refused here, so only a direct call to Save can replace its file. Save
// leaves modified alone, because it may have written to some other path; the flag is cleared here
// once the library's own file is written.
bool CutLibrary::SaveToOwnFile()
{
    if (path.isEmpty() || damaged)
        return false;
    if (!Save(path))
        return false;
    modified = false;
    return true;
}

// Entries that share a key appear once, so the list can be shorter than the number of entries.
QStringList CutLibrary::Keys() const
{
    QStringList keys;
    if (entriesByKey.isEmpty())
        return keys;
    keys.reserve(entriesByKey.size());
    for (auto it = entriesByKey.cbegin(); it != entriesByKey.cend(); ++it)
        keys.append(it.key());
    return keys;
}
