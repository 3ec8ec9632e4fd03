#include "CoreGui/planning/SharedChains.h"

#include "CoreGui/document/PathShape.h"

namespace
{
// Key fields: length (30 bits), first vertex (31 bits), direction and wrap.
constexpr qsizetype kMaxLength = (qsizetype(1) << 30) - 1;
} // namespace

quint64 SharedChains::FormOf(const QList<PathPrim>& prims)
{
    const qsizetype n = prims.size();
    if (n < 2 || n > kMaxLength)
        return 0;
    const PathPrim& p0 = prims.at(0);
    const qint64 first = p0.start;
    if (first < 0 || first > n)
        return 0;
    // A closed chain numbers its n vertices modulo n; an open one runs
    // through n + 1 vertices without wrapping.
    qint64 step = 0;
    bool wraps = false;
    if (p0.end == first + 1 || p0.end == first - 1)
        step = p0.end - first;
    else if (first == n - 1 && p0.end == 0)
        step = 1;
    else if (first == 0 && p0.end == n - 1)
        step = -1;
    else
        return 0;
    const PathPrim& last = prims.at(n - 1);
    wraps = last.end == first;
    const qint64 modulus = wraps ? n : 0;
    auto at = [&](qint64 k)
    {
        qint64 v = first + step * k;
        if (modulus > 0)
        {
            v %= modulus;
            if (v < 0)
                v += modulus;
        }
        return v;
    };
    if (wraps && first >= n)
        return 0;
    for (qsizetype i = 0; i < n; ++i)
    {
        const PathPrim& p = prims.at(i);
        if (p.type != PrimType_Line || p.start != at(i) || p.end != at(i + 1))
            return 0;
    }
    // Key 0 is "no form": the length, at least 2, keeps every key above it.
    return (quint64(n) << 34) | (quint64(first) << 2) | (step > 0 ? 2u : 0u) | (wraps ? 1u : 0u);
}

void SharedChains::Share(PathShape& path)
{
    if (path.prims.HasPool())
        return;
    Share(path, FormOf(path.prims.list));
}

void SharedChains::Share(PathShape& path, quint64 form)
{
    if (form == 0 || path.prims.HasPool())
        return;
    auto it = m_forms.find(form);
    if (it == m_forms.end())
        m_forms.insert(form, path.prims.list);
    else if (!path.prims.list.isSharedWith(it.value()))
        path.prims.list = it.value();
}

void SharedChains::DropUnused()
{
    for (auto it = m_forms.begin(); it != m_forms.end();)
    {
        if (it.value().isDetached())
            it = m_forms.erase(it);
        else
            ++it;
    }
}
