#include "widgets/ArtLibrary.h"

#include <algorithm>
#include <limits>

namespace
{
QList<ArtLibrary*>& OpenLibraries()
{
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
        if (value > std::numeric_limits<qint32>::max())
            return 0;
    }
    return value;
}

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
    return -1 - low;
}
} // namespace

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
            i = endA;
            j = endB;
            continue;
        }
        // A segment of each: at least one character, then on while both
        // still have text and the two characters are not both numbers.
        const qsizetype startA = i;
        const qsizetype startB = j;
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
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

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

bool ArtLibraries::Insert(ArtLibrary* library)
{
    if (!library || IndexOfPath(library->path) >= 0)
        return false;
    QList<ArtLibrary*>& list = OpenLibraries();
    const int found = FindByName(list, library->name);
    list.insert(found >= 0 ? found : -1 - found, library);
    return true;
}

void ArtLibraries::CloseAll()
{
    QList<ArtLibrary*>& list = OpenLibraries();
    qDeleteAll(list);
    list.clear();
}
