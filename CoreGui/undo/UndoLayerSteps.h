#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/undo/UndoNode.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <functional>

class Shape;

// Steps that change layers, tabs, the material height and the mesh tools'
// control points. Each makes its change in its constructor; the caller pushes
// it. Pointers name objects of the document, the layer tables or the canvas,
// which outlive the step; none of them is owned.

// Told the layer index that a cut-index step has just made current, so that
// the main window can check that layer's button. Optional.
void SetCheckedLayerHandler(std::function<void(int)> handler);

// Moves shapes to another layer. Groups are entered, their own layer stays;
// locked shapes and virtual arrays in the list are left alone.
class UndoChangeCutIndex : public UndoNode
{
public:
    UndoChangeCutIndex(int oldCurrentLayer, int newLayer, const QList<Shape*>& shapes, bool skipBitmaps);
    ~UndoChangeCutIndex() override;

    QString GetName() const override { return QStringLiteral("Select new cut index"); }
    void Undo() override { Apply(false); }
    void Redo() override { Apply(true); }

    // The layer index each visited shape had before the step, in visiting order.
    const QList<int>& SavedIndices() const { return m_savedIndices; }

private:
    void Apply(bool redo);
    void ApplyToShape(Shape* shape, bool redo, int& counter);

    int m_oldCurrentLayer;
    int m_newLayer;
    bool m_toolLayerChanged = false;
    bool m_skipBitmaps;
    QList<Shape*> m_shapes;
    QList<int> m_savedIndices;
};

// Moves one layer to another place in the job order; the layers in between
// close up or make room.
class UndoChangeCutPriority : public UndoNode
{
public:
    UndoChangeCutPriority(CutSetting* setting, int newPriority);
    ~UndoChangeCutPriority() override;

    QString GetName() const override { return QStringLiteral("Change cut priority"); }
    void Undo() override { Move(m_newPriority, m_oldPriority); }
    void Redo() override { Move(m_oldPriority, m_newPriority); }

private:
    void Move(int from, int to);

    CutSetting* m_setting;
    int m_oldPriority = 0;
    int m_newPriority;
};

// Gives several layers new priorities at once ("Sort Layer Order"). Entries
// beyond the shorter of the two lists are ignored.
class UndoChangeCutPriority_Bulk : public UndoNode
{
public:
    UndoChangeCutPriority_Bulk(const QList<CutSetting*>& settings, const QList<int>& newPriorities);
    ~UndoChangeCutPriority_Bulk() override;

    QString GetName() const override { return QStringLiteral("Sort Layer Order"); }
    void Undo() override { Apply(m_oldPriorities); }
    void Redo() override { Apply(m_newPriorities); }

private:
    void Apply(const QList<int>& priorities);

    QList<CutSetting*> m_settings;
    QList<int> m_oldPriorities;
    QList<int> m_newPriorities;
};

// Replaces a layer setting by another. Whole record: settings, sub-layers,
// name, layer record and priority (assignment). Settings only: what CopyFrom
// copies; name, priority and layer record stay.
class UndoReplaceCutSetting : public UndoNode
{
public:
    UndoReplaceCutSetting(CutSetting* target, const CutSetting& replacement, bool settingsOnly);
    ~UndoReplaceCutSetting() override;

    QString GetName() const override { return QStringLiteral("Change cut settings"); }
    void Undo() override { Swap(); }
    void Redo() override { Swap(); }

    // The replacement before the step is applied, the old contents after.
    const CutSetting& Held() const { return m_other; }

private:
    void Swap();

    CutSetting* m_target;
    CutSetting m_other;
    bool m_settingsOnly;
};

// Tab edits of one shape. Adding, removing and clearing tabs can also switch
// the shape's layer to manual tabs and turn its tabs on or off; those layer
// changes are side steps that the step holds and takes back on undo.
class UndoChangeTabs : public UndoNode
{
public:
    enum Kind
    {
        AddTab = 0,
        RemoveTab = 1,
        RemoveAllTabs = 2,
        SetAutomatic = 3,
        SetManual = 4,
        BackupTabState = 5, // changes nothing; undo restores the recorded tabs
        GeneratedTabs = 6,  // takes `generated` as the shape's manual tabs
    };

