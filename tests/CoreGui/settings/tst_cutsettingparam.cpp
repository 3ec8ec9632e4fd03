/*
 * Checks the undo steps that change one cut setting parameter by its id, the get and set functions
 * for those ids, and DiffParams, which names the ids in which two settings differ. A step applies
 * its value while it is being constructed; pushing it hands it to the undo stack without a second
 * write. The hand-written id table gives each id a field. MakeStep() makes the same change to a
 * second setting through that table, and FieldDiffs() then compares the two field by field, so a
 * write to a wrong field shows. A recorder takes the place of the event receiver so that tests can
 * compare the events sent.
 */
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/CutSettingParam.h"
#include "CoreGui/undo/UndoCutSetting.h"
#include "CoreGui/undo/UndoStack.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
using P = CutSettingParam;

// --- full comparison of two settings, every field ---------------------------

bool Same(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0; // NaN equals its own bits
}
// Floats do not come here: for two float arguments the non-template overload above is preferred,
// so they are compared by their bits. That also makes 0 and -0 different.
template <typename T> bool Same(const T& a, const T& b)
{
    return a == b;
}

// Expects a, b, out and prefix to exist where it is used. The field is turned into text as
// written, so paths such as savedTabs.tabSize or layer->index work and appear in the result under
// that name.
#define CMP(field)                                                                                           \
    if (!Same(a.field, b.field))                                                                             \
        out.append(prefix + #field);

// Also covers rotationOffset and needsNesting, which DiffParams leaves out. A field that is not in
// this list can change without any test noticing, so new sub-layer fields belong here.
QStringList SubFieldDiffs(const CutSubLayer& a, const CutSubLayer& b, const QString& prefix)
{
    QStringList out;
    CMP(type)
    CMP(suboutput) CMP(minPower) CMP(maxPower) CMP(minPower2) CMP(maxPower2) CMP(enableLaser1)
        CMP(enableLaser2) CMP(defaultPower1) CMP(defaultPower2) CMP(defaultSpeed) CMP(frequency)
            CMP(overrideFrequency) CMP(speed) CMP(kerf) CMP(zOffset) CMP(uOffset) CMP(numPasses) CMP(zPerPass)
                CMP(startDelay) CMP(endDelay) CMP(throughPower) CMP(throughPower2) CMP(enableCutThroughStart)
                    CMP(enableCutThroughEnd) CMP(perforate) CMP(perfLen) CMP(perfSkip) CMP(dotMode)
                        CMP(dotTime) CMP(dotSpacing) CMP(PPI) CMP(enablePPI) CMP(runBlower) CMP(autoBlower)
                            CMP(blowerSpeedOverride) CMP(blowerSpeedPercent) CMP(overcut) CMP(rampLength)
                                CMP(rampOuter) CMP(leadIn) CMP(leadOut) CMP(leadLength) CMP(leadAngle)
                                    CMP(leadStyle) CMP(bidir) CMP(crossHatch) CMP(floodFill) CMP(autoRotate)
                                        CMP(scanOpt) CMP(interval) CMP(angle) CMP(anglePerPass) CMP(
                                            rotationOffset) CMP(dotWidth) CMP(useDotCorrection) CMP(isCleanup)
                                            CMP(overscan) CMP(overscanPercent) CMP(dccValue) CMP(QPulseWidth)
                                                CMP(LaserOn_TC) CMP(LaserOff_TC) CMP(End_TC) CMP(Polygon_TC)
                                                    CMP(JumpSpeed) CMP(MinJumpDelay) CMP(MaxJumpDelay)
                                                        CMP(JumpDistLimit) CMP(wobbleStep) CMP(wobbleSize)
                                                            CMP(wobbleEnable) CMP(OverrideGalvoTimings)
                                                                CMP(useAltSource) CMP(tabsEnabled)
                                                                    CMP(needsNesting) CMP(subname)
                                                                        CMP(forceConstantPower) return out;
}

// Compares the layer record by its contents and not by its address, because each setting in these
// tests owns a record of its own and the pointers differ. Unequal sub-layer counts end the
// comparison early, since the loop below indexes both lists with one counter.
QStringList FieldDiffs(const CutSetting& a, const CutSetting& b)
{
    QStringList out;
    const QString prefix;
    CMP(LinkPath)
        CMP(changed) CMP(linkedEntry) CMP(name) CMP(subLayerIndex) CMP(source) CMP(priority) CMP(globalRepeat)
            CMP(frame) CMP(doOutput) CMP(hide) CMP(refCount) CMP(tabsEnabled) CMP(manualTabs) CMP(tabSize)
                CMP(tabsUseSpacing) CMP(tabCount) CMP(tabCountMax) CMP(limitMaxTabs) CMP(tabSpacing)
                    CMP(skipInnerTabs) CMP(tabCutPower) CMP(savedTabs.tabsEnabled) CMP(savedTabs.manualTabs)
                        CMP(savedTabs.tabSize) CMP(savedTabs.tabsUseSpacing) CMP(savedTabs.tabCount)
                            CMP(savedTabs.tabCountMax) CMP(savedTabs.limitMaxTabs) CMP(savedTabs.tabSpacing)
                                CMP(savedTabs.skipInnerTabs) CMP(savedTabs.tabCutPower) CMP(savedTabsValid)
                                    CMP(clearTabsRequest) CMP(tabsDirty) CMP(negative) CMP(passThrough)
                                        CMP(ditherMode) CMP(cleanupPass) CMP(dpi) CMP(linkDPItoInterval)
                                            CMP(cellsPerInch) CMP(halftoneAngle) CMP(usePen) CMP(needsNesting)
                                                CMP(layer->index) CMP(layer->color) CMP(layer->kind)
                                                    CMP(layer->owned)
                                                        CMP(layer->name) if (a.SubLayerCount() !=
                                                                             b.SubLayerCount()) return out
        << "subLayerCount";
    // The prefix tells the sub-layers apart, for example "sub1.speed" for the second one.
    for (int i = 0; i < a.SubLayerCount(); ++i)
        out += SubFieldDiffs(a.SubLayersConst().at(i), b.SubLayersConst().at(i), QString("sub%1.").arg(i));
    return out;
}
#undef CMP

// Two sub-layers that differ from each other and from the defaults, and a
// cleared `changed` flag, so that every kind of write shows.
void FillSetting(CutSetting& s)
{
    // Call this once on a new setting. It appends a sub-layer, so a second call on the same
    // setting would leave three of them; tests that reuse a variable assign a fresh CutSetting
    // first.
    s.name = "C03";
    s.LinkPath = "Plywood/3mm/cut";
    s.changed = false;
    s.globalRepeat = 2;
    s.dpi = 300;
    // The first sub-layer keeps its defaults, among them speed 100. Later checks rely on these
    // numbers: 250, 3 and 30000 here mean that the second sub-layer was reached, or left alone.
    CutSubLayer second;
    second.type = CutType_Fill;
    second.speed = 250;
    second.numPasses = 3;
    second.frequency = 30000;
    second.leadStyle = 0;
    s.SubLayers().append(second);
}

// --- the table of ids as the layer editors know them ------------------------

enum class K
{
    // The kind describes the stored type together with the type of value the step takes. The two
    // differ for the last three entries, so neither alone would be enough.
    String,
    Int,
    Float,
    Bool,
    CutTypeField,   // int step, CutType field
    DitherField,    // int step, DitherMode field
    FrequencyField, // float step, integer field
};

// One row of the id table. The pointer returned by `at` has no type, so it may only be cast to the
// type that `kind` stands for; a row with the wrong kind would give undefined behaviour and not a
// clear failure.
struct Field
{
    K kind;
    bool onSubLayer;
    std::function<void*(CutSetting&, int)> at;
};

// The sub-layer number is ignored, so a field of the setting itself gives the same address for
// either number.
#define SET(k, m)                                                                                            \
    Field                                                                                                    \
    {                                                                                                        \
        k, false, [](CutSetting& s, int) -> void* { return &s.m; }                                           \
    }
// The index is used unchecked and must be in range. The pointer is good until the sub-layer list
// changes.
#define SUB(k, m)                                                                                            \
    Field                                                                                                    \
    {                                                                                                        \
        k, true, [](CutSetting& s, int i) -> void* { return &s.SubLayers()[i].m; }                           \
    }

// The table is built on first use. Its ids are plain numbers and not the named constants, so a
// renumbered constant shows as a failing test. The gaps at 27, 46 to 50 and 55 are the ids for
// which no step exists.
const QMap<int, Field>& Fields()
{
    static const QMap<int, Field> fields = {
        {0, SUB(K::CutTypeField, type)},
        {1, SET(K::String, name)},
        {2, SUB(K::Float, minPower)},
        {3, SUB(K::Float, maxPower)},
        {4, SUB(K::Bool, defaultPower1)},
        {5, SUB(K::Float, minPower2)},
        {6, SUB(K::Float, maxPower2)},
        {7, SUB(K::Bool, defaultPower2)},
        {8, SUB(K::Float, speed)},
        {9, SUB(K::Bool, defaultSpeed)},
        {10, SUB(K::Float, kerf)},
        {11, SUB(K::Float, zOffset)},
        {12, SUB(K::Float, uOffset)},
        {13, SUB(K::Float, overcut)},
        {14, SUB(K::Int, scanOpt)},
        {15, SET(K::Int, globalRepeat)},
        {16, SET(K::Bool, frame)},
        {17, SET(K::Bool, doOutput)},
        {18, SET(K::Bool, hide)},
        {19, SUB(K::Bool, runBlower)},
        {20, SUB(K::Bool, autoBlower)},
        {21, SUB(K::Bool, bidir)},
        {22, SUB(K::Bool, crossHatch)},
        {23, SUB(K::Bool, overscan)},
        {24, SUB(K::Float, overscanPercent)},
        {25, SUB(K::Float, dotWidth)},
        {26, SUB(K::Bool, useDotCorrection)},
        {28, SUB(K::Bool, floodFill)},
        {29, SUB(K::Bool, enableLaser1)},
        {30, SUB(K::Bool, enableLaser2)},
        {31, SUB(K::Int, numPasses)},
        {32, SUB(K::Float, zPerPass)},
        {33, SUB(K::Float, anglePerPass)},
        {34, SUB(K::Bool, autoRotate)},
        {35, SUB(K::Float, interval)},
        {36, SUB(K::Float, angle)},
        {37, SET(K::Bool, negative)},
        {38, SET(K::Bool, passThrough)},
        {39, SET(K::DitherField, ditherMode)},
        {40, SET(K::Float, dpi)},
        {41, SUB(K::Bool, leadIn)},
        {42, SUB(K::Bool, leadOut)},
        {43, SUB(K::Float, leadAngle)},
        {44, SUB(K::Float, leadLength)},
        {45, SUB(K::Int, leadStyle)},
        {51, SET(K::Bool, usePen)},
        {52, SUB(K::FrequencyField, frequency)},
        {53, SUB(K::Float, QPulseWidth)},
        {54, SET(K::String, LinkPath)},
    };
    return fields;
}
#undef SET
#undef SUB

// Builds the step for `id` with a value that differs from the present one and
// writes the same change into `expected` by hand.
UndoChangeCutSetting* MakeStep(CutSetting& target, CutSetting& expected, int id, int sub)
{
    // Indexing a constant QMap returns a copy, whose life the reference extends to the end of the
    // function. An id that is not in the table would give an empty row, and calling its `at` would
    // throw.
    const Field& f = Fields()[id];
    // Points into `expected`. The target is left to the step's constructor, so the two settings
    // take the same change by separate routes.
    void* field = f.at(expected, sub);
    switch (f.kind)
    {
    case K::String:
    {
        // Each case changes `expected` first and then passes the result on, so both sides get
        // identical values. Writing a link path also raises the `changed` flag, which has to be
        // copied by hand; a name does not do that.
        auto* v = static_cast<QString*>(field);
        *v += "-changed";
        if (id == P::LinkPath)
            expected.changed = true;
        return new UndoChangeCutSetting(&target, id, *v, sub);
    }
    case K::Int:
    {
        auto* v = static_cast<qint32*>(field);
        *v += 3;
        return new UndoChangeCutSetting(&target, id, *v, sub);
    }
    case K::Float:
    {
        // Any rounding in the addition does no harm, as the step receives the rounded sum.
        auto* v = static_cast<float*>(field);
        *v += 1.25f;
        return new UndoChangeCutSetting(&target, id, *v, sub);
    }
    case K::Bool:
    {
        auto* v = static_cast<bool*>(field);
        *v = !*v;
        return new UndoChangeCutSetting(&target, id, *v, sub);
    }
    case K::CutTypeField:
    {
        // The remainder keeps the value inside the six type numbers 0 to 5. A line, 0, becomes 1,
        // and the last type wraps round to 0.
        auto* v = static_cast<CutType*>(field);
        *v = CutType((int(*v) + 1) % 6);
        return new UndoChangeCutSetting(&target, id, qint32(*v), sub);
    }
    case K::DitherField:
    {
        auto* v = static_cast<DitherMode*>(field);
        *v = DitherMode((int(*v) + 1) % DitherMode_Count);
        return new UndoChangeCutSetting(&target, id, qint32(*v), sub);
    }
    case K::FrequencyField:
    {
        // The field is an integer, but its id takes a float. For the second sub-layer 30000 gives
        // 31000.75, which the step must store as 31000.
        auto* v = static_cast<qint32*>(field);
        // Taken before the field is raised; after it, the value passed on would be 1000 too high.
        const float given = float(*v) + 1000.75f; // stored truncated
        *v += 1000;
        return new UndoChangeCutSetting(&target, id, given, sub);
    }
    }
    // Reached by no listed kind; it gives the function a return value after the switch.
    return nullptr;
}

// A step for `id` built with a value of one kind: 0 string, 1 int, 2 float, 3 bool.
UndoChangeCutSetting* StepOfKind(CutSetting& target, int id, int kind, int sub)
{
    switch (kind)
    {
    case 0:
        // The value's type picks the constructor, so it has to be exact. A bare "abc" would
        // convert to bool before it converts to QString and would build a step of another kind.
        return new UndoChangeCutSetting(&target, id, QString("abc"), sub);
    case 1:
        return new UndoChangeCutSetting(&target, id, qint32(123456), sub);
    case 2:
        return new UndoChangeCutSetting(&target, id, 1234.5f, sub);
    default:
        return new UndoChangeCutSetting(&target, id, true, sub);
    }
}
} // namespace

