/*
 * Checks how cut settings copy, assign, reset, rotate and resolve library links, together with the
 * name tables for cut types and dither modes. FillSource loads a setting with non-default values
 * and CheckCopiedFields expects the same values after a copy, so the two must change together. The
 * tests of defaults pin the values that the reset and fallback tests compare against. The library
 * tests install a FakeLibrary as the current lookup and put the previous one back when they
 * finish. Record ownership is checked through addresses and contents and, in address-sanitizer
 * builds, through leak checks as well.
 */
#include "CoreGui/settings/CutLibraryLink.h"
#include "CoreGui/settings/CutSetting.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Set only when the compiler announces address sanitizing through the macro above; in other builds
// NoLeaksSoFar is a constant true and the leak checks prove nothing.
#define KW_HAVE_LEAK_CHECK 1
#endif

// Opaque to the settings code; a test stand-in for a material-library entry.
class CutLibraryEntry
{
public:
    // Held by value, so the pointer EntrySetting hands out is good only as long as the entry
    // lives.
    CutSetting setting;
};

namespace
{
// A lookup backed by a map that owns its entries. Each entry sits behind a unique_ptr, so its
// address stays put when more are added and tests can compare linkedEntry with the pointer Add
// returned.
class FakeLibrary : public CutLibraryLookup
{
public:
    CutLibraryEntry* FindEntry(const QString& linkPath) const override
    {
        // Counted before the search, so misses count too; the field is mutable because this method
        // is const.
        ++lookups;
        auto it = entries.find(linkPath);
        return it == entries.end() ? nullptr : it->second.get();
    }
    CutSetting* EntrySetting(CutLibraryEntry* entry) const override { return entry ? &entry->setting : nullptr; }

    // Returns a pointer the library still owns. Adding the same path again destroys the earlier
    // entry, and a pointer kept from the first call then dangles.
    CutLibraryEntry* Add(const QString& path, CutType type)
    {
        auto entry = std::make_unique<CutLibraryEntry>();
        // A new setting already has one sub-layer, so first() is valid. The type matters because
        // libraryLink expects a link to resolve only when the types match.
        entry->setting.SubLayers().first().type = type;
        // Taken before the move below, which leaves the unique_ptr null.
        CutLibraryEntry* raw = entry.get();
        entries[path] = std::move(entry);
        return raw;
    }

    std::map<QString, std::unique_ptr<CutLibraryEntry>> entries;
    mutable int lookups = 0;
};

// Reads through SubLayersConst, so calling it does not split storage that two settings share.
QList<CutType> Types(const CutSetting& s)
{
    QList<CutType> types;
    for (const CutSubLayer& sub : s.SubLayersConst())
        types.append(sub.type);
    return types;
}

// A setting with two distinguishable sub-layers and non-default values in
// every field CopyFrom is meant to carry over.
void FillSource(CutSetting& s)
{
    s.LinkPath = "Wood/3mm/cut";
    s.frame = false;
    s.doOutput = false;
    s.hide = true;
    s.globalRepeat = 4;
    // The speeds tell sub-layers apart after a copy: 11 is the first, 22 the second, and 100 means
    // a fresh default one. The first keeps its default Line type.
    s.SubLayers().first().speed = 11.0f;
    CutSubLayer second;
    second.type = CutType_Fill;
    second.speed = 22.0f;
    second.subname = "second";
    second.rotationOffset = 7.0f;
    s.SubLayers().append(second);
    // Only the setting's own flag is raised; both sub-layers keep theirs off. A copy that worked
    // the flag out from its sub-layers would fail CheckCopiedFields.
    s.tabsEnabled = true;
    s.manualTabs = false;
    s.tabSize = 1.5f;
    s.tabsUseSpacing = false;
    s.tabCount = 3;
    s.tabCountMax = 9;
    s.limitMaxTabs = true;
    s.tabSpacing = 12.0f;
    s.skipInnerTabs = true;
    s.tabCutPower = 40.0f;
    s.cellsPerInch = 70.0f;
    s.halftoneAngle = 45.0f;
    s.negative = true;
    s.passThrough = true;
    s.ditherMode = DitherMode_Jarvis;
    s.cleanupPass = true;
    s.dpi = 508.0f;
    s.linkDPItoInterval = false;
    s.usePen = true;
    s.needsNesting = false;
}

// Leaves the sub-layers to the caller, since they depend on the index given to CopyFrom. A failing
// QCOMPARE returns from this helper only: the calling test is marked failed but keeps running.
void CheckCopiedFields(const CutSetting& c)
{
    QCOMPARE(c.LinkPath, QString("Wood/3mm/cut"));
    QVERIFY(c.changed);
    QCOMPARE(c.frame, false);
    QCOMPARE(c.doOutput, false);
    QCOMPARE(c.hide, true);
    QCOMPARE(c.globalRepeat, 4);
    QCOMPARE(c.tabsEnabled, true);
    QCOMPARE(c.manualTabs, false);
    QCOMPARE(c.tabSize, 1.5f);
    QCOMPARE(c.tabsUseSpacing, false);
    QCOMPARE(c.tabCount, 3);
    QCOMPARE(c.tabCountMax, 9);
    QCOMPARE(c.limitMaxTabs, true);
    QCOMPARE(c.tabSpacing, 12.0f);
    QCOMPARE(c.skipInnerTabs, true);
    QCOMPARE(c.tabCutPower, 40.0f);
    QCOMPARE(c.cellsPerInch, 70.0f);
    QCOMPARE(c.halftoneAngle, 45.0f);
    QCOMPARE(c.negative, true);
    QCOMPARE(c.passThrough, true);
    QCOMPARE(c.ditherMode, DitherMode_Jarvis);
    QCOMPARE(c.cleanupPass, true);
    QCOMPARE(c.dpi, 508.0f);
    QCOMPARE(c.linkDPItoInterval, false);
    QCOMPARE(c.usePen, true);
    QCOMPARE(c.needsNesting, false);
}

// The recoverable check reports leaks and returns instead of ending the process, so it can run
// several times within one test.
bool NoLeaksSoFar()
{
#ifdef KW_HAVE_LEAK_CHECK
    return __lsan_do_recoverable_leak_check() == 0;
#else
    return true;
#endif
}
} // namespace

