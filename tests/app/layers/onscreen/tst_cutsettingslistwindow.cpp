// The cut-layer list's double click in a real window under the test's X
// server. The test starts itself as the window's process ("--show-list"): a
// main window with an Edit menu and a list of two layers of the built-in
// layer table, on a gantry driver; a double click runs the layer settings
// dialog exactly as the program does. xdotool double-clicks the first row,
// types a speed into the dialog and presses Return; the Edit menu then
// offers "Undo Set cut speed". Screenshots of the dialog and of the open
// menu are kept beside the test for review.

#include "app/layers/CutSettingsListEdit.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoStack.h"
#include "widgets/QDragTreeWidget.h"

#include "support/LayerDialogFixtures.h"
#include "support/PathFixtures.h"
#include "support/WindowTesting.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace
{
// Passed by the test when it starts itself and looked for in main, so one constant decides on both
// sides which role the process takes.
constexpr char kChildSwitch[] = "--show-list";
// An upper limit shared by the waits of both processes and not a delay: a wait ends as soon as its
// condition holds, so a quick run loses no time to it.
constexpr int kTimeoutMs = 60000;

// Stands in for the main window's event handling: the undo action follows
// the undo stack.
class UndoFollower : public QObject
{
public:
    explicit UndoFollower(QAction* undo) : m_undo(undo) {}

    // Handles the two undo notices and hands the rest to QObject, which needs its own events, such
    // as timers and deferred deletes. The comparison is made on plain numbers because the notices
    // are ids of the program and not names of QEvent::Type.
    bool event(QEvent* e) override
    {
        if (int(e->type()) != LaserEvent_UndoStackChanged && int(e->type()) != LaserEvent_UndoRedoDone)
            return QObject::event(e);
        UndoStack* stack = GetUndoStack();
        m_undo->setEnabled(stack->CanUndo());
        m_undo->setText(stack->CanUndo() ? QStringLiteral("Undo ") + stack->GetUndoName() : QStringLiteral("Undo"));
        // The stack's state reaches the test as text: with a step named "Set cut speed" the line
        // reads "UNDO Undo Set cut speed", and with nothing to undo it is just "UNDO Undo".
        ReportToTest(QStringLiteral("UNDO ") + m_undo->text());
        return true;
    }

private:
    // Not owned. The action belongs to the Edit menu, and ShowList declares the follower after the
    // window, so the follower goes first.
    QAction* m_undo;
};

// Body of the window process. The globals are pointed at local objects, so they must be set before
// the window uses them and cleared before this function's locals go. Returns 2 if the window does
// not come up in time, else the event loop's result.
int ShowList(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    RegisterBuiltInResources();
    AppPrefs prefs;
    SetAppPrefs(&prefs);
    DeviceRecord device;
    SetCurrentDevice(&device);
    FakeLayerDriver driver(FakeLayerDriver::Gantry);
    SetCurrentProtocol(&driver);
    InitLayerTables();
    Project project;
    SetCurrentProject(&project);
    // The order matters: a row's number in the list is used as the index into this list when a row
    // is double-clicked.
    const QList<CutSetting*> rows = {GetCutSetting(1), GetCutSetting(2)};
    for (int i = 0; i < rows.size(); ++i)
        project.AppendShape(MakeSquare(float(i) * 30, 0, 20, rows.at(i)), true);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Layer list"));
    QMenu* edit = window.menuBar()->addMenu(QStringLiteral("&Edit"));
    QAction* undo = edit->addAction(QStringLiteral("Undo"));
    undo->setEnabled(false);
    // aboutToShow comes just before the menu is drawn, so the text reported is the one the open
    // menu will show.
    QObject::connect(edit, &QMenu::aboutToShow, [undo] { ReportToTest(QStringLiteral("MENU ") + undo->text()); });
    UndoFollower follower(undo);
    SetEventReceiver(&follower);

    auto* list = new QDragTreeWidget(&window);
    list->setColumnCount(1);
    list->setHeaderLabels({QStringLiteral("Layer")});
    for (CutSetting* layer : rows)
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{layer->name}));
    window.setCentralWidget(list);
    // The references caught here stay good because the rows, the list and the window live until
    // app.exec() has returned.
    QObject::connect(list, &QTreeWidget::itemDoubleClicked,
                     [&](QTreeWidgetItem* item, int)
                     { EditCutSettingsFromList(rows, list->indexOfTopLevelItem(item), &window); });

    // Tells where the dialog's speed box is once the dialog is up.
    QTimer probe;
    // The dialog is made inside the double click's handler, which hands out no pointer to it, so a
    // repeating timer looks for it from outside.
    QObject::connect(&probe, &QTimer::timeout,
                     [&]
                     {
                         QWidget* modal = QApplication::activeModalWidget();
                         auto* speed = modal ? modal->findChild<QDoubleSpinBox*>(QStringLiteral("sbSpeed")) : nullptr;
                         // No dialog yet, or one not laid out on screen: the next tick tries
                         // again.
                         if (!speed || !speed->isVisible())
                             return;
                         // Stopped before the first report, else each further tick would send the
                         // same lines again.
                         probe.stop();
                         // Screen coordinates, since xdotool moves the pointer over the whole
                         // screen.
                         const QPoint centre = speed->mapToGlobal(speed->rect().center());
                         // The title goes last because it holds blanks; width and height can then
                         // be read as words 1 and 2 of the line.
                         ReportToTest(QStringLiteral("DIALOG %1 %2 %3").arg(modal->width()).arg(modal->height()).arg(modal->windowTitle()));
                         // Must follow the DIALOG line: the test waits for SPEED and then reads
                         // DIALOG without waiting.
                         ReportToTest(QStringLiteral("SPEED %1 %2").arg(centre.x()).arg(centre.y()));
                         auto* swatch = modal->findChild<QWidget*>(QStringLiteral("frColor"));
                         // Measured from the dialog's own corner, because the test looks this
                         // point up in a picture of the dialog alone.
                         const QPoint inDialog = swatch->mapTo(modal, swatch->rect().center());
                         const QColor colour = rows.first()->layer->color;
                         ReportToTest(QStringLiteral("SWATCH %1 %2 %3").arg(inDialog.x()).arg(inDialog.y()).arg(colour.name()));
                         const QString clipped = FirstClippedControl(modal);
                         // Sent ahead of the OK line, on whose arrival the test relies when it
                         // reads this one.
                         ReportToTest(QStringLiteral("CLIPPED %1").arg(clipped.isEmpty() ? QStringLiteral("none") : clipped));
                         auto* box = modal->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                         QAbstractButton* ok = box->button(QDialogButtonBox::Ok);
                         const QRect okRect(ok->mapTo(modal, QPoint(0, 0)), ok->size());
                         ReportToTest(QStringLiteral("OK %1 %2 %3 %4").arg(okRect.x()).arg(okRect.y()).arg(okRect.width()).arg(okRect.height()));
                     });
    probe.start(50);

    window.resize(400, 300);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, kTimeoutMs))
        return 2;
    // The item's rectangle is in viewport coordinates. Mapping it through the list itself would
    // miss the header's height and put the click too high.
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    const QPoint rowCentre = list->viewport()->mapToGlobal(row.center());
    ReportToTest(QStringLiteral("ROW %1 %2").arg(rowCentre.x()).arg(rowCentre.y()));
    // Last of the start-up lines, so a reader that has seen it can count on ROW being there.
    ReportToTest(QStringLiteral("READY"));
    const int result = app.exec();
    // The receiver and the other globals are unhooked while the objects they point at still exist.
    SetEventReceiver(nullptr);
    SetCurrentProject(nullptr);
    SetCurrentProtocol(nullptr);
    SetCurrentDevice(nullptr);
    SetAppPrefs(nullptr);
    return result;
}
} // namespace

