// The art browser in a real window under the test's X server: a library of
// one graphic whose thumbnail is a red square, read off the screen at the
// icon size the browser starts with and after xdotool moved the slider.
//
// The test runs itself a second time as the program that shows the browser
// ("--show-browser <library>"), which reports where its slider and graphics
// list are and every slider value it takes.

#include "CoreGui/settings/AppPrefs.h"
#include "widgets/ArtBrowser.h"
#include "widgets/ArtLibrary.h"

#include "support/ArtLibraryFixtures.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QListWidget>
#include <QSlider>
#include <QTextStream>
#include <QTreeWidget>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace
{
// Gives the name and four numbers with single spaces between them, the form ParseRect splits again
// in the parent process. The origin is in screen coordinates, so the parent can use it directly on
// a screenshot or as a mouse position.
QString Geometry(const char* what, const QWidget* widget)
{
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(QLatin1String(what))
        .arg(origin.x())
        .arg(origin.y())
        .arg(widget->width())
        .arg(widget->height());
}

// Body of the child process. It stays in app.exec() after reporting, so the parent can drive the
// window until cleanupTestCase kills the process.
int ShowBrowser(int argc, char** argv, const QString& library)
{
    QApplication app(argc, argv);
    AppPrefs prefs;
    prefs.ArtLibraries = QStringList{library};
    // The prefs are a local handed over by address, so they must be set before ReloadFromPrefs and
    // outlive the browser.
    SetAppPrefs(&prefs);
    int code = 0;
    {
        // The inner block destroys the browser before the prefs pointer is cleared and the
        // libraries are closed.
        ArtBrowser browser;
        browser.setFloating(true);
        browser.resize(760, 460);
        browser.move(40, 40);
        browser.ReloadFromPrefs();
        auto* libraries = browser.findChild<QTreeWidget*>(QStringLiteral("twLibs"));
        auto* list = browser.findChild<QListWidget*>(QStringLiteral("lwContent"));
        auto* slider = browser.findChild<QSlider*>(QStringLiteral("hsIconSize"));
        libraries->setCurrentItem(libraries->topLevelItem(0));
        QObject::connect(slider, &QSlider::valueChanged,
                         [](int v) { ReportToTest(QStringLiteral("VALUE %1").arg(v)); });
        browser.show();
        if (!QTest::qWaitForWindowExposed(&browser, 20000))
            return 2;
        // Positions are taken only once the window is exposed, since mapToGlobal could give other
        // values before it is placed on the screen.
        ReportToTest(Geometry("SLIDER", slider));
        // The viewport leaves out the list's frame and scroll bars, so the reported area holds
        // item content only.
        ReportToTest(Geometry("LIST", list->viewport()));
        ReportToTest(QStringLiteral("ITEMS %1").arg(list->count()));
        // Must stay the last of these lines: the parent waits for it alone and then looks up the
        // SLIDER, LIST and ITEMS lines without waiting.
        ReportToTest(QStringLiteral("READY"));
        code = app.exec();
    }
    SetAppPrefs(nullptr);
    ArtLibraries::CloseAll();
    return code;
}

// The bounding box of clearly red pixels inside `area` of the screen.
QRect RedBox(const QImage& screen, const QRect& area)
{
    QRect box;
    // Clipping keeps pixelColor within the image. An empty screenshot leaves nothing to scan, and
    // the result is a null rectangle of width 0.
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
        {
            const QColor c = screen.pixelColor(x, y);
            // The margins accept slightly blended reds but reject white, whose green and blue are
            // 255. Uniting with a null box gives the pixel itself, so red columns 100 to 163 yield
            // a width of 64.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}

// Reads back a line made by Geometry: "LIST 50 90 600 300" becomes a 600 x 300 rectangle at (50,
// 90). An empty or malformed line gives a null rectangle, which the caller's isValid check
// catches.
QRect ParseRect(const QString& line)
{
    const QStringList parts = line.split(QLatin1Char(' '));
    return parts.size() == 5 ? QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt())
                             : QRect();
}
} // namespace

class TestArtBrowserWindow : public QObject
{
    Q_OBJECT

    TestHome m_home;
    std::unique_ptr<QProcess> m_child;
    // Lines are kept for the whole test, so a wait can also be met by a line that came in during
    // an earlier one.
    QStringList m_lines;

    // Collects the child's lines until one starts with `prefix`.
    bool WaitForLine(const QString& prefix, int timeoutMs, QString* found = nullptr)
    {
        return PollUntil(
                   [&]
                   {
                       // Lets QProcess take in output without a running event loop, for up to 10
                       // ms a round. canReadLine then leaves a half-received line in the buffer
                       // for a later round.
                       m_child->waitForReadyRead(10);
                       while (m_child->canReadLine())
                           m_lines.append(QString::fromUtf8(m_child->readLine()).trimmed());
                       for (const QString& line : m_lines)
                           if (line.startsWith(prefix))
                           {
                               if (found)
                                   *found = line;
                               return true;
                           }
                       // A child that has ended also stops the polling, instead of using up the
                       // timeout. That alone is no success, so the search after PollUntil decides
                       // the result.
                       return m_child->state() != QProcess::Running;
                   },
                   timeoutMs) &&
               std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const QString& l) { return l.startsWith(prefix); });
    }

    // Searches only what WaitForLine has already collected, and returns an empty string when
    // nothing matches.
    QString Line(const QString& prefix) const
    {
        for (const QString& line : m_lines)
            if (line.startsWith(prefix))
                return line;
        return QString();
    }

