#include "widgets/FileCommands.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/TextOutlines.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/DocumentHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/foundation/ThreadHandOff.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/Translator.h"
#include "formats/TranslatorRegistry.h"
#include "formats/svg/SVGTranslator.h"
#include "widgets/FileDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
constexpr auto kProduct = "Kerfwerks";

QString T(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

void QueueMessage(const QString& text)
{
    if (DocumentHooks* window = GetDocumentHooks())
        window->QueueMessage(text, 0);
}

QString ExportFolder()
{
    const AppPrefs* prefs = GetAppPrefs();
    const QString folder = prefs ? prefs->LastExportPath : QString();
    return folder.isEmpty() ? DocumentsFolder() : folder;
}

void RememberExportFolder(const QString& file)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->LastExportPath = QFileInfo(file).absolutePath();
}

// Sets the variable-text output switch for one export and puts it back
// whatever happens, regenerating the project's variable texts both times.
class VariableTextOutput
{
public:
    explicit VariableTextOutput(Project* project) : m_project(project)
    {
        EvaluateVariableText = true;
        if (m_project)
            m_project->RefreshVariableText();
    }
    ~VariableTextOutput()
    {
        EvaluateVariableText = false;
        if (m_project)
            m_project->RefreshVariableText();
    }
    VariableTextOutput(const VariableTextOutput&) = delete;
    VariableTextOutput& operator=(const VariableTextOutput&) = delete;

private:
    Project* m_project;
};

// The file's bytes handed to the translator; true when it threw.
bool ImportMapped(Translator& translator, QFile& file, Shape*& shape)
{
    uchar* mapped = nullptr;
    bool crashed = false;
    try
    {
        const qint64 size = file.size();
        mapped = size > 0 ? file.map(0, size) : nullptr;
        if (mapped)
            shape = translator.Import(reinterpret_cast<const char*>(mapped), qsizetype(size));
    }
    catch (...)
    {
        crashed = true;
        shape = nullptr;
    }
    if (mapped)
        file.unmap(mapped);
    return crashed;
}

int g_progressDelayMs = 500;

// The read on a worker now running, if any, and what waits for its end.
struct RunningRead
{
    ReadProgress* progress = nullptr;
    std::vector<std::function<void()>> afterwards;
};
RunningRead* g_running = nullptr;

// Bitmaps read into `reading` hold images of their own once that document
// goes; the document they are put into shares them.
void LeaveReadDocument(Shape* shape)
{
    auto leave = [](Shape* inside)
    {
        if (inside->GetType() == ShapeType_Bitmap)
            static_cast<BitmapShape*>(inside)->LeaveImageStore();
    };
    leave(shape);
    if (shape->GetType() == ShapeType_Group)
        static_cast<GroupShape*>(shape)->VisitDescendants(leave);
}

void CentreShapeOn(Shape* shape, const Point2& point)
{
    const Rect2& box = shape->GetBounds();
    const Point2 centre(box.x + box.width * 0.5f, box.y + box.height * 0.5f);
    shape->Translate(Point2(point.x - centre.x, point.y - centre.y));
}

