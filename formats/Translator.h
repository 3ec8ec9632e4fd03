#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <utility>

class GroupShape;
class QIODevice;
class Shape;

// One imported colour and the shapes drawn in it. The shapes belong to the
// imported tree; the group only lists them.
struct ColorGroup
{
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;
    qint32 layer = -1; // palette index, -1 while none
    QList<Shape*> shapes;
};

// The colours of one import in order of first appearance, and where each
// filed shape is listed.
struct ColorGroupTable
{
    QHash<QRgb, qint32> colorIndex;
    QList<ColorGroup> groups;

    // The group index of a filed shape, -1 when it is not filed.
    qint32 GroupOf(const Shape* shape) const;
    // Lists a shape in a group and files it there; a shape listed elsewhere
    // moves over.
    void List(Shape* shape, qint32 group);
    // Takes a shape out of the group it is listed in, in constant time (the
    // group's last shape takes its place); false when it is listed nowhere.
    // It stays filed.
    bool Unlist(Shape* shape);
    // The shape is filed nowhere any more; where it is listed stays.
    void Unfile(Shape* shape);
    // The group a shape is listed in, -1 for none.
    qint32 ListedIn(const Shape* shape) const;
    // The shapes filed somewhere, in no particular order.
    QList<const Shape*> Filed() const;
    // Room for this many filed shapes without growing the tables on the way.
    void Reserve(qsizetype shapes);

private:
    // Where a shape is listed (group -1: nowhere) and filed (-1: nowhere),
    // in one entry: a reader files every shape it lists, one look-up each.
    struct Place
    {
        qint32 group;
        qint32 filed;
        qsizetype position;
    };
    // A shape by where it lies in memory. A reader makes its shapes one
    // after another: filing them then touches the table in order, where a
    // mixed hash would reach a far place of a big table for each.
    struct PlaceKey
    {
        const Shape* shape;
        bool operator==(const PlaceKey& other) const { return shape == other.shape; }
        friend size_t qHash(PlaceKey key, size_t seed) { return size_t(quintptr(key.shape) >> 4) ^ seed; }
    };
    QHash<PlaceKey, Place> places;
};

// A read on a worker as the window sees it: the share of the file read so
// far (per mille) and the window's request to stop.
struct ReadProgress
{
    std::atomic<int> permille{0};
    std::atomic<bool> stop{false};
};

// Base of the file formats the program reads and writes. A translator
// serves one import or one export and is deleted afterwards.
class Translator
{
public:
    Translator() = default;
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;
    virtual ~Translator();

    virtual QString GetName() const = 0;
    // The file's bytes, valid only during the call; a new root shape owned by
    // the caller, or null when nothing was imported.
    virtual Shape* Import(const char* bytes, qsizetype size);
    // Writes the shapes to an open device; true when the file was written.
    virtual bool Export(const QList<Shape*>& shapes, QIODevice* device);
    // True for readers that ask the user nothing and only read what the
    // window thread leaves alone while a read runs (layer and font tables;
    // the preferences they read are the worker's copy): their Import may run
    // on a worker, watched through `progress`.
    virtual bool ReadsOnWorker() const { return false; }

    // Files a shape under a colour; a shape already filed moves over.
    void AddShapeColor(const QColor& colour, Shape* shape);
    void RemoveShapeColor(const QColor& colour, Shape* shape);
    void RemoveShape(Shape* shape);
    // Puts every colour on a cut layer and gives each filed shape that
    // layer's setting (image layers for bitmaps). Once, after the whole file
    // was read: the colour numbers of the shapes go back to 0.
    void AssignColorLayers();
    // Takes every shape below `root` whose coordinates or bounds, in world
    // coordinates, are no finite numbers out of the tree and the colour table
    // and deletes it; the user is told once. For readers whose scales and
    // transforms can carry sound numbers past what a float holds.
    void DropUnheldShapes(GroupShape* root);
    // Whether the shape and every shape below it keep finite coordinates,
    // handles and bounds in world coordinates.
    static bool GeometryHeld(Shape* shape);
    // Tells, once per import, that parts of the file holding numbers no
    // float holds were left out, the first beginning on `line`.
    void NoteNumbersTooLarge(qint64 line);

    ColorGroupTable colorGroups;
    // What the user should hear of the import (parts of the file refused),
    // in the order met; the caller shows them.
    QStringList warnings;
    // Not owned; null when nobody watches the read.
    ReadProgress* progress = nullptr;
    // Partner links (user, used) a read on a worker made: the document's
    // link table is the window thread's, which enters them when it keeps
    // the read's shapes.
    QList<std::pair<Shape*, Shape*>> workerLinks;

protected:
    // Records the share read (0 to 1); false once a stop was asked for, and
    // the reader then gives up and returns null.
    bool KeepReading(double share);
    bool StopAsked() const { return progress && progress->stop.load(std::memory_order_relaxed); }

private:
    void Unlist(Shape* shape, qint32 group);

    bool m_tooLargeNoted = false;
};
