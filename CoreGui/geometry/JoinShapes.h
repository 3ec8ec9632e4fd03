#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QtGlobal>

#include <memory>

class DialogProgress;
class ProgressSink;
class Shape;

// Joins open paths whose ends meet within a tolerance into longer paths,
// growing one chain at a time and, where several paths meet at one point,
// going on along the straightest. A path is never joined onto its own copy.
// In the document the result is one undo step "Join shapes"; otherwise it
// is handed back in `output`. Fill the fields, Run once, destroy.
class JoinShapes
{
public:
    JoinShapes();
    // Deletes the joined paths still held (after a cancel or an unused run).
    ~JoinShapes();
    JoinShapes(const JoinShapes&) = delete;
    JoinShapes& operator=(const JoinShapes&) = delete;

    // False only when the user cancelled; the document is then unchanged and
    // nothing was pushed. True also when nothing could be joined.
    bool Run();
    // One greedy pass: `out` is `list` with consumed entries null and each
    // chain's joined path in the place of the shape it grew from. False when
    // cancelled.
    bool JoinList(const QList<Shape*>& list, int progressBase, QList<Shape*>& out);

    bool showProgress = true;
    bool applyToDocument = true;
    float tolerance = 0.25f; // mm, the largest gap that still joins
    QList<Shape*> input;     // open paths; groups are opened
    QList<Shape*> output;    // without applyToDocument: the final list, consumed entries null
    // The display to use instead of the program's dialog (optional, not owned).
    ProgressSink* progress = nullptr;
    // Milliseconds between two progress updates and cancel checks; below 0
    // checks at every path.
    int progressInterval = 200;

private:
    // Closes joined (and, outside the document, given) paths whose two ends
    // now lie within the tolerance; a given document path that would close
    // is replaced by a closed copy so that the change stays undoable.
    void CloseEnds(QList<Shape*>& finalOutput);
    void DiscardNewShapes();
    void TakeNew(Shape* shape);
    bool ReleaseNew(Shape* shape);
    // The joined paths still current, in the order made.
    QList<Shape*> NewShapes() const;

    std::unique_ptr<DialogProgress> m_ownProgress;
    ProgressSink* m_progress = nullptr;
    QList<Shape*> m_newShapes;        // joined paths in the order made; null once absorbed
    QHash<Shape*, qsizetype> m_newAt; // the current ones and their places there
    QList<Shape*> m_consumed; // given shapes absorbed into a joined path
    QSet<Shape*> m_consumedSet;
};
