// Editing a big selection in the program's main window under the test's X
// server. The test starts itself as the window's process ("--arrange"): the
// main window in a settings folder of its own, with a thousand squares on
// the first layer, scattered over the bed. The child reports the number of
// top-level shapes, of selected ones, the newest undo entry and whether
// every left edge is the same, whenever they change. xdotool gives the
// window the keys of Select All, Align Left, Undo, Group, Ungroup, Delete,
// Undo again, Break Apart and its Undo; screenshot probes count the squares' colour on the canvas
// as they go and come back. A second child ("--breakcancel") holds four
// thousand squares and breaks them apart slowly, one part at a time: its
// progress dialog is seen and its Cancel clicked, and the document stays as
// it was. Screenshots stay beside the test.

#include "app/canvas/ArrangeOperations.h"
#include "app/canvas/EditWindow.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoStack.h"

#include "support/DocumentSnapshot.h"
#include "support/MainWindowFixture.h"
#include "support/PathFixtures.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QProgressDialog>
#include <QPushButton>
#include <QDir>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
constexpr char kChildSwitch[] = "--arrange";
constexpr char kCancelSwitch[] = "--breakcancel";
constexpr int kSlowSquares = 4000;
constexpr int kTimeoutMs = 60000;
constexpr int kSquares = 1000;

// Small squares scattered over the bed on layer 1, the same for a seed.
void AddScatteredSquares(int count, quint32 seed)
{
    Project* project = GetCurrentProject();
    QRandomGenerator random(seed);
    for (int i = 0; i < count; ++i)
        project->AppendShape(MakeSquare(10.0f + float(random.bounded(2800)) / 10.0f,
                                        10.0f + float(random.bounded(1800)) / 10.0f, 4.0f, GetCutSetting(1)),
                             true);
}

int ShowSquares(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    int result = 0;
    {
        SandboxedWindow sandboxed;
        MainWindow* window = sandboxed.window.get();
        // Even a thousand squares break apart in slices.
        SetBreakApartHeldFrom(1);
        AddScatteredSquares(kSquares, 3);
        Project* project = GetCurrentProject();
        LaserEvent::Send(LaserEvent_LayersChanged);

        QString last;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout,
                         [&]
                         {
                             // Aligned edges agree to the rounding of each move.
                             int top = 0;
                             float lowest = 1e9f;
                             float highest = -1e9f;
                             for (Shape* s = project->FirstShape(); s; s = static_cast<Shape*>(s->next))
                             {
                                 ++top;
                                 lowest = std::min(lowest, s->GetBounds().x);
                                 highest = std::max(highest, s->GetBounds().x);
                             }
                             const bool same = top > 0 && highest - lowest < 0.001f;
                             const QString undo = GetUndoStack()->GetUndoName();
                             const QString state =
                                 QStringLiteral("STATE top=%1 selected=%2 lefts=%3 undo=%4")
                                     .arg(top)
                                     .arg(window->selection.Count())
                                     .arg(same ? QStringLiteral("same") : QStringLiteral("apart"))
                                     .arg(undo.isEmpty() ? QStringLiteral("none") : QString(undo).replace(' ', '_'));
                             if (state != last)
                                 ReportToTest(state);
                             last = state;
                         });
        window->resize(1100, 760);
        window->show();
        if (!QTest::qWaitForWindowExposed(window, kTimeoutMs))
            return 2;
        QTest::qWait(300);
        QWidget* canvas = window->ui->ewEdit;
        // The keys go to the canvas, as after a click on it.
        LaserEvent::Send(LaserEvent_FocusCanvas);
        const QPoint corner = canvas->mapToGlobal(QPoint(0, 0));
        ReportToTest(QStringLiteral("WINDOW %1").arg(window->winId()));
        ReportToTest(QStringLiteral("CANVAS %1 %2 %3 %4")
                   .arg(corner.x())
                   .arg(corner.y())
                   .arg(canvas->width())
                   .arg(canvas->height()));
        ReportToTest(QStringLiteral("COLOUR %1").arg(GetCutSetting(1)->layer->color.name()));
        watch.start(50);
        ReportToTest(QStringLiteral("READY"));
        result = app.exec();
    }
    return result;
}

