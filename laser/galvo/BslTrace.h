#pragma once

#include "CoreGui/foundation/DebugLog.h"

#include <QDebug>

// With the debug log on, one debug line of the items through the Qt debug
// stream (one blank between items): the BSL driver's echo of its library
// calls.
template <typename... Items> void BslTrace(const Items&... items)
{
    if (!DebugLogEnabled)
        return;
    QDebug line = qDebug();
    (line << ... << items);
}
