/*
 * Keeps one status handler in a function-local static, built on first use; installing another
 * replaces it.
 */
#include "CoreGui/foundation/UserFeedback.h"

#include <utility>

namespace
{
StatusMessageHandler& Handler()
{
    static StatusMessageHandler handler;
    return handler;
}
} // namespace

void SetStatusMessageHandler(StatusMessageHandler handler)
{
    Handler() = std::move(handler);
}

void ShowStatusMessage(const QString& text, int code)
{
    if (Handler())
        Handler()(text, code);
}
