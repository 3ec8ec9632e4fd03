// The main window's cut-layer list under the test's X server. The test
// starts itself as the window's process ("--show-layers"): the program's
// main window in a settings folder of its own, with squares on the layers
// C01, C02 and C03 and enough further layers in use for the list to scroll.
// The child reports the list's order, the number of selected shapes, the
// first row's mode and the list's scroll position whenever they change.
// xdotool drags the third row onto the first, Shift-clicks a row and turns
// the mouse wheel over a mode box; a screenshot probe finds the first
// row's swatch in its layer's colour. Screenshots stay beside the test.

#include "app/layers/CutSettingTreeItem.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "widgets/QDragTreeWidget.h"

#include "support/MainWindowFixture.h"
#include "support/PathFixtures.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace
{
// One executable plays two parts: with this switch it shows the window and prints report lines,
// without it it runs the test that starts such a child. The child measures its rows once, reports
// them, says READY and then sends a STATE line for each change. The test gathers the lines in
// m_lines, turns the reported points into xdotool input and waits for the state that should
// follow. Since the points are never measured again, the window must stay where it is, and the
// list must be back at the top before a row is used.
constexpr char kChildSwitch[] = "--show-layers";
// Applies to each wait separately, not to the whole test.
constexpr int kTimeoutMs = 60000;

// Returns 2 if the window never appears, otherwise the event loop's result.
int ShowLayers(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    int result = 0;
    {
        SandboxedWindow sandboxed;
        MainWindow* window = sandboxed.window.get();
        Project* project = GetCurrentProject();
        // Each layer gets a single shape, so selecting one layer's shapes gives a count of 1.
        for (int i = 1; i <= 3; ++i)
            project->AppendShape(MakeSquare(float(i) * 30, 0, 20, GetCutSetting(i)), true);
        // Layers 4 to 25 add 22 rows to the first three, 25 in all.
        for (int i = 4; i < 26; ++i)
            project->AppendShape(MakeSquare(float(i) * 30, 40, 20, GetCutSetting(i)), true);
        // Sent once the shapes exist and before the rows are measured, as the positions depend on
        // the list showing these layers.
        LaserEvent::Send(LaserEvent_LayersChanged);
        QTreeWidget* list = window->ui->tvCutSettings;

        // Empty at first, so the first tick always reports.
        QString last;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout,
                         [&]
                         {
                             QStringList order;
                             for (int r = 0; r < 3 && r < list->topLevelItemCount(); ++r)
                                 order.append(list->topLevelItem(r)->text(0));
                             // The scroll value has to stay last: the test looks for "scroll=0" at
                             // the end of the line. The mode is that of layer 1, so it still
                             // describes C01 after the drag has moved its row.
                             const QString state =
                                 QStringLiteral("STATE order=%1 selected=%2 mode=%3 scroll=%4")
                                     .arg(order.join(QLatin1Char(',')))
                                     .arg(window->selection.Count())
                                     .arg(GetCutSetting(1)->SubLayersConst().first().type)
                                     .arg(list->verticalScrollBar()->value());
                             if (state != last)
                                 ReportToTest(state);
                             last = state;
                         });
        window->resize(1100, 760);
        window->show();
        if (!QTest::qWaitForWindowExposed(window, kTimeoutMs))
            return 2;
        window->ui->dwCuts->raise();
        // Gives the layout time to settle, because everything below is measured only once.
        QTest::qWait(300);
        // Gives the screen position of a cell's centre: a column starting at 40 and 60 wide gives
        // x = 70 in the viewport, which is then mapped to the screen.
        auto rowPoint = [&](int r, int column)
        {
            const QRect rect = list->visualItemRect(list->topLevelItem(r));
            const int x = list->header()->sectionViewportPosition(column) + list->columnWidth(column) / 2;
            return list->viewport()->mapToGlobal(QPoint(x, rect.center().y()));
        };
        for (int r = 0; r < 3; ++r)
        {
            const QPoint p = rowPoint(r, 0);
            ReportToTest(QStringLiteral("ROW%1 %2 %3").arg(r).arg(p.x()).arg(p.y()));
        }
        // The swatch cell of the first row: its rectangle on the screen.
        const QRect rowRect = list->visualItemRect(list->topLevelItem(0));
        // The top left corner of column 1 in the first row; the column width and row height
        // complete the rectangle.
        const QPoint cell =
            list->viewport()->mapToGlobal(QPoint(list->header()->sectionViewportPosition(1), rowRect.top()));
        ReportToTest(QStringLiteral("SWATCH %1 %2 %3 %4 %5")
                   .arg(cell.x())
                   .arg(cell.y())
                   .arg(list->columnWidth(1))
                   .arg(rowRect.height())
                   .arg(GetCutSetting(1)->layer->color.name()));
        auto* combo = qobject_cast<CutComboBox*>(list->itemWidget(list->topLevelItem(0), 2));
        const QPoint comboCentre = combo ? combo->mapToGlobal(combo->rect().center()) : QPoint();
        ReportToTest(QStringLiteral("COMBO %1 %2").arg(comboCentre.x()).arg(comboCentre.y()));
        // The ticks need the event loop, so the first STATE line follows READY.
        watch.start(50);
        ReportToTest(QStringLiteral("READY"));
        result = app.exec();
    }
    return result;
}
} // namespace

