// The font preview in a real window: a text on a small canvas with the text
// tool bar targeting it. xdotool opens the font list, presses Down three
// times (the canvas shows the text in another font) and Escape; the last
// screenshot equals the first where the text stands, and no undo step was
// made. The test starts itself again as the window's process.

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/shapeops/text/QTextOptions.h"
#include "widgets/QKWFontComboBox.h"

#include "support/DocumentFixture.h"
#include "support/TextTestFonts.h"
#include "support/WindowTesting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <cstdio>

namespace
{
// Given on the command line, this makes main() run the window instead of the test.
constexpr char kChildSwitch[] = "--font-preview-window";
// The limit applies to each wait separately, not to the whole test.
constexpr int kTimeoutMs = 60000;
constexpr float kPxPerMm = 6.0f;

// Draws the text's outline filled black, 10 mm in from the left.
class TextCanvas : public QWidget
{
public:
    // Not owned: the shape belongs to the document. While it is null the canvas stays plain white.
    TextShape* text = nullptr;

    // The fixed size keeps the layout from stretching the canvas, so the screenshots cut to it are
    // all of one size.
    explicit TextCanvas(QWidget* parent) : QWidget(parent) { setFixedSize(480, 200); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!text)
            return;
        // The outline is asked for at every paint, so a changed font shows at the next repaint
        // without the canvas being told.
        PathShape* outline = text->GetPath();
        if (!outline)
            return;
        const Rect2 box = outline->GetBounds();
        // Maps a vertex to canvas pixels: the bounds' left edge lands at x = 10 and their top at y
        // = 20, with y turned to grow downwards. A point 5 units right of and 5 below that corner
        // lands at (40, 50). Measuring from the bounds keeps the text in place when another font
        // changes its extent.
        auto map = [&](const Point2& local)
        {
            const Point2 p = outline->transform.Map(local);
            return QPointF(10 + (p.x - box.x) * kPxPerMm, 20 + (box.Top() - p.y) * kPxPerMm);
        };
        QPainterPath path;
        // A new subpath starts wherever a primitive does not begin at the vertex the last one
        // ended on. For 0-1, 1-2, 2-0, 3-4 that is at vertices 0 and 3; -1 makes the first
        // primitive start one too.
        qint32 previousEnd = -1;
        for (qsizetype i = 0; i < outline->PrimCount(); ++i)
        {
            const PathPrim& prim = outline->Prim(i);
            if (prim.start != previousEnd)
                path.moveTo(map(outline->Vertex(prim.start).Pos()));
            path.lineTo(map(outline->Vertex(prim.end).Pos()));
            previousEnd = prim.end;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // QPainterPath fills by the odd-even rule unless told otherwise, so the inner contours of
        // letters stay white.
        painter.drawPath(path);
    }
};

// The child process's side: builds the window, reports its geometry and then its state line by
// line, and runs until the test closes its input. It returns 2 if the fonts cannot be registered
// or the window does not appear.
int RunWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    QString error;
    if (!TextTestFonts::Register(error))
    {
        ReportToTest(QStringLiteral("ERROR ") + error);
        return 2;
    }
    AppPrefs prefs;
    prefs.DefaultFontName = QStringLiteral("DejaVu Sans");
    SetAppPrefs(&prefs);
    int code = 0;
    {
        // The inner block destroys the window and then the document while the preferences are
        // still installed; they are withdrawn only after it.
        DocumentFixture doc;
        auto* text = doc.Add(new TextShape);
        text->font = GetFontRegistry().FindSystem(QStringLiteral("DejaVu Sans"));
        text->H = 20.0f;
        text->SetText(QStringLiteral("Kerf"));

        QWidget window;
        window.setWindowTitle(QStringLiteral("Font preview"));
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new QTextOptions(&window);
        auto* canvas = new TextCanvas(&window);
        canvas->text = text;
        // The canvas above the bar: the list opens below, off the text.
        layout->addWidget(canvas);
        layout->addWidget(bar);
        bar->SetSelection(QList<Shape*>{text});
        window.show();
        if (!QTest::qWaitForWindowExposed(&window, 20000))
            return 2;
        auto* combo = bar->findChild<QKWFontComboBox*>(QStringLiteral("fcFont"));
        // The point lies 8 pixels in from the combo box's right edge at half its height, where the
        // drop-down arrow is. It is relative to the window; the test adds the window's place on
        // the screen.
        const QPoint arrow = combo->mapTo(&window, QPoint(combo->width() - 8, combo->height() / 2));
        const QPoint area = canvas->mapTo(&window, QPoint(0, 0));
        // The three geometry lines go out before the timer starts, so a test that has seen a STATE
        // line already has them all.
        ReportToTest(QStringLiteral("SIZE %1 %2").arg(window.width()).arg(window.height()));
        ReportToTest(QStringLiteral("ARROW %1 %2").arg(arrow.x()).arg(arrow.y()));
        ReportToTest(QStringLiteral("CANVAS %1 %2 %3 %4").arg(area.x()).arg(area.y()).arg(canvas->width()).arg(canvas->height()));
        // Empty at first, so the first tick always reports a state.
        QString last;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &window,
                         [&]
                         {
                             // The canvas gets no signal when the preview changes the shape's
                             // font, so it is repainted at every tick.
                             canvas->update();
                             // A report looks like "STATE 1 0 1 DejaVu_Sans": list open, undo
                             // steps, preview active, font. Spaces in the font name become
                             // underscores because the test splits the line at spaces.
                             const QString state =
                                 QStringLiteral("STATE %1 %2 %3 %4")
                                     .arg(combo->view()->isVisible() ? 1 : 0)
                                     .arg(GetUndoStack()->GetUndoNames().size())
                                     .arg(bar->PreviewActive() ? 1 : 0)
                                     .arg(QString(text->font.basename).replace(' ', '_'));
                             // Reporting changes only keeps the output short, and the test prints
                             // these lines when a wait fails.
                             if (state != last)
                                 ReportToTest(last = state);
                         });
        poll.start(50);
        // The test ends the window by closing the child's standard input, which makes app.exec()
        // return.
        QuitWhenInputCloses(app, &window);
        code = app.exec();
    }
    SetAppPrefs(nullptr);
    return code;
}