// Qt Test runs the private slots as tests, except those ending in _data, which build the rows for
// the slot of the same name. A new test has to be declared here to be run.
class TestCutSetting : public QObject
{
    Q_OBJECT

private slots:
    void defaultSetting();
    void defaultSubLayer();
    void copyFromSubLayerIndex_data();
    void copyFromSubLayerIndex();
    void copyFromLeavesIdentity();
    void copyConstructor();
    void subLayersCopyOnWrite();
    void layerRecordSharing();
    void assignment();
    void assignmentFreesOwnedRecord();
    void copyWithSubLayer();
    void cutTypeNames_data();
    void cutTypeNames();
    void ditherModeNames();
    void ditherModeTooltips();
    void typeQueries_data();
    void typeQueries();
    void autoRotate();
    void autoRotateStep_data();
    void autoRotateStep();
    void resetDefaults();
    void resetAdvancedSettings_data();
    void resetAdvancedSettings();
    void tabs();
    void libraryLink();
    void libraryLinkWithoutLookup();
};

void TestCutSetting::defaultSetting()
{
    CutSetting s;
    QVERIFY(s.LinkPath.isEmpty());
    QVERIFY(s.name.isEmpty());
    QVERIFY(s.changed);
    QVERIFY(!s.linkedEntry);
    QVERIFY(!s.source);
    QCOMPARE(s.subLayerIndex, 0);
    QCOMPARE(s.priority, 0);
    QCOMPARE(s.globalRepeat, 1);
    QVERIFY(s.frame);
    QVERIFY(s.doOutput);
    QVERIFY(!s.hide);
    QCOMPARE(s.refCount, 0);
    QVERIFY(!s.tabsEnabled);
    QVERIFY(s.manualTabs);
    QCOMPARE(s.tabSize, 0.5f);
    QVERIFY(s.tabsUseSpacing);
    QCOMPARE(s.tabCount, -1);
    QCOMPARE(s.tabCountMax, -1);
    QVERIFY(!s.limitMaxTabs);
    QCOMPARE(s.tabSpacing, 50.0f);
    QVERIFY(!s.skipInnerTabs);
    QCOMPARE(s.tabCutPower, 0.0f);
    // The saved copy of the tab values starts out equal to the live defaults but marked as not
    // valid.
    QCOMPARE(s.savedTabs.tabCount, -1);
    QCOMPARE(s.savedTabs.tabSpacing, 50.0f);
    QVERIFY(s.savedTabs.manualTabs);
    QVERIFY(!s.savedTabsValid);
    QVERIFY(!s.clearTabsRequest);
    QVERIFY(s.tabsDirty);
    QVERIFY(!s.negative);
    QVERIFY(!s.passThrough);
    QCOMPARE(s.ditherMode, DitherMode_Stucki);
    // The number is pinned as well as the name, because DitherModeName and DitherModeFromName work
    // by position: 4 is "Stucki".
    QCOMPARE(int(s.ditherMode), 4);
    QVERIFY(!s.cleanupPass);
    QCOMPARE(s.dpi, 254.0f);
    QVERIFY(s.linkDPItoInterval);
    QCOMPARE(s.cellsPerInch, 50.0f);
    QCOMPARE(s.halftoneAngle, 22.5f);
    QVERIFY(!s.usePen);
    QVERIFY(s.needsNesting);

    QCOMPARE(s.SubLayerCount(), 1);
    QCOMPARE(s.SubLayersConst().first().type, CutType_Line);

    // A new setting comes with a private record of its own. The owned flag is what separates it
    // from a shared record, as layerRecordSharing shows.
    QVERIFY(s.layer);
    QCOMPARE(s.layer->index, 0);
    QVERIFY(!s.layer->color.isValid());
    QCOMPARE(s.layer->kind, int(LayerRecord::Kind_Private));
    QVERIFY(s.layer->owned);
    QVERIFY(!s.layer->flag2);
    QVERIFY(s.layer->name.isEmpty());
    QCOMPARE(s.layer->refCount, 0);
    QCOMPARE(s.layer->refCount2, 0);
}

void TestCutSetting::defaultSubLayer()
{
    const CutSubLayer d;
    QCOMPARE(d.type, CutType_Line);
    QVERIFY(d.suboutput);
    QCOMPARE(d.minPower, 20.0f);
    QCOMPARE(d.maxPower, 20.0f);
    QCOMPARE(d.minPower2, 20.0f);
    QCOMPARE(d.maxPower2, 20.0f);
    QVERIFY(d.enableLaser1);
    QVERIFY(!d.enableLaser2);
    QCOMPARE(d.frequency, 20000);
    QCOMPARE(d.speed, 100.0f);
    QCOMPARE(d.numPasses, 1);
    QCOMPARE(d.perfLen, 0.1f);
    QCOMPARE(d.perfSkip, 0.1f);
    QCOMPARE(d.dotSpacing, 0.1f);
    QCOMPARE(d.PPI, 200);
    QVERIFY(d.runBlower);
    QCOMPARE(d.blowerSpeedPercent, 100.0f);
    QCOMPARE(d.leadStyle, 1);
    QVERIFY(d.bidir);
    QCOMPARE(d.scanOpt, 2);
    QCOMPARE(d.interval, 0.1f);
    QCOMPARE(d.rotationOffset, 0.0f);
    QCOMPARE(d.dotWidth, 0.08f);
    QVERIFY(d.overscan);
    QCOMPARE(d.overscanPercent, 2.5f);
    QCOMPARE(d.dccValue, 100.0f);
    QCOMPARE(d.QPulseWidth, 200.0f);
    QCOMPARE(d.LaserOn_TC, 100);
    QCOMPARE(d.LaserOff_TC, 100);
    QCOMPARE(d.End_TC, 100);
    QCOMPARE(d.Polygon_TC, 100);
    // Exactly 4000.5 as a 32-bit float, not 4000.
    static_assert(std::is_same_v<decltype(d.JumpSpeed), float>);
    // QCOMPARE treats floats as equal when they are close, which at this size allows a difference
    // of about 0.04, so the exact value needs a plain comparison.
    QVERIFY(d.JumpSpeed == 4000.5f);
    QCOMPARE(d.MinJumpDelay, 10);
    QCOMPARE(d.MaxJumpDelay, 85);
    QCOMPARE(d.JumpDistLimit, 10.0f);
    QCOMPARE(d.wobbleStep, 0.05f);
    QCOMPARE(d.wobbleSize, 0.1f);
    QVERIFY(!d.tabsEnabled);
    QVERIFY(d.needsNesting);
    QVERIFY(d.subname.isEmpty());
    QVERIFY(!d.forceConstantPower);

    // The setting's own sub-layer carries the same defaults.
    const CutSetting setting;
    const CutSubLayer& first = setting.SubLayersConst().first();
    QVERIFY(first.JumpSpeed == 4000.5f);
    QCOMPARE(first.minPower, 20.0f);
    QCOMPARE(first.interval, 0.1f);
}

