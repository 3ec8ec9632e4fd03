// A real window: with a main window up, importing a file that has a blank
// before its "%PDF-" header through the registry shows the critical box
// "Unsupported file type"; Return closes it and the import gives nothing.
// The test runs itself a second time as the program under test.

#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/Translator.h"
#include "formats/TranslatorRegistry.h"
#include "support/TestSupport.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// Drives a real on-screen message box from outside the program that shows it. The driving process
// writes a small file and starts its own executable again with a flag and the file's path; main
// sees the flag and runs the import side instead of the test. From then on the two share only the
// display, the child's output and its exit code. The driver finds the box by its title, measures
// it, looks for its picture in a screenshot and sends it a key, then judges the import by the one
// line the child prints.
constexpr const char* ChildFlag = "--import-child";

// Registers itself as the main window hooks for exactly as long as it lives, so the global pointer
// never outlives the window.
class ChildWindow : public QMainWindow, public MainWindowHooks
{
public:
    ChildWindow()
    {
        setWindowTitle(QStringLiteral("Import window test"));
        resize(800, 600);
        SetMainWindowHooks(this);
    }
    ~ChildWindow() override { SetMainWindowHooks(nullptr); }
    QWidget* WindowWidget() override { return this; }
};

// The program under test: shows its window, imports the file through the
// registry once the window is up, prints what came back and ends.
int RunChild(int argc, char** argv, const QString& path)
{
    QApplication app(argc, argv);
    RegisterBuiltInResources();
    InitLayerTables();
    AppPrefs prefs;
    SetAppPrefs(&prefs);
    // Zero unless the file can't be opened, which gives 3; the driver expects 0.
    int result = 0;
    {
        // The inner block destroys the window, and with it the hooks, before the preferences and
        // layer tables below are taken down.
        ChildWindow window;
        window.show();
        // The shot can only fire inside app.exec(), so what the lambda captures by reference is
        // still alive when it runs.
        QTimer::singleShot(500,
                           [&]
                           {
                               QFile file(path);
                               if (!file.open(QIODevice::ReadOnly))
                               {
                                   result = 3;
                                   app.quit();
                                   return;
                               }
                               const QByteArray bytes = file.readAll();
                               std::unique_ptr<Translator> reader(TranslatorRegistry::Create(path, true));
                               std::unique_ptr<Shape> shape(
                                   reader ? reader->Import(bytes.constData(), bytes.size()) : nullptr);
                               // Three outcomes are kept apart: no translator for the path, a
                               // translator that gave no shape, and a shape.
                               std::printf("import %s\n", !reader ? "no reader" : shape ? "shape" : "none");
                               std::fflush(stdout);
                               app.quit();
                           });
        app.exec();
    }
    SetAppPrefs(nullptr);
    FreeLayerTables();
    return result;
}

// The first shown window of that title; empty while there is none.
QString WindowNamed(const QString& name)
{
    // The name is a pattern for xdotool; ^ and $ keep longer titles that merely contain it from
    // matching.
    return SearchWindows({QStringLiteral("--onlyvisible"), QStringLiteral("--name"), u'^' + name + u'$'})
        .value(0)
        .trimmed();
}

bool Geometry(const QString& id, QRect& rect)
{
    QByteArray out;
    if (!RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), id}, out, 10000))
        return false;
    // Position and Geometry stand on separate lines, so the dot must match line breaks too.
    // "Position: 10,20" followed by "Geometry: 300x120" gives QRect(10, 20, 300, 120). On failure
    // rect keeps its old value.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)"),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(QString::fromUtf8(out));
    if (!m.hasMatch())
        return false;
    rect = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    return true;
}