class TestCutLayerListWindow : public QObject
{
    Q_OBJECT

    TestHome m_home;
    std::unique_ptr<QProcess> m_child;
    // Never cleared, so it holds the child's whole output, and it is printed when a wait fails.
    QStringList m_lines;

    void ReadLines()
    {
        // Lets the pipe be read without an event loop, waiting at most 10 ms. A line that is only
        // partly there stays buffered until its end arrives.
        m_child->waitForReadyRead(10);
        while (m_child->canReadLine())
            m_lines.append(QString::fromUtf8(m_child->readLine()).trimmed());
    }

    // Returns the first match, which suits the lines sent once; states need LastState, which
    // searches from the end.
    QString Line(const QString& prefix) const
    {
        for (const QString& line : m_lines)
            if (line.startsWith(prefix))
                return line;
        return QString();
    }

    QString LastState() const
    {
        for (qsizetype i = m_lines.size() - 1; i >= 0; --i)
            if (m_lines.at(i).startsWith(QLatin1String("STATE ")))
                return m_lines.at(i);
        return QString();
    }

    // Also stops when the child has ended, so a crash fails at once instead of after the full
    // time; hence the second look at the state. Only the newest state counts, so one that was
    // already replaced when read is missed.
    bool WaitForState(const QString& part)
    {
        return PollUntil(
                   [&]
                   {
                       ReadLines();
                       return LastState().contains(part) || m_child->state() != QProcess::Running;
                   },
                   kTimeoutMs) &&
               LastState().contains(part);
    }

    bool WaitForLine(const QString& prefix)
    {
        return PollUntil(
                   [&]
                   {
                       ReadLines();
                       return !Line(prefix).isEmpty() || m_child->state() != QProcess::Running;
                   },
                   kTimeoutMs) &&
               !Line(prefix).isEmpty();
    }

    // "ROW1 412 233" gives the point (412, 233). A missing line gives (0, 0), as absent parts read
    // as 0.
    QPoint PointOf(const QString& prefix) const
    {
        const QStringList parts = Line(prefix).split(QLatin1Char(' '));
        return QPoint(parts.value(1).toInt(), parts.value(2).toInt());
    }

    static bool Xdotool(const QStringList& arguments)
    {
        QByteArray out;
        return RunTool(QStringLiteral("xdotool"), arguments, out);
    }

    static bool Move(const QPoint& p)
    {
        // With --sync xdotool returns only after the pointer has moved, so the next click lands on
        // the new place.
        return Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
                        QString::number(p.y())});
    }

