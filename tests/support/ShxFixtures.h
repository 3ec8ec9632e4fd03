#pragma once

// The hand-made stroke-font files in tests/data/shx (see make_fixtures.py
// there) for the font tests.

#include "CoreGui/foundation/KWFont.h"
#include "support/TestData.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

inline QByteArray ShxFixture(const char* name)
{
    QFile file(TestDataPath(QStringLiteral("/shx/")) + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// "three.shx" (glyphs A, B and X; X is 10 units tall) as an SHX font.
inline KWFont ShxTestFont()
{
    KWFont f;
    f.flags = KWFont::Shx;
    f.basename = QStringLiteral("three");
    if (!f.shx.Parse(ShxFixture("three.shx")))
        qFatal("fixture does not parse");
    f.family = f.shx.name;
    return f;
}
