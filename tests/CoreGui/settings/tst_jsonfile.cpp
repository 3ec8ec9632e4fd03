// The JSON file holder: loading, parsing and saving variant trees, and the
// conversion between JSON values and variants.

#include "CoreGui/settings/JsonFile.h"

#include "support/FileSizeLimit.h"
#include "support/Python.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointF>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

class TestJsonFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void loadedScalarsKeepTheirTypes()
    {
        QVERIFY(WriteFile(Path("array.json"), "[1, 2.5, \"s\", null, true]"));
        JsonFile file(Path("array.json"));
        QVERIFY(file.fileOpened);
        QVERIFY(file.errorString.isEmpty());
        QCOMPARE(file.root.typeId(), QMetaType::QVariantList);
        const QVariantList list = file.root.toList();
        QCOMPARE(list.size(), 5);
        QCOMPARE(list[0].typeId(), QMetaType::LongLong);
        QCOMPARE(list[0].toLongLong(), 1);
        QCOMPARE(list[1].typeId(), QMetaType::Double);
        QCOMPARE(list[1].toDouble(), 2.5);
        QCOMPARE(list[2].typeId(), QMetaType::QString);
        QCOMPARE(list[2].toString(), QStringLiteral("s"));
        QCOMPARE(list[3].typeId(), QMetaType::Nullptr);
        QCOMPARE(list[4].typeId(), QMetaType::Bool);
        QCOMPARE(list[4].toBool(), true);
    }

    void savesOnlyWhatJsonHolds()
    {
        const QVariantMap map{{QStringLiteral("u"), QVariant::fromValue(5u)},
                              {QStringLiteral("l"), QStringList{QStringLiteral("a")}},
                              {QStringLiteral("s"), QStringLiteral("ok")},
                              {QStringLiteral("nested"),
                               QVariantList{QVariant::fromValue(quint64(3)), 4, QByteArray("b")}}};
        JsonFile file(map);
        QVERIFY(file.path.isEmpty());
        QVERIFY(!file.fileOpened);
        QVERIFY(file.Save(Path("drop.json")));
        QCOMPARE(file.path, Path("drop.json"));
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(QStringLiteral("import json\n"
                                          "d=json.load(open('%1'))\n"
                                          "print(json.dumps(d, sort_keys=True))")
                               .arg(Path("drop.json")),
                           QByteArray(), out, error),
                 qPrintable(error));
        QCOMPARE(out.trimmed(), QByteArray(R"({"nested": [4], "s": "ok"})"));
        // Indented, members in key order.
        const QByteArray text = ReadFile(Path("drop.json"));
        QVERIFY(text.indexOf("\"nested\"") < text.indexOf("\"s\""));
        QVERIFY(text.contains("\n    \"s\": \"ok\""));
    }

    void rootWithoutDocumentWritesNothing_data()
    {
        QTest::addColumn<QVariant>("root");
        QTest::newRow("invalid") << QVariant();
        QTest::newRow("plain string") << QVariant(QStringLiteral("text"));
    }

    void rootWithoutDocumentWritesNothing()
    {
        QFETCH(QVariant, root);
        QVERIFY(WriteFile(Path("empty.json"), "{\"old\": 1}"));
        JsonFile file;
        file.root = root;
        QCOMPARE(file.ToJsonText(true), QString());
        QVERIFY(file.Save(Path("empty.json")));
        QCOMPARE(QFileInfo(Path("empty.json")).size(), 0);
    }

    void missingFile()
    {
        JsonFile file;
        file.root = QVariantMap{{QStringLiteral("kept"), 1}};
        QVERIFY(!file.Load(Path("missing.json")));
        QVERIFY(!file.fileOpened);
        QVERIFY2(file.errorString.startsWith(QStringLiteral("Unable to open file: %1\n").arg(Path("missing.json"))),
                 qPrintable(file.errorString));
        QVERIFY(file.errorString.size() > Path("missing.json").size() + 22); // the system's reason follows
        QCOMPARE(file.root.toMap().value(QStringLiteral("kept")), QVariant(1));
    }

    void invalidJsonKeepsRoot()
    {
        QVERIFY(WriteFile(Path("state.json"), "{\"a\": [1, 2]}"));
        JsonFile file(Path("state.json"));
        QVERIFY(file.errorString.isEmpty());
        const QVariant before = file.root;
        QVERIFY(WriteFile(Path("state.json"), "{\"a\": [1, 2"));
        // An empty path rereads the file named before.
        QVERIFY(!file.Load());
        QVERIFY(file.fileOpened);
        QVERIFY(!file.errorString.isEmpty());
        QCOMPARE(file.root, before);
        QVERIFY(!file.Parse("nonsense"));
        QCOMPARE(file.root, before);
        QVERIFY(file.Parse("{}"));
        QCOMPARE(file.root, QVariant(QVariantMap()));
    }

    void invalidUtf8IsReplaced()
    {
        QVERIFY(WriteFile(Path("latin.json"), "{\"name\": \"caf\xE9\"}"));
        JsonFile file(Path("latin.json"));
        QVERIFY2(file.errorString.isEmpty(), qPrintable(file.errorString));
        QCOMPARE(file.root.toMap().value(QStringLiteral("name")).toString(), QString::fromUtf8("caf\xEF\xBF\xBD"));
    }

    void roundTripTypes()
    {
        const QVariantMap map{{QStringLiteral("i"), 7},
                              {QStringLiteral("f"), 1.5f},
                              {QStringLiteral("d"), 0.1},
                              {QStringLiteral("b"), false},
                              {QStringLiteral("n"), QVariant::fromValue(nullptr)},
                              {QStringLiteral("big"), qlonglong(1) << 40},
                              {QStringLiteral("m"), QVariantMap{{QStringLiteral("x"), QVariantList{1, QStringLiteral("y")}}}}};
        QVERIFY(JsonFile(map).Save(Path("round.json")));
        JsonFile back(Path("round.json"));
        const QVariantMap read = back.root.toMap();
        QCOMPARE(read.keys(), map.keys());
        QCOMPARE(read.value(QStringLiteral("i")).typeId(), QMetaType::LongLong);
        QCOMPARE(read.value(QStringLiteral("i")).toLongLong(), 7);
        QCOMPARE(read.value(QStringLiteral("f")).typeId(), QMetaType::Double);
        QCOMPARE(read.value(QStringLiteral("f")).toDouble(), 1.5);
        QCOMPARE(read.value(QStringLiteral("d")).toDouble(), 0.1);
        QCOMPARE(read.value(QStringLiteral("b")), QVariant(false));
        QCOMPARE(read.value(QStringLiteral("n")).typeId(), QMetaType::Nullptr);
        QCOMPARE(read.value(QStringLiteral("big")).toLongLong(), qlonglong(1) << 40);
        const QVariantList inner =
            read.value(QStringLiteral("m")).toMap().value(QStringLiteral("x")).toList();
        QCOMPARE(inner.size(), 2);
        QCOMPARE(inner[1].toString(), QStringLiteral("y"));
    }

    void failedWriteKeepsOldFile()
    {
        QVariantMap old;
        for (int i = 0; i < 20; ++i)
            old.insert(QStringLiteral("key%1").arg(i), QStringLiteral("old value %1").arg(i));
        QVERIFY(JsonFile(old).Save(Path("keep.json")));
        const QByteArray before = ReadFile(Path("keep.json"));
        QVERIFY(before.size() > 300);

        QVariantMap fresh;
        for (int i = 0; i < 20; ++i)
            fresh.insert(QStringLiteral("key%1").arg(i), QStringLiteral("a new and longer value %1").arg(i));
        JsonFile file(fresh);
        bool saved = true;
        {
            FileSizeLimit limit(100);
            QVERIFY(limit.Ok());
            saved = file.Save(Path("keep.json"));
        }
        QVERIFY(!saved);
        QVERIFY(!file.errorString.isEmpty());
        QCOMPARE(ReadFile(Path("keep.json")), before);
        // No half-written companion is left beside it.
        const QStringList left = QDir(m_dir.path()).entryList({QStringLiteral("keep.json*")}, QDir::Files);
        QCOMPARE(left, QStringList{QStringLiteral("keep.json")});
    }

    void unopenableTarget()
    {
        JsonFile file(QVariantMap{{QStringLiteral("a"), 1}});
        const QString path = Path("no-such-folder/x.json");
        QVERIFY(!file.Save(path));
        QCOMPARE(file.errorString, QStringLiteral("Unable to open file: %1").arg(path));
        QVERIFY(!QFileInfo::exists(path));
    }

    void variantConversion_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("converted");
        QTest::addColumn<QJsonValue>("json");
        QTest::newRow("bool") << QVariant(true) << true << QJsonValue(true);
        QTest::newRow("int") << QVariant(-3) << true << QJsonValue(-3);
        QTest::newRow("long") << QVariant::fromValue(long(4)) << true << QJsonValue(4);
        QTest::newRow("long long") << QVariant(qlonglong(1) << 50) << true << QJsonValue(qint64(1) << 50);
        QTest::newRow("double") << QVariant(2.25) << true << QJsonValue(2.25);
        QTest::newRow("float") << QVariant(0.5f) << true << QJsonValue(0.5);
        QTest::newRow("string") << QVariant(QStringLiteral("t")) << true << QJsonValue(QStringLiteral("t"));
        QTest::newRow("null pointer") << QVariant::fromValue(nullptr) << true << QJsonValue(QJsonValue::Null);
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("k"), 1}}) << true
                             << QJsonValue(QJsonObject{{QStringLiteral("k"), 1}});
        QTest::newRow("list") << QVariant(QVariantList{1, QVariant::fromValue(2u)}) << true
                              << QJsonValue(QJsonArray{1});
        QTest::newRow("invalid") << QVariant() << false << QJsonValue();
        QTest::newRow("unsigned") << QVariant::fromValue(7u) << false << QJsonValue();
        QTest::newRow("unsigned long long") << QVariant::fromValue(quint64(7)) << false << QJsonValue();
        QTest::newRow("char") << QVariant::fromValue('c') << false << QJsonValue();
        QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a")}) << false << QJsonValue();
        QTest::newRow("byte array") << QVariant(QByteArray("a")) << false << QJsonValue();
        QTest::newRow("hash") << QVariant(QVariantHash{{QStringLiteral("k"), 1}}) << false << QJsonValue();
        QTest::newRow("date time") << QVariant(QDateTime::fromSecsSinceEpoch(0)) << false << QJsonValue();
        QTest::newRow("point") << QVariant(QPointF(1, 2)) << false << QJsonValue();
    }

    void variantConversion()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, converted);
        QFETCH(QJsonValue, json);
        bool ok = !converted;
        const QJsonValue result = VariantToJsonValue(value, ok);
        QCOMPARE(ok, converted);
        if (converted)
            QCOMPARE(result, json);
    }
};

QTEST_GUILESS_MAIN(TestJsonFile)
#include "tst_jsonfile.moc"
