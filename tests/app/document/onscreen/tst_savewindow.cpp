// Save of a big document in the program's main window under the test's X
// server. The test starts itself as the window's process ("--save"): the
// main window in a settings folder of its own, with twenty thousand circles
// and a file name, changed. The child reports the status line whenever it
// changes, and once the file is on disk how many shapes it reads back.
// xdotool gives the window Ctrl+S; the status line shows how far the save
// is while the window goes on. A screenshot stays beside the test.

#include "app/document/DocumentController.h"
#include "app/window/MainWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/SaveQueue.h"
#include "CoreGui/settings/LayerTables.h"

#include "support/MainWindowFixture.h"
#include "support/PathFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace
{
constexpr char kChildSwitch[] = "--save";
constexpr int kTimeoutMs = 120000;
constexpr int kCircles = 20000;

int ShowCircles(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    int result = 0;
    {
        SandboxedWindow sandboxed;
        MainWindow* window = sandboxed.window.get();
        DocumentController& documents = window->documentController();
        // Every save shows its progress, however fast the machine.
        documents.saveProgressAfterMs = 0;
        Project* project = GetCurrentProject();
        for (int i = 0; i < kCircles; ++i)
        {
            PathShape* circle = MakeCircle(Point2(0, 0), 1.0f + float(i % 7) * 0.5f, GetCutSetting(1));
            circle->SetTransform(XForm(1, 0, 0, 1, 10.0f + float(i % 200) * 1.4f, 10.0f + float(i / 200) * 1.8f));
            project->AppendShape(circle, true);
        }
        LaserEvent::Send(LaserEvent_LayersChanged);
        const QString path = QDir::home().filePath(QStringLiteral("Circles.kwrk2"));
        project->filePath = path;
        project->modified = true;

        QString last;
        bool told = false;
        bool began = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout,
                         [&]
                         {
                             const QString text = window->messageLabel->text();
                             if (text != last)
                                 ReportToTest(QStringLiteral("STATUS ") + text);
                             last = text;
                             began = began || documents.SaveRunning();
                             const bool done = began && !documents.SaveRunning() && project->savesOnTheirWay == 0 &&
                                               documents.saveQueue && !documents.saveQueue->Busy();
                             if (!done || told)
                                 return;
                             told = true;
                             // The file as the program's reader opens it.
                             QFile file(path);
                             Project back;
                             const bool opened = file.open(QIODevice::ReadOnly);
                             const QByteArray bytes = opened ? file.readAll() : QByteArray();
                             SetCurrentProject(&back);
                             const bool read = LoadFromBytes(back, bytes) && back.loadMessages.isEmpty();
                             const qint32 count = back.CountShapes();
                             SetCurrentProject(project);
                             ReportToTest(QStringLiteral("SAVED modified=%1 read=%2 shapes=%3")
                                        .arg(project->modified ? 1 : 0)
                                        .arg(read ? 1 : 0)
                                        .arg(count));
                         });
        window->resize(1100, 760);
        window->show();
        if (!QTest::qWaitForWindowExposed(window, kTimeoutMs))
            return 2;
        QTest::qWait(300);
        ReportToTest(QStringLiteral("WINDOW %1").arg(window->winId()));
        watch.start(20);
        ReportToTest(QStringLiteral("READY"));
        result = app.exec();
    }
    return result;
}
} // namespace

class TestSaveWindow : public QObject
{
    Q_OBJECT

    TestHome m_home;
    std::unique_ptr<QProcess> m_child;
    ChildReports m_reports;

private slots:
    void initTestCase() { QVERIFY(m_home.Prepare()); }
    void cleanup()
    {
        EndChild(m_child);
    }

    // Ctrl+S: the status line counts up while the text is made, the file
    // is written, and it reads back with every circle.
    void progressInTheStatusBar()
    {
        m_child = StartSelf(m_home.Environment(), {QLatin1String(kChildSwitch)}, kTimeoutMs);
        QVERIFY(m_child);
        m_reports = ChildReports{m_child.get(), {}};
        QVERIFY2(m_reports.WaitForFirst(QStringLiteral("READY"), kTimeoutMs), qPrintable(m_reports.lines.join('|')));
        const QString window = m_reports.First(QStringLiteral("WINDOW ")).section(QLatin1Char(' '), 1);
        QVERIFY(FocusWindow(window));
        QVERIFY(PressKeys(window, {QStringLiteral("ctrl+s")}));

        const QRegularExpression progress(QStringLiteral("^STATUS Saving Circles\\.\\.\\. (\\d+)%$"));
        const QString shot = ArtefactsFolder() + QStringLiteral("/save-progress.png");
        QFile::remove(shot);
        bool seen = false;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         m_reports.Read();
                         if (!seen && progress.match(m_reports.Last(QStringLiteral("STATUS "))).hasMatch())
                         {
                             seen = true;
                             Screenshot(shot);
                         }
                         return !m_reports.First(QStringLiteral("SAVED ")).isEmpty() ||
                                m_child->state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 qPrintable(m_reports.lines.join('|')));
        QCOMPARE(m_reports.First(QStringLiteral("SAVED ")),
                 QStringLiteral("SAVED modified=0 read=1 shapes=%1").arg(kCircles));
        // The percentages shown rise and stay within the whole.
        QList<int> shown;
        for (const QString& line : std::as_const(m_reports.lines))
            if (const QRegularExpressionMatch match = progress.match(line); match.hasMatch())
                shown.append(match.captured(1).toInt());
        QVERIFY2(!shown.isEmpty(), qPrintable(m_reports.lines.join('|')));
        for (qsizetype i = 1; i < shown.size(); ++i)
            QVERIFY(shown[i] >= shown[i - 1]);
        QVERIFY(shown.last() <= 100);
    }
};

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], kChildSwitch) == 0)
            return ShowCircles(argc, argv);
    QCoreApplication app(argc, argv);
    TestSaveWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savewindow.moc"