// What the window would work out of a read's shape, worked out where it was
// read: centred on the point when asked, the root group's transform carried
// into its children (where an ungroup puts them) and their bounds known.
void PlaceReadShape(Shape* shape, const Point2& point, bool centre)
{
    auto* group = shape->GetType() == ShapeType_Group ? static_cast<GroupShape*>(shape) : nullptr;
    if (centre && !group)
        CentreShapeOn(shape, point);
    if (!group)
        return;
    if (centre && group->FirstChild())
    {
        // The children's outlines grow one box: most pieces of a big
        // drawing lie inside it by then and cost nothing, where each
        // path's own box would be worked out in full (the children move
        // next, and their boxes with them).
        Rect2 box;
        group->ChildOutlineBox(box);
        const Point2 middle(box.x + box.width * 0.5f, box.y + box.height * 0.5f);
        group->Translate(Point2(point.x - middle.x, point.y - middle.y));
    }
    group->CarryTransformToChildren();
    group->UpdateChildBounds(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    group->GetBounds();
}

// ImportMapped on a worker, into `reading` (a document of the worker's own:
// the window's stays as it is while the read runs), the shape placed there;
// true when it threw, `cancelled` when the user stopped it. `reading` must
// outlive the translator, whose own shapes may hold images of its store.
bool ImportOnWorker(Translator& translator, QFile& file, Shape*& shape, const QString& name, bool& cancelled,
                    Project& reading, const Point2& point, bool centre)
{
    ReadProgress progress;
    translator.progress = &progress;
    bool crashed = false;
    Shape* made = nullptr;
    cancelled = !RunFileReadOnWorker(name, progress,
                                     [&translator, &file, &made, &crashed, &progress, &reading, &point, centre]
                                     {
                                         const ScopedThreadProject inside(&reading);
                                         crashed = ImportMapped(translator, file, made);
                                         if (!made)
                                             return;
                                         LeaveReadDocument(made);
                                         if (crashed || progress.stop)
                                             return;
                                         // The placement reads every outline.
                                         LayOutTextOutlines(made, &progress.stop);
                                         // Hashed here, the geometry costs the window nothing to
                                         // share. The digests need the lists alone, which the
                                         // placement leaves as they are: made beside it.
                                         Project::GeometryDigests digests;
                                         std::thread hashing;
                                         auto digest = [&digests, made]
                                         { digests = Project::DigestGeometry(made); };
                                         if (!progress.stop)
                                             ThreadFanOut::TryStart(hashing, digest);
                                         PlaceReadShape(made, point, centre);
                                         if (hashing.joinable())
                                             hashing.join();
                                         else if (!progress.stop)
                                             digests = Project::DigestGeometry(made);
                                         if (!progress.stop)
                                             Project::PrepareGeometry(made, std::move(digests));
                                     });
    translator.progress = nullptr;
    if (cancelled)
    {
        // A read that ended anyway still goes: the user asked for nothing.
        delete made;
        made = nullptr;
    }
    shape = made;
    return crashed;
}
} // namespace

bool RunFileReadOnWorker(const QString& name, ReadProgress& progress, const std::function<void()>& work)
{
    RunningRead running{&progress, {}};
    g_running = &running;
    // The window may change the preferences while the read runs.
    const std::shared_ptr<AppPrefs> prefsAtStart = CopyAppPrefs();
    QEventLoop loop;
    std::atomic<bool> ended{false};
    QPointer<QProgressDialog> dialog;
    auto showProgress = [&]
    {
        dialog = new QProgressDialog(T("Reading %1 ...").arg(name), T("Cancel"), 0, 1000, MainWindowWidget());
        dialog->setObjectName(QStringLiteral("readProgress"));
        dialog->setWindowTitle(T("Reading File"));
        // The window goes on taking input; the commands that would run into
        // the read refuse.
        dialog->setWindowModality(Qt::NonModal);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(0);
        // Escape rejects the dialog without its cancel signal.
        QObject::connect(dialog, &QProgressDialog::canceled, dialog, [&progress] { progress.stop = true; });
        QObject::connect(dialog, &QDialog::rejected, dialog, [&progress] { progress.stop = true; });
        dialog->show();
    };
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &loop,
                     [&]
                     {
                         const bool done = ended.load();
                         // A dialog the user opened meanwhile may hold this
                         // call until it closes: the progress goes now.
                         if (done && dialog)
                             dialog->hide();
                         if (!dialog && !done && clock.elapsed() >= g_progressDelayMs && !progress.stop)
                         {
                             showProgress();
                             // On to the wait that takes the user's input.
                             loop.quit();
                         }
                         if (dialog && !dialog->wasCanceled() && !done)
                             dialog->setValue(progress.permille.load());
                     });
    // Without a delay the progress shows at once, however short the read.
    if (g_progressDelayMs == 0)
        showProgress();
    tick.start();
    // Started and joined as a thread of its own, the worker's hand-over is
    // one that tools which check threads can follow.
    std::thread worker;
    const bool threaded = ThreadFanOut::TryStart(worker,
                                                 [&work, &prefsAtStart, &loop, &ended]
                                                 {
                                                     {
                                                         const ScopedThreadPrefs prefs(prefsAtStart.get());
                                                         work();
                                                     }
                                                     ended.store(true);
                                                     // Freed by Qt once delivered on the window's thread.
                                                     auto* quit = new QEvent(QEvent::Quit);
                                                     ThreadHandOffRelease(quit);
                                                     QCoreApplication::postEvent(&loop, quit);
                                                 });
    if (!threaded)
    {
        // No thread to be had: the read runs here while the window waits.
        const ScopedThreadPrefs prefs(prefsAtStart.get());
        work();
        ended.store(true);
    }
    // Until the dialog shows, the user's input waits in the queue, for the
    // window once the read is done: keys typed during a short read still
    // count. With the dialog up, the window takes its input.
    if (!dialog && !ended.load())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!ended.load())
        loop.exec();
    // The loops also end when the program quits: the read stops then.
    if (!ended.load())
        progress.stop = true;
    if (worker.joinable())
        worker.join();
    tick.stop();
    delete dialog;
    g_running = nullptr;
    // After this call's caller is done with the read too.
    for (std::function<void()>& then : running.afterwards)
        QTimer::singleShot(0, qApp, std::move(then));
    return !progress.stop.load();
}