private slots:
    void initTestCase() { QVERIFY(m_home.Prepare()); }
    // Runs after a failed check too, so the child does not outlive the test.
    void cleanup()
    {
        EndChild(m_child);
    }

    void dragClickWheelAndSwatch()
    {
        m_child = StartSelf(m_home.Environment(), {QLatin1String(kChildSwitch)}, kTimeoutMs);
        QVERIFY(m_child);
        QVERIFY2(WaitForLine(QStringLiteral("READY")), qPrintable(m_lines.join('|')));
        QVERIFY2(WaitForState(QStringLiteral("order=C01,C02,C03 selected=0 mode=0 scroll=0")),
                 qPrintable(LastState()));

        // The swatch cell holds the layer's colour on the screen.
        const QStringList swatch = Line(QStringLiteral("SWATCH ")).split(QLatin1Char(' '));
        // The word SWATCH, four numbers for the rectangle and the colour name.
        QCOMPARE(swatch.size(), 6);
        const QRect cell(swatch[1].toInt(), swatch[2].toInt(), swatch[3].toInt(), swatch[4].toInt());
        const QColor colour(swatch[5]);
        const QString listShot = ArtefactsFolder() + QStringLiteral("/cutlayerlist-rows.png");
        int matching = 0;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         // An older picture must not pass for a new one if the screenshot fails.
                         QFile::remove(listShot);
                         const QImage shot = Screenshot(listShot);
                         if (shot.isNull())
                             return false;
                         // Counted afresh for each shot, since the window may not be fully painted
                         // in the first ones. Only exact matches count, and the limit of 100
                         // leaves room for borders: a cell of 40 by 20 has 800 pixels.
                         matching = 0;
                         for (int y = cell.top(); y <= cell.bottom(); ++y)
                             for (int x = cell.left(); x <= cell.right(); ++x)
                                 matching += shot.pixelColor(x, y) == colour ? 1 : 0;
                         return matching > 100;
                     },
                     kTimeoutMs),
                 qPrintable(QStringLiteral("%1 pixels of %2").arg(matching).arg(colour.name())));

        // Shift-click the second row: C02's shape is selected.
        const QPoint row1 = PointOf(QStringLiteral("ROW1 "));
        QVERIFY(Move(row1));
        // Set before the key goes down: a failing check returns early, and Shift would otherwise
        // stay held on the X server.
        auto release = qScopeGuard([] { ReleaseKeys({QStringLiteral("shift")}); });
        QVERIFY(Xdotool({QStringLiteral("keydown"), QStringLiteral("shift")}));
        QVERIFY(Xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(Xdotool({QStringLiteral("keyup"), QStringLiteral("shift")}));
        QVERIFY2(WaitForState(QStringLiteral("selected=1")), qPrintable(LastState()));

        // The wheel over the first row's mode box scrolls the list.
        QVERIFY(Move(PointOf(QStringLiteral("COMBO "))));
        // Button 5 is one wheel step down, button 4 further below one step up.
        QVERIFY(Xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
                         QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("5")}));
        QVERIFY2(PollUntil(
                     [&]
                     {
                         ReadLines();
                         return !LastState().endsWith(QLatin1String("scroll=0"));
                     },
                     kTimeoutMs),
                 qPrintable(LastState()));
        // An unchanged mode shows that the box did not take the wheel for itself.
        QVERIFY2(LastState().contains(QLatin1String("mode=0")), qPrintable(LastState()));
        // Back to the top for the drag.
        QVERIFY(Xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("6"),
                         QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("4")}));
        // Six steps up more than undo the three down, and the reported row points hold only at
        // scroll 0.
        QVERIFY2(WaitForState(QStringLiteral("scroll=0")), qPrintable(LastState()));

        // A real drag of the third row onto the first.
        const QPoint row0 = PointOf(QStringLiteral("ROW0 "));
        const QPoint row2 = PointOf(QStringLiteral("ROW2 "));
        QVERIFY(Move(row2));
        QVERIFY(Xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        // Moves in tenths, because a drag begins only after the pointer has travelled some way
        // with the button down. From y = 260 to 200 the steps are 254, 248 and so on to 200; the
        // pauses let the child handle each one.
        for (int step = 1; step <= 10; ++step)
        {
            const QPoint p(row2.x(), row2.y() + (row0.y() - row2.y()) * step / 10);
            QVERIFY(Move(p));
            QTest::qWait(40);
        }
        QVERIFY(Move(row0));
        QTest::qWait(150);
        QVERIFY(Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        // Dropped on the first row, C03 lands before it and the other two keep their order.
        QVERIFY2(WaitForState(QStringLiteral("order=C03,C01,C02")), qPrintable(m_lines.join('|')));
        const QString dropShot = ArtefactsFolder() + QStringLiteral("/cutlayerlist-dropped.png");
        QFile::remove(dropShot);
        QVERIFY(!Screenshot(dropShot).isNull());
    }
};

int main(int argc, char** argv)
{
    // Checked before any application object exists, since ShowLayers creates its own QApplication
    // and a process may have only one.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], kChildSwitch) == 0)
            return ShowLayers(argc, argv);
    // No widgets are needed on this side, as the window lives in the child.
    QCoreApplication app(argc, argv);
    TestCutLayerListWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cutlayerlistwindow.moc"