// Holds the event recorder as a member, so one recorder serves all tests and has to be emptied
// between them.
class TestCutSettingParam : public QObject
{
    Q_OBJECT

    LaserEventRecorder m_events;

private slots:
    // Runs before each test function and each data row. The old stack goes first, so that
    // GetUndoStack() starts without steps from another test, and the recorder is cleared last.
    void init()
    {
        DestroyUndoStack();
        SetEventReceiver(&m_events);
        m_events.Clear();
    }
    // By now the settings of the test are out of scope, while pushed steps still point to them.
    // Deleting the steps with the stack keeps a later Undo() from writing through such a pointer.
    void cleanup()
    {
        DestroyUndoStack();
        SetEventReceiver(nullptr);
    }

    // Every id, in both sub-layers: the step changes exactly its field, undo
    // and redo restore exactly, events as the step kind gives, and the
    // difference of before and after names exactly the id.
    void eachParamChangesOnlyItsField_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("sub");
        // 49 ids with two sub-layers each make 98 rows. For ids of the setting itself the
        // sub-layer number must make no difference.
        for (int id : Fields().keys())
            for (int sub = 0; sub < 2; ++sub)
                QTest::addRow("id %d sub %d", id, sub) << id << sub;
    }
    void eachParamChangesOnlyItsField()
    {
        QFETCH(int, id);
        QFETCH(int, sub);
        const bool onSub = Fields()[id].onSubLayer;
        QCOMPARE(CutSettingParamOnSubLayer(id), onSub);
        // Three equal settings: the step changes the first, MakeStep() changes the second by hand,
        // and the third keeps the starting state.
        CutSetting target;
        FillSetting(target);
        CutSetting expected;
        FillSetting(expected);
        CutSetting original;
        FillSetting(original);

        // The change is already made when MakeStep() returns. The stack takes over the step, so it
        // is not deleted here.
        GetUndoStack()->Push(MakeStep(target, expected, id, sub));
        QCOMPARE(FieldDiffs(target, expected), QStringList());
        // Guards against a step and a table row that both do nothing, which the comparison above
        // would accept.
        QVERIFY(!FieldDiffs(target, original).isEmpty());
        // A single id even for the link path, because the `changed` flag it raises is not part of
        // the comparison.
        QCOMPARE(target.DiffParams(original), QList<int>{id});

        // Sub-layer fields go to the chosen sub-layer; the other one is untouched.
        const int other = 1 - sub;
        QCOMPARE(SubFieldDiffs(target.SubLayersConst().at(other), original.SubLayersConst().at(other), {}),
                 QStringList());

        const bool isString = id == P::Name || id == P::LinkPath;
        // The events of one application. Push adds no second pair, which shows that it does not
        // write the value again.
        QList<int> oneApply{LaserEvent_ShapesChanged, LaserEvent_SelectCutSetting};
        // Name and link path are the two ids that take a string, and both also announce a change
        // of the layers.
        if (isString)
            oneApply.append(LaserEvent_LayersChanged);
        // Push adds repaint and history-changed.
        QCOMPARE(m_events.types, oneApply + QList<int>({LaserEvent_Repaint, LaserEvent_UndoStackChanged}));
        // Position 1 is the select event, which carries the setting that was changed.
        QCOMPARE(m_events.args.at(1), PointerArg(&target));

        m_events.Clear();
        GetUndoStack()->Undo();
        // Undo is compared with a newly filled setting and not with `original`, because a link
        // path step leaves `changed` raised.
        CutSetting restored;
        FillSetting(restored);
        if (id == P::LinkPath)
            restored.changed = true; // every write of the link raises it
        QCOMPARE(FieldDiffs(target, restored), QStringList());
        QCOMPARE(m_events.types, oneApply + QList<int>({LaserEvent_Repaint, LaserEvent_UndoRedoDone}));

        GetUndoStack()->Redo();
        QCOMPARE(FieldDiffs(target, expected), QStringList());
    }

    // Exactly the ids of the table can be changed by a step.
    void groupsCoverTheTable()
    {
        // Starts two below zero and ends two ids past the last valid one, so both ends of the
        // range are checked for an off-by-one.
        for (int id = -2; id < P::Count + 2; ++id)
            QVERIFY2((CutSettingParamGroup(id) != CutParamGroup::None) == Fields().contains(id),
                     qPrintable(QString::number(id)));
    }

    // 46 to 50, 27 and 55 lie inside the range but cannot be changed by a step; 46, for example,
    // is what DiffParams returns for fields without an id. The other four rows are outside the
    // range.
    void noStepForMarkerIds_data()
    {
        QTest::addColumn<int>("id");
        for (int id : {27, 46, 47, 48, 49, 50, 55, -1, 56, 1000})
            QTest::addRow("id %d", id) << id;
    }
    void noStepForMarkerIds()
    {
        QFETCH(int, id);
        QCOMPARE(CutSettingParamGroup(id), CutParamGroup::None);
        QCOMPARE(CutSettingParamStepName(id), QString("Set cut ???"));
        CutSetting s;
        FillSetting(s);
        CutSetting original;
        FillSetting(original);
        for (int kind = 0; kind < 4; ++kind)
        {
            // The message has to be announced before the constructor runs, once per step. Qt Test
            // also fails the test if an announced message does not come, so this checks that the
            // constructor reports the id.
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression("UndoCutSetting constructor invalid \\w+ of type"));
            UndoChangeCutSetting* step = StepOfKind(s, id, kind, 0);
            QVERIFY(!step->IsValid());
            // Called directly and not through the stack, so the empty event list at the end speaks
            // for the step alone.
            step->Undo();
            step->Redo();
            // The step was never pushed, so no stack owns it.
            delete step;
        }
        QCOMPARE(FieldDiffs(s, original), QStringList());
        QCOMPARE(m_events.types, QList<int>());
    }

    // A value of another group used to leave the old value uninitialised and
    // write it, reinterpreted, on undo. Such a step must change nothing.
    void wrongGroupConstructorIsInert_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("kind"); // 0 string, 1 int, 2 float, 3 bool
        QTest::newRow("float for scan opt") << int(P::ScanOpt) << 2;
        QTest::newRow("int for speed") << int(P::Speed) << 1;
        QTest::newRow("bool for name") << int(P::Name) << 3;
        QTest::newRow("string for hide") << int(P::Hide) << 0;
        // Refused although the field is an integer, since the group of an id follows the value the
        // step takes and not the stored type.
        QTest::newRow("int for frequency") << int(P::Frequency) << 1;
        QTest::newRow("bool for dither mode") << int(P::DitherMode) << 3;
    }
    void wrongGroupConstructorIsInert()
    {
        QFETCH(int, id);
        QFETCH(int, kind);
        // In the order of the kind numbers in StepOfKind(), because the message names the type of
        // value that was passed and not the one expected.
        static const char* names[] = {"string", "int", "float", "bool"};
        CutSetting s;
        FillSetting(s);
        CutSetting original;
        FillSetting(original);
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(QString("UndoCutSetting constructor invalid %1 of type %2").arg(names[kind]).arg(id)));
        // Uses the second sub-layer, whose values differ from the defaults, so a stray write of a
        // default would be visible.
        UndoChangeCutSetting* step = StepOfKind(s, id, kind, 1);
        QVERIFY(!step->IsValid());
        // An invalid step may still be pushed. It takes part in undo and redo like any other, but
        // writes nothing.
        GetUndoStack()->Push(step);
        GetUndoStack()->Undo();
        QCOMPARE(FieldDiffs(s, original), QStringList());
        GetUndoStack()->Redo();
        QCOMPARE(FieldDiffs(s, original), QStringList());
        // The stack sends its own events for push, undo and redo, so the list is not empty. Just
        // the two that announce an applied value must be missing.
        for (int type : m_events.types)
            QVERIFY(type != LaserEvent_ShapesChanged && type != LaserEvent_SelectCutSetting);
    }

    // Two changes of one parameter in a row stay two steps. Speed goes 100, 10, 20, and each undo
    // goes back by one: first to 10, then to 100. Merging them would lose the 10.
    void stepsNeverMerge()
    {
        CutSetting s;
        FillSetting(s);
        GetUndoStack()->Push(new UndoChangeCutSetting(&s, P::Speed, 10.0f, 0));
        GetUndoStack()->Push(new UndoChangeCutSetting(&s, P::Speed, 20.0f, 0));
        QCOMPARE(GetUndoStack()->UndoList().Count(), 2);
        QCOMPARE(GetUndoStack()->GetUndoName(), QString("Set cut speed"));
        GetUndoStack()->Undo();
        QCOMPARE(s.SubLayersConst().at(0).speed, 10.0f);
        GetUndoStack()->Undo();
        QCOMPARE(s.SubLayersConst().at(0).speed, 100.0f);
    }

    // The name comes from the id, and ids without a text get the question marks. For the link path
    // it also depends on the new value: an empty path means the link is being removed.
    void stepNames_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("speed") << int(P::Speed) << QString() << QString("Set cut speed");
        QTest::newRow("z offset") << int(P::ZOffset) << QString() << QString("Set cut Z Offset");
        QTest::newRow("overscan has none") << int(P::Overscan) << QString() << QString("Set cut ???");
        QTest::newRow("use pen has none") << int(P::UsePen) << QString() << QString("Set cut ???");
        QTest::newRow("frequency") << int(P::Frequency) << QString() << QString("Set Frequency");
        QTest::newRow("link") << int(P::LinkPath) << QString("Wood/3mm") << QString("Link with cut library");
        QTest::newRow("unlink") << int(P::LinkPath) << QString() << QString("Unlink from cut library");
    }
    void stepNames()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        QFETCH(QString, name);
        CutSetting s;
        FillSetting(s);
        UndoChangeCutSetting* step = nullptr;
        // The value must fit the group of the id, or the step would be invalid. No row uses an id
        // of the int group, so such a row would need a case of its own here.
        switch (CutSettingParamGroup(id))
        {
        case CutParamGroup::String:
            step = new UndoChangeCutSetting(&s, id, text, 0);
            break;
        case CutParamGroup::Float:
            step = new UndoChangeCutSetting(&s, id, 1.0f, 0);
            break;
        case CutParamGroup::Bool:
            step = new UndoChangeCutSetting(&s, id, false, 0);
            break;
        default:
            QFAIL("unexpected group");
        }
        QCOMPARE(step->GetName(), name);
        delete step;
    }

    // The step stands on its own without the stack. Its constructor already clears the path and
    // sends the three events, with no repaint or history event, since those belong to the stack.
    void linkPathStepRaisesChanged()
    {
        CutSetting s;
        FillSetting(s);
        UndoChangeCutSetting step(&s, P::LinkPath, QString(), 0);
        QVERIFY(s.LinkPath.isEmpty());
        QVERIFY(s.changed);
        QCOMPARE(m_events.types, (QList<int>{LaserEvent_ShapesChanged, LaserEvent_SelectCutSetting,
                                             LaserEvent_LayersChanged}));
        // Cleared so that the second check proves something: undo raises the flag again and does
        // not put back the value it had before the step.
        s.changed = false;
        step.Undo();
        QCOMPARE(s.LinkPath, QString("Plywood/3mm/cut"));
        QVERIFY(s.changed);
    }

    // Fractions are cut towards zero, NaN becomes 0, and values outside the 32-bit range end at
    // the nearest limit. The JSON reader differs for its integers: there a value that is too large
    // becomes the smallest int.
    void frequencyTruncates_data()
    {
        QTest::addColumn<float>("given");
        QTest::addColumn<int>("stored");
        QTest::newRow("fraction") << 20000.9f << 20000;
        QTest::newRow("negative fraction") << -3.7f << -3;
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0;
        QTest::newRow("too large") << 1e12f << std::numeric_limits<qint32>::max();
        QTest::newRow("too small") << -1e12f << std::numeric_limits<qint32>::min();
    }
    void frequencyTruncates()
    {
        QFETCH(float, given);
        QFETCH(int, stored);
        CutSetting s;
        FillSetting(s);
        UndoChangeCutSetting step(&s, P::Frequency, given, 1);
        QCOMPARE(s.SubLayersConst().at(1).frequency, stored);
        // 30000 is the value from FillSetting(). It comes back exactly, as an integer of this size
        // fits a float without loss.
        step.Undo();
        QCOMPARE(s.SubLayersConst().at(1).frequency, 30000);
    }

    // The setting has sub-layers 0 and 1, so the message gives 1 as the highest number. The step
    // falls back to 0 and remembers it, which is why undo restores the first sub-layer to 100 and
    // the second keeps its 250.
    void subLayerOutOfRangeUsesFirst()
    {
        CutSetting s;
        FillSetting(s);
        QTest::ignoreMessage(QtDebugMsg, "Sub layer 5 specified, but max is 1");
        UndoChangeCutSetting step(&s, P::Speed, 42.0f, 5);
        QCOMPARE(step.SubLayer(), 0);
        QCOMPARE(s.SubLayersConst().at(0).speed, 42.0f);
        QCOMPARE(s.SubLayersConst().at(1).speed, 250.0f);
        step.Undo();
        QCOMPARE(s.SubLayersConst().at(0).speed, 100.0f);
    }

    // The sub-layer number is checked again on each write, not just at construction. The step was
    // made for sub-layer 1; once that is removed, redo writes the 9 to the one that is left and
    // does not reach past the end of the list.
    void redoAfterSubLayersShrankWritesFirst()
    {
        CutSetting s;
        FillSetting(s);
        UndoChangeCutSetting step(&s, P::NumPasses, qint32(9), 1);
        step.Undo();
        s.SubLayers().removeLast();
        QTest::ignoreMessage(QtDebugMsg, "Sub layer 1 specified, but max is 0");
        step.Redo();
        QCOMPARE(s.SubLayersConst().at(0).numPasses, 9);
    }

    // The step keeps what it captured: undo writes the old value back even
    // when something else changed the field in between.
    void undoRestoresCapturedValue()
    {
        CutSetting s;
        FillSetting(s);
        UndoChangeCutSetting step(&s, P::Hide, true, 0);
        QVERIFY(s.hide);
        // A parameter of the setting itself sends the same two events as one of a sub-layer.
        QCOMPARE(m_events.types, (QList<int>{LaserEvent_ShapesChanged, LaserEvent_SelectCutSetting}));
        QCOMPARE(m_events.args.at(1), PointerArg(&s));
        s.hide = true;
        step.Undo();
        QVERIFY(!s.hide);
    }

    // A refused call returns false and leaves the caller's variable, or the setting, as it was.
    // The odd starting values make an unwanted write visible.
    void accessorsRefuseOtherGroups()
    {
        CutSetting s;
        FillSetting(s);
        qint32 i = -5;
        float f = -5;
        bool b = false;
        QString t = "keep";
        QVERIFY(!GetCutSettingParam(s, P::Speed, 0, i));
        QVERIFY(!GetCutSettingParam(s, P::ScanOpt, 0, f));
        QVERIFY(!GetCutSettingParam(s, P::Name, 0, b));
        QVERIFY(!GetCutSettingParam(s, P::Hide, 0, t));
        // A sub-layer that does not exist is an error at this level. The step's constructor treats
        // it differently and falls back to the first one.
        QVERIFY(!GetCutSettingParam(s, P::Speed, 2, f)); // no such sub-layer
        QCOMPARE(i, -5);
        QCOMPARE(f, -5.0f);
        QCOMPARE(t, QString("keep"));
        QVERIFY(!SetCutSettingParam(s, P::Speed, 0, qint32(1)));
        QVERIFY(!SetCutSettingParam(s, P::Speed, -1, 1.0f));
        CutSetting fresh;
        FillSetting(fresh);
        QCOMPARE(FieldDiffs(s, fresh), QStringList());
        // The integer field is read through the float overload, in line with its group.
        QVERIFY(GetCutSettingParam(s, P::Frequency, 1, f));
        QCOMPARE(f, 30000.0f);
    }

    // --- DiffParams ---------------------------------------------------------

    void diffOfCopyIsEmpty()
    {
        CutSetting s;
        FillSetting(s);
        const CutSetting copy(s);
        QCOMPARE(s.DiffParams(copy), QList<int>());
        QCOMPARE(CutSubLayer().DiffParams(CutSubLayer()), QList<int>());
    }

    // When a variable is used again, it is replaced by a new setting before FillSetting() is
    // called, because that function appends a sub-layer each time.
    void diffExamples()
    {
        CutSetting a;
        FillSetting(a);
        CutSetting b;
        FillSetting(b);
        b.SubLayers()[1].speed = 1;
        // The id alone is returned; which of the sub-layers differs cannot be told from the list.
        QCOMPARE(a.DiffParams(b), QList<int>{P::Speed});

        b = CutSetting();
        FillSetting(b);
        // dccValue has no id of its own, yet here it is listed after the speed and does not
        // displace it. The next example shows a field that does.
        b.SubLayers()[0].dccValue = 50;
        b.SubLayers()[0].speed = 1;
        QCOMPARE(a.DiffParams(b), QList<int>({P::Speed, P::OtherChanged}));

        b = CutSetting();
        FillSetting(b);
        b.SubLayers()[1].perfLen = 0.5f;
        b.SubLayers()[1].speed = 1; // dropped with the sub-layer's list
        QCOMPARE(a.DiffParams(b), QList<int>{P::OtherChanged});

        // Has one sub-layer against two in `a`. A different count puts OtherChanged in front and
        // adds its own id.
        CutSetting one;
        const QList<int> counts = a.DiffParams(one);
        QCOMPARE(counts.first(), int(P::OtherChanged));
        QVERIFY(counts.contains(P::SubLayerCount));

        b = CutSetting();
        FillSetting(b);
        b.SubLayers()[0].speed = std::numeric_limits<float>::quiet_NaN();
        // The setting is compared with itself on purpose. Floats are compared by value here,
        // whereas Same() above compares bits and finds NaN equal.
        QCOMPARE(b.DiffParams(b), QList<int>{P::Speed}); // NaN differs even from itself
    }

    // Just the flag of the setting on which DiffParams is called counts. The request set in `a`
    // shows in a.DiffParams(b) and not the other way round.
    void diffClearTabsRequestIsOneSided()
    {
        CutSetting a;
        FillSetting(a);
        CutSetting b;
        FillSetting(b);
        a.clearTabsRequest = true;
        QCOMPARE(a.DiffParams(b), QList<int>{P::ClearTabs});
        QCOMPARE(b.DiffParams(a), QList<int>());
    }

    // The order of the result is fixed and not numeric: LinkPath, the highest of these ids, comes
    // first, and sub-layer ids such as Speed follow those of the setting. Callers and tests see
    // this order, so moving a comparison changes the result.
    void diffSettingOrder()
    {
        CutSetting a;
        FillSetting(a);
        CutSetting b;
        FillSetting(b);
        b.SubLayers()[0].speed = 1;
        b.usePen = true;
        b.dpi = 1;
        b.ditherMode = DitherMode_Jarvis;
        b.passThrough = true;
        b.negative = true;
        b.globalRepeat = 9;
        b.hide = true;
        b.frame = false;
        b.doOutput = false;
        b.tabSize = 2;
        b.tabCutPower = 3; // a second tab parameter: still one 48
        a.clearTabsRequest = true;
        b.manualTabs = false;
        b.tabsEnabled = true;
        b.name = "other";
        b.LinkPath = "other";
        const QList<int> expected{P::LinkPath,   P::Name,         P::TabsEnabled, P::ManualTabs,
                                  P::ClearTabs,  P::TabParams,    P::DoOutput,    P::Frame,
                                  P::Hide,       P::GlobalRepeat, P::Negative,    P::PassThrough,
                                  P::DitherMode, P::Dpi,          P::UsePen,      P::Speed};
        QCOMPARE(a.DiffParams(b), expected);
        // A field of the setting without an id puts OtherChanged in front and keeps the rest. This
        // differs from a sub-layer field such as perfLen, after which the sub-layer's other ids
        // are dropped.
        b.cellsPerInch = 1;
        QCOMPARE(a.DiffParams(b), QList<int>{P::OtherChanged} + expected);
    }

    void diffTabParams_data()
    {
        QTest::addColumn<int>("which");
        // One row for each of the eight tab fields, so that each is shown to be compared on its
        // own. All report the same id.
        for (int i = 0; i < 8; ++i)
            QTest::addRow("%d", i) << i;
    }
    void diffTabParams()
    {
        QFETCH(int, which);
        CutSetting a, b;
        switch (which)
        {
        case 0:
            b.tabSize = 1;
            break;
        case 1:
            b.tabCount = 4;
            break;
        case 2:
            b.tabCountMax = 4;
            break;
        case 3:
            b.limitMaxTabs = true;
            break;
        case 4:
            b.tabSpacing = 10;
            break;
        case 5:
            b.skipInnerTabs = true;
            break;
        case 6:
            // Set to false because the default is true; the value has to differ for an id to
            // appear.
            b.tabsUseSpacing = false;
            break;
        case 7:
            b.tabCutPower = 5;
            break;
        }
        QCOMPARE(a.DiffParams(b), QList<int>{P::TabParams});
    }

    // Fields without an id of their own: the whole comparison is "other".
    void diffOtherFields_data()
    {
        QTest::addColumn<QString>("field");
        // Each name must also be a key of the map in diffOtherFields(). The rows are kept as text
        // so that a failure names the field.
        for (const char* f : {"suboutput",
                              "perforate",
                              "perfLen",
                              "perfSkip",
                              "dotMode",
                              "dotTime",
                              "dotSpacing",
                              "blowerSpeedOverride",
                              "blowerSpeedPercent",
                              "rampLength",
                              "rampOuter",
                              "enableCutThroughStart",
                              "enableCutThroughEnd",
                              "startDelay",
                              "endDelay",
                              "throughPower",
                              "throughPower2",
                              "overrideFrequency",
                              "PPI",
                              "enablePPI",
                              "LaserOn_TC",
                              "LaserOff_TC",
                              "End_TC",
                              "Polygon_TC",
                              "JumpSpeed",
                              "MinJumpDelay",
                              "MaxJumpDelay",
                              "JumpDistLimit",
                              "wobbleStep",
                              "wobbleSize",
                              "wobbleEnable",
                              "useAltSource",
                              "OverrideGalvoTimings",
                              "subname",
                              "forceConstantPower",
                              "cleanupPass",
                              "linkDPItoInterval",
                              "cellsPerInch",
                              "halftoneAngle"})
            QTest::newRow(f) << QString(f);
    }
    void diffOtherFields()
    {
        QFETCH(QString, field);
        CutSetting a;
        CutSetting b;
        // Refers into the sub-layer list of b and stays valid because nothing below resizes that
        // list.
        CutSubLayer& l = b.SubLayers()[0];
        // The functions hold references to l and b and do nothing until called. Just the one for
        // the current row is run, so each row differs in a single field.
        const QMap<QString, std::function<void()>> change = {
            {"suboutput", [&] { l.suboutput = false; }},
            {"perforate", [&] { l.perforate = true; }},
            {"perfLen", [&] { l.perfLen = 1; }},
            {"perfSkip", [&] { l.perfSkip = 1; }},
            {"dotMode", [&] { l.dotMode = true; }},
            {"dotTime", [&] { l.dotTime = 1; }},
            {"dotSpacing", [&] { l.dotSpacing = 1; }},
            {"blowerSpeedOverride", [&] { l.blowerSpeedOverride = true; }},
            {"blowerSpeedPercent", [&] { l.blowerSpeedPercent = 1; }},
            {"rampLength", [&] { l.rampLength = 1; }},
            {"rampOuter", [&] { l.rampOuter = true; }},
            {"enableCutThroughStart", [&] { l.enableCutThroughStart = true; }},
            {"enableCutThroughEnd", [&] { l.enableCutThroughEnd = true; }},
            {"startDelay", [&] { l.startDelay = 1; }},
            {"endDelay", [&] { l.endDelay = 1; }},
            {"throughPower", [&] { l.throughPower = 1; }},
            {"throughPower2", [&] { l.throughPower2 = 1; }},
            {"overrideFrequency", [&] { l.overrideFrequency = true; }},
            {"PPI", [&] { l.PPI = 1; }},
            {"enablePPI", [&] { l.enablePPI = true; }},
            {"LaserOn_TC", [&] { l.LaserOn_TC = 1; }},
            {"LaserOff_TC", [&] { l.LaserOff_TC = 1; }},
            {"End_TC", [&] { l.End_TC = 1; }},
            {"Polygon_TC", [&] { l.Polygon_TC = 1; }},
            {"JumpSpeed", [&] { l.JumpSpeed = 1; }},
            {"MinJumpDelay", [&] { l.MinJumpDelay = 1; }},
            {"MaxJumpDelay", [&] { l.MaxJumpDelay = 1; }},
            {"JumpDistLimit", [&] { l.JumpDistLimit = 1; }},
            {"wobbleStep", [&] { l.wobbleStep = 1; }},
            {"wobbleSize", [&] { l.wobbleSize = 1; }},
            {"wobbleEnable", [&] { l.wobbleEnable = true; }},
            {"useAltSource", [&] { l.useAltSource = true; }},
            {"OverrideGalvoTimings", [&] { l.OverrideGalvoTimings = true; }},
            {"subname", [&] { l.subname = "x"; }},
            {"forceConstantPower", [&] { l.forceConstantPower = true; }},
            {"cleanupPass", [&] { b.cleanupPass = true; }},
            {"linkDPItoInterval", [&] { b.linkDPItoInterval = false; }},
            {"cellsPerInch", [&] { b.cellsPerInch = 1; }},
            {"halftoneAngle", [&] { b.halftoneAngle = 1; }},
        };
        // Without this check an unknown name would give an empty function, and calling it would
        // throw.
        QVERIFY(change.contains(field));
        change[field]();
        QCOMPARE(a.DiffParams(b), QList<int>{P::OtherChanged});
        // These four fields belong to the setting, so comparing the sub-layers would find nothing.
        // All other rows must give the same answer at both levels.
        if (!field.startsWith("cleanupPass") && !field.startsWith("linkDPI") &&
            !field.startsWith("cellsPer") && !field.startsWith("halftone"))
            QCOMPARE(a.SubLayersConst().at(0).DiffParams(b.SubLayersConst().at(0)),
                     QList<int>{P::OtherChanged});
    }

    // Run-time state, the layer identity and the saved tab block are not compared.
    void diffIgnores()
    {
        CutSetting a;
        CutSetting b;
        b.priority = 7;
        // Each setting owns its layer record here, so this does not change the record of `a`.
        b.layer->index = 5;
        b.SaveTabs(true);
        b.refCount = 3;
        b.needsNesting = false;
        // FieldDiffs() above does compare this field and needsNesting, so the two comparisons are
        // not interchangeable.
        b.SubLayers()[0].rotationOffset = 30;
        b.SubLayers()[0].needsNesting = false;
        QCOMPARE(a.DiffParams(b), QList<int>());
    }

    // Gives each compared sub-layer field with an id a value other than its default and checks the
    // full order. The order is not numeric: 9, 4 and 7 follow 12, for example.
    void diffSubLayerOrder()
    {
        CutSubLayer a;
        CutSubLayer b;
        b.type = CutType_Fill;
        b.minPower = 1, b.maxPower = 1, b.minPower2 = 1, b.maxPower2 = 1, b.speed = 1, b.kerf = 1;
        b.zOffset = 1, b.uOffset = 1, b.defaultSpeed = true, b.defaultPower1 = true, b.defaultPower2 = true;
        b.enableLaser1 = false, b.enableLaser2 = true, b.runBlower = false, b.autoBlower = true,
        b.overcut = 1;
        b.leadIn = true, b.leadOut = true, b.leadLength = 1, b.leadAngle = 1, b.leadStyle = 0,
        b.numPasses = 2;
        b.zPerPass = 1, b.anglePerPass = 1, b.bidir = false, b.crossHatch = true, b.scanOpt = 0,
        b.interval = 1;
        b.angle = 1, b.autoRotate = true, b.overscan = false, b.overscanPercent = 1, b.dccValue = 1;
        b.dotWidth = 1, b.useDotCorrection = true, b.isCleanup = true, b.floodFill = true, b.frequency = 1;
        b.QPulseWidth = 1, b.tabsEnabled = true;
        // 46 appears twice because dccValue and isCleanup both lack an id, and each adds an entry
        // at its own place. Repeats are not removed.
        const QList<int> expected{0,  2,  3,  5,  6,  8,  10, 11, 12, 9,  4,  7,  29, 30,
                                  19, 20, 13, 41, 42, 44, 43, 45, 31, 32, 33, 21, 22, 14,
                                  35, 36, 34, 23, 24, 46, 25, 26, 46, 28, 52, 53, 50};
        QCOMPARE(a.DiffParams(b), expected);
        // A sub-layer field of the other kind puts 46 in front. The sub-layer's own list still
        // keeps what follows; it is the comparison of whole settings that drops it.
        b.subname = "x";
        QCOMPARE(a.DiffParams(b), QList<int>{46} + expected);
    }
};

// The macro defines main(), as it does in the JSON test, so the two tests have to be built as
// separate programs.
QTEST_GUILESS_MAIN(TestCutSettingParam)
#include "tst_cutsettingparam.moc"