// The driving side. It learns about the window process from the lines that process prints, each a
// keyword followed by values, and acts on it from outside with xdotool.
class TestCutSettingsListWindow : public QObject
{
    Q_OBJECT

    TestHome m_home;
    std::unique_ptr<QProcess> m_child;
    // Lines received so far, in order of arrival. They are kept to the end, so a line may be
    // looked up long after it came.
    QStringList m_lines;

    // Waits at most 10 ms for output, then takes whole lines; a line that has come in half stays
    // in the process's buffer for the next call.
    void ReadLines()
    {
        m_child->waitForReadyRead(10);
        while (m_child->canReadLine())
            m_lines.append(QString::fromUtf8(m_child->readLine()).trimmed());
    }

    // Gives the first line with this prefix, or an empty string. Prefixes are passed with their
    // closing blank, so a keyword is matched as a whole word.
    QString Line(const QString& prefix) const
    {
        for (const QString& line : m_lines)
            if (line.startsWith(prefix))
                return line;
        return QString();
    }

    // Also stops polling when the child has ended, so a crash does not cost the full timeout. The
    // second look decides the result: a line sent just before the end still counts.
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

    // Takes words 1 and 2 as x and y: "ROW 120 45" gives (120, 45). Missing words read as 0.
    static QPoint PointOf(const QString& line)
    {
        const QStringList parts = line.split(QLatin1Char(' '));
        return QPoint(parts.value(1).toInt(), parts.value(2).toInt());
    }

