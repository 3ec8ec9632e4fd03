#pragma once

// A current document with a registered selection, an event recorder as the
// main window and an empty undo stack: what the editing steps and the
// geometry commands work on.

#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoStack.h"
#include "support/PathFixtures.h"
#include "support/TestSupport.h"

#include <QList>
#include <QString>

#include <memory>

// The shapes named by letters of `names`, "A" the first of `all`.
inline QList<Shape*> ShapesNamed(const QList<Shape*>& all, const QString& names)
{
    QList<Shape*> list;
    for (QChar c : names)
        list.append(all.at(c.unicode() - u'A'));
    return list;
}

// The document's top-level list is whole: its count, its links both ways,
// and no shape in it with a parent.
inline bool TopLevelListIsWhole(const Project& project)
{
    qint32 count = 0;
    const MinNode* previous = nullptr;
    for (const MinNode* node = project.shapes.head; node; node = node->next)
    {
        if (node->prev != previous || static_cast<const Shape*>(node)->parent)
            return false;
        previous = node;
        ++count;
    }
    return previous == project.shapes.tail && count == project.shapes.Count();
}

class DocumentFixture
{
public:
    DocumentFixture() : project(std::make_unique<Project>())
    {
        SetCurrentProject(project.get());
        SetSelectionHolder(&selection);
        SetEventReceiver(&events);
        DestroyUndoStack();
    }
    ~DocumentFixture()
    {
        // The selection names shapes the steps may own: it goes first, then
        // the steps with their shapes, then the document.
        selection.Clear();
        DestroyUndoStack();
        SetEventReceiver(nullptr);
        SetSelectionHolder(nullptr);
        SetCurrentProject(nullptr);
        project.reset();
    }
    DocumentFixture(const DocumentFixture&) = delete;
    DocumentFixture& operator=(const DocumentFixture&) = delete;

    template <typename T> T* Add(T* shape)
    {
        project->AppendShape(shape, true);
        return shape;
    }

    // Squares of 10 mm side, 20 mm apart along x, appended in order.
    QList<Shape*> AddSquares(int count)
    {
        QList<Shape*> shapes;
        for (int i = 0; i < count; ++i)
            shapes.append(Add(MakeSquare(float(i) * 20, 0, 10)));
        return shapes;
    }

    // The top-level shapes, back to front.
    QList<Shape*> TopLevel() const
    {
        QList<Shape*> list;
        for (Shape* shape : MinListRange<Shape>(project->shapes))
            list.append(shape);
        return list;
    }

    bool Contains(const Shape* shape) const { return TopLevel().contains(const_cast<Shape*>(shape)); }
    UndoStack* Stack() const { return GetUndoStack(); }

    std::unique_ptr<Project> project;
    SelectionHolder selection;
    LaserEventRecorder events;
};