// Four thousand squares selected, broken apart one part of sources at a time
// with a long wait after each: the child reports the progress dialog (and
// where its Cancel button is) while it shows, and a digest of the document.
int BreakSlowly(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    int result = 0;
    {
        SandboxedWindow sandboxed;
        MainWindow* window = sandboxed.window.get();
        SetBreakApartHeldFrom(1);
        SetBreakApartPartPause(1500);
        AddScatteredSquares(kSlowSquares, 5);
        Project* project = GetCurrentProject();
        LaserEvent::Send(LaserEvent_LayersChanged);
        QString last;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout,
                         [&]
                         {
                             const QByteArray digest =
                                 QCryptographicHash::hash(DocumentSnapshot::Of(*project, nullptr).toUtf8(),
                                                          QCryptographicHash::Md5)
                                     .toHex()
                                     .left(12);
                             QString dialog = QStringLiteral("none");
                             for (QProgressDialog* shown : window->findChildren<QProgressDialog*>())
                                 if (shown->isVisible())
                                 {
                                     dialog = shown->labelText().replace(' ', '_');
                                     if (auto* button = shown->findChild<QPushButton*>())
                                     {
                                         const QPoint centre =
                                             button->mapToGlobal(button->rect().center());
                                         ReportToTest(QStringLiteral("CANCEL %1 %2").arg(centre.x()).arg(centre.y()));
                                     }
                                 }
                             const QString undo = GetUndoStack()->GetUndoName();
                             const QString state =
                                 QStringLiteral("STATE top=%1 selected=%2 dialog=%3 undo=%4 doc=%5")
                                     .arg(project->CountShapes())
                                     .arg(window->selection.Count())
                                     .arg(dialog)
                                     .arg(undo.isEmpty() ? QStringLiteral("none") : QString(undo).replace(' ', '_'))
                                     .arg(QString::fromLatin1(digest));
                             if (state != last)
                                 ReportToTest(state);
                             last = state;
                         });
        window->resize(1100, 760);
        window->show();
        if (!QTest::qWaitForWindowExposed(window, kTimeoutMs))
            return 2;
        QTest::qWait(300);
        LaserEvent::Send(LaserEvent_FocusCanvas);
        ReportToTest(QStringLiteral("WINDOW %1").arg(window->winId()));
        watch.start(200);
        ReportToTest(QStringLiteral("READY"));
        result = app.exec();
    }
    return result;
}
} // namespace

class TestArrangeWindow : public QObject
{
    Q_OBJECT

    TestHome m_home;
    std::unique_ptr<QProcess> m_child;
    ChildReports m_reports;
    QRect m_canvas;
    QColor m_colour;
    QString m_window;

    bool WaitForState(const QString& part)
    {
        return m_reports.WaitForLast(QStringLiteral("STATE "), part, kTimeoutMs);
    }
    QString LastState() const { return m_reports.Last(QStringLiteral("STATE ")); }
    QString Reported(const QString& prefix) const { return m_reports.First(prefix); }

    bool Key(const QString& chord) const { return PressKeys(m_window, {chord}); }