void SetReadProgressDelay(int milliseconds)
{
    g_progressDelayMs = qMax(0, milliseconds);
}

bool FileReadRunning()
{
    return g_running != nullptr;
}

void AfterFileRead(std::function<void()> then)
{
    if (!then)
        return;
    if (g_running)
        g_running->afterwards.push_back(std::move(then));
    else
        QTimer::singleShot(0, qApp, std::move(then));
}

void CancelFileRead(std::function<void()> then)
{
    if (g_running && g_running->progress)
        g_running->progress->stop = true;
    AfterFileRead(std::move(then));
}

struct ReadInsertionHold::State
{
    RunningRead running;
};

ReadInsertionHold::ReadInsertionHold() : m_state(std::make_unique<State>())
{
    g_running = &m_state->running;
}

ReadInsertionHold::~ReadInsertionHold()
{
    g_running = nullptr;
    for (std::function<void()>& then : m_state->running.afterwards)
        QTimer::singleShot(0, qApp, std::move(then));
}

void ReadInsertionHold::GiveEventsTurn()
{
    // Input waits in the queue for the finished document.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MoveShapeCentreTo(Shape* shape, const Point2& point)
{
    if (!shape || (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier))
        return;
    CentreShapeOn(shape, point);
}

Shape* LoadFileAsShape(const QString& path, const Point2& point, bool placeAtPoint, ReadOutcome* outcome)
{
    ReadOutcome ignored = ReadOutcome::Read;
    ReadOutcome& result = outcome ? *outcome : ignored;
    result = ReadOutcome::Failed;
    const QFileInfo info(path);
    if (FileReadRunning())
    {
        QueueMessage(T("A file is still being read"));
        return nullptr;
    }
    if (!TranslatorRegistry::IsImageFile(path))
    {
        std::unique_ptr<Translator> translator(TranslatorRegistry::Create(path, true));
        if (!translator)
        {
            ShowCriticalMessage(T("Open failed"), T("%1 doesn't recognize the extension %2\nin filename: %3")
                                                      .arg(QLatin1String(kProduct), info.suffix(), path));
            return nullptr;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
        {
            ShowCriticalMessage(T("Open failed"), T("There was an error opening %1").arg(path));
            return nullptr;
        }
        QElapsedTimer timer;
        timer.start();
        Shape* shape = nullptr;
        bool cancelled = false;
        std::unique_ptr<Project> reading;
        bool crashed = false;
        bool placed = false;
        if (translator->ReadsOnWorker() && QCoreApplication::instance() &&
            QThread::currentThread() == QCoreApplication::instance()->thread())
        {
            reading = std::make_unique<Project>();
            // Shift held as the import begins keeps the file's coordinates.
            const bool centre =
                placeAtPoint && !(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
            crashed = ImportOnWorker(*translator, file, shape, info.fileName(), cancelled, *reading, point, centre);
            placed = true;
        }
        else
        {
            crashed = ImportMapped(*translator, file, shape);
        }
        file.close();
        // The links a worker made go into the document only with its shapes.
        Project* project = GetCurrentProject();
        if (shape && project)
            for (const auto& [user, used] : std::as_const(translator->workerLinks))
                project->AddShapeLink(user, used);
        // What the reader refused is told once the read is over.
        const QStringList warnings = std::move(translator->warnings);
        translator.reset();
        reading.reset();
        if (cancelled && !crashed)
        {
            result = ReadOutcome::Cancelled;
            return nullptr;
        }
        if (crashed)
        {
            ShowCriticalMessage(T("Import Crash"),
                                T("The import failed spectacularly.\nThe crash has been averted, "
                                  "but we recommend that you save and restart %1.")
                                    .arg(QLatin1String(kProduct)));
            return nullptr;
        }
        if (!warnings.isEmpty())
            ShowWarningMessage(T("Import warnings:"), warnings.join(QLatin1Char('\n')));
        if (!shape)
        {
            QueueMessage(T("Nothing imported"));
            return nullptr;
        }
        const qint64 elapsed = timer.elapsed();
        qDebug().noquote() << QStringLiteral("Import: %1 msecs").arg(elapsed);
        // Not "imported" alone when the reader left parts out.
        QueueMessage(warnings.isEmpty()
                         ? T("File imported in %1 milliseconds").arg(elapsed)
                         : T("File imported in %1 milliseconds, with parts left out (see the import warnings)")
                               .arg(elapsed));

        if (placeAtPoint && !placed)
            MoveShapeCentreTo(shape, point);
        const AppPrefs* prefs = GetAppPrefs();
        if (shape->GetType() == ShapeType_Group && prefs && prefs->GroupImportedShapes)
        {
            auto* group = static_cast<GroupShape*>(shape);
            if (group->ChildCount() == 1)
            {
                Shape* child = group->FirstChild();
                group->RemoveChild(child, true);
                child->SetTransform(child->transform * group->transform);
                delete group;
                shape = child;
            }
        }
        result = ReadOutcome::Read;
        return shape;
    }

    auto* bitmap = new BitmapShape;
    if (LayerTablesReady())
    {
        const LayerRecord* record = GetCurrentLayerColor();
        bitmap->layer = GetCutSetting(record ? record->index : 0, true);
    }
    // The allocation limit set at start-up stays: a small file that declares
    // a huge picture fails here instead of taking the memory.
    if (!bitmap->LoadFromFile(path, nullptr, true))
    {
        delete bitmap;
        const QString text = info.size() <= 100000000
                                 ? T("Unable to open image '%1.%2', file is possibly corrupt")
                                 : T("Unable to open image '%1.%2', file is possibly too large or corrupt");
        ShowCriticalMessage(T("Open failed"), text.arg(info.completeBaseName(), info.suffix()));
        return nullptr;
    }
    MoveShapeCentreTo(bitmap, point);
    result = ReadOutcome::Read;
    return bitmap;
}

void ExportVectors()
{
    QList<Shape*> shapes;
    for (Shape* shape : CurrentSelection())
        if (shape)
            shapes.append(shape);
    const bool selected = !shapes.isEmpty();
    Project* project = GetCurrentProject();
    if (!selected && project)
    {
        for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
            shapes.append(shape);
    }
    const QString caption =
        selected ? T("Export selected vectors to file") : T("Export project vectors to file");

    QStringList filters = TranslatorRegistry::ExportFilters();
    if (shapes.size() == 1 && shapes.first()->GetType() == ShapeType_Bitmap)
        filters << T("PNG file (*.png)") << T("JPG file (*.jpg)") << T("BMP file (*.bmp)");

    AppPrefs* prefs = GetAppPrefs();
    int filter = prefs ? int(filters.indexOf(prefs->LastExportType)) : -1;
    QWidget* parent = MainWindowWidget();
    const QStringList chosen = RunFileDialog(parent, caption, filters, filter, ExportFolder(),
                                             FileDialog_Save, QString(), QString());
    if (chosen.isEmpty())
        return;
    QString name = chosen.first();
    RememberExportFolder(name);
    const bool filterValid = filter >= 0 && filter < filters.size();
    if (prefs && filterValid)
        prefs->LastExportType = filters.at(filter);
    QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty() && filterValid)
        AppendFilterExtension(name, suffix, filters.at(filter));

    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("png") || suffix == QLatin1String("bmp"))
    {
        if (shapes.isEmpty() || shapes.first()->GetType() != ShapeType_Bitmap)
            return;
        auto* bitmap = static_cast<BitmapShape*>(shapes.first());
        const QImage* source = bitmap->GetSourceImage();
        if (!source)
            return;
        float rotation = 0.0f;
        float shear = 0.0f;
        Point2 translation;
        Point2 scale;
        bitmap->GetWorldTransform().Decompose(rotation, translation, scale, shear);
        if (prefs && prefs->DeviceMirrorX)
            scale.x = -scale.x;
        if (prefs && prefs->DeviceMirrorY)
            scale.y = -scale.y;
        // The source image is stored bottom row first for the y-up canvas.
        const QImage image = source->mirrored(scale.x < 0.0f, scale.y >= 0.0f);
        SaveBitmapFile(parent, image, name);
        return;
    }

    std::unique_ptr<Translator> translator(TranslatorRegistry::Create(name, false));
    if (!translator)
        return;
    // A failed write keeps an existing file as it was.
    ReplacingFile file(name);
    if (!file.open(QIODevice::WriteOnly))
    {
        ShowCriticalMessage(T("Save failed"),
                            T("%1 was unable to create '%2'").arg(QLatin1String(kProduct), name));
        return;
    }
    bool written = false;
    {
        VariableTextOutput output(project);
        written = translator->Export(shapes, &file);
    }
    if (!written || !file.commit())
    {
        ShowCriticalMessage(T("Save failed"),
                            T("%1 was unable to create '%2'").arg(QLatin1String(kProduct), name));
    }
}

void SaveBitmapFile(QWidget* parent, const QImage& image, QString& fileName)
{
    if (fileName.isEmpty())
    {
        const QStringList chosen = FileDialog::GetFileNameSingleFilter(
            parent, T("Save bitmap"), T("Bitmap files (*.png *.bmp)"), ExportFolder(), FileDialog_Save,
            QString(), QStringLiteral("png"));
        if (chosen.isEmpty())
            return;
        fileName = chosen.first();
    }
    RememberExportFolder(fileName);
    if (!image.save(fileName))
        ShowCriticalMessage(T("Save failed"),
                            T("%1 was unable to create '%2'").arg(QLatin1String(kProduct), fileName));
}

QString AskImageFileName(QWidget* parent)
{
    const AppPrefs* prefs = GetAppPrefs();
    int filter = 0;
    const QStringList chosen =
        RunFileDialog(parent, T("Import an image"), {T("Image files (%1)").arg(ImageFilePatterns())}, filter,
                      prefs ? prefs->LastImportPath : QString(), FileDialog_Open);
    return chosen.value(0);
}

PathShape* LoadBarCodeLogo(QWidget* parent)
{
    AppPrefs* prefs = GetAppPrefs();
    int filter = 0;
    const QStringList chosen =
        RunFileDialog(parent, QCoreApplication::translate("BarCodeWidget", "Load SVG File"),
                      {QCoreApplication::translate("BarCodeWidget", "SVG files (*.svg)")}, filter,
                      prefs ? prefs->LastImportPath : QString(), FileDialog_Open);
    const QString path = chosen.value(0);
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    SVGTranslator svg;
    std::unique_ptr<Shape> imported(svg.Import(data.constData(), data.size()));
    if (!imported)
        return nullptr;
    QList<Shape*> outlines;
    imported->CollectClosedSubpaths(outlines, 0.05f);
    imported.reset();
    auto* logo = new PathShape;
    for (Shape* outline : outlines)
    {
        // Open strokes have no area to fill.
        PathShape* contour = outline->GetPath();
        if (contour && outline->IsClosed())
            logo->Append(*contour);
        delete outline;
    }
    if (prefs)
        prefs->LastImportPath = QFileInfo(path).absolutePath();
    return logo;
}

QString PresetsFolder()
{
    const QString folder =
        QDir::cleanPath(QDir(SettingsFolder() + QStringLiteral("/presets/")).absolutePath());
    QDir().mkpath(folder);
    return folder + QLatin1Char('/');
}

QString ImagePresetsFile()
{
    return PresetsFolder() + QStringLiteral("image_presets.kwimg");
}
