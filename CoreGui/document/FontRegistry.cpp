/*
 * Keeps fonts in two maps keyed by lower-cased basename, one per kind, and beside them a flat list
 * of copies for display order. Registration builds each entry, marks it hidden from the
 * preferences and passes it to Insert, which feeds both the map and the list. Lookups read only
 * the maps; system names go through SystemEntry, which also tries family aliases. Because the list
 * holds copies, clearing a kind or changing a flag has to update both sides.
 */
#include "CoreGui/document/FontRegistry.h"

#include "CoreGui/document/ShxFontFileList.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QFontDatabase>

#include <algorithm>

void FontRegistry::Insert(const KWFont& font)
{
    QMap<QString, KWFont>& map = font.IsShx() ? shxFonts : systemFonts;
    map.insert(Key(font.basename), font);
    ordered.append(font);
}

QString FontRegistry::FamilyOf(const QString& name)
{
    // "Nimbus Sans [urw]" has " [" at index 11, so the first 11 characters remain. A name that
    // starts with " [" is returned whole, so the family is never cut to nothing.
    if (!name.endsWith(u']'))
        return name;
    const qsizetype open = name.lastIndexOf(QLatin1String(" ["));
    if (open <= 0)
        return name;
    return name.left(open);
}

// The pointer refers into systemFonts, so use or copy it before that map changes.
const KWFont* FontRegistry::SystemEntry(const QString& name) const
{
    const QString key = Key(name);
    auto exact = [this](const QString& k) -> const KWFont*
    {
        const auto found = systemFonts.constFind(k);
        if (found != systemFonts.cend())
            return &found.value();
        const auto alias = familyKeys.constFind(k);
        if (alias == familyKeys.cend())
            return nullptr;
        const auto first = systemFonts.constFind(alias.value());
        return first != systemFonts.cend() ? &first.value() : nullptr;
    };
    if (const KWFont* f = exact(key))
        return f;
    // A name stored with a foundry where this system lists the family
    // without one, or with other foundries.
    const QString family = Key(FamilyOf(name));
    // With only "Nimbus Sans [urw]" listed, "Nimbus Sans [abc]" misses at first; its family
    // "nimbus sans" then leads through familyKeys to the urw entry. When stripping changed
    // nothing, a second search would only repeat the first.
    return family != key ? exact(family) : nullptr;
}

KWFont FontRegistry::Find(const QString& name) const
{
    if (const KWFont* system = SystemEntry(name))
        return *system;
    return shxFonts.value(Key(name), KWFont());
}

KWFont FontRegistry::FindShx(const QString& name) const
{
    return shxFonts.value(Key(name), KWFont());
}

KWFont FontRegistry::FindSystem(const QString& name) const
{
    const KWFont* system = SystemEntry(name);
    return system ? *system : KWFont();
}

bool FontRegistry::Contains(const QString& name) const
{
    return ContainsShx(name) || ContainsSystem(name);
}

bool FontRegistry::ContainsShx(const QString& name) const
{
    return shxFonts.contains(Key(name));
}

bool FontRegistry::ContainsSystem(const QString& name) const
{
    return SystemEntry(name) != nullptr;
}

void FontRegistry::ClearShx()
{
    ordered.clear();
    shxFonts.clear();
    for (const KWFont& f : std::as_const(systemFonts))
        ordered.append(f);
}

void FontRegistry::ClearSystem()
{
    ordered.clear();
    systemFonts.clear();
    // Aliases point at keys of systemFonts, so they go together with it.
    familyKeys.clear();
    for (const KWFont& f : std::as_const(shxFonts))
        ordered.append(f);
}

void FontRegistry::Sort()
{
    // The stable sort keeps entries whose names differ at most in case, such as an SHX and a
    // system font sharing one, in their earlier order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const KWFont& a, const KWFont& b)
                     { return QString::compare(a.basename, b.basename, Qt::CaseInsensitive) < 0; });
}

void FontRegistry::SetHidden(const QString& name, bool isShx, bool hidden)
{
    QMap<QString, KWFont>& map = isShx ? shxFonts : systemFonts;
    // Matches the exact key only: family aliases are not followed, and an unknown name changes
    // nothing.
    const auto it = map.find(Key(name));
    if (it == map.end())
        return;
    auto apply = [hidden](KWFont& f)
    { f.flags = hidden ? (f.flags | KWFont::Hidden) : (f.flags & ~KWFont::Hidden); };
    apply(it.value());
    for (KWFont& f : ordered)
    {
        if (f.IsShx() == isShx && f.basename.compare(name, Qt::CaseInsensitive) == 0)
        {
            apply(f);
            break;
        }
    }
}

void FontRegistry::HideFont(const QString& name, bool isShx)
{
    SetHidden(name, isShx, true);
}

void FontRegistry::UnhideFont(const QString& name, bool isShx)
{
    SetHidden(name, isShx, false);
}

void FontRegistry::RegisterSystemFonts()
{
    ClearSystem();
    const AppPrefs* prefs = GetAppPrefs();
    const QStringList families = QFontDatabase::families(QFontDatabase::Any);
    for (const QString& family : families)
    {
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        if (!QFontDatabase::isSmoothlyScalable(family, QString()))
            continue;
        KWFont f = KWFont::FromFamily(family);
        // Set before Insert, which copies the font into both containers. Without preferences no
        // font is marked.
        if (prefs && prefs->IsFontHidden(f))
            f.flags |= KWFont::Hidden;
        Insert(f);
        // The first foundry of a family stands for the family.
        const QString bareFamily = FamilyOf(f.basename);
        if (bareFamily != f.basename)
        {
            const QString bare = Key(bareFamily);
            // Later foundries of the family must not replace the alias.
            if (!familyKeys.contains(bare))
                familyKeys.insert(bare, Key(f.basename));
        }
    }
    Sort();
}

// Neither clears nor sorts: the fonts land at the end of the ordered list until Sort runs.
void FontRegistry::RegisterShxFonts(const ShxFontFileList& files)
{
    const AppPrefs* prefs = GetAppPrefs();
    for (const ShxFontFile* file : files.files)
    {
        KWFont f;
        f.flags = KWFont::Shx;
        f.basename = file->baseName;
        f.family = file->fontName.isEmpty() ? file->baseName : file->fontName;
        f.shx = file->font;
        if (prefs && prefs->IsFontHidden(f))
            f.flags |= KWFont::Hidden;
        Insert(f);
    }
}

FontRegistry& GetFontRegistry()
{
    static FontRegistry registry;
    return registry;
}
