// The preview dialog on two screens side by side (the offscreen platform
// configured with two screens; Xvfb lays all of its screens at the
// origin): a position stored on the second screen opens it there; one on
// no screen leaves it where Qt puts it.

#include "dialogs/jobrun/PreviewDialog.h"

#include "support/JobRunFakes.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class TestPreviewScreens : public QObject
{
    Q_OBJECT

private slots:
    void twoScreens() { QCOMPARE(QGuiApplication::screens().size(), 2); }

    void restored_data()
    {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<int>("screen");
        QTest::newRow("second screen") << QPoint(1500, 100) << 1;
        QTest::newRow("first screen") << QPoint(200, 150) << 0;
        QTest::newRow("below both screens") << QPoint(1500, 2000) << -1;
    }
    void restored()
    {
        QFETCH(QPoint, stored);
        QFETCH(int, screen);
        RunPrefs run;
        run.prefs.PreviewPosX = float(stored.x());
        run.prefs.PreviewPosY = float(stored.y());
        run.prefs.PreviewSizeX = 800.0f;
        run.prefs.PreviewSizeY = 600.0f;
        PreviewDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (screen < 0)
        {
            QCOMPARE(dialog.size(), QSize(744, 558));
            return;
        }
        QCOMPARE(dialog.pos(), stored);
        QCOMPARE(dialog.size(), QSize(800, 600));
        QCOMPARE(QGuiApplication::screenAt(dialog.geometry().center()), QGuiApplication::screens().at(screen));
        dialog.reject();
        QCOMPARE(run.prefs.PreviewPosX, float(stored.x()));
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "right", "x": 1280, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    TestPreviewScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_previewscreens.moc"