// Index -1 takes every sub-layer and a valid index takes just that one. Any other index yields a
// single default Line sub-layer, so the list is never empty; its speed of 100 tells it from the
// source's first sub-layer at 11.
void TestCutSetting::copyFromSubLayerIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<CutType>>("types");
    QTest::addColumn<float>("firstSpeed");

    QTest::newRow("all") << -1 << QList<CutType>{CutType_Line, CutType_Fill} << 11.0f;
    QTest::newRow("first") << 0 << QList<CutType>{CutType_Line} << 11.0f;
    QTest::newRow("second only") << 1 << QList<CutType>{CutType_Fill} << 22.0f;
    QTest::newRow("past the end") << 2 << QList<CutType>{CutType_Line} << 100.0f;
    QTest::newRow("other negative") << -2 << QList<CutType>{CutType_Line} << 100.0f;
}

void TestCutSetting::copyFromSubLayerIndex()
{
    QFETCH(int, index);
    QFETCH(QList<CutType>, types);
    QFETCH(float, firstSpeed);

    CutSetting src;
    FillSource(src);
    CutSetting dst;
    // The target starts with three sub-layers, more than any row expects, so a copy that appended
    // or left old ones behind would show up in the type list.
    dst.SubLayers().append(CutSubLayer());
    dst.SubLayers().append(CutSubLayer());
    // A new setting starts with this flag raised. Without clearing it, CheckCopiedFields could not
    // tell that the copy raised it.
    dst.changed = false;

    dst.CopyFrom(src, index);
    QCOMPARE(Types(dst), types);
    QCOMPARE(dst.SubLayersConst().first().speed, firstSpeed);
    CheckCopiedFields(dst);
    if (index == 1)
    {
        // A sub-layer copy carries its run-time fields too.
        QCOMPARE(dst.SubLayersConst().first().subname, QString("second"));
        QCOMPARE(dst.SubLayersConst().first().rotationOffset, 7.0f);
    }
}

// CopyFrom carries over the cut parameters but not what makes the target itself: name, priority,
// reference count, index, layer record and saved tabs all stay. The source pointer is the
// exception and is carried along.
void TestCutSetting::copyFromLeavesIdentity()
{
    CutSetting marker;
    CutSetting src;
    FillSource(src);
    src.name = "src";
    src.priority = 5;
    src.refCount = 8;
    src.subLayerIndex = 2;
    // Gives src a valid snapshot with a tabCount of 3, so finding -1 in dst proves the snapshot
    // was not carried over.
    src.SaveTabs(true);
    src.source = &marker;
    src.clearTabsRequest = true;

    CutSetting dst;
    dst.name = "dst";
    dst.priority = 1;
    dst.refCount = 3;
    dst.subLayerIndex = 1;
    // Kept for an address comparison: the target must hold the very same record afterwards, not an
    // equal copy.
    LayerRecord* ownRecord = dst.layer;

    dst.CopyFrom(src);
    QCOMPARE(dst.name, QString("dst"));
    QCOMPARE(dst.priority, 1);
    QCOMPARE(dst.refCount, 3);
    QCOMPARE(dst.subLayerIndex, 1);
    QCOMPARE(dst.layer, ownRecord);
    QVERIFY(!dst.savedTabsValid);
    QCOMPARE(dst.savedTabs.tabCount, -1);
    QVERIFY(!dst.clearTabsRequest);
    QCOMPARE(dst.source, &marker);
}

// Unlike CopyFrom, the constructor also takes name and priority. State tied to one object starts
// afresh: refCount is 0, not 12, subLayerIndex is 0, not 1, and neither the saved tabs nor the
// cached library entry comes along.
void TestCutSetting::copyConstructor()
{
    CutSetting src;
    FillSource(src);
    src.name = "Layer 7";
    src.priority = 6;
    src.refCount = 12;
    src.subLayerIndex = 1;
    src.SaveTabs(false);
    int dummy = 0;
    // Just a non-null marker whose address can be compared. It points at an int, so nothing may
    // read through it as an entry.
    src.linkedEntry = reinterpret_cast<CutLibraryEntry*>(&dummy);

    CutSetting copy(src);
    CheckCopiedFields(copy);
    QCOMPARE(Types(copy), Types(src));
    QCOMPARE(copy.name, QString("Layer 7"));
    QCOMPARE(copy.priority, 6);
    QCOMPARE(copy.refCount, 0);
    QCOMPARE(copy.subLayerIndex, 0);
    QVERIFY(!copy.savedTabsValid);
    QCOMPARE(copy.savedTabs.tabCount, -1);
    QVERIFY(!copy.linkedEntry);
    QVERIFY(copy.tabsDirty);
}

// The sub-layers live in a QList, which shares its buffer between copies until one side asks for
// write access. SubLayersConst keeps the sharing, while SubLayers may split it, so code that only
// reads should use the former. Comparing constData shows whether two settings share without
// causing a split itself.
void TestCutSetting::subLayersCopyOnWrite()
{
    CutSetting a;
    a.SubLayers().append(CutSubLayer());
    CutSetting b(a);
    QVERIFY(b.SubLayersConst().constData() == a.SubLayersConst().constData());

    // Reading keeps the storage shared.
    QCOMPARE(b.SubLayersConst().at(1).speed, 100.0f);
    QVERIFY(b.SubLayersConst().constData() == a.SubLayersConst().constData());

    // Write access gives b a buffer of its own, so its speed becomes 5 while a still reads 100.
    b.SubLayers()[1].speed = 5.0f;
    QVERIFY(b.SubLayersConst().constData() != a.SubLayersConst().constData());
    QCOMPARE(a.SubLayersConst().at(1).speed, 100.0f);
    QCOMPARE(b.SubLayersConst().at(1).speed, 5.0f);

    // Copying back the other way shares again and writes stay on one side.
    CutSetting c;
    // With no index given the whole list is taken over, which is why the buffer can be shared
    // here.
    c.CopyFrom(b);
    QVERIFY(c.SubLayersConst().constData() == b.SubLayersConst().constData());
    c.SubLayers().first().type = CutType_Image;
    QCOMPARE(b.SubLayersConst().first().type, CutType_Line);
}

