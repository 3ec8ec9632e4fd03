/*
 * Publishes the live preferences through a process-wide pointer that a thread can override with
 * its own copy, and implements copying, device ownership and the font and recent-file lists. The
 * free functions reach the preferences through GetAppPrefs and fall back to fixed defaults while
 * there are none. Assignment and destruction both go through ClearDevices, which also resets the
 * shared current-device pointer when its record is freed. Font edits keep the hidden list sorted,
 * which the binary search in IsFontHidden needs.
 */
#include "CoreGui/settings/AppPrefs.h"

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <atomic>

namespace
{
// Drivers may report a failed transfer from their own threads.
std::atomic<AppPrefs*> g_appPrefs{nullptr};
// A worker's own copy (see ScopedThreadPrefs).
thread_local AppPrefs* t_threadPrefs = nullptr;
DeviceRecord* g_currentDevice = nullptr;

ThemeAppliedFn g_themeApplied = nullptr;
ThemeNameFn g_themeName = nullptr;
} // namespace

AppPrefs* GetAppPrefs()
{
    if (AppPrefs* own = t_threadPrefs)
        return own;
    return g_appPrefs.load();
}

std::shared_ptr<AppPrefs> CopyAppPrefs()
{
    // Reads the global directly, so even under a ScopedThreadPrefs the copy is made from the live
    // object.
    const AppPrefs* live = g_appPrefs.load();
    if (!live)
        return nullptr;
    auto copy = std::make_shared<AppPrefs>();
    *copy = *live;
    return copy;
}

ScopedThreadPrefs::ScopedThreadPrefs(AppPrefs* prefs) : m_previous(t_threadPrefs)
{
    // Scopes may nest if they end in reverse order, since each restores the pointer it found. A
    // null `prefs` makes GetAppPrefs answer the live object again.
    t_threadPrefs = prefs;
}

ScopedThreadPrefs::~ScopedThreadPrefs()
{
    t_threadPrefs = m_previous;
}

void SetAppPrefs(AppPrefs* prefs)
{
    g_appPrefs.store(prefs);
}

DeviceRecord* GetCurrentDevice()
{
    return g_currentDevice;
}

void SetCurrentDevice(DeviceRecord* device)
{
    g_currentDevice = device;
}

float OutputTolerance()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs ? prefs->OutputTolerance : 0.05f;
}

float DisplayTolerance()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs ? prefs->DisplayTolerance : 1.0f;
}

void NotifyTransferFailed()
{
    // On a thread with its own copy, the switch as it stood when the copy was made decides.
    const AppPrefs* prefs = GetAppPrefs();
    if (prefs && !prefs->PlayFailedTransferSound)
        return;
    LaserEvent::Post(LaserEvent_TransferFailed);
}

void SetAppliedThemeQuery(ThemeAppliedFn isApplied, ThemeNameFn name)
{
    g_themeApplied = isApplied;
    g_themeName = name;
}

Point2 AppPrefs::ApplyAxisMirror(const Point2& p)
{
    const DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return p;
    return Point2(device->mirrorX ? -p.x : p.x, device->mirrorY ? -p.y : p.y);
}

QString AppPrefs::SystemThemeText()
{
    // Runs while an AppPrefs is constructed, as ThemeName and SystemThemeLabel start from it; they
    // keep the text of the language active at that moment.
    return QCoreApplication::translate("AppPrefs", "System Theme",
                                       "Match Operating System color theme / palette");
}

AppPrefs::AppPrefs() = default;

AppPrefs::~AppPrefs()
{
    ClearDevices();
    // Nobody may reach a freed record through the global.
    AppPrefs* self = this;
    // Clears the global only if it still points here. Destroying a worker's copy therefore leaves
    // the live preferences published.
    g_appPrefs.compare_exchange_strong(self, nullptr);
}

AppPrefs& AppPrefs::operator=(const AppPrefs& other)
{
    // Without this check ClearDevices would delete the very records about to be copied.
    if (this == &other)
        return *this;

#define KW_PREFS_COPY(type, name, initial) name = other.name;
    KW_PREFS_SAVED_FIELDS(KW_PREFS_COPY)
    KW_PREFS_COPIED_RUNTIME_FIELDS(KW_PREFS_COPY)
    if (other.SaveDragHandleStates)
    {
        // When skipped, the target keeps its own switches; a fresh object from CopyAppPrefs thus
        // has all four on.
        KW_PREFS_HANDLE_FIELDS(KW_PREFS_COPY)
    }
#undef KW_PREFS_COPY

    // If the current device was one of these records it is now null, and the caller has to select
    // one of the new records.
    ClearDevices();
    DeviceList.reserve(other.DeviceList.size());
    for (const DeviceRecord* source : other.DeviceList)
    {
        if (!source)
            continue;
        auto* copy = new DeviceRecord;
        *copy = *source;
        DeviceList.append(copy);
    }
    return *this;
}

