#pragma once

// The icon theme value that the program hands to the icon-engine plug-in.
// Both sides include this one header (Qt Gui only, no code of the program)
// and the plug-in copies the value by its layout, so the layout is fixed.

#include <QColor>
#include <QIcon>
#include <QMetaType>

#include <cstddef>
#include <type_traits>

struct IconTheme
{
    static constexpr int ColorCount = 8;
    static constexpr int GroupCount = 4;

    // True while every colour is the built-in default.
    bool builtIn = true;
    // The plug-in's pixmap-cache key for these colours, and whether it holds.
    quint64 cachedKey = 0;
    bool cachedKeyValid = false;
    // Groups in memory: Normal, Active, Disabled, Selected. Colour i of a
    // group replaces reference colour i (the Normal defaults) of the artwork.
    QColor colours[GroupCount * ColorCount];

    IconTheme()
    {
        static constexpr QRgb kDefaults[GroupCount][ColorCount] = {
            // Normal
            {0xFFFFFF, 0x000000, 0x00E1FF, 0x00FF00, 0x170000, 0xDB9B11, 0xFF0000, 0x00B61D},
            // Active
            {0xFFFFFF, 0x000000, 0x00E1FF, 0x00FF00, 0x333388, 0xDB9B11, 0xFF0000, 0x00B61D},
            // Disabled
            {0xFFFFFF, 0x666666, 0x00E1FF, 0x66AA66, 0x333388, 0x8B8B61, 0xAA6666, 0x34B24E},
            // Selected
            {0xFFFFFF, 0x000000, 0x00E1FF, 0x00FF00, 0x333388, 0xDB9B11, 0xFF0000, 0x00B61D},
        };
        for (int g = 0; g < GroupCount; ++g)
        {
            for (int i = 0; i < ColorCount; ++i)
                colours[g * ColorCount + i] = QColor::fromRgb(kDefaults[g][i] | 0xFF000000u);
        }
    }

    // The memory group of an icon mode; -1 for a mode that is none.
    static int GroupOf(QIcon::Mode mode)
    {
        switch (mode)
        {
        case QIcon::Normal:
            return 0;
        case QIcon::Active:
            return 1;
        case QIcon::Disabled:
            return 2;
        case QIcon::Selected:
            return 3;
        }
        return -1;
    }

    // An index outside 0 to 7 gives an invalid colour.
    QColor ColorAt(int index, QIcon::Mode mode) const
    {
        const int group = GroupOf(mode);
        if (group < 0 || index < 0 || index >= ColorCount)
            return QColor();
        return colours[group * ColorCount + index];
    }

    // Any change, even to the default, marks the colours as the user's.
    void SetColorAt(const QColor& colour, int index, QIcon::Mode mode)
    {
        const int group = GroupOf(mode);
        if (group < 0 || index < 0 || index >= ColorCount)
            return;
        builtIn = false;
        cachedKeyValid = false;
        colours[group * ColorCount + index] = colour;
    }

    // The eight colours of one mode's group at once.
    void SetGroup(QIcon::Mode mode, const QColor (&groupColours)[ColorCount])
    {
        const int group = GroupOf(mode);
        if (group < 0)
            return;
        builtIn = false;
        cachedKeyValid = false;
        for (int i = 0; i < ColorCount; ++i)
            colours[group * ColorCount + i] = groupColours[i];
    }
};

typedef IconTheme KWIconTheme;

static_assert(std::is_trivially_copyable_v<IconTheme>, "the plug-in copies the value by its bytes");
static_assert(sizeof(IconTheme) == 536, "the plug-in reads this layout");
static_assert(alignof(IconTheme) == 8, "the plug-in reads this layout");
static_assert(offsetof(IconTheme, cachedKey) == 8 && offsetof(IconTheme, cachedKeyValid) == 16 &&
                  offsetof(IconTheme, colours) == 20,
              "the plug-in reads this layout");

Q_DECLARE_METATYPE(IconTheme)
