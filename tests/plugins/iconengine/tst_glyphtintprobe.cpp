// A separately built program sets the theme property and gets an SVG icon
// recoloured through QIcon, ahead of the system's own SVG icon engine.

#include "support/iconengine/SvgGlyph.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestGlyphTintProbe : public QObject
{
    Q_OBJECT

private slots:
    void svgThroughQIcon()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString svg = dir.filePath(QStringLiteral("glyph.svg"));
        QVERIFY(WriteSvgGlyph(svg));
        QProcess probe;
        probe.start(QStringLiteral(KW_GLYPHTINT_PROBE),
                    {QStringLiteral(KW_ICONENGINES_PARENT), svg, QStringLiteral("print")});
        QVERIFY(probe.waitForFinished(60000));
        QCOMPARE(probe.exitCode(), 0);
        const QStringList lines = QString::fromLatin1(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        for (const ModeColours& expected : kProbeColours)
        {
            const QString want = QStringLiteral("%1 %2 %3")
                                     .arg(expected.mode)
                                     .arg(expected.left, 8, 16, QChar(u'0'))
                                     .arg(expected.right, 8, 16, QChar(u'0'));
            QCOMPARE(lines.at(expected.mode), want);
        }

        // Without the plug-in folder the system's engine draws the icon as
        // it is: the check above can tell the two apart.
        QProcess plain;
        plain.start(QStringLiteral(KW_GLYPHTINT_PROBE), {dir.path(), svg, QStringLiteral("print")});
        QVERIFY(plain.waitForFinished(60000));
        QCOMPARE(plain.exitCode(), 0);
        const QStringList plainLines =
            QString::fromLatin1(plain.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(plainLines.size(), 4);
        QCOMPARE(plainLines.at(0), QStringLiteral("0 ff000000 ff170000"));
    }
};

QTEST_GUILESS_MAIN(TestGlyphTintProbe)
#include "tst_glyphtintprobe.moc"
