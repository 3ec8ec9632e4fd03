#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QString>

#include <functional>
#include <memory>

class PathShape;
struct ReadProgress;
class QImage;
class QWidget;
class Shape;

// The file commands between the file-dialog service and the translators:
// one file loaded as a shape, the selection or project exported, images
// saved and asked for. They report problems in message boxes with fixed
// texts, reach the window through MainWindowHooks and the selection through
// the registered SelectionHolder. GUI thread (the readers' half of an
// import excepted, see LoadFileAsShape).

// Moves the shape so that the centre of its bounding box lies on the point,
// unless Shift is held at the time of the call.
void MoveShapeCentreTo(Shape* shape, const Point2& point);

// How a read of LoadFileAsShape ended.
enum class ReadOutcome
{
    Read,
    Failed,
    Cancelled,
};

// A vector file through its translator or an image as a bitmap shape; null
// after a failure, which a message box has reported, or a cancel (told
// apart in `outcome`). With `placeAtPoint` a vector import is centred on
// `point` unless Shift is held as the call begins; a bitmap always is. A
// group of one shape comes back as that shape when "GroupImportedShapes"
// is on. The caller owns the shape.
// A reader that may read on a worker does so while this thread goes on
// with its events: after half a second a progress dialog with Cancel shows,
// and from then on the window takes input too. The call returns when the
// read ended, the shape placed and a group's transform carried into its
// children, whose bounds are known. While one read runs a second is
// refused with a status line.
Shape* LoadFileAsShape(const QString& path, const Point2& point, bool placeAtPoint,
                       ReadOutcome* outcome = nullptr);
// How long a read on a worker runs before its progress dialog shows.
void SetReadProgressDelay(int milliseconds);
// Whether a read on a worker runs (this thread is inside LoadFileAsShape).
bool FileReadRunning();
// Runs `then` on this thread once the running read ended and its worker
// with it, with the events after the read's call (queued at once when no
// read runs).
void AfterFileRead(std::function<void()> then);
// Stops the running read, then AfterFileRead(then).
void CancelFileRead(std::function<void()> then = {});
// The end of a read that puts its shapes into the document in parts, with
// the window's events between them but not the user's input: meanwhile the
// read counts as running, so that what the read refuses waits or is
// refused, and what AfterFileRead was given runs once it is gone. A stop
// asked for meanwhile comes too late and is not told. Window thread, no
// read running.
class ReadInsertionHold
{
public:
    ReadInsertionHold();
    ~ReadInsertionHold();
    ReadInsertionHold(const ReadInsertionHold&) = delete;
    ReadInsertionHold& operator=(const ReadInsertionHold&) = delete;

    // The window's events that wait, but not the user's input.
    static void GiveEventsTurn();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
// The read machinery for other readers: `work` runs on a worker (with a
// copy of the preferences) while this thread goes on with its events, with
// the progress dialog, Cancel and the refusals of LoadFileAsShape. `work`
// reports into `progress` and ends soon after its stop. True when it ran to
// its end without a stop. Window thread, no other read running.
bool RunFileReadOnWorker(const QString& name, ReadProgress& progress, const std::function<void()>& work);

// The window's Export command: the selection, or every top-level shape of
// the project, to a vector file or (one bitmap) an image file.
void ExportVectors();

// Saves the image; with an empty name the user is asked for one, which
// `fileName` receives. A failed save is reported.
void SaveBitmapFile(QWidget* parent, const QImage& image, QString& fileName);

// An image file chosen by the user; empty when cancelled.
QString AskImageFileName(QWidget* parent);

// The bar-code editor's logo: an SVG file chosen by the user turned into one
// path of its closed outlines; null when nothing was chosen or imported. The
// bar code gives it its fill layer (BarCodeShape::SetLogo).
PathShape* LoadBarCodeLogo(QWidget* parent);

// The settings folder's "presets" folder, absolute, ending in "/", created
// when missing.
QString PresetsFolder();
// "image_presets.kwimg" in it.
QString ImagePresetsFile();