    // Pixels of the squares' colour on the canvas in a screenshot, until
    // `holds` says the count is as it should be (the canvas redraws after
    // the edit); the last count.
    int SquarePixels(const QString& name, const std::function<bool(int)>& holds)
    {
        const QString path = ArtefactsFolder() + QStringLiteral("/arrange-%1.png").arg(name);
        int count = -1;
        PollUntil(
            [&]
            {
                QFile::remove(path);
                const QImage shot = Screenshot(path);
                if (shot.isNull())
                    return false;
                count = 0;
                for (int y = m_canvas.top(); y <= m_canvas.bottom(); ++y)
                {
                    for (int x = m_canvas.left(); x <= m_canvas.right(); ++x)
                    {
                        const QColor c = shot.pixelColor(x, y);
                        if (std::abs(c.red() - m_colour.red()) < 40 && std::abs(c.green() - m_colour.green()) < 40 &&
                            std::abs(c.blue() - m_colour.blue()) < 40)
                            ++count;
                    }
                }
                return holds(count);
            },
            kTimeoutMs);
        return count;
    }

private slots:
    void initTestCase() { QVERIFY(m_home.Prepare()); }
    void cleanup()
    {
        EndChild(m_child);
    }

    void editsOfAThousandSquares()
    {
        m_child = StartSelf(m_home.Environment(), {QLatin1String(kChildSwitch)}, kTimeoutMs);
        QVERIFY(m_child);
        m_reports = ChildReports{m_child.get(), {}};
        QVERIFY2(m_reports.WaitForFirst(QStringLiteral("READY"), kTimeoutMs), qPrintable(m_reports.lines.join('|')));
        const QStringList canvas = Reported(QStringLiteral("CANVAS ")).split(QLatin1Char(' '));
        QCOMPARE(canvas.size(), 5);
        m_canvas = QRect(canvas[1].toInt(), canvas[2].toInt(), canvas[3].toInt(), canvas[4].toInt());
        m_colour = QColor(Reported(QStringLiteral("COLOUR ")).section(QLatin1Char(' '), 1));
        const QString top = QStringLiteral("top=%1 ").arg(kSquares);
        const QString all = QStringLiteral("top=%1 selected=%1 ").arg(kSquares);
        QVERIFY2(WaitForState(top + QStringLiteral("selected=0 lefts=apart undo=none")), qPrintable(LastState()));

        m_window = Reported(QStringLiteral("WINDOW ")).section(QLatin1Char(' '), 1);
        QVERIFY(FocusWindow(m_window));
        // The squares stand scattered on the canvas.
        const int shown = SquarePixels(QStringLiteral("scattered"), [](int n) { return n > 2000; });
        QVERIFY2(shown > 2000, qPrintable(QString::number(shown)));

        QVERIFY(Key(QStringLiteral("ctrl+a")));
        QVERIFY2(WaitForState(all + QStringLiteral("lefts=apart undo=Select_objects")), qPrintable(LastState()));
        QVERIFY(Key(QStringLiteral("alt+Left")));
        QVERIFY2(WaitForState(all + QStringLiteral("lefts=same undo=Align_lefts")), qPrintable(LastState()));
        QVERIFY(Key(QStringLiteral("ctrl+z")));
        QVERIFY2(WaitForState(all + QStringLiteral("lefts=apart undo=Select_objects")), qPrintable(LastState()));

        QVERIFY(Key(QStringLiteral("ctrl+g")));
        QVERIFY2(WaitForState(QStringLiteral("top=1 selected=1 lefts=same undo=Group_shapes")),
                 qPrintable(LastState()));
        QVERIFY(Key(QStringLiteral("ctrl+u")));
        QVERIFY2(WaitForState(all + QStringLiteral("lefts=apart undo=Ungroup_shapes")), qPrintable(LastState()));

        // Deleted, the squares leave the canvas; undone, they come back.
        QVERIFY(Key(QStringLiteral("Delete")));
        QVERIFY2(WaitForState(QStringLiteral("top=0 selected=0 lefts=apart undo=Delete_selection")),
                 qPrintable(LastState()));
        const int gone = SquarePixels(QStringLiteral("deleted"), [](int n) { return n < 50; });
        QVERIFY2(gone < 50, qPrintable(QString::number(gone)));
        QVERIFY(Key(QStringLiteral("ctrl+z")));
        QVERIFY2(WaitForState(all + QStringLiteral("lefts=apart undo=Ungroup_shapes")), qPrintable(LastState()));
        const int back = SquarePixels(QStringLiteral("back"), [](int n) { return n > 2000; });
        QVERIFY2(back > 2000, qPrintable(QString::number(back)));

        // Broken apart (a slice at a time between the window's events, as
        // many paths are), each square is four selected lines drawn where
        // its sides were; undone, the squares are back.
        QVERIFY(Key(QStringLiteral("alt+b")));
        const QString pieces = QStringLiteral("top=%1 selected=%1 ").arg(4 * kSquares);
        QVERIFY2(WaitForState(pieces + QStringLiteral("lefts=apart undo=Break_apart")), qPrintable(LastState()));
        const int lines = SquarePixels(QStringLiteral("broken"), [](int n) { return n > 2000; });
        QVERIFY2(lines > 2000, qPrintable(QString::number(lines)));
        QVERIFY(Key(QStringLiteral("ctrl+z")));
        QVERIFY2(WaitForState(all + QStringLiteral("lefts=apart undo=Ungroup_shapes")), qPrintable(LastState()));
    }

