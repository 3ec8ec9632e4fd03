#pragma once

// A save of a document as it stands now, written afterwards while the window
// goes on and the document may change: on the shared pool, or a slice at a
// time between the window's events. The shapes are copied at once in one
// walk (the copies share geometry and images with the originals, so copying
// costs little); the numbering of the geometry and the lists of the vertex
// texts are made on the pool, and the copy is written byte for byte as the
// document itself would have been written at that moment.

#include "CoreGui/foundation/ThreadFanOut.h"

#include <QByteArray>
#include <QEventLoop>
#include <QString>
#include <QtGlobal>

#include <QList>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct PathVertex;
class QIODevice;
class QXmlStreamWriter;

class Project;
class Shape;

// Memory for the copies of a document's paths, taken and touched on the
// shared pool while the window goes on, before the copy is taken: taking it
// then costs no allocation. What the copy leaves is freed with it.
class CopyMemory
{
public:
    explicit CopyMemory(qsizetype paths);
    ~CopyMemory();
    CopyMemory(const CopyMemory&) = delete;
    CopyMemory& operator=(const CopyMemory&) = delete;

    bool Ready() const { return ready.load(std::memory_order_acquire); }
    // The block for the copy of the document's shape `index` (in the order
    // of a walk, groups before their children) once Ready, or null when
    // there is none; each once. Threads may take blocks of other indices
    // side by side.
    void* Take(size_t index);
    // Asks for that block, to be written.
    void Prefetch(size_t index) const;

private:
    std::vector<void*> blocks;
    std::atomic<bool> ready{false};
    ThreadFanOut::PoolTasks making;
};

class SnapshotSave
{
public:
    // Takes the steps of a save that belong to the document itself (its
    // geometry shared and numbered, its images named, its tabs brought up to
    // date), then copies it for a file of `format` naming `deviceName`.
    // With `memory`, the copies of plain paths are made in its blocks (one
    // for each shape).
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

    // Writes the copy into `device` as Write does, its thumbnail drawn first
    // when one is to be drawn, on a thread of the shared pool, while this
    // thread (the window's) runs its events with the flags `flags` gives at
    // each turn; what only this thread may draw or write (pictures, texts,
    // tabs, arrays) is handed to it between its events. Without a pool
    // thread, a slice at a time here. The document must not be deleted
    // before the copy is. False when the writer failed. Once only.
    bool WriteAside(QIODevice* device, const std::function<QEventLoop::ProcessEventsFlags()>& flags);
    // The copy's thumbnail once drawn (the document's own until then).
    QByteArray Thumbnail() const;
    // How many shapes the writer has come to, from any thread.
    qsizetype Written() const { return written.load(std::memory_order_relaxed); }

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
    // How many shapes the copy holds, for a progress, and the memory to
    // make for the next copy.
    qsizetype ShapeCount() const { return shapeCount; }

    // The copy, for tests.
    const Project& Copy() const { return *copy; }
    // How many paths the copy holds.
    qsizetype PathCount() const { return paths; }

private:
    bool NumberingDone() const;
    // The numbering here unless a task of the pool took it on already.
    void NumberHere();
    // On the window's thread, once the numbering is done or no longer
    // wanted: waits for the pool's task; the copy's pools then let go of
    // the document's tables they kept (GeometryPool::ReleaseOriginal).
    void EndNumbering();
    // The body after the head: the shapes, the notes, the end; with
    // `headLater` the head is not written first (a stream that keeps the
    // body back takes it later).
    bool WriteBody(QIODevice* device, bool headLater);
    // Text kept back for a thumbnail still being drawn waits for it from
    // this size on.
    static constexpr qint64 kHeldBackMost = qint64(512) << 20;
    bool heldBackFailed = false;
    // The copies' pointers between shapes made to name copies.
    static void MapPointers(const std::vector<Shape*>& originals, const std::vector<Shape*>& copies,
                            const QList<std::pair<const Shape*, Shape*>>& pointing);

    std::unique_ptr<Project> copy;
    bool writeBegun = false;
    std::atomic<qsizetype> written{0};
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
    std::atomic<bool> numberingTaken{false};
    std::atomic<bool> numbered{false};
    ThreadFanOut::PoolTasks numbering;
};