// The owned flag decides what a copy does with the record. One that is not owned is shared by
// pointer and outlives its settings; an owned one is cloned, so each setting has its own to
// delete.
void TestCutSetting::layerRecordSharing()
{
    // A record of the kind the global table holds: not owned by any setting.
    LayerRecord table;
    table.index = 4;
    table.color = QColor(1, 2, 3);
    table.kind = LayerRecord::Kind_Color;
    table.owned = false;

    auto shared = std::make_unique<CutSetting>();
    // The setting gives up the private record it was created with. It does not take over the table
    // record, which lives on the stack and must never be deleted.
    shared->SetLayer(&table);
    {
        CutSetting copy(*shared);
        QCOMPARE(copy.layer, &table);
        // The caller owns the returned setting, hence the unique_ptr. Both copies die at the end
        // of this block, and the table record has to survive that.
        std::unique_ptr<CutSetting> sub(shared->CopyWithSubLayer(0));
        QCOMPARE(sub->layer, &table);
    }
    shared.reset(); // never deletes the shared record
    QCOMPARE(table.index, 4);

    auto owner = std::make_unique<CutSetting>();
    owner->layer->index = 9;
    owner->layer->color = QColor(10, 20, 30);
    owner->layer->name = "own";
    owner->layer->flag2 = true;
    owner->layer->refCount = 5;
    owner->layer->refCount2 = 6;

    auto copy = std::make_unique<CutSetting>(*owner);
    // The clone takes index, colour, name, kind and flag2, but both of its reference counts start
    // at zero instead of 5 and 6.
    QVERIFY(copy->layer != owner->layer);
    QVERIFY(copy->layer->owned);
    QCOMPARE(copy->layer->index, 9);
    QCOMPARE(copy->layer->color, QColor(10, 20, 30));
    QCOMPARE(copy->layer->name, QString("own"));
    QCOMPARE(copy->layer->kind, int(LayerRecord::Kind_Private));
    QVERIFY(copy->layer->flag2);
    QCOMPARE(copy->layer->refCount, 0);
    QCOMPARE(copy->layer->refCount2, 0);

    std::unique_ptr<CutSetting> sub(owner->CopyWithSubLayer(0));
    QVERIFY(sub->layer != owner->layer);
    // Two copies of one owner must not share a clone with each other either, or the second one
    // destroyed would delete it again.
    QVERIFY(sub->layer != copy->layer);
    QCOMPARE(sub->layer->index, 9);

    // Either side can go first; the sanitizer reports a double free or a
    // use after free if the records were mixed up.
    owner.reset();
    QCOMPARE(copy->layer->index, 9);
    QCOMPARE(sub->layer->name, QString("own"));
    copy.reset();
    sub.reset();
}

// Assignment takes parameters, name, priority and layer record from the source, but the target
// keeps its own reference count, index, saved tabs and cached entry. The copy constructor differs,
// as it resets those four.
void TestCutSetting::assignment()
{
    LayerRecord table;
    table.index = 12;
    table.owned = false;

    CutSetting src;
    FillSource(src);
    src.name = "src";
    src.priority = 3;
    src.refCount = 20;
    src.SetLayer(&table);

    CutSetting dst;
    dst.refCount = 2;
    dst.subLayerIndex = 1;
    // Forces the saved flag on while the live tab values are still defaults, so finding it on
    // after the assignment shows that the snapshot was left alone.
    dst.SaveTabs(true);
    int dummy = 0;
    dst.linkedEntry = reinterpret_cast<CutLibraryEntry*>(&dummy);

    dst = src;
    CheckCopiedFields(dst);
    QCOMPARE(Types(dst), Types(src));
    QCOMPARE(dst.name, QString("src"));
    QCOMPARE(dst.priority, 3);
    QCOMPARE(dst.layer, &table);
    // Run-time state of the target stays.
    QCOMPARE(dst.refCount, 2);
    QCOMPARE(dst.subLayerIndex, 1);
    QVERIFY(dst.savedTabsValid);
    QVERIFY(dst.savedTabs.tabsEnabled);
    QCOMPARE(dst.linkedEntry, reinterpret_cast<CutLibraryEntry*>(&dummy));

    // Self-assignment keeps an owned record alive.
    CutSetting self;
    self.layer->index = 7;
    LayerRecord* before = self.layer;
    // Going through a reference avoids a compiler warning about self-assignment. The case matters
    // because freeing the old record before cloning the source's would read freed memory when both
    // are the same.
    CutSetting& alias = self;
    self = alias;
    QCOMPARE(self.layer, before);
    QCOMPARE(self.layer->index, 7);
}

void TestCutSetting::assignmentFreesOwnedRecord()
{
    // A baseline: a leak from an earlier test fails here and is not blamed on the assignments
    // below.
    QVERIFY(NoLeaksSoFar());

    LayerRecord table;
    table.index = 3;
    table.owned = false;
    CutSetting shared;
    shared.SetLayer(&table);

    CutSetting owning;
    owning.layer->index = 5;
    owning.layer->name = "private";

    // Owned record replaced by a shared one, then by a private copy of
    // another owned record, then re-pointed by SetLayer.
    CutSetting target;
    // The private record target was created with has to be freed at this point, as nothing else
    // points to it.
    target = shared;
    QCOMPARE(target.layer, &table);
    // The record being replaced is the shared one this time, so it must not be deleted, and target
    // gets a clone instead of sharing the record that owning holds.
    target = owning;
    QVERIFY(target.layer != owning.layer);
    QVERIFY(target.layer->owned);
    QCOMPARE(target.layer->name, QString("private"));
    CutSetting other;
    // Both sides own a record now. The clone named "private" is freed and replaced by one of a
    // default record, hence index 0 and an empty name.
    target = other;
    QCOMPARE(target.layer->index, 0);
    QVERIFY(target.layer->name.isEmpty());
    target.SetLayer(&table);
    // The second call passes the record already held and must leave it in place.
    target.SetLayer(&table);
    QCOMPARE(target.layer, &table);

    // Every record the assignments replaced has been freed.
    QVERIFY(NoLeaksSoFar());
}

