#pragma once

// The main window with shapes of the test's own for its editing commands:
// squares and lines on layer 0, the selection, the undo history by names,
// message boxes answered by script, a device with mirrored axes, and a
// modal-dialog runner that answers the window's dialogs.

#include "app/canvas/EditWindow.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoStack.h"

#include "support/MainWindowFixture.h"
#include "support/PathFixtures.h"

#include <QAction>
#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

// Message boxes answered from a script: each box is recorded as
// "<kind> | <title> | <text>"; questions take `yes`, choices `choice`.
class ScriptedBoxes : public MessageBoxSink
{
public:
    ScriptedBoxes() { SetMessageBoxSink(this); }
    ~ScriptedBoxes() override { SetMessageBoxSink(nullptr); }
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

    bool Message(const QString& title, const QString& text, AlertPicture picture, bool question, bool,
                 QWidget*) override
    {
        boxes.append(QStringLiteral("%1 | %2 | %3").arg(Kind(picture), title, text));
        return question ? yes : true;
    }
    bool Action(const QString& title, const QString& text, const QString&, AlertPicture picture, bool,
                QWidget*) override
    {
        boxes.append(QStringLiteral("%1 | %2 | %3").arg(Kind(picture), title, text));
        return true;
    }
    int Choice(const QString& title, const QString& text, const QString&, const QString&, const QString&, int,
               AlertPicture picture, QWidget*) override
    {
        boxes.append(QStringLiteral("%1 | %2 | %3").arg(Kind(picture), title, text));
        return choice;
    }

    static QString Kind(AlertPicture picture)
    {
        switch (picture)
        {
        case AlertPicture_Information:
            return QStringLiteral("information");
        case AlertPicture_Question:
            return QStringLiteral("question");
        case AlertPicture_Warning:
            return QStringLiteral("warning");
        case AlertPicture_Critical:
            return QStringLiteral("critical");
        default:
            return QStringLiteral("other");
        }
    }

    QStringList boxes;
    bool yes = true;
    int choice = 0;
};

// The window with its document, and the shapes the test puts into it.
struct EditRig
{
    SandboxedWindow w;
    MainWindow* window = nullptr;
    Project* project = nullptr;

    EditRig()
    {
        window = w.window.get();
        project = GetCurrentProject();
    }

    CutSetting* Layer(int index = 0) const { return GetCutSetting(index, false); }

    // Appends a shape to the top level of the document.
    template <class S> S* Add(S* shape, bool locked = false)
    {
        if (!shape->layer && shape->GetType() != ShapeType_Group)
            shape->layer = Layer();
        shape->SetFlag(Shape::Locked, locked);
        project->AppendShape(shape, true);
        return shape;
    }
    // A square by its lower-left corner.
    PathShape* Square(float x, float y, float size, bool locked = false)
    {
        return Add(MakeSquare(x, y, size, Layer()), locked);
    }
    PathShape* Line(const Point2& a, const Point2& b, bool locked = false)
    {
        return Add(MakePolyline({a, b}, false, Layer()), locked);
    }
    // A group of the given shapes, which leave the top level.
    GroupShape* Group(const QList<Shape*>& members)
    {
        auto* group = new GroupShape();
        for (Shape* shape : members)
        {
            project->RemoveShape(shape, true);
            group->AddChild(shape, true);
        }
        project->AppendShape(group, true);
        return group;
    }
    void Select(const QList<Shape*>& shapes) { window->SetSelection(shapes); }
    QList<Shape*> Selected() const { return window->selection.Shapes(); }

    // The undo entries, newest first.
    static QStringList Entries() { return GetUndoStack()->GetUndoNames(); }
    static int EntryCount() { return int(GetUndoStack()->UndoList().Count()); }

    // Top-level shapes in drawing order.
    QList<Shape*> TopLevel() const
    {
        QList<Shape*> shapes;
        for (Shape* s = project->FirstShape(); s; s = static_cast<Shape*>(s->next))
            shapes.append(s);
        return shapes;
    }

    // A steered driver on a device of the preferences with the mirror
    // flags; the window copies them into its view and the preferences.
    SteeredDriver* UseDevice(bool mirrorX, bool mirrorY)
    {
        DeviceRecord* device = AddTestDevice(QString::fromLatin1(kSteeredTypeName));
        device->mirrorX = mirrorX;
        device->mirrorY = mirrorY;
        window->m_deviceSwitch->SetDevice(device, QString(), false);
        return dynamic_cast<SteeredDriver*>(GetCurrentProtocol());
    }

    // Answers every modal dialog of the window with `answer` after `script`
    // has worked on it.
    void AnswerDialogs(int answer, std::function<void(QDialog*)> script = nullptr)
    {
        window->SetDialogRunner(
            [answer, script](QDialog* dialog)
            {
                if (script)
                    script(dialog);
                return answer;
            });
    }
};

// World bounds of a shape.
inline Rect2 BoundsOf(Shape* shape)
{
    return shape->GetBounds();
}
