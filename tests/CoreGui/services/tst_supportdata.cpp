// Support data: what BuildSupportData writes, read back by Python (Base64,
// a 4-byte length, zlib, JSON), and what the decoder and its tree model make
// of good, plain, corrupt and oversized texts, the latter made by Python.

#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/services/JsonTreeModel.h"
#include "CoreGui/services/SupportData.h"
#include "CoreGui/settings/AppPrefs.h"

#include "support/Python.h"

#include <QRegularExpression>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace
{
// Python's reading of a support-data text on standard input: the declared
// length, then the JSON document sorted.
const char* kDecoder = R"(import base64, json, struct, sys, zlib
raw = base64.b64decode(sys.stdin.read())
declared = struct.unpack('>I', raw[:4])[0]
body = zlib.decompress(raw[4:])
assert declared == len(body), (declared, len(body))
print(json.dumps(json.loads(body), sort_keys=True))
)";

QString ModelText(const QAbstractItemModel& model, const QModelIndex& index)
{
    return model.data(index).toString();
}

QModelIndex Child(const QAbstractItemModel& model, const QModelIndex& parent, const QString& key)
{
    for (int row = 0; row < model.rowCount(parent); ++row)
    {
        const QModelIndex index = model.index(row, 0, parent);
        if (ModelText(model, index) == key)
            return index;
    }
    return QModelIndex();
}
} // namespace

class TestSupportData : public QObject
{
    Q_OBJECT

    QString Decode(const QString& text)
    {
        QByteArray out;
        QString error;
        if (!RunPython(QString::fromLatin1(kDecoder), text.toLatin1(), out, error))
        {
            qWarning() << error;
            return QString();
        }
        return QString::fromUtf8(out.trimmed());
    }

    // A support-data text made by Python from the snippet that sets `raw`.
    QString Crafted(const QString& body)
    {
        QByteArray out;
        QString error;
        const QString script =
            QStringLiteral("import base64, struct, zlib\n%1\nprint(base64.b64encode(raw).decode())").arg(body);
        if (!RunPython(script, QByteArray(), out, error))
        {
            qWarning() << error;
            return QString();
        }
        return QString::fromLatin1(out.trimmed());
    }

private slots:
    void pythonReadsBuiltData()
    {
        AppPrefs prefs;
        const QString text = BuildSupportData(AppVersionText(), prefs);
        const QString decoded = Decode(text);
        QVERIFY(!decoded.isEmpty());
        const QJsonObject root = QJsonDocument::fromJson(decoded.toUtf8()).object();
        QCOMPARE(root.keys(), (QStringList{"build", "prefs", "system"}));

        const QJsonObject build = root.value("build").toObject();
        QCOMPARE(build.keys(), (QStringList{"build_hash", "build_type", "date", "version"}));
        QCOMPARE(build.value("version").toString(), AppVersionText());
        QCOMPARE(build.value("build_type").toString(), QStringLiteral("Release"));
        QCOMPARE(build.value("build_hash").toString(), AppVersion::BuildHash());
        const QString date = build.value("date").toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\S+ \\d{4}-\\d{2}-\\d{2} @ \\d{2}:\\d{2}$")).match(date).hasMatch(),
                 qPrintable(date));

        QJsonObject expectedPrefs;
        prefs.ToJson(expectedPrefs);
        QCOMPARE(root.value("prefs").toObject(), expectedPrefs);