struct ChildState
{
    bool open = false;
    // -1 means no STATE line has arrived yet; the first wait of the test relies on it.
    int steps = -1;
    bool preview = false;
    QString font;
};
} // namespace

class TestFontPreviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void escapeRestoresTheText()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess child;
        child.setProcessEnvironment(home.Environment());
        // Error output goes straight through to the test's own, which leaves standard output to
        // the report lines.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch)});
        QVERIFY(child.waitForStarted(30000));
        // Runs on every way out, including the early return of a failed QVERIFY. Closing the input
        // lets the window quit by itself; it is killed only if it is still there after ten
        // seconds. Declared after the process, the guard acts before the QProcess is destroyed.
        auto guard = qScopeGuard(
            [&]
            {
                child.closeWriteChannel();
                if (!child.waitForFinished(10000))
                {
                    child.kill();
                    child.waitForFinished(10000);
                }
            });
        QStringList lines;
        ChildState state;
        // Waits at most 10 ms for output, then takes all complete lines. A line that has arrived
        // in part stays buffered for the next call. Every polling loop that looks at the state has
        // to call this, as nothing else updates it.
        auto read = [&]
        {
            child.waitForReadyRead(10);
            while (child.canReadLine())
            {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                lines.append(line);
                if (line.startsWith(QStringLiteral("STATE")))
                {
                    const QStringList f = line.split(' ');
                    state = {f.at(1) == u"1", f.at(2).toInt(), f.at(3) == u"1", f.at(4)};
                }
            }
        };
        // Number i of the first line starting with the key, counted from 1 after the key: for
        // "SIZE 500 300", field("SIZE", 2) is 300. A missing line or field gives no usable number,
        // -1 or 0.
        auto field = [&](const QString& key, int i)
        {
            for (const QString& l : lines)
                if (l.startsWith(key + ' '))
                    return l.section(' ', i, i).toInt();
            return -1;
        };
        QVERIFY2(PollUntil(
                     [&]
                     {
                         read();
                         // A child that has exited ends the wait as well, so a failed start does
                         // not use up the whole minute. The font check that follows then fails, as
                         // the state is still empty.
                         return state.steps >= 0 || child.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 qPrintable(lines.join('\n')));
        QCOMPARE(state.font, QStringLiteral("DejaVu_Sans"));
        const QSize size(field("SIZE", 1), field("SIZE", 2));
        QList<ShownWindow> shown;
        // Being exposed in the child does not mean the window is already found from outside, so
        // the search is repeated. The size tells it from other windows of the same process.
        QVERIFY(PollUntil(
            [&]
            {
                shown = VisibleWindows(child.processId());
                return FindWindow(shown, size.width(), size.height()) != nullptr;
            },
            kTimeoutMs));
        const ShownWindow w = *FindWindow(shown, size.width(), size.height());
        // The canvas in screen coordinates: the window's position plus the offset the child
        // reported.
        const QRect canvas(w.x + field("CANVAS", 1), w.y + field("CANVAS", 2), field("CANVAS", 3),
                           field("CANVAS", 4));
        // Takes a screenshot and returns the part showing the canvas, or a null image if there is
        // none. A copy goes to the system's temporary directory for looking at after a failure;
        // the old one is removed first because QFile::copy() does not overwrite.
        auto shot = [&](const QString& name)
        {
            const QString path = QDir(home.dir.path()).filePath(name);
            const QImage image = Screenshot(path);
            QFile::remove(QDir::temp().filePath(QStringLiteral("font-preview-") + name));
            QFile::copy(path, QDir::temp().filePath(QStringLiteral("font-preview-") + name));
            return image.isNull() ? image : image.copy(canvas);
        };
        // Counts the pixels darker than middle grey, which tells a drawn text from a blank canvas.
        auto ink = [](const QImage& image)
        {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            return n;
        };
        QImage first;
        // The reference picture is accepted only once more than 500 dark pixels are there. A blank
        // canvas taken as the reference would make the later comparisons meaningless.
        QVERIFY(PollUntil(
            [&]
            {
                read();
                first = shot(QStringLiteral("first.png"));
                return !first.isNull() && ink(first) > 500;
            },
            kTimeoutMs));

        // The keys go to the open list, which grabs the keyboard; the window
        // has the focus first so nothing else can take them.
        QVERIFY(FocusWindow(w.id));
        QByteArray out;
        const QPoint arrow(w.x + field("ARROW", 1), w.y + field("ARROW", 2));
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {"mousemove", QString::number(arrow.x()), QString::number(arrow.y()), "click", "1"}, out));
        QVERIFY2(PollUntil(
                     [&]
                     {
                         read();
                         return state.open && state.preview;
                     },
                     kTimeoutMs),
                 qPrintable(lines.join('\n')));
        for (int i = 0; i < 3; ++i)
            QVERIFY(RunTool(QStringLiteral("xdotool"), {"key", "Down"}, out));
        // One changed font is enough to go on; the wait does not ask for all three steps to have
        // been previewed.
        QVERIFY2(PollUntil(
                     [&]
                     {
                         read();
                         return state.font != QStringLiteral("DejaVu_Sans");
                     },
                     kTimeoutMs),
                 qPrintable(lines.join('\n')));
        QImage previewed;
        // The picture is waited for separately because update() merely schedules a repaint, so the
        // reported font can be ahead of the screen.
        QVERIFY(PollUntil(
            [&]
            {
                read();
                previewed = shot(QStringLiteral("previewed.png"));
                return !previewed.isNull() && ink(previewed) > 500 && previewed != first;
            },
            kTimeoutMs));

        QVERIFY(RunTool(QStringLiteral("xdotool"), {"key", "Escape"}, out));
        QVERIFY2(PollUntil(
                     [&]
                     {
                         read();
                         return !state.open && !state.preview && state.font == QStringLiteral("DejaVu_Sans");
                     },
                     kTimeoutMs),
                 qPrintable(lines.join('\n')));
        QImage last;
        // The pictures must match pixel for pixel, which shows that size and position came back
        // along with the font name.
        QVERIFY(PollUntil(
            [&]
            {
                read();
                last = shot(QStringLiteral("last.png"));
                return !last.isNull() && last == first;
            },
            kTimeoutMs));
        // Every change of the undo count is reported, so 0 here means that neither the preview nor
        // its cancelling left a step behind.
        QCOMPARE(state.steps, 0);
    }
};

int main(int argc, char** argv)
{
    // The switch is looked for before any application object exists: RunWindow() creates its own
    // QApplication, and a process may have just one. The test side opens no window and gets by
    // with a QCoreApplication.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], kChildSwitch) == 0)
            return RunWindow(argc, argv);
    QCoreApplication app(argc, argv);
    TestFontPreviewWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fontpreviewwindow.moc"
