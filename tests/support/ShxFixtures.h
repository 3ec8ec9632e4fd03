#pragma once

// The hand-made stroke-font files in tests/data/shx (see make_fixtures.py
// there) and small file helpers for the font tests.

#include "CoreGui/document/KWFont.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

inline QByteArray ShxFixture(const char* name)
{
    QFile file(QStringLiteral(KW_TEST_DATA_DIR "/shx/") + QLatin1String(name));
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

// Writes `data` to `relative` below the folder, making subfolders.
inline QString WriteTestFile(const QTemporaryDir& dir, const QString& relative, const QByteArray& data)
{
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