    UndoChangeTabs(Shape* shape, int kind, const Point2& point, bool switchLayerToManual,
                   const QList<Point2>& generated = {});
    ~UndoChangeTabs() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override;

    int SideStepCount() const { return int(m_sideSteps.size()); }

private:
    void MakeLayerTabsManual();
    void SyncLayerTabsEnabled(bool enabled);
    void DiscardSideSteps();

    Shape* m_shape;
    QList<Point2> m_savedTabs;
    QList<Point2> m_generated;
    bool m_wasManual;
    Point2 m_point;
    int m_kind;
    bool m_switchLayerToManual;
    QList<UndoReplaceCutSetting*> m_sideSteps; // owned, oldest first
};

// Switches shapes between automatic and manual tabs. Each shape's own mode,
// and the tab list of each manual one, is recorded so that undo gives every
// shape back what it had; shapes already in the new mode are left alone.
class UndoChangeTabType : public UndoNode
{
public:
    UndoChangeTabType(const QList<Shape*>& shapes, bool newAutomatic);
    ~UndoChangeTabType() override;

    QString GetName() const override { return QStringLiteral("Change tab type"); }
    void Undo() override;
    void Redo() override;

private:
    QList<Shape*> m_shapes;
    QList<bool> m_oldAutomatic; // per shape, same order
    QHash<Shape*, QList<Point2>> m_savedTabs;
    bool m_newAutomatic;
};

// The material height of the current document, in millimetres.
class UndoEditMaterialHeight : public UndoNode
{
public:
    UndoEditMaterialHeight(float newHeight, float oldHeight);
    ~UndoEditMaterialHeight() override;

    QString GetName() const override { return QStringLiteral("Set Material Height"); }
    void Undo() override { Apply(m_oldHeight); }
    void Redo() override { Apply(m_newHeight); }

private:
    static void Apply(float height);

    float m_oldHeight;
    float m_newHeight;
};

// What the mesh steps need of the deform and warp tools: take a set of
// control points (row by row) and rebuild the preview from them.
class MeshPointsTool
{
public:
    virtual ~MeshPointsTool();
    virtual void SetMeshPoints(const QList<Point2>& points) = 0;
    virtual void RebuildMeshPreview() = 0;
};

// Hands the points to the tool (when there is one), has it rebuild its
// preview and repaints.
void ApplyMeshPoints(MeshPointsTool* tool, const Point2* points, size_t count);

// The interim point steps of the mesh tools: the tool takes the points after
// the move on redo and those before on undo, and rebuilds its preview. The
// tools drop these steps by type id before they push their result.
template <size_t Count, int TypeId> class UndoChangeMeshPoints : public UndoNode
{
public:
    using Points = std::array<Point2, Count>;
    UndoChangeMeshPoints(MeshPointsTool* tool, const Points& before, const Points& after)
        : m_tool(tool), m_before(before), m_after(after)
    {
        Redo();
    }

    void Undo() final { ApplyMeshPoints(m_tool, m_before.data(), Count); }
    void Redo() final { ApplyMeshPoints(m_tool, m_after.data(), Count); }
    int GetTypeId() const final { return TypeId; }

private:
    MeshPointsTool* m_tool;
    Points m_before;
    Points m_after;
};

// The deform tool's 4 x 4 control points.
class UndoChangeDeformPoints : public UndoChangeMeshPoints<16, UndoType_ChangeDeformPoints>
{
public:
    using UndoChangeMeshPoints::UndoChangeMeshPoints;
    QString GetName() const override { return QStringLiteral("Move Deform Points"); }
};

// The warp tool's 2 x 2 corner points.
class UndoChangeWarpPoints : public UndoChangeMeshPoints<4, UndoType_ChangeWarpPoints>
{
public:
    using UndoChangeMeshPoints::UndoChangeMeshPoints;
    QString GetName() const override { return QStringLiteral("Move Warp Points"); }
};