void TestCutSetting::copyWithSubLayer()
{
    CutSetting src;
    FillSource(src);
    src.tabsEnabled = false;
    // The setting's own flag is off and only sub-layer 1 has tabs, so a raised flag in the copy
    // can only come from the sub-layer that was picked.
    src.SubLayers()[1].tabsEnabled = true;
    src.name = "C05";
    src.priority = 2;
    src.refCount = 4;

    std::unique_ptr<CutSetting> second(src.CopyWithSubLayer(1));
    QCOMPARE(Types(*second), QList<CutType>{CutType_Fill});
    QCOMPARE(second->SubLayersConst().first().speed, 22.0f);
    QCOMPARE(second->subLayerIndex, 1);
    QCOMPARE(second->name, QString("C05"));
    QCOMPARE(second->priority, 2);
    QCOMPARE(second->refCount, 0);
    QVERIFY(second->tabsEnabled); // from its one sub-layer
    QCOMPARE(second->LinkPath, src.LinkPath);

    std::unique_ptr<CutSetting> first(src.CopyWithSubLayer(0));
    QVERIFY(!first->tabsEnabled);
    QCOMPARE(first->subLayerIndex, 0);

    // An index with no sub-layer behind it gives one default sub-layer at speed 100, yet
    // subLayerIndex still records the 5 that was asked for.
    std::unique_ptr<CutSetting> outside(src.CopyWithSubLayer(5));
    QCOMPARE(outside->SubLayerCount(), 1);
    QCOMPARE(outside->SubLayersConst().first().speed, 100.0f);
    QCOMPARE(outside->subLayerIndex, 5);

    // The original is untouched.
    QCOMPARE(src.SubLayerCount(), 2);
    QCOMPARE(src.subLayerIndex, 0);
    QVERIFY(!src.tabsEnabled);
}

// The type travels as an int so that rows can try values outside the table. File and display names
// differ for several types: 1 is "Scan" in one and "Fill" in the other. Type 3 has neither name
// and reads as empty, like an unknown number.
void TestCutSetting::cutTypeNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("displayName");

    QTest::newRow("line") << 0 << "Cut" << "Line";
    QTest::newRow("fill") << 1 << "Scan" << "Fill";
    QTest::newRow("offset") << 2 << "Offset" << "Offset Fill";
    QTest::newRow("legacy scan+cut") << 3 << "" << "";
    QTest::newRow("image") << 4 << "Image" << "Image";
    QTest::newRow("tool") << 5 << "Tool" << "Tool";
    QTest::newRow("past the table") << 6 << "" << "";
    QTest::newRow("negative") << -1 << "" << "";
    QTest::newRow("huge") << 1000000 << "" << "";
}

void TestCutSetting::cutTypeNames()
{
    QFETCH(int, type);
    QFETCH(QString, fileName);
    QFETCH(QString, displayName);

    QCOMPARE(CutTypeFileName(type), fileName);
    QCOMPARE(CutTypeDisplayName(type), displayName);

    CutSetting s;
    s.SubLayers().first().type = CutType(type);
    // GetTypeName goes by the first sub-layer and gives the file name, not the display name.
    QCOMPARE(s.GetTypeName(), fileName);
}

void TestCutSetting::ditherModeNames()
{
    // The order is the numeric order of the modes and both directions are checked against it: 11
    // gives "Dot Mode" and "Dot Mode" gives 11. A new mode belongs at its own number.
    const QStringList expected = {"Threshold", "Ordered",   "Atkinson", "Dithered", "Stucki",
                                  "Jarvis",    "Newsprint", "Halftone", "Sketch",   "Grayscale",
                                  "3DSlice",   "Dot Mode",  "Hacktone"};
    for (int i = 0; i < expected.size(); ++i)
    {
        QCOMPARE(DitherModeName(i), expected.at(i));
        QCOMPARE(int(DitherModeFromName(expected.at(i))), i);
    }
    // Thirteen names cover 0 to 12, so 13 is the first number past the end.
    QVERIFY(DitherModeName(13).isEmpty());
    QVERIFY(DitherModeName(-1).isEmpty());

    // The display name is expected, exactly; anything else is threshold.
    QCOMPARE(int(DitherModeFromName("Dot Mode")), 11);
    // Case, inner spaces and trailing spaces all count. The fallback 0 is also the result for
    // "Threshold" itself, so the return value alone does not tell a caller that a name was
    // unknown.
    QCOMPARE(int(DitherModeFromName("dotmode")), 0);
    QCOMPARE(int(DitherModeFromName("dot mode")), 0);
    QCOMPARE(int(DitherModeFromName("stucki")), 0);
    QCOMPARE(int(DitherModeFromName("Stucki ")), 0);
    QCOMPARE(int(DitherModeFromName(QString())), 0);
}

void TestCutSetting::ditherModeTooltips()
{
    QCOMPARE(CutSetting::DitherModeTooltip(0),
             QString("Threshold: simple black/white - use for outlines,\nor images dithered outside of Kerfwerks."));
    QCOMPARE(CutSetting::DitherModeTooltip(11),
             QString("Pause and fire the laser at constant power, but varying the time.\nSimilar to grayscale, "
                     "slower, but excellent results."));
    QCOMPARE(CutSetting::DitherModeTooltip(2),
             QString("Atkinson: A good 'in-between' mode for solid-color\n or smooth shaded images."));
    // Runs up to the enum's own count, so a mode added without a tooltip fails here, and the
    // message prints its number.
    for (int i = 0; i < DitherMode_Count; ++i)
        QVERIFY2(!CutSetting::DitherModeTooltip(i).isEmpty(), qPrintable(QString::number(i)));
    QVERIFY(CutSetting::DitherModeTooltip(13).isEmpty());
    QVERIFY(CutSetting::DitherModeTooltip(-1).isEmpty());
}

// IsTool and IsImage look at the first sub-layer only, while the Has queries search the whole
// list. HasFill is true for Fill and OffsetFill, HasScan for Fill alone and HasOffsetFill for
// OffsetFill alone. The combined type counts for none of them. Row values must follow the column
// order declared here.
void TestCutSetting::typeQueries_data()
{
    QTest::addColumn<QList<CutType>>("types");
    QTest::addColumn<bool>("secondOutput");
    QTest::addColumn<bool>("isTool");
    QTest::addColumn<bool>("isImage");
    QTest::addColumn<bool>("hasFill");
    QTest::addColumn<bool>("hasScan");
    QTest::addColumn<bool>("hasOffsetFill");
    QTest::addColumn<bool>("hasLine");

    QTest::newRow("line") << QList<CutType>{CutType_Line} << true << false << false << false << false << false
                          << true;
    QTest::newRow("fill then line") << QList<CutType>{CutType_Fill, CutType_Line} << true << false << false << true
                                    << true << false << true;
    QTest::newRow("offset fill") << QList<CutType>{CutType_OffsetFill} << true << false << false << true << false
                                 << true << false;
    QTest::newRow("tool first") << QList<CutType>{CutType_Tool, CutType_Line} << true << true << false << false
                                << false << false << true;
    QTest::newRow("tool second") << QList<CutType>{CutType_Line, CutType_Tool} << true << false << false << false
                                 << false << false << true;
    QTest::newRow("image") << QList<CutType>{CutType_Image} << true << false << true << false << false << false
                           << false;
    QTest::newRow("image second") << QList<CutType>{CutType_Line, CutType_Image} << true << false << false << false
                                  << false << false << true;
    QTest::newRow("legacy combined") << QList<CutType>{CutType_ScanCut} << true << false << false << false << false
                                     << false << false;
    // Sub-layers that are not output still count for the Has queries.
    QTest::newRow("fill not output") << QList<CutType>{CutType_Image, CutType_Fill} << false << false << true
                                     << true << true << false << false;
}