    static bool Xdotool(const QStringList& arguments)
    {
        QByteArray out;
        return RunTool(QStringLiteral("xdotool"), arguments, out);
    }

private slots:
    void initTestCase() { QVERIFY(m_home.Prepare()); }
    // Runs after a failed check too, so the window process does not outlive its test.
    void cleanup()
    {
        EndChild(m_child);
    }

    void doubleClickTypeReturn()
    {
        m_child = StartSelf(m_home.Environment(), {QLatin1String(kChildSwitch)}, kTimeoutMs);
        QVERIFY(m_child);
        QVERIFY2(WaitForLine(QStringLiteral("READY")), qPrintable(m_lines.join('|')));

        const QPoint row = PointOf(Line(QStringLiteral("ROW ")));
        // Both clicks come from one xdotool call, 80 ms apart, close enough to count as a double
        // click; --sync holds them back until the pointer has arrived.
        QVERIFY(Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(row.x()),
                         QString::number(row.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                         QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}));
        QVERIFY2(WaitForLine(QStringLiteral("SPEED ")), qPrintable(m_lines.join('|')));
        QVERIFY(Line(QStringLiteral("DIALOG ")).endsWith(QLatin1String("Cut Settings Editor")));

        // The dialog is the process's window of the size it reported.
        const QStringList dialogLine = Line(QStringLiteral("DIALOG ")).split(QLatin1Char(' '));
        const int width = dialogLine.value(1).toInt();
        const int height = dialogLine.value(2).toInt();
        std::optional<ShownWindow> dialog;
        QVERIFY(PollUntil(
            [&]
            {
                const QList<ShownWindow> windows = VisibleWindows(m_child->processId());
                // Found by size, since the process has its main window open as well. The entry is
                // copied because the list it sits in ends with this lambda.
                if (const ShownWindow* w = FindWindow(windows, width, height))
                    dialog = *w;
                return dialog.has_value();
            },
            kTimeoutMs));
        const QString folder = ArtefactsFolder();
        QByteArray out;
        const QString dialogShot = folder + QStringLiteral("/cutsettingslist-dialog.png");
        // The colour swatch shows the clicked layer's colour once the dialog
        // is painted.
        QVERIFY(WaitForLine(QStringLiteral("SWATCH ")));
        const QStringList swatch = Line(QStringLiteral("SWATCH ")).split(QLatin1Char(' '));
        QCOMPARE(swatch.size(), 4);
        QImage shot;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         // An old picture is removed first, so a failed capture cannot pass with
                         // the file of an earlier round.
                         QFile::remove(dialogShot);
                         if (!RunTool(QStringLiteral("import"),
                                      {QStringLiteral("-window"), dialog->id, dialogShot}, out))
                             return false;
                         shot = QImage(dialogShot);
                         return !shot.isNull() &&
                                shot.pixelColor(swatch[1].toInt(), swatch[2].toInt()).name() == swatch[3];
                     },
                     kTimeoutMs),
                 qPrintable(Line(QStringLiteral("SWATCH "))));
        QCOMPARE(shot.size(), QSize(width, height));
        // At most 500 pixels wide, nothing cut off, and the OK button drawn
        // inside the window: its text gives its area more than one colour.
        QVERIFY2(width <= 500, qPrintable(QString::number(width)));
        QVERIFY(WaitForLine(QStringLiteral("OK ")));
        QCOMPARE(Line(QStringLiteral("CLIPPED ")), QStringLiteral("CLIPPED none"));
        const QStringList ok = Line(QStringLiteral("OK ")).split(QLatin1Char(' '));
        QCOMPARE(ok.size(), 5);
        const QRect okRect(ok[1].toInt(), ok[2].toInt(), ok[3].toInt(), ok[4].toInt());
        QVERIFY2(shot.rect().contains(okRect), qPrintable(Line(QStringLiteral("OK "))));
        // Collects the distinct colours over the button. The check below needs at least three of
        // them, which a flat, unpainted area does not give.
        QSet<QRgb> okColours;
        for (int y = okRect.top(); y <= okRect.bottom(); ++y)
            for (int x = okRect.left(); x <= okRect.right(); ++x)
                okColours.insert(shot.pixel(x, y));
        QVERIFY(okColours.size() > 2);

        // Into the speed box: its text selected, 42 typed, Return accepts.
        QVERIFY(Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog->id}));
        const QPoint speed = PointOf(Line(QStringLiteral("SPEED ")));
        QVERIFY(Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(speed.x()),
                         QString::number(speed.y()), QStringLiteral("click"), QStringLiteral("1")}));
        // Selects the old value, so that 42 replaces it and is not typed into it.
        QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        QVERIFY(Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("42")}));
        QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY2(WaitForLine(QStringLiteral("UNDO Undo Set cut speed")), qPrintable(m_lines.join('|')));
        // That one step and nothing else reached the undo list.
        QCOMPARE(m_lines.filter(QRegularExpression(QStringLiteral("^UNDO Undo ."))),
                 QStringList{QStringLiteral("UNDO Undo Set cut speed")});
        QVERIFY(PollUntil([&] { return FindWindow(VisibleWindows(m_child->processId()), width, height) == nullptr; },
                          kTimeoutMs));

        // The Edit menu, opened with its key, reads so.
        std::optional<ShownWindow> main;
        // Exactly one visible window means that the dialog is gone and no menu is open, so this
        // one is the main window.
        QVERIFY(PollUntil(
            [&]
            {
                const QList<ShownWindow> windows = VisibleWindows(m_child->processId());
                if (windows.size() == 1)
                    main = windows.first();
                return main.has_value();
            },
            kTimeoutMs));
        QVERIFY(Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main->id}));
        QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("alt+e")}));
        QVERIFY2(WaitForLine(QStringLiteral("MENU ")), qPrintable(m_lines.join('|')));
        QCOMPARE(Line(QStringLiteral("MENU ")), QStringLiteral("MENU Undo Set cut speed"));
        const QString menuShot = folder + QStringLiteral("/cutsettingslist-menu.png");
        // The open menu is a window of its own, hence two. A picture taken in this loop may be
        // older than the menu, so one more is taken afterwards.
        QVERIFY(PollUntil(
            [&]
            {
                QFile::remove(menuShot);
                return !Screenshot(menuShot).isNull() && VisibleWindows(m_child->processId()).size() >= 2;
            },
            kTimeoutMs));
        QVERIFY(!Screenshot(menuShot).isNull());
    }
};

// The switch is looked for before an application object is made, as a process may have just one:
// ShowList makes its own QApplication, while the driving side shows no widgets and does with
// QCoreApplication.
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], kChildSwitch) == 0)
            return ShowList(argc, argv);
    QCoreApplication app(argc, argv);
    TestCutSettingsListWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cutsettingslistwindow.moc"