    // A slow Break Apart of a big selection shows its progress; its Cancel
    // ends it with the document as it was and no undo step.
    void breakApartCancelled()
    {
        m_child = StartSelf(m_home.Environment(), {QLatin1String(kCancelSwitch)}, kTimeoutMs);
        QVERIFY(m_child);
        m_reports = ChildReports{m_child.get(), {}};
        QVERIFY2(m_reports.WaitForFirst(QStringLiteral("READY"), kTimeoutMs), qPrintable(m_reports.lines.join('|')));
        const QString all = QStringLiteral("top=%1 selected=%1 dialog=none undo=Select_objects ").arg(kSlowSquares);
        QVERIFY2(WaitForState(QStringLiteral("top=%1 selected=0 dialog=none undo=none").arg(kSlowSquares)),
                 qPrintable(LastState()));
        m_window = Reported(QStringLiteral("WINDOW ")).section(QLatin1Char(' '), 1);
        QVERIFY(FocusWindow(m_window));
        QVERIFY(Key(QStringLiteral("ctrl+a")));
        QVERIFY2(WaitForState(all), qPrintable(LastState()));
        const QString before = LastState().section(QLatin1String(" doc="), 1);
        QVERIFY(!before.isEmpty());

        QVERIFY(Key(QStringLiteral("alt+b")));
        QVERIFY2(WaitForState(QStringLiteral("dialog=Breaking_apart...")), qPrintable(LastState()));
        QVERIFY2(m_reports.WaitForFirst(QStringLiteral("CANCEL "), kTimeoutMs), qPrintable(LastState()));
        const QStringList at = m_reports.Last(QStringLiteral("CANCEL ")).split(QLatin1Char(' '));
        QCOMPARE(at.size(), 3);
        const QString shot = ArtefactsFolder() + QStringLiteral("/arrange-breakprogress.png");
        QFile::remove(shot);
        QVERIFY(!Screenshot(shot).isNull());
        QVERIFY(Xdo({QStringLiteral("mousemove"), at[1], at[2]}));
        QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("1")}));
        // The pieces never join: the same squares, still selected, and
        // Select All the newest undo step.
        QVERIFY2(WaitForState(all + QStringLiteral("doc=") + before), qPrintable(LastState()));
        // It stays so: the Break Apart has ended.
        QTest::qWait(3000);
        m_reports.Read();
        QVERIFY2(LastState() == QStringLiteral("STATE ") + all + QStringLiteral("doc=") + before,
                 qPrintable(LastState()));
        QVERIFY(m_reports.Last(QStringLiteral("STATE ")).contains(QLatin1String("dialog=none")));
    }
};

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], kChildSwitch) == 0)
            return ShowSquares(argc, argv);
        else if (qstrcmp(argv[i], kCancelSwitch) == 0)
            return BreakSlowly(argc, argv);
    QCoreApplication app(argc, argv);
    TestArrangeWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_arrangewindow.moc"
