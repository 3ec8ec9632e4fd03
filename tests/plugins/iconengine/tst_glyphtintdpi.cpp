// "kwIconTheme/DPIAware": with it off the engine works at scale 1 even on a
// focus window of device pixel ratio 2. The switch is read once per process,
// so the engine compiled in here reads it off and the loaded plug-in, whose
// first engine comes after the property was turned on, reads it on.

#include "plugins/iconengine/GlyphTint.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QIconEnginePlugin>
#include <QPluginLoader>
#include <QWindow>
#include <QtTest>

#include <memory>

class TestGlyphTintDpi : public QObject
{
    Q_OBJECT

private slots:
    void scaleFollowsTheSwitch()
    {
        QWindow window;
        window.resize(64, 64);
        window.show();
        window.requestActivate();
        QTRY_VERIFY(QGuiApplication::focusWindow() == &window);
        QCOMPARE(window.devicePixelRatio(), 2.0);

        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(0xFF102030u);
        const QPixmap source = QPixmap::fromImage(image);

        QCoreApplication::instance()->setProperty("kwIconTheme/DPIAware", false);
        GlyphTint unaware;
        unaware.addPixmap(source, QIcon::Normal, QIcon::Off);
        const QPixmap flat = unaware.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off);
        QCOMPARE(flat.size(), QSize(16, 16));
        QCOMPARE(flat.devicePixelRatio(), 1.0);

        QCoreApplication::instance()->setProperty("kwIconTheme/DPIAware", true);
        QPluginLoader loader(QStringLiteral(KW_GLYPHTINT_PLUGIN));
        auto* plugin = qobject_cast<QIconEnginePlugin*>(loader.instance());
        QVERIFY(plugin);
        std::unique_ptr<QIconEngine> aware(plugin->create());
        aware->addPixmap(source, QIcon::Normal, QIcon::Off);
        const QPixmap sharp = aware->pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off);
        QCOMPARE(sharp.size(), QSize(32, 32));
    }
};

int main(int argc, char** argv)
{
    // Before the application object: every window gets ratio 2.
    qputenv("QT_SCALE_FACTOR", "2");
    QGuiApplication app(argc, argv);
    TestGlyphTintDpi test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_glyphtintdpi.moc"
