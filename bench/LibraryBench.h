#pragma once

// A material library of n entries over a few dozen materials, as a shop's
// library grows: line and fill settings, some without a thickness.

#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/CutSetting.h"

#include <QString>

inline void FillLibrary(CutLibrary& library, long n)
{
    for (long i = 0; i < n; ++i)
    {
        CutSetting setting;
        setting.SubLayers().first().type = (i % 3 == 0) ? CutType_Fill : CutType_Line;
        setting.SubLayers().first().speed = float(10 + i % 400);
        const float thickness = (i % 7 == 0) ? -1.0f : float(1 + i % 12) * 1.5f;
        library.AddEntry(QStringLiteral("Material %1").arg(i % 40), thickness, QStringLiteral("setting %1").arg(i),
                         thickness < 0 ? QStringLiteral("Engrave") : QString(), setting, i % 11 == 0);
    }
}