private slots:
    void initTestCase() { QVERIFY(m_home.Prepare()); }
    void cleanupTestCase()
    {
        // There is no child if the test failed before creating it.
        if (m_child)
        {
            m_child->kill();
            m_child->waitForFinished(10000);
        }
    }

    void thumbnailFollowsTheSlider()
    {
        // One graphic, its thumbnail a red 256 x 256 square.
        const QString library = m_home.dir.filePath(QStringLiteral("red.kwart"));
        const QByteArray thumbnail = SolidPng(QColor(255, 0, 0), 256);
        const QByteArray data =
            qCompress(QByteArray("<?xml version=\"1.0\"?>\n<KerfwerksShapes FormatVersion=\"1\"/>\n"));
        // Offsets count from 8, where the thumbnail starts; the data follows it and the directory
        // comes last. With a 300-byte thumbnail and 80 bytes of data, the data starts at 308 and
        // the directory at 388.
        const qint32 directory = qint32(8 + thumbnail.size() + data.size());
        QVERIFY(WriteBytes(library,
                           RawLibrary(directory, 1, thumbnail + data,
                                      {{QStringLiteral("Red square"), 8, qint32(thumbnail.size()),
                                        qint32(8 + thumbnail.size()), qint32(data.size()), 25.0, 25.0}})));

        m_child = std::make_unique<QProcess>();
        QProcessEnvironment env = m_home.Environment();
        // Replaces any platform set in the environment, as the screenshots and xdotool need a real
        // X window.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_child->setProcessEnvironment(env);
        // Keeps the child's error output out of the lines parsed here.
        m_child->setProcessChannelMode(QProcess::SeparateChannels);
        m_child->setReadChannel(QProcess::StandardOutput);
        m_child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--show-browser"), library});
        QVERIFY(m_child->waitForStarted(30000));
        QVERIFY2(WaitForLine(QStringLiteral("READY"), 60000), qPrintable(m_lines.join(QLatin1Char('|'))));
        QCOMPARE(Line(QStringLiteral("ITEMS")), QStringLiteral("ITEMS 1"));
        const QRect slider = ParseRect(Line(QStringLiteral("SLIDER")));
        const QRect list = ParseRect(Line(QStringLiteral("LIST")));
        QVERIFY(slider.isValid() && list.isValid());

        // The icon at the size the browser starts with.
        QRect red;
        const QString shot = m_home.dir.filePath(QStringLiteral("start.png"));
        // The thumbnail may be painted after READY, so each round takes a new screenshot. The poll
        // looks at the width only; the comparison after it checks the height too.
        QVERIFY(PollUntil(
            [&]
            {
                red = RedBox(Screenshot(shot), list);
                return red.width() == 64;
            },
            20000));
        QCOMPARE(red.size(), QSize(64, 64));
        QVERIFY(list.contains(red));

        // xdotool: a click on the slider's handle, then Home, to value 0,
        // the browser's window focused first (no window manager does it).
        QList<ShownWindow> shown;
        QVERIFY(PollUntil(
            [&]
            {
                shown = VisibleWindows(m_child->processId());
                return shown.size() == 1;
            },
            20000));
        QVERIFY(FocusWindow(shown.first().id));
        // The click gives the slider the keyboard focus, so that Home reaches it.
        const QPoint handle = slider.center();
        QByteArray out;
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(handle.x()),
                         QString::number(handle.y()), QStringLiteral("click"), QStringLiteral("1")},
                        out));
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Home")}, out));
        // A prefix match is exact enough here: "VALUE 10" does not start with "VALUE 0".
        QVERIFY2(WaitForLine(QStringLiteral("VALUE 0"), 20000), qPrintable(m_lines.join(QLatin1Char('|'))));

        const QString small = m_home.dir.filePath(QStringLiteral("slider0.png"));
        // The value is reported before the list is necessarily repainted, so the smaller icon is
        // polled for as well.
        QVERIFY(PollUntil(
            [&]
            {
                red = RedBox(Screenshot(small), list);
                return red.width() == 16;
            },
            20000));
        QCOMPARE(red.size(), QSize(16, 16));
        QVERIFY(list.contains(red));
    }
};

int main(int argc, char** argv)
{
    // Checked before any application object exists, because ShowBrowser creates its own
    // QApplication and a process may hold only one. The bound i + 1 < argc guarantees that the
    // library argument is there.
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--show-browser") == 0)
            return ShowBrowser(argc, argv, QString::fromLocal8Bit(argv[i + 1]));
    QCoreApplication app(argc, argv);
    TestArtBrowserWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_artbrowserwindow.moc"
