/*
 * Holds the one registered DocumentHooks pointer without owning it; the default AskInteger accepts
 * at once and leaves the caller's starting value in place.
 */
#include "CoreGui/foundation/DocumentHooks.h"

namespace
{
DocumentHooks* g_documentHooks = nullptr;
} // namespace

bool DocumentHooks::AskInteger(const QString& title, const QString& label, int minimum, int maximum,
                               int& value)
{
    Q_UNUSED(title);
    Q_UNUSED(label);
    Q_UNUSED(minimum);
    Q_UNUSED(maximum);
    Q_UNUSED(value);
    return true;
}

void SetDocumentHooks(DocumentHooks* hooks)
{
    g_documentHooks = hooks;
}

DocumentHooks* GetDocumentHooks()
{
    return g_documentHooks;
}