// Pixels of the critical picture's red (#E74C3C) inside the rectangle.
int CriticalRed(const QImage& screen, const QRect& rect)
{
    int count = 0;
    // Clipping keeps pixel() within the image when a window hangs over the screen's edge; an empty
    // overlap counts 0.
    const QRect area = rect.intersected(screen.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
        {
            const QRgb p = screen.pixel(x, y);
            // Each channel may be off by up to 11: red 220 to 242, green 65 to 87, blue 49 to 71.
            if (std::abs(qRed(p) - 231) < 12 && std::abs(qGreen(p) - 76) < 12 && std::abs(qBlue(p) - 60) < 12)
                ++count;
        }
    return count;
}
} // namespace

class TestAiImportWindow : public QObject
{
    Q_OBJECT

private slots:
    void unsupportedFileBox()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        // One blank, eight header characters, a line break and ten more characters make the 20
        // bytes checked below.
        const QByteArray bytes(" %PDF-1.4\n%abcdefghi");
        QCOMPARE(bytes.size(), 20);
        const QString path = WriteTestFile(home.dir, QStringLiteral("drawing.pdf"), bytes);

        QProcess child;
        child.setProcessEnvironment(home.Environment());
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ChildFlag), path});
        QVERIFY(child.waitForStarted(30000));

        QString box;
        // A child that ends early also stops the wait, leaving box empty; the branch below then
        // reports its exit code and output instead of a bare timeout.
        QVERIFY2(PollUntil(
                     [&]
                     {
                         box = WindowNamed(QStringLiteral("Unsupported file type"));
                         return !box.isEmpty() || child.state() != QProcess::Running;
                     },
                     120000),
                 "no box appeared");
        if (box.isEmpty())
        {
            child.waitForFinished(5000);
            const QByteArray why = "exit " + QByteArray::number(child.exitCode()) + " status " +
                                   QByteArray::number(int(child.exitStatus())) + " display " +
                                   qgetenv("DISPLAY") + " out: " + child.readAllStandardOutput() +
                                   " err: " + child.readAllStandardError().right(3000);
            QVERIFY2(false, why.constData());
        }
        QRect rect;
        QVERIFY(Geometry(box, rect));
        QVERIFY(rect.width() > 100 && rect.height() > 50);

        // The picture is painted once the box is mapped: poll the screen.
        const QString shot = home.dir.filePath(QStringLiteral("box.png"));
        QImage screen;
        // More than 1000 matching pixels are needed, about a solid 32 by 32 square (1024), so a
        // few stray red pixels don't pass.
        QVERIFY2(PollUntil(
                     [&]
                     {
                         screen = Screenshot(shot);
                         return !screen.isNull() && CriticalRed(screen, rect) > 1000;
                     },
                     20000),
                 qPrintable(QStringLiteral("no critical picture in %1").arg(shot)));
        if (qEnvironmentVariableIsSet("KW_KEEP_SCREENSHOTS"))
            QFile::copy(shot, qEnvironmentVariable("KW_KEEP_SCREENSHOTS") + QStringLiteral("/ai_import_box.png"));
        // The red is the box's picture: none of it lies outside the box.
        QCOMPARE(CriticalRed(screen, screen.rect()), CriticalRed(screen, rect));
        QVERIFY(!WindowNamed(QStringLiteral("Import window test")).isEmpty());

        QVERIFY(PressKeys(box, {QStringLiteral("Return")}));
        QVERIFY2(child.waitForFinished(30000), "the box did not close on Return");
        QCOMPARE(child.exitCode(), 0);
        // "none" rather than "no reader" shows that the registry did supply a translator and that
        // its import came back empty.
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("import none"));
        QVERIFY(WindowNamed(QStringLiteral("Unsupported file type")).isEmpty());
    }
};

int main(int argc, char** argv)
{
    // Stopping one short of argc keeps argv[i + 1] a real argument. The flag is looked for before
    // any application object exists, since RunChild makes its own QApplication.
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], ChildFlag) == 0)
            return RunChild(argc, argv, QString::fromLocal8Bit(argv[i + 1]));
    }
    // The driving side needs no window of its own.
    QCoreApplication app(argc, argv);
    TestAiImportWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aiimportwindow.moc"