        const QJsonObject system = root.value("system").toObject();
        QCOMPARE(system.keys(), (QStringList{"arch", "build_arch", "kernel", "kernel_version", "name", "os_version",
                                             "screens", "type"}));
        QCOMPARE(system.value("kernel").toString(), QSysInfo::kernelType());
        const QJsonArray screens = system.value("screens").toArray();
        const QList<QScreen*> real = QGuiApplication::screens();
        QCOMPARE(screens.size(), real.size());
        QVERIFY(!real.isEmpty());
        const QJsonObject first = screens.at(0).toObject();
        QCOMPARE(first.keys(), (QStringList{"PosX", "PosY", "SizeX", "SizeY"}));
        QCOMPARE(first.value("SizeX").toInt(), real.first()->geometry().width());
        QCOMPARE(first.value("SizeY").toInt(), real.first()->geometry().height());
        QCOMPARE(first.value("PosX").toInt(), real.first()->geometry().left());
    }

    void decodesBackToTheSameJson()
    {
        AppPrefs prefs;
        prefs.ArtLibraries = QStringList{QStringLiteral("/tmp/ä.kwlib")};
        const QString text = BuildSupportData(QStringLiteral("9.8.7"), prefs);
        const QJsonDocument ours = QJsonDocument::fromJson(DecodeSupportData(text));
        const QJsonDocument python = QJsonDocument::fromJson(Decode(text).toUtf8());
        QVERIFY(ours.isObject());
        QCOMPARE(ours, python);
        QCOMPARE(ours.object().value("build").toObject().value("version").toString(), QStringLiteral("9.8.7"));
        QCOMPARE(ours.object().value("prefs").toObject().value("ArtLibraries").toArray().at(0).toString(),
                 QStringLiteral("/tmp/ä.kwlib"));
    }

    void refusedTexts_data()
    {
        QTest::addColumn<QString>("python");
        QTest::newRow("plain JSON") << "raw = b'{\"build\": {\"version\": \"1\"}}'";
        QTest::newRow("declares 1 GiB") << "raw = struct.pack('>I', 1 << 30) + zlib.compress(b'{}')";
        QTest::newRow("declares just over 64 MiB")
            << "raw = struct.pack('>I', 64 * 1024 * 1024 + 1) + zlib.compress(b'{\"a\": 1}')";
        QTest::newRow("inflates past what it declares")
            << "raw = struct.pack('>I', 100) + zlib.compress(b' ' * (20 * 1024 * 1024))";
        QTest::newRow("corrupt stream") << "raw = struct.pack('>I', 20) + b'\\x78\\x9c\\x01\\x02garbage'";
        QTest::newRow("cut stream") << "raw = struct.pack('>I', 9) + zlib.compress(b'{\"a\": 12}')[:-6]";
        QTest::newRow("too short") << "raw = b'\\x00\\x00'";
        QTest::newRow("declares nothing") << "raw = struct.pack('>I', 0) + zlib.compress(b'')";
    }

    void refusedTexts()
    {
        QFETCH(QString, python);
        const QString text = Crafted(python);
        QVERIFY(!text.isEmpty());
        QCOMPARE(DecodeSupportData(text), QByteArray());
        QTest::ignoreMessage(QtDebugMsg, "Unable to load Support Data JSON!");
        std::unique_ptr<JsonTreeModel> model(LoadSupportDataModel(text));
        QCOMPARE(model->rowCount(), 0);
    }

    void compressedByPythonDecodes()
    {
        const QString text = Crafted(QStringLiteral(
            "body = b'{\"k\": [true, null, 2.5, \"x\"]}'\nraw = struct.pack('>I', len(body)) + zlib.compress(body)"));
        QCOMPARE(DecodeSupportData(text), QByteArray("{\"k\": [true, null, 2.5, \"x\"]}"));
        // Pasted text keeps its line breaks and blanks.
        QString wrapped = text;
        wrapped.insert(10, QStringLiteral("\n  "));
        QCOMPARE(DecodeSupportData(wrapped), QByteArray("{\"k\": [true, null, 2.5, \"x\"]}"));
    }

    void modelShowsTheTree()
    {
        AppPrefs prefs;
        std::unique_ptr<JsonTreeModel> model(LoadSupportDataModel(BuildSupportData(QStringLiteral("1.2.3"), prefs)));
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(ModelText(*model, model->index(0, 0)), QStringLiteral("build"));
        QCOMPARE(ModelText(*model, model->index(1, 0)), QStringLiteral("prefs"));
        QCOMPARE(ModelText(*model, model->index(2, 0)), QStringLiteral("system"));

        const QModelIndex build = model->index(0, 0);
        const QModelIndex version = Child(*model, build, QStringLiteral("version"));
        QVERIFY(version.isValid());
        QCOMPARE(model->parent(version), build);
        QCOMPARE(ModelText(*model, version.siblingAtColumn(1)), QStringLiteral("1.2.3"));

        const QModelIndex screens = Child(*model, model->index(2, 0), QStringLiteral("screens"));
        QVERIFY(screens.isValid());
        const QModelIndex firstScreen = model->index(0, 0, screens);
        QCOMPARE(ModelText(*model, firstScreen), QStringLiteral("0"));
        const QModelIndex width = Child(*model, firstScreen, QStringLiteral("SizeX"));
        QCOMPARE(ModelText(*model, width.siblingAtColumn(1)),
                 QString::number(QGuiApplication::primaryScreen()->geometry().width()));
        QCOMPARE(model->rowCount(width), 0);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Key"));
    }

    void modelValueTexts()
    {
        JsonTreeModel model;
        QVERIFY(model.LoadJson(R"({"a": true, "b": null, "c": 2.5, "d": 7, "e": "t", "f": [], "g": {"h": false}})"));
        QStringList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values.append(ModelText(model, model.index(row, 1)));
        QCOMPARE(values, (QStringList{"true", "null", "2.5", "7", "t", "", ""}));
        QCOMPARE(ModelText(model, model.index(0, 1, model.index(6, 0))), QStringLiteral("false"));
        QVERIFY(!model.LoadJson("{\"broken"));
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_MAIN(TestSupportData)
#include "tst_supportdata.moc"
