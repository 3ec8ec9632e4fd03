/*
 * Checks the search for SHX fonts in folders and the reload that brings them into the font
 * registry. The scan test fills a list of its own, while the reload tests work on the shared file
 * list and registry, which cleanup empties after each test so that no font reaches the next. A
 * reload is judged by its result code, by the fonts it replaces or keeps and by the application's
 * font signal.
 */
#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/ShxFontFileList.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/ShxFolderScan.h"
#include "support/ShxFixtures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Relative paths take the random name of the temporary folder out of the comparison. Files from
// another folder come out as long upward paths, so only entries below dir are useful.
QStringList Relative(const QTemporaryDir& dir, const ShxFontFileList& list)
{
    QStringList out;
    for (const ShxFontFile* f : list.files)
        out.append(QDir(dir.path()).relativeFilePath(f->path));
    return out;
}
} // namespace

class TestShxFolderScan : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void scanWalksSubfoldersInPathOrder();
    void reloadReplacesTheShxFonts();
    void reloadWithoutFolder();
};

void TestShxFolderScan::cleanup()
{
    GetShxFontFileList().Clear();
    GetFontRegistry().ClearShx();
    GetFontRegistry().ClearSystem();
}

void TestShxFolderScan::scanWalksSubfoldersInPathOrder()
{
    QTemporaryDir dir;
    // The files are written out of order, so a sorted list cannot come from the order of creation.
    // Upper case sorts first, which puts B.SHX before a.shx.
    WriteTestFile(dir, QStringLiteral("sub/b.shx"), ShxFixture("three.shx"));
    WriteTestFile(dir, QStringLiteral("a.shx"), ShxFixture("three.shx"));
    WriteTestFile(dir, QStringLiteral("B.SHX"), ShxFixture("bigfont.shx"));
    WriteTestFile(dir, QStringLiteral("broken.shx"), ShxFixture("looping.shx"));
    // The content is a font that loads elsewhere in this test, so only the file name can keep it
    // out.
    WriteTestFile(dir, QStringLiteral("notes.txt"), ShxFixture("three.shx"));
    QVERIFY(QFile::link(dir.filePath("a.shx"), dir.filePath("link.shx")));
    QTemporaryDir other;
    // By name c.shx would come before sub/b.shx. Its last place shows that folders are handled one
    // after the other, in the order given.
    WriteTestFile(other, QStringLiteral("c.shx"), ShxFixture("unifont.shx"));

    ShxFontFileList list;
    ScanShxFolders(list, {dir.path(), other.path()});
    // Sorted case-sensitively per folder; links, other files and refused
    // fonts are left out.
    QStringList got = Relative(dir, list);
    QCOMPARE(got.mid(0, 3), (QStringList{"B.SHX", "a.shx", "sub/b.shx"}));
    QCOMPARE(list.files.size(), 4);
    QCOMPARE(list.files.last()->baseName, QStringLiteral("c"));
}

void TestShxFolderScan::reloadReplacesTheShxFonts()
{
    QTemporaryDir dir;
    WriteTestFile(dir, QStringLiteral("romans.shx"), ShxFixture("three.shx"));
    WriteTestFile(dir, QStringLiteral("Quiet.shx"), ShxFixture("bigfont.shx"));
    AppPrefs prefs;
    // The hidden list is in the preferences, so these must be in place before the reload for Quiet
    // to get its Hidden flag.
    prefs.AddHiddenFont(
        []
        {
            KWFont f;
            f.flags = KWFont::Shx;
            f.basename = QStringLiteral("Quiet");
            return f;
        }());
    SetAppPrefs(&prefs);

    FontRegistry& registry = GetFontRegistry();
    KWFont stale;
    stale.flags = KWFont::Shx;
    stale.basename = QStringLiteral("stale");
    // Put in by hand with no file behind it, so it can vanish only if the reload clears the old
    // SHX fonts first.
    registry.Insert(stale);
    QSignalSpy spy(qGuiApp, &QGuiApplication::fontDatabaseChanged);
    QCOMPARE(ReloadShxFonts(dir.path()), ShxReload::Loaded);
    // The preferences are a local object, so the global pointer is taken back as soon as the
    // reload is done.
    SetAppPrefs(nullptr);
    QCOMPARE(spy.count(), 1);

    QVERIFY(!registry.ContainsShx(QStringLiteral("stale")));
    // The lookup ignores case, but the font found keeps the spelling of its file name.
    const KWFont romans = registry.FindShx(QStringLiteral("ROMANS"));
    QCOMPARE(romans.basename, QStringLiteral("romans"));
    QCOMPARE(romans.family, QStringLiteral("Kerf Test Font"));
    QCOMPARE(romans.flags, quint32(KWFont::Shx));
    QVERIFY(romans.shx.HasGlyph('B'));
    QCOMPARE(registry.FindShx(QStringLiteral("quiet")).flags, quint32(KWFont::Shx | KWFont::Hidden));
    QCOMPARE(GetShxFontFileList().files.size(), 2);

    // A folder that has gone leaves the fonts in place.
    QCOMPARE(ReloadShxFonts(dir.filePath("gone")), ShxReload::Missing);
    QVERIFY(registry.ContainsShx(QStringLiteral("romans")));
    // The signal is sent for a missing folder too: the count goes from 1 to 2 although the fonts
    // stay.
    QCOMPARE(spy.count(), 2);
}

void TestShxFolderScan::reloadWithoutFolder()
{
    QTemporaryDir dir;
    WriteTestFile(dir, QStringLiteral("romans.shx"), ShxFixture("three.shx"));
    QCOMPARE(ReloadShxFonts(dir.path()), ShxReload::Loaded);
    KWFont system;
    // A system font of the same name apart from case. It carries no Shx flag, so clearing the SHX
    // fonts must leave it alone.
    system.basename = QStringLiteral("Romans");
    GetFontRegistry().Insert(system);
    // An empty path means that no folder is chosen and removes the SHX fonts, unlike a folder that
    // cannot be found, which keeps them.
    QCOMPARE(ReloadShxFonts(QString()), ShxReload::Cleared);
    QVERIFY(!GetFontRegistry().ContainsShx(QStringLiteral("romans")));
    QVERIFY(GetFontRegistry().ContainsSystem(QStringLiteral("romans")));
    QVERIFY(GetShxFontFileList().files.isEmpty());
}

// The signal spy needs a GUI application object, which this macro creates before the tests when
// the Gui module is linked.
QTEST_MAIN(TestShxFolderScan)
#include "tst_shxfolderscan.moc"
