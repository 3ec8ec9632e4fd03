/*
 * Writes fixture fonts into a temporary directory, loads them through ShxFontFileList and checks
 * the two views it keeps: the file list in load order and the index from base name to record. A
 * font that loads shows up in both views, a refused one in neither. Base names may repeat; the
 * list then grows while the index keeps one entry for the name.
 */
#include "CoreGui/document/ShxFontFileList.h"
#include "support/ShxFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

class TestShxFontFileList : public QObject
{
    Q_OBJECT

private slots:
    void keptFileRecord();
    void refusedFiles_data();
    void refusedFiles();
    void sameBaseNameTwice();
};

void TestShxFontFileList::keptFileRecord()
{
    QTemporaryDir dir;
    const QString path = WriteTestFile(dir, QStringLiteral("old.romans.shx"), ShxFixture("three.shx"));
    ShxFontFileList list;
    list.LoadFile(path);
    QCOMPARE(list.files.size(), 1);
    const ShxFontFile* f = list.files.first();
    // Just the last suffix is cut off, so the inner dot stays in the base name.
    QCOMPARE(f->baseName, QStringLiteral("old.romans"));
    QCOMPARE(f->path, path);
    QCOMPARE(f->fontName, QStringLiteral("Kerf Test Font"));
    QCOMPARE(f->height, 10.0f);
    QCOMPARE(list.index.value(QStringLiteral("old.romans")), f);
    QVERIFY(!list.index.contains(QStringLiteral("Old.romans")));

    // Upper-case extensions share the base name.
    list.LoadFile(WriteTestFile(dir, QStringLiteral("romans.SHX"), ShxFixture("three.shx")));
    QCOMPARE(list.files.last()->baseName, QStringLiteral("romans"));
    list.Clear();
    QVERIFY(list.files.isEmpty() && list.index.isEmpty());
}

void TestShxFontFileList::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("create");
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("20 bytes") << ShxFixture("three.shx").left(20) << true;
    QTest::newRow("damaged tables") << ShxFixture("truncated-glyph.shx") << true;
    // The capital X renamed to Y: the font has no height.
    QByteArray noX = ShxFixture("three.shx");
    const qsizetype at = 30 + 3 * 4;
    // A wrong offset could spoil some other byte and the font might be refused for that instead,
    // so the byte is checked before it is changed.
    QCOMPARE(quint8(noX[at]), quint8('X'));
    noX[at] = 'Y';
    QTest::newRow("no capital X") << noX << true;
}

void TestShxFontFileList::refusedFiles()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, create);
    QTemporaryDir dir;
    // none.shx is named but never written, so this row loads a path with no file behind it.
    const QString path =
        create ? WriteTestFile(dir, QStringLiteral("bad.shx"), data) : dir.filePath("none.shx");
    ShxFontFileList list;
    list.LoadFile(path);
    QVERIFY(list.files.isEmpty());
    QVERIFY(list.index.isEmpty());
}

void TestShxFontFileList::sameBaseNameTwice()
{
    QTemporaryDir dir;
    const QString first = WriteTestFile(dir, QStringLiteral("a/romans.shx"), ShxFixture("three.shx"));
    const QString second = WriteTestFile(dir, QStringLiteral("b/romans.shx"), ShxFixture("bigfont.shx"));
    ShxFontFileList list;
    list.LoadFile(first);
    list.LoadFile(second);
    list.LoadFile(second);
    QCOMPARE(list.files.size(), 3);
    QCOMPARE(list.files[0]->path, first);
    QCOMPARE(list.index.size(), 1);
    // The last load wins the name: loading the second file twice gave records 1 and 2, and the
    // index points to record 2.
    QCOMPARE(list.index.value(QStringLiteral("romans")), list.files[2]);
    QCOMPARE(list.files[1]->fontName, QStringLiteral("Kerf Big"));
}

QTEST_GUILESS_MAIN(TestShxFontFileList)
#include "tst_shxfontfilelist.moc"