void TestCutSetting::typeQueries()
{
    QFETCH(QList<CutType>, types);
    QFETCH(bool, secondOutput);

    CutSetting s;
    s.SubLayers().first().type = types.first();
    // The first sub-layer gets 42 and later ones get 1, so GetSpeed is shown to read the first.
    s.SubLayers().first().speed = 42.0f;
    for (int i = 1; i < types.size(); ++i)
    {
        CutSubLayer sub;
        sub.type = types.at(i);
        sub.suboutput = secondOutput;
        sub.speed = 1.0f;
        s.SubLayers().append(sub);
    }

    // The queries go through the base class, as code that knows only CutBase would call them.
    const CutBase& base = s;
    // QTEST compares the value with the column of the given name in the current row.
    QTEST(base.IsTool(), "isTool");
    QTEST(base.IsImage(), "isImage");
    QTEST(base.HasFill(), "hasFill");
    QTEST(base.HasScan(), "hasScan");
    QTEST(base.HasOffsetFill(), "hasOffsetFill");
    QTEST(base.HasLine(), "hasLine");
    QCOMPARE(base.GetSpeed(), 42.0f);
}

// One advance adds numPasses times anglePerPass to the offset of a qualifying sub-layer: 2 passes
// at 15 degrees give 30, then 60. The return value tells whether anything moved.
void TestCutSetting::autoRotate()
{
    CutSetting s;
    CutSubLayer& a = s.SubLayers().first();
    a.type = CutType_Fill;
    a.autoRotate = true;
    a.numPasses = 2;
    a.anglePerPass = 15.0f;
    // Copied from the reference before the append below, which may move the list's storage and
    // leave the reference dangling.
    CutSubLayer b = a;
    b.anglePerPass = 0.0f;
    s.SubLayers().append(b);

    QVERIFY(s.HasAutoRotateStep());
    QVERIFY(s.AdvanceAutoRotate());
    QCOMPARE(s.SubLayersConst().at(0).rotationOffset, 30.0f);
    QCOMPARE(s.SubLayersConst().at(1).rotationOffset, 0.0f);
    QVERIFY(s.AdvanceAutoRotate());
    QCOMPARE(s.SubLayersConst().at(0).rotationOffset, 60.0f);

    // A copy keeps its own offsets.
    CutSetting copy(s);
    // The copy starts from the 60 it inherited and goes on to 90, while the original stays at 60.
    QVERIFY(copy.AdvanceAutoRotate());
    QCOMPARE(copy.SubLayersConst().at(0).rotationOffset, 90.0f);
    QCOMPARE(s.SubLayersConst().at(0).rotationOffset, 60.0f);

    // Turning off output for the whole setting stops the rotation but keeps the 60 already
    // reached.
    s.doOutput = false;
    QVERIFY(!s.HasAutoRotateStep());
    QVERIFY(!s.AdvanceAutoRotate());
    QCOMPARE(s.SubLayersConst().at(0).rotationOffset, 60.0f);

    // Nothing to move: the result says so and nothing changes.
    CutSetting plain;
    QVERIFY(!plain.AdvanceAutoRotate());
    QCOMPARE(plain.SubLayersConst().first().rotationOffset, 0.0f);

    // A NaN step counts as a step and is added like any other.
    CutSetting nan;
    nan.SubLayers().first().type = CutType_Fill;
    nan.SubLayers().first().autoRotate = true;
    nan.SubLayers().first().anglePerPass = std::numeric_limits<float>::quiet_NaN();
    QVERIFY(nan.AdvanceAutoRotate());
    // NaN is unequal to everything, itself included, so isnan does the check.
    QVERIFY(std::isnan(nan.SubLayersConst().first().rotationOffset));
}

// A step needs four things at once: type Fill, auto rotate on, sub-layer output on and a step
// other than zero. Each row expecting false breaks just one of them, so a failing row points at
// the condition that went wrong.
void TestCutSetting::autoRotateStep_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("autoRotate");
    QTest::addColumn<bool>("suboutput");
    QTest::addColumn<float>("step");
    QTest::addColumn<bool>("expected");

    QTest::newRow("fill") << 1 << true << true << 10.0f << true;
    QTest::newRow("negative step") << 1 << true << true << -5.0f << true;
    QTest::newRow("nan step") << 1 << true << true << std::numeric_limits<float>::quiet_NaN() << true;
    QTest::newRow("zero step") << 1 << true << true << 0.0f << false;
    QTest::newRow("auto rotate off") << 1 << false << true << 10.0f << false;
    QTest::newRow("not output") << 1 << true << false << 10.0f << false;
    QTest::newRow("offset fill") << 2 << true << true << 10.0f << false;
    QTest::newRow("line") << 0 << true << true << 10.0f << false;
}

void TestCutSetting::autoRotateStep()
{
    QFETCH(int, type);
    QFETCH(bool, autoRotate);
    QFETCH(bool, suboutput);
    QFETCH(float, step);
    QFETCH(bool, expected);

    // The candidate sits behind a plain line sub-layer.
    CutSetting s;
    CutSubLayer sub;
    sub.type = CutType(type);
    sub.autoRotate = autoRotate;
    sub.suboutput = suboutput;
    sub.anglePerPass = step;
    s.SubLayers().append(sub);

    QCOMPARE(s.HasAutoRotateStep(), expected);
    QCOMPARE(s.AdvanceAutoRotate(), expected);
    // The offset starts at zero with one pass, so a step of 10 gives 10 and -5 gives -5. A NaN
    // offset also compares unequal to zero, which lets the same check serve that row.
    QCOMPARE(s.SubLayersConst().at(1).rotationOffset != 0.0f, expected);
}

