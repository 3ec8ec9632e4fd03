// The File and Help menus of the program under a real X server. Ctrl+I
// opens "Import a file"; an SVG of two rectangles comes in centred on the
// view's centre (the view zoomed away from the bed first) as one step that
// one Ctrl+Z takes back; a project file imported into an empty design asks
// first, and its three answers open, import or do nothing; a file the
// reader leaves parts of out comes in after a box that says so; several files
// chosen at once all come in. Export writes SVG and DXF that rsvg-convert
// and ezdxf read back with the rectangles' outlines; Print writes, through
// the print dialog's file printer, a PDF that qpdf accepts and that shows
// the design at true size; New Window starts a second program on the same
// settings folder; About, the agreement and Help & Notes open their
// windows; the layer list follows the shapes through New and Open. A long
// import shows its progress dialog, the window painting on and opening its
// menu meanwhile, and its Cancel leaves the design as it was; so does the
// Open of a project of 100,000 shapes, which then draws them. A picture
// saved and opened again, and named on a fresh program's command line, is
// drawn as before; the title keeps its changed mark when the agreement
// viewer closes.

#include "support/AgreementFixture.h"
#include "support/Python.h"
#include "support/WindowTesting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <optional>

namespace
{
// The bound of a user's step: a window, dialog or menu shown or gone, a
// title changed, an area painted again, a small file read. Such a step took
// under 3 s in the sanitizer build beside a machine whose every processor
// also ran a busy loop (measured at a load of five times the processors);
// the bound is ten times that. Work that grows with its size is bounded by
// ScaledBoundMs from a calibration step instead.
constexpr int kTimeoutMs = 30000;

QString WindowName(const QString& id)
{
    QByteArray out;
    if (!RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}, out, 10000))
        return QString();
    return QString::fromUtf8(out).trimmed();
}

bool Focus(const ShownWindow& w)
{
    return Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), w.id});
}

bool Keys(const ShownWindow& w, const QStringList& keys)
{
    return Focus(w) &&
           Xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + keys);
}

bool Type(const ShownWindow& w, const QString& text)
{
    return Focus(w) && Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), text});
}

void KeepShot(const QImage& shot, const QString& name)
{
    const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
    if (!keep.isEmpty() && !shot.isNull())
        shot.save(keep + QLatin1Char('/') + name);
}

// The visible windows of the process whose title starts with `title`.
std::optional<ShownWindow> Titled(qint64 pid, const QString& title)
{
    for (const ShownWindow& w : VisibleWindows(pid))
        if (WindowName(w.id).startsWith(title))
            return w;
    return std::nullopt;
}

std::optional<ShownWindow> WaitTitled(qint64 pid, const QString& title, int timeoutMs = kTimeoutMs)
{
    std::optional<ShownWindow> found;
    PollUntil(
        [&]
        {
            found = Titled(pid, title);
            return found.has_value();
        },
        timeoutMs);
    return found;
}

// Gone for certain: xdotool ran and found no visible window of that title
// (a failed call does not count as gone).
bool WaitGone(qint64 pid, const QString& title, int timeoutMs = kTimeoutMs)
{
    return PollUntil(
        [&]
        {
            QByteArray out;
            int code = -1;
            // xdotool's search ends with 1 when it found nothing.
            return RunToolToEnd(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--all"),
                                 QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(pid), QStringLiteral("--name"),
                                 QStringLiteral("^") + QRegularExpression::escape(title)},
                                out, code, 10000) &&
                   code == 1;
        },
        timeoutMs);
}

// Pixels of a colour kind.
bool Reddish(QRgb c)
{
    return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 110;
}
bool Bluish(QRgb c)
{
    return qBlue(c) > 170 && qRed(c) < 110 && qGreen(c) < 110;
}

