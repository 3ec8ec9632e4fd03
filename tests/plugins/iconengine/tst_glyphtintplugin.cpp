// The built plug-in as Qt loads it: its metadata, and engines made by its
// factory under an application theme set before the first engine.

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/KWIconTheme.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QGuiApplication>
#include <QIconEngine>
#include <QIconEnginePlugin>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// Checks the icon engine plug-in as a loaded library, reaching it only through Qt's factory
// interface. initTestCase installs the message handler, sets the theme and debug properties and
// only then loads the plug-in, because the theme is fixed once the first engine exists. Later
// tests get engines from Create(), feed them one-colour pixmaps and compare the centre pixel of
// what comes back. Messages pile up here over the whole run and are never cleared, which lets
// versionLineOnce count a line written by an earlier test.
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

// Stores the text first, then passes it on so that normal test output continues. g_previous is
// still null until qInstallMessageHandler has returned, hence the check.
void Keep(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_messages.append(text);
    if (g_previous)
        g_previous(type, context, text);
}

// One flat colour, so scaling cannot mix neighbouring pixels into the one that Centre() reads.
QPixmap Solid(QRgb argb, int size = 16)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(argb);
    return QPixmap::fromImage(image);
}

QRgb Centre(const QPixmap& pixmap)
{
    // ARGB32 is not premultiplied, so the result compares directly with literals such as
    // 0xFF123456. A 16 by 16 pixmap is read at (8, 8).
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    return image.pixel(image.width() / 2, image.height() / 2);
}

// Normal black becomes #123456; the other groups keep the defaults.
IconTheme FirstTheme()
{
    IconTheme theme;
    theme.SetColorAt(QColor(0x12, 0x34, 0x56), 1, QIcon::Normal);
    return theme;
}
} // namespace

class TestGlyphTintPlugin : public QObject
{
    Q_OBJECT

    QPluginLoader loader{QStringLiteral(KW_GLYPHTINT_PLUGIN)};
    // Belongs to the loader and must not be deleted here; null until initTestCase has run.
    QIconEnginePlugin* plugin = nullptr;
    QTemporaryDir dir;

    // The default argument is a null string, which is not the same as an empty one:
    // emptyAndNullNames covers both. The caller owns the engine.
    std::unique_ptr<QIconEngine> Create(const QString& name = QString())
    {
        return std::unique_ptr<QIconEngine>(plugin->create(name));
    }

private slots:
    void initTestCase()
    {
        // Installed before the load, so that nothing the plug-in writes from then on is missed.
        g_previous = qInstallMessageHandler(Keep);
        RegisterBuiltInResources();
        QVERIFY(dir.isValid());
        qApp->setProperty("kwIconTheme/IconTheme", QVariant::fromValue(FirstTheme()));
        qApp->setProperty("kwIconTheme/DebugEnabled", false);
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        plugin = qobject_cast<QIconEnginePlugin*>(loader.instance());
        QVERIFY(plugin != nullptr);
        QCOMPARE(loader.instance(), static_cast<QObject*>(plugin));
    }