void AppPrefs::ClearDevices()
{
    for (DeviceRecord* device : std::as_const(DeviceList))
    {
        // The current device must not outlive its record.
        if (device == g_currentDevice)
            g_currentDevice = nullptr;
        delete device;
    }
    DeviceList.clear();
}

void AppPrefs::AddRecentFile(const QString& path)
{
    if (path.isEmpty())
        return;
    // Copied before the list changes, because `path` may refer to an entry of RecentFiles. With
    // "c:/jobs/A.svg" listed, adding "C:\Jobs\a.svg" drops that entry and puts "C:/Jobs/a.svg"
    // first.
    QString normalized = path;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    RecentFiles.removeIf([&](const QString& entry)
                         { return entry.compare(normalized, Qt::CaseInsensitive) == 0; });
    RecentFiles.prepend(normalized);
    if (RecentFiles.size() > MaxRecentFiles)
        RecentFiles.resize(MaxRecentFiles);
}

namespace
{
// A new list entry keeps only the flag word and the name.
KWFont ListEntry(const KWFont& font)
{
    KWFont entry;
    entry.flags = font.flags;
    entry.basename = font.basename;
    return entry;
}

bool Lists(const QList<KWFont>& list, const KWFont& font)
{
    return std::any_of(list.cbegin(), list.cend(),
                       [&](const KWFont& entry) { return entry.SameKindAndName(font); });
}

void AddSorted(QList<KWFont>& list, const KWFont& font)
{
    if (!Lists(list, font))
        list.append(ListEntry(font));
    // Sorts even when nothing was appended, so a list that arrived unordered is put in order.
    // Names differing only in case compare equal and stay in insertion order.
    std::stable_sort(list.begin(), list.end(),
                     [](const KWFont& a, const KWFont& b)
                     { return QString::compare(a.basename, b.basename, Qt::CaseInsensitive) < 0; });
}

void AnnounceFontChange()
{
    if (qGuiApp)
        Q_EMIT qGuiApp->fontDatabaseChanged();
}
} // namespace

void AppPrefs::AddRecentFont(const KWFont& font)
{
    // A font already listed keeps its place instead of moving to the front.
    if (!Lists(FontRecents, font))
        FontRecents.prepend(ListEntry(font));
    if (FontRecents.size() > MaxRecentFonts)
        FontRecents.resize(MaxRecentFonts);
    AnnounceFontChange();
}

void AppPrefs::AddFavoriteFont(const KWFont& font)
{
    AddSorted(FontFavorites, font);
    AnnounceFontChange();
}

void AppPrefs::RemoveFavoriteFont(const KWFont& font)
{
    FontFavorites.removeIf([&](const KWFont& entry) { return entry.SameKindAndName(font); });
    AnnounceFontChange();
}

void AppPrefs::AddHiddenFont(const KWFont& font)
{
    AddSorted(FontsHidden, font);
    AnnounceFontChange();
}

void AppPrefs::RemoveHiddenFont(const KWFont& font)
{
    FontsHidden.removeIf([&](const KWFont& entry) { return entry.SameKindAndName(font); });
    AnnounceFontChange();
}

bool AppPrefs::IsFontHidden(const KWFont& font) const
{
    // Binary search on the list sorted ignoring case, then the run of names
    // equal ignoring case is scanned for the exact name and kind.
    qsizetype lo = 0;
    qsizetype hi = FontsHidden.size() - 1;
    qsizetype hit = -1;
    while (lo <= hi)
    {
        const qsizetype mid = (lo + hi) / 2;
        const int c = QString::compare(FontsHidden[mid].basename, font.basename, Qt::CaseInsensitive);
        if (c < 0)
            lo = mid + 1;
        else if (c > 0)
            hi = mid - 1;
        else
        {
            hit = mid;
            break;
        }
    }
    if (hit < 0)
        return false;
    // The search may land anywhere in a run of equal names. For "arial" in {"Arial", "arial",
    // "Calibri"} it hits index 1, steps back to 0, skips "Arial" for its case and tests index 1.
    while (hit > 0 &&
           QString::compare(FontsHidden[hit - 1].basename, font.basename, Qt::CaseInsensitive) == 0)
        --hit;
    for (qsizetype k = hit; k < FontsHidden.size(); ++k)
    {
        const KWFont& entry = FontsHidden[k];
        if (QString::compare(entry.basename, font.basename, Qt::CaseInsensitive) != 0)
            return false;
        if (entry.basename != font.basename)
            continue;
        if (entry.SameKindAndName(font))
            return true;
    }
    return false;
}

QString AppPrefs::GetThemeDisplayName() const
{
    // A pending change shows the chosen name before the theme service reports it applied.
    if (ThemeChangePending)
        return ThemeName;
    if (g_themeApplied && g_themeApplied())
        return g_themeName ? g_themeName() : ThemeName;
    return SystemThemeLabel;
}
