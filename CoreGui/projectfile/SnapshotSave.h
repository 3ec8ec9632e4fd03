#pragma once

// A save of a document as it stands now, written afterwards a slice at a
// time while the window goes on and the document may change. The shapes are
// copied at once in one walk (the copies share geometry and images with the
// originals, so copying costs little); the numbering of the geometry and the
// lists of the vertex texts are made on threads, and the copy is written
// byte for byte as the document itself would have been written at that
// moment.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <QList>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

struct PathVertex;
class QIODevice;
class QXmlStreamWriter;

class Project;
class Shape;

// Memory for the copies of a document's paths, taken and touched on a
// thread of its own while the window goes on, before the copy is taken:
// taking it then costs no allocation. What the copy leaves is freed with it.
class CopyMemory
{
public:
    explicit CopyMemory(qsizetype paths);
    ~CopyMemory();
    CopyMemory(const CopyMemory&) = delete;
    CopyMemory& operator=(const CopyMemory&) = delete;

    bool Ready() const { return ready.load(std::memory_order_acquire); }
    // A block for one path's copy once Ready, or null when none is left.
    void* Take();
    // Asks for the block that many takes on, to be written.
    void PrefetchNext(size_t ahead) const;

private:
    std::vector<void*> blocks;
    size_t taken = 0;
    std::atomic<bool> ready{false};
    std::thread worker;
};

class SnapshotSave
{
public:
    // Takes the steps of a save that belong to the document itself (its
    // geometry shared and numbered, its images named, its tabs brought up to
    // date), then copies it for a file of `format` naming `deviceName`.
    // With `memory`, the copies of plain paths are made in its blocks.
    // The file's head (layers, variable text, options, the thumbnail) is
    // made at once too, from what they are now. With `newThumbnail` the
    // thumbnail is drawn afresh from the copy by RenderThumbnail, as a save
    // of the document itself draws it; otherwise the document's is written.
    SnapshotSave(Project& doc, qint32 format, const QString& deviceName, CopyMemory* memory = nullptr,
                 bool newThumbnail = false);
    ~SnapshotSave();
    SnapshotSave(const SnapshotSave&) = delete;
    SnapshotSave& operator=(const SnapshotSave&) = delete;

    // Writes the copy as a project file into `bytes`. `pause` runs between
    // shape elements once `sliceMs` of writing have passed since it last
    // ran, and while the threads' work is not there yet, with the document
    // current again; the document may change
    // meanwhile, the copy does not. The document must not be deleted before
    // the copy is: the copies of its bitmaps show its images. False when the
    // writer failed. Once only.
    bool Write(QByteArray& bytes, const std::function<void()>& pause = {}, int sliceMs = 10);
    // The same into `device`, open for writing. The file's head (layers,
    // variable text, the device's options) is written at once, before
    // `pause` first runs, so that it too is what it was when Write began.
    bool Write(QIODevice* device, const std::function<void()>& pause = {}, int sliceMs = 10);

    // Deletes the copy's shapes, front to back, letting `pause` run once
    // `sliceMs` have passed since it last ran; the destructor deletes what
    // is left at once.
    void Discard(const std::function<void()>& pause, int sliceMs = 10);

    // Draws the copy's thumbnail for the head, a slice at a time as Write
    // writes; before Write, once. The thumbnail, which becomes the
    // document's as a save of the document itself makes it.
    QByteArray RenderThumbnail(const std::function<void()>& pause = {}, int sliceMs = 10);

    // What the write had to tell the user (Project::saveMessages).
    const QStringList& SaveMessages() const;
    // How many shapes the copy holds, for a progress.
    qsizetype ShapeCount() const { return shapeCount; }

    // The copy, for tests.
    const Project& Copy() const { return *copy; }
    // How many paths the copy holds: the memory to make for the next one.
    qsizetype PathCount() const { return paths; }

private:
    bool NumberingDone() const;
    // Joins the numbering thread; the copy's pools then let go of the
    // document's tables they kept (GeometryPool::ReleaseOriginal), here on
    // the window's thread.
    void EndNumbering();
    // The copies' pointers between shapes made to name copies.
    static void MapPointers(const std::vector<Shape*>& originals, const std::vector<Shape*>& copies,
                            const QList<std::pair<const Shape*, Shape*>>& pointing);

    std::unique_ptr<Project> copy;
    bool written = false;
    // The head, written into `head` by a writer that goes on into the
    // device Write is given; where the thumbnail's text lies in it, while it
    // is still to be drawn.
    QByteArray head;
    std::unique_ptr<QXmlStreamWriter> writer;
    bool headWritten = false;
    qint64 thumbnailAt = -1;
    qsizetype thumbnailLength = 0;
    qsizetype paths = 0;
    qsizetype shapeCount = 0;
    // The copy's vertex lists in writing order, for the texts made beside
    // the write; the numbering of the copy's pools.
    std::vector<const QList<PathVertex>*> texts;
    std::thread numbering;
    std::shared_ptr<std::atomic<bool>> numbered = std::make_shared<std::atomic<bool>>(false);
};