    void metaData()
    {
        const QJsonObject meta = loader.metaData();
        QCOMPARE(meta.value(QStringLiteral("IID")).toString(),
                 QStringLiteral("org.qt-project.Qt.QIconEngineFactoryInterface"));
        QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("GlyphTintPlugin"));
        const QJsonArray keys = meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
        // Arrays compare in order, so reordering the keys in the plug-in's metadata fails here
        // too.
        QCOMPARE(keys, QJsonArray({"png", "svg", "dfr", "dfv"}));
        // Built against the Qt it runs with, never a later one.
        QVERIFY(meta.value(QStringLiteral("version")).toInt() <= QT_VERSION);
    }

    void applicationTheme()
    {
        auto engine = Create();
        QCOMPARE(engine->key(), QStringLiteral("GlyphTintPlugin"));
        engine->addPixmap(Solid(0xFF000000u), QIcon::Normal, QIcon::Off);
        QCOMPARE(Centre(engine->pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off)), 0xFF123456u);
        // The theme changed only the Normal group, so Disabled black still gets its default,
        // #666666.
        QCOMPARE(Centre(engine->pixmap(QSize(16, 16), QIcon::Disabled, QIcon::Off)), 0xFF666666u);
        // A new theme after the first engine is not seen in this run.
        IconTheme second;
        // If the plug-in picked this theme up, the later engine would give 0xFF654321 instead of
        // 0xFF123456.
        second.SetColorAt(QColor(0x65, 0x43, 0x21), 1, QIcon::Normal);
        qApp->setProperty("kwIconTheme/IconTheme", QVariant::fromValue(second));
        auto later = Create();
        later->addPixmap(Solid(0xFF000000u), QIcon::Normal, QIcon::Off);
        QCOMPARE(Centre(later->pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off)), 0xFF123456u);
        qApp->setProperty("kwIconTheme/IconTheme", QVariant::fromValue(FirstTheme()));
    }

    void excludedIcons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("recoloured");
        QTest::newRow("logo") << QStringLiteral(":/res/icons/kerfwerks-square-256.png") << false;
        // This name is the tail of the logo's file name, so comparing whole file names alone would
        // not exclude it.
        QTest::newRow("part of the list") << QStringLiteral("square-256.png") << false;
        QTest::newRow("another file") << QStringLiteral("other-256.png") << true;
    }
    void excludedIcons()
    {
        QFETCH(QString, name);
        QFETCH(bool, recoloured);
        // Two rows are bare file names, which both the engine and QPixmap below resolve against
        // the current directory.
        QVERIFY(QDir::setCurrent(dir.path()));
        // Black is a colour that both the Normal and the Disabled group change, so recolouring
        // would show in either mode.
        QVERIFY(Solid(0xFF000000u, 8).save(dir.filePath(QStringLiteral("square-256.png"))));
        QVERIFY(Solid(0xFF000000u, 8).save(dir.filePath(QStringLiteral("other-256.png"))));
        auto engine = Create(name);
        QVERIFY(!engine->isNull());
        // Far larger than the 8 by 8 files: the engine must answer with the source's size and not
        // scale up. Drawing at that size keeps the comparison below exact.
        const QSize size = engine->actualSize(QSize(512, 512), QIcon::Normal, QIcon::Off);
        // Through a pixmap, as the engine keeps it.
        const QImage source = QPixmap(name).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(size, source.size());
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
        {
            const QImage shown = engine->pixmap(size, mode, QIcon::Off).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(shown == source, !recoloured);
        }
    }

    void emptyAndNullNames()
    {
        auto empty = Create(QStringLiteral(""));
        QVERIFY(empty->isNull());
        auto null = Create();
        QVERIFY(null->isNull());
        // A null name leaves recolouring on.
        null->addPixmap(Solid(0xFF000000u), QIcon::Disabled, QIcon::On);
        QCOMPARE(Centre(null->pixmap(QSize(16, 16), QIcon::Disabled, QIcon::On)), 0xFF666666u);
    }

    void missingFile()
    {
        auto engine = Create(dir.filePath(QStringLiteral("missing.png")));
        QVERIFY(engine->isNull());
        // A file that cannot be read still yields a pixmap of the requested size, filled with red.
        const QImage red = engine->pixmap(QSize(10, 6), QIcon::Normal, QIcon::Off).toImage();
        QCOMPARE(red.size(), QSize(10, 6));
        for (const QPoint p : {QPoint(0, 0), QPoint(9, 5), QPoint(4, 3)})
            QCOMPARE(QColor(red.pixel(p)), QColor(Qt::red));
        // Through QIcon as well (its own null test goes to the engine).
        QIcon icon(engine.release());
        // QIcon has taken over the engine, which is why it was released from the unique_ptr.
        QVERIFY(icon.isNull());
    }

    // Which added pixmap stands in for the modes and states nobody added.
    void defaultPixmap()
    {
        // The theme replaces none of these three colours, so each comes back unchanged and tells
        // which pixmap was picked.
        const QRgb a = 0xFF102030u;
        const QRgb b = 0xFF405060u;
        const QRgb c = 0xFF708090u;
        {
            auto engine = Create();
            engine->addPixmap(Solid(a), QIcon::Normal, QIcon::Off);
            engine->addPixmap(Solid(b), QIcon::Active, QIcon::Off);
            // Neither pixmap has the On state; the Normal one wins, although it was added first.
            QCOMPARE(Centre(engine->pixmap(QSize(16, 16), QIcon::Selected, QIcon::On)), a);
            QCOMPARE(Centre(engine->pixmap(QSize(16, 16), QIcon::Active, QIcon::Off)), b);
        }
        {
            auto engine = Create();
            engine->addPixmap(Solid(b), QIcon::Active, QIcon::Off);
            engine->addPixmap(Solid(c), QIcon::Normal, QIcon::On);
            // Active shares the requested Off state and Normal does not, yet Normal is picked: the
            // mode counts for more than the state.
            QCOMPARE(Centre(engine->pixmap(QSize(16, 16), QIcon::Selected, QIcon::Off)), c);
        }
    }

    void repeatedRequest()
    {
        auto engine = Create();
        engine->addPixmap(Solid(0xFF000000u, 32), QIcon::Normal, QIcon::Off);
        const QPixmap first = engine->pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off);
        QCOMPARE(first.size(), QSize(16, 16));
        const QPixmap second = engine->pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off);
        // Equal cache keys mean the same pixmap was handed out again, not an equal one drawn anew.
        QCOMPARE(second.cacheKey(), first.cacheKey());
        // Same mode and state as before: the new pixmap must replace the old one and the stored 16
        // by 16 result must not be reused.
        engine->addPixmap(Solid(0xFFFF0000u, 32), QIcon::Normal, QIcon::Off);
        const QPixmap third = engine->pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off);
        QVERIFY(third.cacheKey() != first.cacheKey());
        QCOMPARE(Centre(third), 0xFFFF0000u);
        // A clone hands out the same pixmaps.
        std::unique_ptr<QIconEngine> copy(engine->clone());
        QCOMPARE(Centre(copy->pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off)), 0xFFFF0000u);
    }

    void writeThenRead()
    {
        auto engine = Create();
        // Different sizes and colours, 8 and 12 pixels, so that entries swapped or merged on
        // reading would show.
        engine->addPixmap(Solid(0xFF102030u, 8), QIcon::Normal, QIcon::Off);
        engine->addPixmap(Solid(0xFF405060u, 12), QIcon::Active, QIcon::On);
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            QVERIFY(engine->write(out));
            // Reading this back proves that read() consumes exactly the bytes write() produced.
            out << QStringLiteral("after the icon");
        }
        auto restored = Create();
        QDataStream in(bytes);
        QVERIFY(restored->read(in));
        QString tail;
        in >> tail;
        QCOMPARE(tail, QStringLiteral("after the icon"));
        QCOMPARE(restored->actualSize(QSize(64, 64), QIcon::Normal, QIcon::Off), QSize(8, 8));
        QCOMPARE(Centre(restored->pixmap(QSize(8, 8), QIcon::Normal, QIcon::Off)), 0xFF102030u);
        QCOMPARE(restored->actualSize(QSize(64, 64), QIcon::Active, QIcon::On), QSize(12, 12));
        QCOMPARE(Centre(restored->pixmap(QSize(12, 12), QIcon::Active, QIcon::On)), 0xFF405060u);

        // A stream that ends early reads false.
        auto cut = Create();
        QDataStream shortStream(bytes.left(bytes.size() / 2));
        QVERIFY(!cut->read(shortStream));
        QDataStream none(QByteArray(4, '\0'));
        // Four zero bytes are short but complete, so read() accepts them.
        QVERIFY(Create()->read(none));
    }

    void versionLineOnce()
    {
        const QString line = QStringLiteral("--------------- Icon Engine Plugin Version: 0.5.1.0");
        // Makes the test work when run alone as well; after other tests these engines must add no
        // further line.
        for (int i = 0; i < 3; ++i)
            Create();
        QCOMPARE(g_messages.count(line), 1);
        // With debug off nothing else is written.
        for (const QString& m : g_messages)
            QVERIFY2(m == line || !m.contains(QLatin1StringView("plugin icon engine"), Qt::CaseInsensitive),
                     qPrintable(m));
    }
};

// Pixmaps need a GUI application, so the guiless variant would not do.
QTEST_MAIN(TestGlyphTintPlugin)
#include "tst_glyphtintplugin.moc"
