/*
 * Walks the compiled-in resource tree and fails at the first JSON file that cannot be opened, does
 * not parse or is not an object, with its path as the message.
 */
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtTest>

// The compiled-in files: every JSON resource must parse, since the readers
// only log a broken one and go on without it.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    // Registers the collection by name; for one linked from a static library this does not happen
    // by itself.
    void initTestCase() { Q_INIT_RESOURCE(kerfwerks); }

    void jsonResourcesParse()
    {
        QStringList found;
        QDirIterator it(QStringLiteral(":/res"), QDirIterator::Subdirectories);
        while (it.hasNext())
        {
            const QString path = it.next();
            if (!path.endsWith(QLatin1String(".json")))
                continue;
            found.append(path);
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
            QVERIFY2(error.error == QJsonParseError::NoError,
                     qPrintable(path + QStringLiteral(": ") + error.errorString()));
            // A top-level array parses without error too, so the object needs its own check.
            QVERIFY2(doc.isObject(), qPrintable(path));
        }
        // An empty tree would pass the loop unchecked; these two names rule that out.
        QVERIFY(found.contains(QStringLiteral(":/res/configs/custom_gcode_profiles.json")));
        QVERIFY(found.contains(QStringLiteral(":/res/configs/custom_gcode_defaults.json")));
    }
};

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