// The parameters, the link path and the saved tabs go back to their defaults, and so does
// priority, which CopyFrom leaves alone. Name, record, reference count, index, source and cached
// entry stay.
void TestCutSetting::resetDefaults()
{
    CutSetting marker;
    CutSetting s;
    FillSource(s);
    s.name = "keep";
    s.priority = 9;
    s.refCount = 3;
    s.subLayerIndex = 1;
    s.source = &marker;
    int dummy = 0;
    s.linkedEntry = reinterpret_cast<CutLibraryEntry*>(&dummy);
    s.SaveTabs(true);
    // Both flags are lowered because they must end up different: the reset raises changed but
    // leaves tabsDirty as it was.
    s.tabsDirty = false;
    s.changed = false;
    LayerRecord* record = s.layer;

    s.ResetDefaults();
    QVERIFY(s.changed);
    QVERIFY(s.LinkPath.isEmpty());
    QCOMPARE(s.SubLayerCount(), 1);
    QCOMPARE(s.SubLayersConst().first().speed, 100.0f);
    QCOMPARE(s.SubLayersConst().first().rotationOffset, 0.0f);
    QVERIFY(!s.tabsEnabled);
    QCOMPARE(s.tabSize, 0.5f);
    QCOMPARE(s.tabCount, -1);
    QVERIFY(!s.savedTabsValid);
    QVERIFY(!s.savedTabs.tabsEnabled);
    QCOMPARE(s.priority, 0);
    QVERIFY(s.frame);
    QVERIFY(s.doOutput);
    QVERIFY(!s.hide);
    QCOMPARE(s.globalRepeat, 1);
    QCOMPARE(s.ditherMode, DitherMode_Stucki);
    QCOMPARE(s.dpi, 254.0f);
    QVERIFY(s.needsNesting);
    QVERIFY(!s.negative);

    QCOMPARE(s.name, QString("keep"));
    QCOMPARE(s.layer, record);
    QCOMPARE(s.refCount, 3);
    QCOMPARE(s.subLayerIndex, 1);
    QCOMPARE(s.source, &marker);
    QCOMPARE(s.linkedEntry, reinterpret_cast<CutLibraryEntry*>(&dummy));
    QVERIFY(!s.tabsDirty);
}

// The flag covers four values: globalRepeat, frequency, overrideFrequency and useAltSource. The
// other advanced values are reset in both rows.
void TestCutSetting::resetAdvancedSettings_data()
{
    QTest::addColumn<bool>("keepSource");
    QTest::newRow("keep source") << true;
    QTest::newRow("reset source") << false;
}

void TestCutSetting::resetAdvancedSettings()
{
    QFETCH(bool, keepSource);

    CutSetting s;
    s.globalRepeat = 3;
    CutSubLayer sub;
    sub.frequency = 30000;
    sub.overrideFrequency = true;
    sub.useAltSource = true;
    sub.PPI = 500;
    sub.enablePPI = true;
    sub.blowerSpeedOverride = true;
    sub.blowerSpeedPercent = 40.0f;
    sub.overcut = 1.0f;
    sub.rampLength = 2.0f;
    sub.leadIn = true;
    sub.leadOut = true;
    sub.leadLength = 3.0f;
    sub.leadAngle = 30.0f;
    sub.bidir = false;
    sub.crossHatch = true;
    sub.floodFill = true;
    sub.scanOpt = 0;
    sub.angle = 45.0f;
    sub.kerf = 0.2f;
    sub.perforate = true;
    sub.forceConstantPower = true;
    sub.speed = 33.0f;
    sub.maxPower = 70.0f;
    // Replaces the whole list, including the sub-layer the setting was created with. Two equal
    // ones show that the reset reaches every sub-layer, not just the first.
    s.SubLayers() = {sub, sub};
    s.tabSize = 2.0f;
    s.tabCount = 4;
    // The snapshot now holds a count of 4 with tabs on. The reset must return those values to
    // defaults without clearing the flag that marks it valid, unlike ResetDefaults, which clears
    // both.
    s.SaveTabs(true);

    s.ResetAdvancedSettings(keepSource);

    QCOMPARE(s.globalRepeat, keepSource ? 3 : 1);
    QCOMPARE(s.SubLayerCount(), 2);
    for (const CutSubLayer& r : s.SubLayersConst())
    {
        QCOMPARE(r.frequency, keepSource ? 30000 : 20000);
        QCOMPARE(r.overrideFrequency, keepSource);
        QCOMPARE(r.useAltSource, keepSource);
        QCOMPARE(r.PPI, 200);
        QVERIFY(!r.enablePPI);
        QVERIFY(!r.blowerSpeedOverride);
        QCOMPARE(r.blowerSpeedPercent, 100.0f);
        QCOMPARE(r.overcut, 0.0f);
        QCOMPARE(r.rampLength, 0.0f);
        QVERIFY(!r.leadIn);
        QVERIFY(!r.leadOut);
        QCOMPARE(r.leadLength, 0.0f);
        QCOMPARE(r.leadAngle, 0.0f);
        QVERIFY(r.bidir);
        QVERIFY(!r.crossHatch);
        QVERIFY(!r.floodFill);
        QCOMPARE(r.scanOpt, 2);
        QCOMPARE(r.angle, 0.0f);
        QCOMPARE(r.kerf, 0.0f);
        QVERIFY(!r.perforate);
        QVERIFY(!r.forceConstantPower);
        // Plain cut parameters stay.
        QCOMPARE(r.speed, 33.0f);
        QCOMPARE(r.maxPower, 70.0f);
    }
    QCOMPARE(s.tabSize, 0.5f);
    QCOMPARE(s.tabCount, -1);
    QCOMPARE(s.savedTabs.tabCount, -1);
    QVERIFY(!s.savedTabs.tabsEnabled);
    QVERIFY(s.savedTabsValid); // left as it was
}