// The bounding box of the pixels inside `area` that `kind` accepts and that
// were not of that kind in `before` (a null image: every such pixel).
QRect Box(const QImage& shot, const QImage& before, const QRect& area, bool (*kind)(QRgb))
{
    QRect box;
    for (int y = qMax(0, area.top()); y <= qMin(shot.height() - 1, area.bottom()); ++y)
        for (int x = qMax(0, area.left()); x <= qMin(shot.width() - 1, area.right()); ++x)
            if (kind(shot.pixel(x, y)) && (before.isNull() || !kind(before.pixel(x, y))))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool Dark(QRgb c)
{
    return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60;
}

// The middle of the window, where the canvas lies: right of the tool bars,
// left of the docks, between the tool bar rows and the palette.
QRect CanvasArea(const ShownWindow& main)
{
    return QRect(main.x + 85, main.y + 130, main.width - 615, main.height - 200);
}

// The bed, by its dark border line.
QRect Bed(const QImage& shot, const ShownWindow& main)
{
    return Box(shot, QImage(), CanvasArea(main), Dark);
}

// The selected tab of the help dialog: the index of the bright run among
// the tab runs just below its top edge; -1 when no row shows the tabs.
int SelectedTab(const QImage& shot, const ShownWindow& dialog)
{
    for (int dy = 6; dy < 40; ++dy)
    {
        const int y = dialog.y + dy;
        QList<int> brightness;
        int start = -1;
        int sum = 0;
        for (int x = dialog.x; x < dialog.x + dialog.width; ++x)
        {
            const QRgb c = shot.pixel(x, y);
            const int v = (qRed(c) + qGreen(c) + qBlue(c)) / 3;
            if (v >= 225 && start < 0)
            {
                start = x;
                sum = 0;
            }
            if (v >= 225)
                sum += v;
            if ((v < 225 || x == dialog.x + dialog.width - 1) && start >= 0)
            {
                const int length = x - start;
                if (length >= 25 && length < 150)
                    brightness.append(sum / length);
                start = -1;
            }
        }
        if (brightness.size() >= 3)
        {
            int best = 0;
            for (int i = 1; i < brightness.size(); ++i)
                if (brightness[i] > brightness[best])
                    best = i;
            if (brightness[best] >= 250)
                return best;
        }
    }
    return -1;
}

bool WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Two 39 x 19 mm rectangles, 60 mm apart, drawn in red.
const QByteArray kTwoRects =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"20mm\" viewBox=\"0 0 100 20\">\n"
    "<rect x=\"0.5\" y=\"0.5\" width=\"39\" height=\"19\" fill=\"none\" stroke=\"#ff0000\" "
    "stroke-width=\"0.2\"/>\n"
    "<rect x=\"60.5\" y=\"0.5\" width=\"39\" height=\"19\" fill=\"none\" stroke=\"#ff0000\" "
    "stroke-width=\"0.2\"/>\n"
    "</svg>\n";

// The two rectangles of kTwoRects drawn: 39 + 21 + 39 across and 19 high.
bool TwoRectsDrawn(const QRect& box)
{
    return !box.isEmpty() && qAbs(double(box.width()) / box.height() - 99.0 / 19.0) < 0.5;
}

// The positions (mm, from the first) of the edges that a row through the
// middle of the ink crosses, and of those a column through its first tenth
// crosses, as rsvg-convert renders the file at 10 pixels per millimetre.
bool RenderedEdges(const QString& svg, QList<double>& across, QList<double>& down, QString& error)
{
    const QString png = svg + QStringLiteral(".png");
    QByteArray out;
    int code = -1;
    // A page larger than the drawing, with a margin: strokes on the
    // drawing's own border are not cut.
    if (!RunTool(QStringLiteral("rsvg-convert"),
                 {QStringLiteral("--dpi-x"), QStringLiteral("254"), QStringLiteral("--dpi-y"),
                  QStringLiteral("254"), QStringLiteral("--page-width"), QStringLiteral("200mm"),
                  QStringLiteral("--page-height"), QStringLiteral("100mm"), QStringLiteral("--left"),
                  QStringLiteral("10mm"), QStringLiteral("--top"), QStringLiteral("10mm"),
                  QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-o"), png, svg},
                 out, 30000, &code) ||
        code != 0)
    {
        error = QStringLiteral("rsvg-convert failed: ") + QString::fromUtf8(out);
        return false;
    }
    const QImage image(png);
    auto ink = [](QRgb c) { return qRed(c) < 200 || qGreen(c) < 200 || qBlue(c) < 200; };
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    if (box.isEmpty())
    {
        error = QStringLiteral("no ink");
        return false;
    }
    auto edges = [&](bool horizontal, int at)
    {
        QList<double> found;
        int start = -1;
        const int n = horizontal ? image.width() : image.height();
        for (int i = 0; i <= n; ++i)
        {
            const bool on = i < n && ink(horizontal ? image.pixel(i, at) : image.pixel(at, i));
            if (on && start < 0)
                start = i;
            if (!on && start >= 0)
            {
                found.append((start + i - 1) / 2.0 / 10.0);
                start = -1;
            }
        }
        const double first = found.isEmpty() ? 0.0 : found.first();
        for (double& v : found)
            v -= first;
        return found;
    };
    across = edges(true, box.center().y());
    down = edges(false, box.left() + box.width() / 10);
    return true;
}

bool Near(const QList<double>& got, const QList<double>& want, double tolerance)
{
    if (got.size() != want.size())
        return false;
    for (int i = 0; i < got.size(); ++i)
        if (qAbs(got[i] - want[i]) > tolerance)
            return false;
    return true;
}

QString Show(const QList<double>& values)
{
    QStringList parts;
    for (double v : values)
        parts.append(QString::number(v, 'f', 2));
    return parts.join(QLatin1Char(' '));
}

// The program with a settings folder of the test's.
struct Program
{
    TestHome home;
    QString settings;
    QProcess process;
    ShownWindow main;

    ~Program() { KillIfRunning(process); }
    QString Path(const QString& name) const { return home.dir.filePath(name); }
    // `files` are named on the command line after the settings folder.
    bool Start(const QStringList& files = {})
    {
        if (!home.Prepare())
            return false;
        settings = home.dir.filePath(QStringLiteral("settings"));
        if (!WriteReadySettings(settings))
            return false;
        if (!StartProgram(process, home.Environment(),
                          QStringList{QStringLiteral("--prefsdir"), settings} + files))
            return false;
        std::optional<ShownWindow> found;
        if (!PollUntil(
                [&]
                {
                    for (const ShownWindow& w : VisibleWindows(process.processId()))
                        if (w.width > 800 && WindowName(w.id).contains(QLatin1String("Bench GRBL")))
                            found = w;
                    return found.has_value() || process.state() != QProcess::Running;
                },
                kTimeoutMs + 30000) ||
            !found)
            return false;
        main = *found;
        // The start-up checks run once the window shows: give them a moment
        // by waiting for the canvas to be drawn.
        return PollUntil(
            [&]
            {
                const QImage shot = Screenshot(Path(QStringLiteral("start.png")));
                return !shot.isNull() && Bed(shot, main).width() > 300;
            },
            kTimeoutMs);
    }
    qint64 Pid() const { return process.processId(); }
    QImage Shot(const QString& name)
    {
        QImage shot = Screenshot(Path(name));
        KeepShot(shot, name);
        return shot;
    }
    // A screenshot once the screen stopped changing beyond the selection's
    // moving dashes: a closed dialog's area is repainted by the window
    // some time after it went.
    QImage Settled(const QString& name, int timeoutMs = kTimeoutMs)
    {
        QImage last = Shot(name);
        QImage shot;
        PollUntil(
            [&]
            {
                shot = Shot(name);
                if (shot.isNull() || last.isNull() || shot.size() != last.size())
                {
                    last = shot;
                    return false;
                }
                int changed = 0;
                for (int y = 0; y < shot.height() && changed < 3000; ++y)
                    for (int x = 0; x < shot.width(); ++x)
                        if (shot.pixel(x, y) != last.pixel(x, y))
                            ++changed;
                last = shot;
                return changed < 3000;
            },
            timeoutMs);
        return shot;
    }
    // What `w` shows now.
    QImage Look(const ShownWindow& w) { return ScreenArea(AreaOf(w), Path(QStringLiteral("look.png"))); }
    // What `w` shows once it painted itself; null if it did not in time.
    // A window just shown leaves the screen as it was, `beneath` (a
    // screenshot from before), until the busy program paints it.
    QImage PaintedLook(const ShownWindow& w, const QImage& beneath)
    {
        const QImage under = beneath.copy(AreaOf(w));
        QImage look;
        if (!PollUntil([&] { return MostlyDiffers(look = Look(w), under, 0.5); }, kTimeoutMs))
            return QImage();
        return look;
    }
    // Waits until the screen under the window that showed `look` at `gone`
    // no longer shows it: a red Cancel icon left there is no shape drawn.
    bool Repainted(const ShownWindow& gone, const QImage& look)
    {
        return WaitRepainted(AreaOf(gone), look, Path(QStringLiteral("repainted.png")), kTimeoutMs);
    }
    // Runs the file dialog titled `title` with the typed path (or paths:
    // the folder first, then the quoted names).
    // Why the last ChooseFile failed.
    QString failure;
    bool ChooseFile(const QString& title, const QStringList& typed)
    {
        std::optional<ShownWindow> dialog = WaitTitled(Pid(), title);
        if (!dialog)
        {
            failure = QStringLiteral("no window \"%1\" showed").arg(title);
            return false;
        }
        // The dialog's look before the last Return, for the wait below. Keys
        // reach a dialog before a loaded program painted it, so the look is
        // taken once the typing changed the screen there: until then it
        // shows the window beneath, as it will once the dialog went.
        QImage look;
        for (const QString& text : typed)
        {
            const QImage untyped = Look(*dialog);
            const bool entered = !untyped.isNull() && Focus(*dialog) &&
                                 Keys(*dialog, {QStringLiteral("ctrl+a")}) && Type(*dialog, text);
            if (!entered)
            {
                failure = QStringLiteral("typing into \"%1\" failed").arg(title);
                return false;
            }
            if (!PollUntil(
                    [&]
                    {
                        look = Look(*dialog);
                        return !look.isNull() && look != untyped;
                    },
                    kTimeoutMs))
            {
                failure = QStringLiteral("\"%1\" did not change as the name was typed").arg(title);
                return false;
            }
            if (!Keys(*dialog, {QStringLiteral("Return")}))
            {
                failure = QStringLiteral("Return could not be typed into \"%1\"").arg(title);
                return false;
            }
        }
        if (!WaitGone(Pid(), title))
        {
            failure = QStringLiteral("\"%1\" stayed open after the name was typed").arg(title);
            return false;
        }
        if (!Repainted(*dialog, look))
        {
            failure = QStringLiteral("the area of \"%1\" was not painted again").arg(title);
            return false;
        }
        return true;
    }
    bool Import(const QStringList& typed)
    {
        if (!Keys(main, {QStringLiteral("ctrl+i")}))
        {
            failure = QStringLiteral("Ctrl+I could not be typed");
            return false;
        }
        return ChooseFile(QStringLiteral("Import a file"), typed);
    }
    // Gives `keys` to the main window until the window `title` shows. A
    // cancelled read winds down a little after its dialog has gone, and a
    // file command is refused until then ("A file is still being read"); on
    // a loaded machine a read's progress may hold the keys for a moment.
    bool CommandShows(const QStringList& keys, const QString& title)
    {
        return PollUntil([&] { return Keys(main, keys) && WaitTitled(Pid(), title, 3000).has_value(); },
                         kTimeoutMs);
    }
    bool ImportOnceTheReadEnded(const QStringList& typed)
    {
        return CommandShows({QStringLiteral("ctrl+i")}, QStringLiteral("Import a file")) &&
               ChooseFile(QStringLiteral("Import a file"), typed);
    }
    // Alt+F opens the File menu while `besides` shows: a pop-up of many
    // entries just below the menu bar, light with dark text; Escape closes
    // it again.
    bool FileMenuOpens(const ShownWindow& besides, const QString& shotName)
    {
        if (!Keys(main, {QStringLiteral("alt+f")}))
        {
            failure = QStringLiteral("Alt+F could not be typed");
            return false;
        }
        std::optional<ShownWindow> menu;
        if (!PollUntil(
                [&]
                {
                    for (const ShownWindow& w : VisibleWindows(Pid()))
                        if (w.id != main.id && w.id != besides.id && w.height > 150 &&
                            qAbs(w.x - main.x) < 80 && w.y >= main.y && w.y < main.y + 80)
                            menu = w;
                    return menu.has_value();
                },
                kTimeoutMs))
        {
            failure = QStringLiteral("the File menu did not open during the read");
            return false;
        }
        // A loaded machine maps the pop-up before it has painted all its
        // entries: look again until the text shows or the time runs out.
        int light = 0;
        int dark = 0;
        const int area = (menu->width - 4) * (menu->height - 4);
        const bool painted = PollUntil(
            [&]
            {
                const QImage menuShot = Shot(shotName);
                if (menuShot.isNull())
                    return false;
                light = 0;
                dark = 0;
                for (int y = menu->y + 2; y < menu->y + menu->height - 2; ++y)
                    for (int x = menu->x + 2; x < menu->x + menu->width - 2; ++x)
                    {
                        const QRgb c = menuShot.pixel(x, y);
                        const int v = (qRed(c) + qGreen(c) + qBlue(c)) / 3;
                        light += v > 200;
                        dark += v < 90;
                    }
                return light > area / 2 && dark > area / 100;
            },
            kTimeoutMs);
        if (!painted)
        {
            failure = QStringLiteral("menu %1x%2: %3 light, %4 dark pixels")
                          .arg(menu->width)
                          .arg(menu->height)
                          .arg(light)
                          .arg(dark);
            return false;
        }
        if (!Xdo({QStringLiteral("key"), QStringLiteral("Escape")}))
        {
            failure = QStringLiteral("Escape could not be typed");
            return false;
        }
        const bool closed = PollUntil(
            [&]
            {
                // The main window at least shows: an empty list is a failed search.
                const QList<ShownWindow> shown = VisibleWindows(Pid());
                bool open = shown.isEmpty();
                for (const ShownWindow& w : shown)
                    open = open || w.id == menu->id;
                return !open;
            },
            kTimeoutMs);
        if (!closed)
            failure = QStringLiteral("the File menu stayed open");
        return closed;
    }
    // The layer list's rows while it is empty: the tallest white run down
    // the middle of the right-hand dock column, as wide as the white
    // reaches across its middle row, so that the swatch and fields below
    // the list stay outside whatever the fonts make of the dock.
    QRect LayerList()
    {
        const QImage shot = Settled(QStringLiteral("layer-list.png"));
        if (shot.isNull())
            return QRect();
        const int x = main.x + main.width - 250;
        auto white = [&](int px, int py) { return (shot.pixel(px, py) & 0xFFFFFF) == 0xFFFFFF; };
        int bestTop = 0;
        int bestLength = 0;
        for (int y = main.y + 60, run = 0; y < main.y + main.height / 2; ++y)
        {
            run = white(x, y) ? run + 1 : 0;
            if (run > bestLength)
            {
                bestLength = run;
                bestTop = y - run + 1;
            }
        }
        if (bestLength < 40)
            return QRect();
        const int middle = bestTop + bestLength / 2;
        int left = x;
        int right = x;
        while (left > main.x && white(left - 1, middle))
            --left;
        while (right < main.x + main.width - 1 && white(right + 1, middle))
            ++right;
        return QRect(left, bestTop, right - left + 1, bestLength).adjusted(2, 2, -2, -2);
    }
};
} // namespace

class TestFileCommandsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run"); }

    void importComesInCentredAsOneStep()
    {
        Program program;
        QVERIFY2(program.Start(), "the program did not come up");
        const QString svg = program.Path(QStringLiteral("two-rects.svg"));
        QVERIFY(WriteFile(svg, kTwoRects));

        // The view starts on the whole work area, centred: the bed's centre
        // is the view's centre. Zooming out about a point near the upper
        // left corner moves the bed away from it.
        QImage shot = program.Settled(QStringLiteral("import-0.png"));
        const QRect canvas = CanvasArea(program.main);
        const QRect startBed = Bed(shot, program.main);
        QVERIFY(startBed.width() > 300);
        const QPoint viewCentre = startBed.center();
        const QPoint aim(startBed.left() + 20, startBed.top() + 20);
        QVERIFY(Xdo({QStringLiteral("mousemove"), QString::number(aim.x()), QString::number(aim.y())}));
        for (int i = 0; i < 3; ++i)
            QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("5")}));
        QRect bed;
        PollUntil(
            [&]
            {
                shot = program.Settled(QStringLiteral("import-1.png"));
                bed = Bed(shot, program.main);
                return !bed.isEmpty() && bed.width() < startBed.width() * 0.9;
            },
            kTimeoutMs);
        QVERIFY2(!bed.isEmpty() && bed.width() < startBed.width() * 0.9, "the view did not zoom out");
        const QImage before = shot;
        QVERIFY2((bed.center() - viewCentre).manhattanLength() > 60, "the view's centre stayed on the bed's");

        QVERIFY2(program.Import({svg}), qPrintable(program.failure));
        // A loaded machine may show a frame before both are in: look until
        // their shape shows.
        QRect red;
        PollUntil(
            [&]
            {
                shot = program.Settled(QStringLiteral("import-2.png"));
                red = Box(shot, before, canvas, Reddish);
                return TwoRectsDrawn(red);
            },
            kTimeoutMs);
        QVERIFY2(TwoRectsDrawn(red), qPrintable(QStringLiteral("red drawn over %1 x %2 at (%3, %4)")
                                                    .arg(red.width())
                                                    .arg(red.height())
                                                    .arg(red.left())
                                                    .arg(red.top())));
        // Centred on the view's centre, not the bed's.
        QVERIFY2(qAbs(red.center().x() - viewCentre.x()) <= 4 && qAbs(red.center().y() - viewCentre.y()) <= 4,
                 qPrintable(QStringLiteral("drawn about (%1, %2), view centre (%3, %4)")
                                .arg(red.center().x())
                                .arg(red.center().y())
                                .arg(viewCentre.x())
                                .arg(viewCentre.y())));
        // The vertical edges: columns with red between the top and bottom
        // edges (dashed while selected, so the whole height counts).
        int edges = 0;
        bool inEdge = false;
        for (int x = red.left(); x <= red.right(); ++x)
        {
            bool any = false;
            for (int y = red.top() + 4; y <= red.bottom() - 4 && !any; ++y)
                any = Reddish(shot.pixel(x, y)) && !Reddish(before.pixel(x, y));
            if (any && !inEdge)
                ++edges;
            inEdge = any;
        }
        QCOMPARE(edges, 4);

        // One Undo takes the whole import back.
        QVERIFY(Keys(program.main, {QStringLiteral("Escape"), QStringLiteral("ctrl+z")}));
        QVERIFY2(PollUntil(
                     [&]
                     {
                         shot = program.Settled(QStringLiteral("import-3.png"));
                         return Box(shot, before, canvas, Reddish).isEmpty();
                     },
                     kTimeoutMs),
                 "the rectangles stayed after one Undo");
    }

    // A file of which the reader leaves something out (groups nested past
    // its bound, beside the two rectangles) comes in with what it could
    // read, after the box "Import warnings:" that says what was left out;
    // Return closes the box.
    void partsLeftOutAreTold()
    {
        Program program;
        QVERIFY2(program.Start(), "the program did not come up");
        QByteArray nested = kTwoRects;
        nested.insert(nested.lastIndexOf("</svg>"),
                      QByteArray("<g>").repeated(300) +
                          "<rect width=\"5\" height=\"5\" stroke=\"#ff0000\"/>" +
                          QByteArray("</g>").repeated(300) + "\n");
        const QString svg = program.Path(QStringLiteral("nested.svg"));
        QVERIFY(WriteFile(svg, nested));
        const QImage before = program.Settled(QStringLiteral("left-out-0.png"));
        const QRect canvas = CanvasArea(program.main);

        QVERIFY2(program.Import({svg}), qPrintable(program.failure));
        std::optional<ShownWindow> box = WaitTitled(program.Pid(), QStringLiteral("Import warnings:"));
        QVERIFY2(box, "no box told what was left out");
        const QImage look = program.PaintedLook(*box, before);
        QVERIFY2(!look.isNull(), "the box was not painted");
        KeepShot(look, QStringLiteral("left-out-box.png"));
        // Text on the box's light face: its message and button.
        int dark = 0;
        for (int y = 0; y < look.height(); ++y)
            for (int x = 0; x < look.width(); ++x)
                dark += Dark(look.pixel(x, y));
        QVERIFY2(dark > 200, qPrintable(QStringLiteral("%1 dark pixels in the box").arg(dark)));
        QVERIFY(Keys(*box, {QStringLiteral("Return")}));
        QVERIFY(WaitGone(program.Pid(), QStringLiteral("Import warnings:")));
        QVERIFY2(program.Repainted(*box, look), "the box's area was not painted again");
        QImage shot;
        QRect red;
        PollUntil(
            [&]
            {
                shot = program.Settled(QStringLiteral("left-out-1.png"));
                red = Box(shot, before, canvas, Reddish);
                return TwoRectsDrawn(red);
            },
            kTimeoutMs);
        QVERIFY2(TwoRectsDrawn(red),
                 qPrintable(QStringLiteral("red drawn over %1 x %2").arg(red.width()).arg(red.height())));
    }

    void aProjectFileAsksFirst()
    {
        Program program;
        QVERIFY2(program.Start(), "the program did not come up");
        const QString svg = program.Path(QStringLiteral("two-rects.svg"));
        const QString project = program.Path(QStringLiteral("rects-project.kwrk2"));
        QVERIFY(WriteFile(svg, kTwoRects));
        // A project of the two rectangles, saved by the program itself.
        QVERIFY2(program.Import({svg}), qPrintable(program.failure));
        QVERIFY(program.CommandShows({QStringLiteral("ctrl+shift+s")}, QStringLiteral("Save Project")));
        QVERIFY2(program.ChooseFile(QStringLiteral("Save Project"), {project}), qPrintable(program.failure));
        QVERIFY(PollUntil([&] { return QFileInfo(project).size() > 0; }, kTimeoutMs));
        QVERIFY(Keys(program.main, {QStringLiteral("ctrl+n")}));
        QVERIFY(PollUntil([&] { return WindowName(program.main.id).startsWith(QLatin1String("<untitled>")); },
                          kTimeoutMs));
        const QImage empty = program.Settled(QStringLiteral("project-0.png"));
        const QRect canvas = CanvasArea(program.main);

        struct Answer
        {
            const char* key;
            bool drawn;
            bool opened;
        };
        // "&Cancel" (Escape closes the box: the third button), "&Import",
        // then, in a new design, "&Open".
        for (const Answer& answer : {Answer{"Escape", false, false}, Answer{"alt+i", true, false}})
        {
            QVERIFY(Keys(program.main, {QStringLiteral("ctrl+i")}));
            QVERIFY2(program.ChooseFile(QStringLiteral("Import a file"), {project}),
                     qPrintable(program.failure));
            std::optional<ShownWindow> box =
                WaitTitled(program.Pid(), QStringLiteral("Import Kerfwerks Project?"));
            QVERIFY2(box, "no question about the project file");
            const QImage look = program.PaintedLook(*box, empty);
            QVERIFY2(!look.isNull(), "the question was not painted");
            QVERIFY(Keys(*box, {QString::fromLatin1(answer.key)}));
            QVERIFY(WaitGone(program.Pid(), QStringLiteral("Import Kerfwerks Project?")));
            QVERIFY2(program.Repainted(*box, look), "the question's area was not painted again");
            QImage shot;
            const bool drawn = PollUntil(
                [&]
                {
                    shot = program.Settled(QStringLiteral("project-1.png"));
                    return TwoRectsDrawn(Box(shot, empty, canvas, Reddish));
                },
                answer.drawn ? kTimeoutMs : 3000);
            QCOMPARE(drawn, answer.drawn);
            QVERIFY(WindowName(program.main.id).startsWith(QLatin1String("<untitled>")));
        }
        QVERIFY(Keys(program.main, {QStringLiteral("ctrl+n")}));
        std::optional<ShownWindow> save = WaitTitled(program.Pid(), QStringLiteral("Save Project?"));
        QVERIFY(save);
        QVERIFY(Keys(*save, {QStringLiteral("alt+d")}));
        QVERIFY(WaitGone(program.Pid(), QStringLiteral("Save Project?")));
        QVERIFY(Keys(program.main, {QStringLiteral("ctrl+i")}));
        QVERIFY2(program.ChooseFile(QStringLiteral("Import a file"), {project}), qPrintable(program.failure));
        std::optional<ShownWindow> box =
            WaitTitled(program.Pid(), QStringLiteral("Import Kerfwerks Project?"));
        QVERIFY(box);
        QVERIFY(Keys(*box, {QStringLiteral("alt+o")}));
        // Opened: the window is named after the project.
        QVERIFY2(PollUntil([&]
                           { return WindowName(program.main.id).startsWith(QLatin1String("rects-project")); },
                           kTimeoutMs),
                 qPrintable(WindowName(program.main.id)));
    }

    void severalFilesComeInTogether()
    {
        Program program;
        QVERIFY2(program.Start(), "the program did not come up");
        const QString folder = program.Path(QStringLiteral("pair"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(
            WriteFile(folder + QStringLiteral("/wide.svg"),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80mm\" height=\"10mm\" "
                      "viewBox=\"0 0 80 10\"><rect x=\"1\" y=\"1\" width=\"78\" height=\"8\" fill=\"none\" "
                      "stroke=\"#ff0000\" stroke-width=\"0.2\"/></svg>\n"));
        QVERIFY(
            WriteFile(folder + QStringLiteral("/tall.svg"),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" height=\"80mm\" "
                      "viewBox=\"0 0 10 80\"><rect x=\"1\" y=\"1\" width=\"8\" height=\"78\" fill=\"none\" "
                      "stroke=\"#0000ff\" stroke-width=\"0.2\"/></svg>\n"));
        const QImage before = program.Settled(QStringLiteral("several-0.png"));
        const QRect canvas = CanvasArea(program.main);
        const QPoint viewCentre = Bed(before, program.main).center();
        QVERIFY2(program.Import({folder, QStringLiteral("\"wide.svg\" \"tall.svg\"")}),
                 qPrintable(program.failure));
        QImage shot;
        QRect red;
        QRect blue;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         shot = program.Settled(QStringLiteral("several-1.png"));
                         red = Box(shot, before, canvas, Reddish);
                         blue = Box(shot, before, canvas, Bluish);
                         // A wide and a tall shape, both whole.
                         return !red.isEmpty() && !blue.isEmpty() && red.width() > red.height() * 4 &&
                                blue.height() > blue.width() * 4;
                     },
                     kTimeoutMs),
                 qPrintable(QStringLiteral("not both files came in: red %1 x %2, blue %3 x %4")
                                .arg(red.width())
                                .arg(red.height())
                                .arg(blue.width())
                                .arg(blue.height())));
        // Each on the view's centre: the two cross.
        QVERIFY((red.center() - blue.center()).manhattanLength() <= 6);
        QVERIFY((red.center() - viewCentre).manhattanLength() <= 8);
    }

    void exportAndPrintReadBack()
    {
        Program program;
        QVERIFY2(program.Start(), "the program did not come up");
        const QString svg = program.Path(QStringLiteral("two-rects.svg"));
        QVERIFY(WriteFile(svg, kTwoRects));
        QVERIFY2(program.Import({svg}), qPrintable(program.failure));

        // The imported rectangles are selected: Alt+X exports them.
        const QString outSvg = program.Path(QStringLiteral("out.svg"));
        const QString outDxf = program.Path(QStringLiteral("out.dxf"));
        for (const QString& out : {outSvg, outDxf})
        {
            QVERIFY(Keys(program.main, {QStringLiteral("alt+x")}));
            QVERIFY2(program.ChooseFile(QStringLiteral("Export selected vectors to file"), {out}),
                     qPrintable(program.failure));
            QVERIFY2(PollUntil([&] { return QFileInfo(out).size() > 0; }, kTimeoutMs), qPrintable(out));
        }
        // The same outlines as the file that came in.
        QList<double> wantAcross;
        QList<double> wantDown;
        QString error;
        QVERIFY2(RenderedEdges(svg, wantAcross, wantDown, error), qPrintable(error));
        QVERIFY2(Near(wantAcross, {0.0, 39.0, 60.0, 99.0}, 0.3), qPrintable(Show(wantAcross)));
        QList<double> across;
        QList<double> down;
        QVERIFY2(RenderedEdges(outSvg, across, down, error), qPrintable(error));
        QVERIFY2(Near(across, wantAcross, 0.3),
                 qPrintable(Show(across) + QStringLiteral(" / ") + Show(wantAcross)));
        QVERIFY2(Near(down, wantDown, 0.3), qPrintable(Show(down) + QStringLiteral(" / ") + Show(wantDown)));

        QByteArray out;
        QVERIFY2(
            RunPython(QStringLiteral("import sys, ezdxf\nfrom ezdxf import bbox\n"
                                     "doc = ezdxf.readfile(sys.argv[1] if len(sys.argv) > 1 else '%1')\n"
                                     "boxes = sorted((round(b.extmin.x, 2), round(b.extmin.y, 2), "
                                     "round(b.extmax.x - b.extmin.x, 2), round(b.extmax.y - b.extmin.y, 2)) "
                                     "for b in (bbox.extents([e]) for e in doc.modelspace()))\n"
                                     "x0 = boxes[0][0]\ny0 = boxes[0][1]\n"
                                     "print(' '.join('%.1f,%.1f,%.1f,%.1f' % (x - x0, y - y0, w, h) "
                                     "for x, y, w, h in boxes))")
                          .arg(outDxf),
                      QByteArray(), out, error),
            qPrintable(error));
        QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("0.0,0.0,39.0,19.0 60.0,0.0,39.0,19.0"));

        // Print, to the print dialog's file printer: a page qpdf accepts,
        // the design on it at its true size (99 x 19 mm).
        const QString pdf = program.home.Home() + QStringLiteral("/print.pdf");
        QVERIFY(Keys(program.main, {QStringLiteral("ctrl+p")}));
        std::optional<ShownWindow> dialog = WaitTitled(program.Pid(), QStringLiteral("Print your design"));
        QVERIFY2(dialog, "no print dialog");
        QVERIFY(program.Shot(QStringLiteral("print-dialog.png")).width() > 0);
        QVERIFY(Keys(*dialog, {QStringLiteral("Return")}));
        QVERIFY(WaitGone(program.Pid(), QStringLiteral("Print your design")));
        QVERIFY2(PollUntil([&] { return QFileInfo(pdf).size() > 0; }, kTimeoutMs), qPrintable(pdf));
        int code = -1;
        QVERIFY(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, out, 30000, &code));
        QVERIFY2(code == 0, out.constData());
        const QString page = program.Path(QStringLiteral("page"));
        QVERIFY(RunTool(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-png"),
                         QStringLiteral("-singlefile"), pdf, page},
                        out, 60000, &code));
        QVERIFY2(code == 0, out.constData());
        const QImage printed(page + QStringLiteral(".png"));
        QVERIFY(!printed.isNull());
        const QRect ink = Box(printed, QImage(), printed.rect(),
                              [](QRgb c) { return qRed(c) < 245 || qGreen(c) < 245 || qBlue(c) < 245; });
        // 10 pixels per millimetre; the line is a pixel or two wide.
        QVERIFY2(qAbs(ink.width() - 990) <= 6 && qAbs(ink.height() - 190) <= 6,
                 qPrintable(QStringLiteral("%1 x %2").arg(ink.width()).arg(ink.height())));
    }

    void newWindowStartsASecondProgram()
    {
        Program program;
        QVERIFY2(program.Start(), "the program did not come up");
        QVERIFY(
            Keys(program.main, {QStringLiteral("alt+f"), QStringLiteral("Down"), QStringLiteral("Return")}));
        // The second program: started detached, found by its command line.
        qint64 second = 0;
        QStringList arguments;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
                         {
                             bool number = false;
                             const qint64 pid = entry.toLongLong(&number);
                             if (!number || pid == program.Pid())
                                 continue;
                             QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
                             if (!cmdline.open(QIODevice::ReadOnly))
                                 continue;
                             const QList<QByteArray> words = cmdline.readAll().split('\0');
                             QStringList list;
                             for (const QByteArray& w : words)
                                 if (!w.isEmpty())
                                     list.append(QString::fromLocal8Bit(w));
                             if (list.contains(program.settings) &&
                                 list.contains(QStringLiteral("--forcenew")) &&
                                 list.first() == ProgramPath())
                             {
                                 second = pid;
                                 arguments = list.mid(1);
                                 return true;
                             }
                         }
                         return false;
                     },
                     kTimeoutMs),
                 "no second program");
        auto guard = qScopeGuard(
            [&]
            {
                if (second > 0)
                    ::kill(pid_t(second), SIGKILL);
            });
        QVERIFY2(arguments == (QStringList{QStringLiteral("--forcenew"), QStringLiteral("--prefsdir"),
                                           QDir(program.settings).canonicalPath()}),
                 qPrintable(arguments.join(QLatin1Char(' '))));
        // Its window comes up on the same device.
        QVERIFY2(PollUntil(
                     [&]
                     {
                         for (const ShownWindow& w : VisibleWindows(second))
                             if (WindowName(w.id).contains(QLatin1String("Bench GRBL")))
                                 return true;
                         return false;
                     },
                     kTimeoutMs + 30000),
                 "the second program shows no window");
        QCOMPARE(::kill(pid_t(second), SIGTERM), 0);
        QVERIFY(PollUntil([&] { return ::kill(pid_t(second), 0) != 0; }, kTimeoutMs));
        second = 0;
    }

    void helpMenuWindows()
    {
        Program program;
        QVERIFY2(program.Start(), "the program did not come up");
        struct Entry
        {
            QStringList keys;
            const char* title;
            int tab; // the help dialog's page; -1 for another window
        };
        const QList<Entry> entries{
            {{QStringLiteral("alt+h"), QStringLiteral("Return")}, "Help and Notes", 2},
            {{QStringLiteral("alt+h"), QStringLiteral("Down"), QStringLiteral("Return")},
             "End User License Agreement",
             -1},
            {{QStringLiteral("alt+h"), QStringLiteral("h")}, "Help and Notes", 1},
        };
        for (const Entry& entry : entries)
        {
            QVERIFY(Keys(program.main, entry.keys));
            std::optional<ShownWindow> window = WaitTitled(program.Pid(), QString::fromLatin1(entry.title));
            QVERIFY2(window, entry.title);
            if (entry.tab >= 0)
            {
                int tab = -1;
                PollUntil(
                    [&]
                    {
                        tab =
                            SelectedTab(program.Shot(QStringLiteral("help-%1.png").arg(entry.tab)), *window);
                        return tab == entry.tab;
                    },
                    kTimeoutMs);
                QCOMPARE(tab, entry.tab);
            }
            QVERIFY(Keys(*window, {QStringLiteral("Escape")}));
            QVERIFY(WaitGone(program.Pid(), QString::fromLatin1(entry.title)));
        }
    }

    void cancelledImportLeavesTheDesign()
    {
        Program program;
        QVERIFY2(program.Start(), "the program did not come up");
        // Short red strokes all over the bed: a read of some seconds.
        QByteArray big = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300mm\" height=\"200mm\" "
                         "viewBox=\"0 0 300 200\">\n";
        for (int i = 0; i < 200000; ++i)
            big += "<path fill=\"none\" stroke=\"#ff0000\" stroke-width=\"0.2\" d=\"M" +
                   QByteArray::number(i % 290) + ' ' + QByteArray::number((i / 290) % 190) +
                   " l3 2 1 4 -2 1z\"/>\n";
        big += "</svg>\n";
        const QString large = program.Path(QStringLiteral("many-strokes.svg"));
        const QString small = program.Path(QStringLiteral("two-rects.svg"));
        QVERIFY(WriteFile(large, big));
        QVERIFY(WriteFile(small, kTwoRects));
        const QImage before = program.Settled(QStringLiteral("cancel-0.png"));
        const QString title = WindowName(program.main.id);
        QVERIFY(!title.isEmpty());
        const QRect canvas = CanvasArea(program.main);

        QVERIFY2(program.Import({large}), qPrintable(program.failure));
        std::optional<ShownWindow> progress = WaitTitled(program.Pid(), QStringLiteral("Reading File"));
        QVERIFY2(progress, "no progress dialog for the long read");
        // The window thread paints on while the worker reads: the bar grows.
        const QRect box(progress->x, progress->y, progress->width, progress->height);
        const QImage first = program.Shot(QStringLiteral("cancel-1.png")).copy(box);
        QVERIFY(!first.isNull());
        QImage later;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         later = program.Shot(QStringLiteral("cancel-2.png")).copy(box);
                         return !later.isNull() && later != first;
                     },
                     kTimeoutMs),
                 "the progress dialog did not change while the file was read");
        // The window takes input meanwhile: its File menu opens and closes.
        QVERIFY2(program.FileMenuOpens(*progress, QStringLiteral("cancel-menu.png")),
                 qPrintable(program.failure));
        QVERIFY2(Titled(program.Pid(), QStringLiteral("Reading File")), "the read ended before its Cancel");
        const QImage look = program.Look(*progress);
        QVERIFY(Keys(*progress, {QStringLiteral("Escape")}));
        QVERIFY(WaitGone(program.Pid(), QStringLiteral("Reading File")));
        QVERIFY2(program.Repainted(*progress, look), "the progress dialog's area was not painted again");

        // Nothing came in: no red on the canvas, the title unmodified.
        const QImage after = program.Settled(QStringLiteral("cancel-3.png"));
        QVERIFY2(Box(after, before, canvas, Reddish).isEmpty(), "shapes of the cancelled read were drawn");
        QCOMPARE(WindowName(program.main.id), title);
        // The window takes input again and imports what it is given.
        QVERIFY2(program.ImportOnceTheReadEnded({small}), qPrintable(program.failure));
        QVERIFY2(PollUntil(
                     [&] {
                         return !Box(program.Settled(QStringLiteral("cancel-4.png")), before, canvas, Reddish)
                                     .isEmpty();
                     },
                     kTimeoutMs),
                 "the import after the cancel drew nothing");
        QVERIFY(
            PollUntil([&] { return WindowName(program.main.id).contains(QLatin1String(" *")); }, kTimeoutMs));
    }

    // A project of 100,000 shapes opens on the worker: the "Reading File"
    // dialog shows, the File menu opens meanwhile, then the shapes are drawn
    // and the window is named after the project. Opened again and cancelled,
    // it leaves a new, empty design. The waits for the read and the drawing
    // are bounded from the open of a tenth of the boxes, timed first.
    void bigProjectOpensWhileTheWindowWorks()
    {
        Program program;
        QVERIFY2(program.Start(), "the program did not come up");
        // Small red boxes all over the bed, on the red layer, row by row.
        auto boxes = [](int count)
        {
            QByteArray text =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KerfwerksProject AppVersion=\"2.0.03\" "
                "FormatVersion=\"0\" MirrorX=\"False\" MirrorY=\"False\">\n";
            for (int i = 0; i < count; ++i)
                text += "<Shape Type=\"Rect\" LayerIndex=\"2\" W=\"1.5\" H=\"1\" Cr=\"0\"><XForm>1 0 0 1 " +
                        QByteArray::number(5 + i % 290) + ' ' + QByteArray::number(5 + (i / 290) % 190) +
                        "</XForm></Shape>\n";
            return text + "</KerfwerksProject>\n";
        };
        constexpr int kBoxes = 100000;
        constexpr int kCalibrationBoxes = kBoxes / 10;
        const QString large = program.Path(QStringLiteral("many-boxes.kwrk"));
        const QString few = program.Path(QStringLiteral("few-boxes.kwrk"));
        QVERIFY(WriteFile(large, boxes(kBoxes)));
        QVERIFY(WriteFile(few, boxes(kCalibrationBoxes)));
        const QImage before = program.Settled(QStringLiteral("open-0.png"));
        const QRect canvas = CanvasArea(program.main);

        // The calibration: the tenth opened and drawn, timed from the file
        // chosen (its 35 rows of boxes are a band across the bed).
        QVERIFY(Keys(program.main, {QStringLiteral("ctrl+o")}));
        QVERIFY2(program.ChooseFile(QStringLiteral("Open Project"), {few}), qPrintable(program.failure));
        QElapsedTimer calibration;
        calibration.start();
        QVERIFY2(PollUntil(
                     [&]
                     {
                         const QRect band =
                             Box(program.Settled(QStringLiteral("open-few.png")), before, canvas, Reddish);
                         return band.width() > 200 && band.height() > 20;
                     },
                     kTimeoutMs),
                 "the calibration's shapes were not drawn");
        QVERIFY(PollUntil([&] { return WindowName(program.main.id).startsWith(QLatin1String("few-boxes")); },
                          kTimeoutMs));
        const int workMs = ScaledBoundMs(calibration.elapsed(), double(kBoxes) / kCalibrationBoxes, kTimeoutMs);
        qInfo("the read and the drawing of %d boxes are bounded by %d ms", kBoxes, workMs);

        QVERIFY(Keys(program.main, {QStringLiteral("ctrl+o")}));
        QVERIFY2(program.ChooseFile(QStringLiteral("Open Project"), {large}), qPrintable(program.failure));
        std::optional<ShownWindow> progress = WaitTitled(program.Pid(), QStringLiteral("Reading File"));
        QVERIFY2(progress, "no progress dialog for the project's read");
        program.Shot(QStringLiteral("open-1.png"));
        QVERIFY2(program.FileMenuOpens(*progress, QStringLiteral("open-menu.png")),
                 qPrintable(program.failure));
        QVERIFY2(Titled(program.Pid(), QStringLiteral("Reading File")),
                 "the read ended before the menu closed");
        QVERIFY(WaitGone(program.Pid(), QStringLiteral("Reading File"), workMs));
        QVERIFY2(PollUntil([&]
                           { return WindowName(program.main.id).startsWith(QLatin1String("many-boxes")); },
                           workMs),
                 qPrintable(WindowName(program.main.id)));
        QRect drawn;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         drawn = Box(program.Settled(QStringLiteral("open-2.png"), workMs), before, canvas,
                                     Reddish);
                         return drawn.width() > 200 && drawn.height() > 100;
                     },
                     workMs),
                 "the project's shapes were not drawn");

        // Again, cancelled: a new design, nothing drawn.
        QVERIFY(Keys(program.main, {QStringLiteral("ctrl+o")}));
        QVERIFY2(program.ChooseFile(QStringLiteral("Open Project"), {large}), qPrintable(program.failure));
        progress = WaitTitled(program.Pid(), QStringLiteral("Reading File"));
        QVERIFY2(progress, "no progress dialog for the second read");
        // The read shows the empty design meanwhile, as before the first.
        const QImage look = program.PaintedLook(*progress, before);
        QVERIFY2(!look.isNull(), "the progress dialog of the second read was not painted");
        QVERIFY(Keys(*progress, {QStringLiteral("Escape")}));
        QVERIFY(WaitGone(program.Pid(), QStringLiteral("Reading File")));
        QVERIFY2(program.Repainted(*progress, look), "the progress dialog's area was not painted again");
        QVERIFY2(PollUntil([&]
                           { return WindowName(program.main.id).startsWith(QLatin1String("<untitled>")); },
                           kTimeoutMs),
                 qPrintable(WindowName(program.main.id)));
        QVERIFY2(PollUntil(
                     [&] {
                         return Box(program.Settled(QStringLiteral("open-3.png")), before, canvas, Reddish)
                             .isEmpty();
                     },
                     kTimeoutMs),
                 "shapes of the cancelled open were drawn");
    }

    // A picture imported, saved, and opened again after New is drawn where
    // it was, as it was; so it is in a fresh program given the file on its
    // command line.
    void pictureDrawnAfterOpen()
    {
        QString project;
        QRect shown; // the picture's dark pixels before the save
        QRect bed;   // the bed then
        QImage saved;
        {
            Program program;
            QVERIFY2(program.Start(), "the program did not come up");
            // 60 x 30 mm of black at 5 pixels per millimetre.
            QImage picture(300, 150, QImage::Format_RGB32);
            picture.fill(Qt::black);
            picture.setDotsPerMeterX(5000);
            picture.setDotsPerMeterY(5000);
            const QString png = program.Path(QStringLiteral("black.png"));
            QVERIFY(picture.save(png, "PNG"));
            project = program.Path(QStringLiteral("picture.kwrk2"));
            const QImage before = program.Settled(QStringLiteral("picture-0.png"));
            const QRect canvas = CanvasArea(program.main);
            bed = Bed(before, program.main);

            QVERIFY(program.Import({png}));
            QVERIFY2(PollUntil(
                         [&]
                         {
                             saved = program.Settled(QStringLiteral("picture-1.png"));
                             shown = Box(saved, before, canvas, Dark);
                             return shown.width() > 40;
                         },
                         kTimeoutMs),
                     "the imported picture was not drawn");
            // Without the selection's handles (a click on the empty bed):
            // the picture alone, 60 x 30.
            const QPoint empty = bed.topLeft() + QPoint(30, 30);
            QVERIFY(Focus(program.main));
            QVERIFY(
                Xdo({QStringLiteral("mousemove"), QString::number(empty.x()), QString::number(empty.y())}));
            QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("1")}));
            QVERIFY(PollUntil(
                [&]
                {
                    saved = program.Settled(QStringLiteral("picture-2.png"));
                    shown = Box(saved, before, canvas, Dark);
                    return qAbs(double(shown.width()) / qMax(shown.height(), 1) - 2.0) < 0.1;
                },
                kTimeoutMs));
            const QRect inner = shown.adjusted(2, 2, -2, -2);
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                for (int x = inner.left(); x <= inner.right(); ++x)
                    QVERIFY2(Dark(saved.pixel(x, y)),
                             qPrintable(QStringLiteral("light at %1,%2").arg(x).arg(y)));

            QVERIFY(Keys(program.main, {QStringLiteral("ctrl+shift+s")}));
            QVERIFY2(program.ChooseFile(QStringLiteral("Save Project"), {project}),
                     qPrintable(program.failure));
            QVERIFY(PollUntil([&] { return QFileInfo(project).size() > 0; }, kTimeoutMs));
            QVERIFY(Keys(program.main, {QStringLiteral("ctrl+n")}));
            QVERIFY(PollUntil([&]
                              { return WindowName(program.main.id).startsWith(QLatin1String("<untitled>")); },
                              kTimeoutMs));
            QVERIFY2(PollUntil(
                         [&] {
                             return Box(program.Settled(QStringLiteral("picture-3.png")), before, canvas,
                                        Dark)
                                 .isEmpty();
                         },
                         kTimeoutMs),
                     "New left the picture on the canvas");

            QVERIFY(Keys(program.main, {QStringLiteral("ctrl+o")}));
            QVERIFY2(program.ChooseFile(QStringLiteral("Open Project"), {project}),
                     qPrintable(program.failure));
            QVERIFY(PollUntil([&]
                              { return WindowName(program.main.id).startsWith(QLatin1String("picture")); },
                              kTimeoutMs));
            QImage opened;
            QRect again;
            PollUntil(
                [&]
                {
                    opened = program.Settled(QStringLiteral("picture-4.png"));
                    again = Box(opened, before, canvas, Dark);
                    return again == shown;
                },
                kTimeoutMs);
            QVERIFY2(again == shown,
                     qPrintable(QStringLiteral("drawn at %1,%2 %3 x %4 after Open, at %5,%6 %7 x %8 before")
                                    .arg(again.x())
                                    .arg(again.y())
                                    .arg(again.width())
                                    .arg(again.height())
                                    .arg(shown.x())
                                    .arg(shown.y())
                                    .arg(shown.width())
                                    .arg(shown.height())));
            QVERIFY(opened.copy(shown) == saved.copy(shown));
            // The project outlives this program's home.
            const QString kept =
                QDir::temp().filePath(QStringLiteral("kw-picture-%1.kwrk2").arg(program.Pid()));
            QFile::remove(kept);
            QVERIFY(QFile::copy(project, kept));
            project = kept;
        }
        auto removeCopy = qScopeGuard([&] { QFile::remove(project); });

        Program fresh;
        QVERIFY2(fresh.Start({project}), "the program did not come up with the file");
        QVERIFY(PollUntil([&] { return WindowName(fresh.main.id).startsWith(QLatin1String("kw-picture")); },
                          kTimeoutMs));
        // A fresh program shows the bed as the first did: the picture lies
        // where it lay on it.
        QVERIFY2(PollUntil(
                     [&]
                     {
                         const QImage shot = fresh.Settled(QStringLiteral("picture-5.png"));
                         const QRect freshBed = Bed(shot, fresh.main);
                         if (freshBed.size() != bed.size())
                             return false;
                         const QRect inner =
                             shown.translated(freshBed.topLeft() - bed.topLeft()).adjusted(4, 4, -4, -4);
                         for (int y = inner.top(); y <= inner.bottom(); ++y)
                             for (int x = inner.left(); x <= inner.right(); ++x)
                                 if (!Dark(shot.pixel(x, y)))
                                     return false;
                         return true;
                     },
                     kTimeoutMs),
                 "the picture of the file named on the command line was not drawn");
    }

    // The title keeps its " *" while the design is modified: closing the
    // agreement viewer refreshes it, and later edits keep the mark.
    void titleKeepsTheChangedMark()
    {
        Program program;
        QVERIFY2(program.Start(), "the program did not come up");
        const QString svg = program.Path(QStringLiteral("two-rects.svg"));
        QVERIFY(WriteFile(svg, kTwoRects));
        QVERIFY2(program.Import({svg}), qPrintable(program.failure));
        QVERIFY(PollUntil([&]
                          { return WindowName(program.main.id).startsWith(QLatin1String("<untitled> *")); },
                          kTimeoutMs));
        QVERIFY(
            Keys(program.main, {QStringLiteral("alt+h"), QStringLiteral("Down"), QStringLiteral("Return")}));
        std::optional<ShownWindow> agreement =
            WaitTitled(program.Pid(), QStringLiteral("End User License Agreement"));
        QVERIFY2(agreement, "the agreement viewer did not open");
        // Its default button closes it and refreshes the window's title.
        QVERIFY(Keys(*agreement, {QStringLiteral("Return")}));
        QVERIFY(WaitGone(program.Pid(), QStringLiteral("End User License Agreement")));
        program.Settled(QStringLiteral("title-0.png"));
        QVERIFY2(WindowName(program.main.id).startsWith(QLatin1String("<untitled> *")),
                 qPrintable(WindowName(program.main.id)));
        // Another edit: the mark is still there.
        QVERIFY2(program.Import({svg}), qPrintable(program.failure));
        program.Settled(QStringLiteral("title-1.png"));
        QVERIFY2(WindowName(program.main.id).startsWith(QLatin1String("<untitled> *")),
                 qPrintable(WindowName(program.main.id)));
    }

    void layerListFollowsTheShapes()
    {
        Program program;
        QVERIFY2(program.Start(), "the program did not come up");
        const QString svg = program.Path(QStringLiteral("two-rects.svg"));
        const QString project = program.Path(QStringLiteral("layers.kwrk2"));
        QVERIFY(WriteFile(svg, kTwoRects));
        const QRect list = program.LayerList();
        QVERIFY2(list.width() > 200 && list.height() > 40,
                 qPrintable(QStringLiteral("no empty layer list found: %1,%2 %3x%4")
                                .arg(list.x())
                                .arg(list.y())
                                .arg(list.width())
                                .arg(list.height())));
        auto listShows = [&](const QString& name, bool red)
        {
            return PollUntil([&]
                             { return Box(program.Settled(name), QImage(), list, Reddish).isEmpty() != red; },
                             red ? kTimeoutMs : 5000);
        };
        QVERIFY2(listShows(QStringLiteral("layers-0.png"), false), "a layer is listed before any shape");
        QVERIFY2(program.Import({svg}), qPrintable(program.failure));
        QVERIFY2(listShows(QStringLiteral("layers-1.png"), true),
                 "the red layer of the import is not listed");
        QVERIFY(Keys(program.main, {QStringLiteral("ctrl+shift+s")}));
        QVERIFY2(program.ChooseFile(QStringLiteral("Save Project"), {project}), qPrintable(program.failure));
        QVERIFY(PollUntil([&] { return QFileInfo(project).size() > 0; }, kTimeoutMs));
        // New: nothing is listed.
        QVERIFY(Keys(program.main, {QStringLiteral("ctrl+n")}));
        QVERIFY(PollUntil([&] { return WindowName(program.main.id).startsWith(QLatin1String("<untitled>")); },
                          kTimeoutMs));
        QVERIFY2(listShows(QStringLiteral("layers-2.png"), false), "New kept the old layer in the list");
        // Open: the project's one layer again, once.
        QVERIFY(Keys(program.main, {QStringLiteral("ctrl+o")}));
        QVERIFY2(program.ChooseFile(QStringLiteral("Open Project"), {project}), qPrintable(program.failure));
        QVERIFY2(listShows(QStringLiteral("layers-3.png"), true), "the opened project's layer is not listed");
        const QImage shot = program.Settled(QStringLiteral("layers-4.png"));
        const QRect red = Box(shot, QImage(), list, Reddish);
        QVERIFY2(red.height() < 30, qPrintable(QStringLiteral("%1 rows high").arg(red.height())));
        // New again after Open: empty once more.
        QVERIFY(Keys(program.main, {QStringLiteral("ctrl+n")}));
        QVERIFY(PollUntil([&] { return WindowName(program.main.id).startsWith(QLatin1String("<untitled>")); },
                          kTimeoutMs));
        QVERIFY2(listShows(QStringLiteral("layers-5.png"), false), "New after Open kept the layer");
    }
};

QTEST_GUILESS_MAIN(TestFileCommandsWindow)
#include "tst_filecommandswindow.moc"