void TestCutSetting::tabs()
{
    CutSetting s;
    s.SubLayers().append(CutSubLayer());

    // Sets the flag on the setting and pushes it down to every sub-layer.
    s.SetTabsEnabled(true);
    QVERIFY(s.tabsEnabled);
    QVERIFY(s.SubLayersConst().at(0).tabsEnabled);
    QVERIFY(s.SubLayersConst().at(1).tabsEnabled);
    QVERIFY(s.AnySubLayerHasTabs());

    s.SubLayers()[0].tabsEnabled = false;
    // Works the setting's flag out from the sub-layers again; the second still has tabs, so the
    // flag stays on.
    s.UpdateTabsEnabled();
    QVERIFY(s.tabsEnabled);
    s.SetTabsEnabled(false);
    QVERIFY(!s.tabsEnabled);
    QVERIFY(!s.AnySubLayerHasTabs());

    // The saved flag follows the sub-layers, or force, not the live flag.
    s.tabsEnabled = true;
    s.manualTabs = false;
    s.tabSize = 1.25f;
    s.tabsUseSpacing = false;
    s.tabCount = 2;
    s.tabCountMax = 6;
    s.limitMaxTabs = true;
    s.tabSpacing = 20.0f;
    s.skipInnerTabs = true;
    s.tabCutPower = 15.0f;
    s.tabsDirty = false;
    // Both sub-layers are off and force is false, so the saved flag is off although the live one
    // is on. The remaining values are taken from the live fields, and tabsDirty, lowered just
    // above, is raised.
    s.SaveTabs(false);
    QVERIFY(!s.savedTabs.tabsEnabled);
    QVERIFY(s.savedTabsValid);
    QVERIFY(s.tabsDirty);
    QVERIFY(!s.savedTabs.manualTabs);
    QCOMPARE(s.savedTabs.tabSize, 1.25f);
    QVERIFY(!s.savedTabs.tabsUseSpacing);
    QCOMPARE(s.savedTabs.tabCount, 2);
    QCOMPARE(s.savedTabs.tabCountMax, 6);
    QVERIFY(s.savedTabs.limitMaxTabs);
    QCOMPARE(s.savedTabs.tabSpacing, 20.0f);
    QVERIFY(s.savedTabs.skipInnerTabs);
    QCOMPARE(s.savedTabs.tabCutPower, 15.0f);

    // Force alone is enough to turn the saved flag on while both sub-layers are still off.
    s.SaveTabs(true);
    QVERIFY(s.savedTabs.tabsEnabled);
    s.tabsEnabled = false;
    // The reverse of the first case: the live flag is off, but one sub-layer with tabs is enough.
    s.SubLayers()[1].tabsEnabled = true;
    s.SaveTabs(false);
    QVERIFY(s.savedTabs.tabsEnabled);

    s.ResetSavedTabs();
    QVERIFY(!s.savedTabsValid);
    QVERIFY(!s.savedTabs.tabsEnabled);
    QVERIFY(s.savedTabs.manualTabs);
    QCOMPARE(s.savedTabs.tabSize, 0.5f);
    QCOMPARE(s.savedTabs.tabCount, -1);
    QCOMPARE(s.savedTabs.tabCountMax, -1);
    QCOMPARE(s.savedTabs.tabSpacing, 50.0f);
    // The live values are not touched.
    QCOMPARE(s.tabSize, 1.25f);
    QCOMPARE(s.tabCount, 2);
}

// Walks one setting through an empty path, a match, a type mismatch and an unknown path. Whenever
// a link does not resolve, the cached entry ends up null and Effective returns the setting itself.
void TestCutSetting::libraryLink()
{
    FakeLibrary library;
    CutLibraryEntry* lineEntry = library.Add("Wood/3mm/Line", CutType_Line);
    library.Add("Wood/3mm/Photo", CutType_Image);
    lineEntry->setting.SubLayers().first().speed = 12.0f;
    // The previous lookup is kept so that it can be restored at the end.
    CutLibraryLookup* previous = SetCutLibraryLookup(&library);
    QCOMPARE(GetCutLibraryLookup(), &library);

    CutSetting s;
    int dummy = 0;

    // An empty path never asks the library and clears a stale cache.
    s.linkedEntry = reinterpret_cast<CutLibraryEntry*>(&dummy);
    QVERIFY(!s.ResolveLink());
    QVERIFY(!s.linkedEntry);
    QCOMPARE(library.lookups, 0);
    QCOMPARE(s.Effective(), &s);

    s.LinkPath = "Wood/3mm/Line";
    QVERIFY(s.ResolveLink());
    QCOMPARE(s.linkedEntry, lineEntry);
    // With the cache emptied, Effective has to resolve the link itself, and it fills linkedEntry
    // again on the way.
    s.linkedEntry = nullptr;
    QCOMPARE(s.Effective(), &lineEntry->setting);
    QCOMPARE(s.Effective()->GetSpeed(), 12.0f);
    QCOMPARE(s.linkedEntry, lineEntry);

    // An entry of another type is ignored.
    s.LinkPath = "Wood/3mm/Photo";
    // The entry exists but holds an image while s is a line, so the line entry cached before must
    // be dropped too.
    QVERIFY(!s.ResolveLink());
    QVERIFY(!s.linkedEntry);
    QCOMPARE(s.Effective(), &s);
    QVERIFY(!s.linkedEntry);

    // The same entry applies to an image layer.
    CutSetting image;
    image.SubLayers().first().type = CutType_Image;
    image.LinkPath = "Wood/3mm/Photo";
    QVERIFY(image.ResolveLink());
    QCOMPARE(image.Effective()->SubLayersConst().first().type, CutType_Image);

    // Unknown path.
    s.LinkPath = "Metal/1mm";
    // A non-null leftover, so the null seen afterwards proves that the failed search cleared it.
    s.linkedEntry = reinterpret_cast<CutLibraryEntry*>(&dummy);
    QVERIFY(!s.ResolveLink());
    QVERIFY(!s.linkedEntry);
    QCOMPARE(s.Effective(), &s);

    // A failed check returns before this line. The fake then takes itself out when it is
    // destroyed, so no dangling lookup stays behind, though the previous one is not put back.
    SetCutLibraryLookup(previous);
}

void TestCutSetting::libraryLinkWithoutLookup()
{
    // With no lookup installed, a link path that is set must still fail quietly and leave the
    // setting to act for itself.
    CutLibraryLookup* previous = SetCutLibraryLookup(nullptr);
    CutSetting s;
    s.LinkPath = "Wood/3mm/Line";
    QVERIFY(!s.ResolveLink());
    QVERIFY(!s.linkedEntry);
    QCOMPARE(s.Effective(), &s);

    // A lookup that is destroyed while installed takes itself out.
    {
        FakeLibrary library;
        library.Add("Wood/3mm/Line", CutType_Line);
        SetCutLibraryLookup(&library);
        QVERIFY(s.ResolveLink());
    }
    QVERIFY(!GetCutLibraryLookup());
    // The entry resolved inside the block died with the fake, so this call has to fail without
    // reading through the address cached from it.
    QVERIFY(!s.ResolveLink());
    SetCutLibraryLookup(previous);
}

// Runs the tests without a GUI application, so no display is needed. The generated moc code is
// included after it because the Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(TestCutSetting)
#include "tst_cutsetting.moc"
