#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QtGlobal>

class QJsonObject;
class QXmlStreamReader;
class QXmlStreamWriter;
class CutLibraryEntry;

// The operation of one sub-layer. Stored as a plain 32-bit value: old files
// may hold values outside the named ones (3 only ever comes in from them).
enum CutType : qint32
{
    CutType_Line = 0,
    CutType_Fill = 1,
    CutType_OffsetFill = 2,
    CutType_ScanCut = 3, // legacy fill followed by line
    CutType_Image = 4,
    CutType_Tool = 5,
};

// Image processing mode of a layer. The order is part of the saved forms.
enum DitherMode : qint32
{
    DitherMode_Threshold = 0,
    DitherMode_Ordered = 1,
    DitherMode_Atkinson = 2,
    DitherMode_Dithered = 3,
    DitherMode_Stucki = 4,
    DitherMode_Jarvis = 5,
    DitherMode_Newsprint = 6,
    DitherMode_Halftone = 7,
    DitherMode_Sketch = 8,
    DitherMode_Grayscale = 9,
    DitherMode_3DSlice = 10,
    DitherMode_DotMode = 11,
    DitherMode_Hacktone = 12,
    DitherMode_Count = 13,
};

// Translated name shown for a cut type; empty for 3 and unknown values.
QString CutTypeDisplayName(qint32 type);
// Name written in "type" by both saved forms; empty for 3 and unknown values.
QString CutTypeFileName(qint32 type);
// Untranslated display name of an image mode; empty outside the table.
QString DitherModeName(qint32 mode);
// Mode of an exact (case-sensitive) display name; anything else gives 0.
DitherMode DitherModeFromName(const QString& name);

// Identity of a layer: index and colour. The global layer table owns its
// records and every setting of that layer shares them; a setting made on its
// own owns a private record.
struct LayerRecord
{
    enum Kind : qint32
    {
        Kind_Private = 0, // not in the global table
        Kind_Color = 1,
        Kind_Tool = 2,
    };

    qint32 index = 0;
    QColor color;       // invalid in a private record
    qint32 kind = Kind_Private;
    bool owned = false; // the setting pointing at it deletes it
    bool flag2 = false; // carried and copied, not interpreted here
    QString name;
    qint32 refCount = 0;  // shapes on the layer, kept by the document
    qint32 refCount2 = 0; // set by the cut planner on its job copies
};

// One operation of a layer. Member names are the saved keys.
struct CutSubLayer
{
    CutType type = CutType_Line;
    bool suboutput = true;
    float minPower = 20.0f;
    float maxPower = 20.0f;
    float minPower2 = 20.0f;
    float maxPower2 = 20.0f;
    bool enableLaser1 = true;
    bool enableLaser2 = false;
    bool defaultPower1 = false;
    bool defaultPower2 = false;
    bool defaultSpeed = false;
    qint32 frequency = 20000;
    bool overrideFrequency = false;
    float speed = 100.0f;
    float kerf = 0.0f;
    float zOffset = 0.0f;
    float uOffset = 0.0f;
    qint32 numPasses = 1;
    float zPerPass = 0.0f;
    float startDelay = 0.0f;
    float endDelay = 0.0f;
    float throughPower = 0.0f;
    float throughPower2 = 0.0f;
    bool enableCutThroughStart = false;
    bool enableCutThroughEnd = false;
    bool perforate = false;
    float perfLen = 0.1f;
    float perfSkip = 0.1f;
    bool dotMode = false;
    float dotTime = 0.0f;
    float dotSpacing = 0.1f;
    qint32 PPI = 200;
    bool enablePPI = false;
    bool runBlower = true;
    bool autoBlower = false;
    bool blowerSpeedOverride = false;
    float blowerSpeedPercent = 100.0f;
    float overcut = 0.0f;
    float rampLength = 0.0f;
    bool rampOuter = false;
    bool leadIn = false;
    bool leadOut = false;
    float leadLength = 0.0f;
    float leadAngle = 0.0f;
    qint32 leadStyle = 1; // 0 line, 1 arc
    bool bidir = true;
    bool crossHatch = false;
    bool floodFill = false;
    bool autoRotate = false;
    qint32 scanOpt = 2; // 0 individual, 1 by group, 2 merge all
    float interval = 0.1f;
    float angle = 0.0f;
    float anglePerPass = 0.0f;
    float rotationOffset = 0.0f; // run time only: accumulated auto rotation
    float dotWidth = 0.08f;
    bool useDotCorrection = false;
    bool isCleanup = false;
    bool overscan = true;
    float overscanPercent = 2.5f;
    float dccValue = 100.0f;
    float QPulseWidth = 200.0f;
    qint32 LaserOn_TC = 100;
    qint32 LaserOff_TC = 100;
    qint32 End_TC = 100;
    qint32 Polygon_TC = 100;
    float JumpSpeed = 4000.5f;
    qint32 MinJumpDelay = 10;
    qint32 MaxJumpDelay = 85;
    float JumpDistLimit = 10.0f;
    float wobbleStep = 0.05f;
    float wobbleSize = 0.1f;
    bool wobbleEnable = false;
    bool OverrideGalvoTimings = false;
    bool useAltSource = false;
    bool tabsEnabled = false;
    bool needsNesting = true; // run time only: set by the cut planner
    QString subname;
    bool forceConstantPower = false;

    // Saved forms. Only what differs from a default sub-layer is written. An
    // index of 0 or more is written with the sub-layer (the further
    // sub-layers); -1 writes none (the first one, stored with the setting).
    void WriteJson(QJsonObject& obj, int index) const;
    void WriteXml(QXmlStreamWriter& xml, int index) const;
    // Take what the object or element holds and keep every other field.
    // Return the saved "index" (JSON: -1 when missing; XML: 0 when unreadable).
    int ReadJson(const QJsonObject& obj);
    // The reader stands on a "SubLayer" start and ends on its end.
    int ReadXml(QXmlStreamReader& xml);
    // Reads one value element the reader stands on, when its name is a known
    // key; does not move past the element.
    void ReadXmlField(QXmlStreamReader& xml);

    // The parameter ids (CutSettingParam) in which this sub-layer differs
    // from `other`; OtherChanged first when a field without an id differs.
    QList<int> DiffParams(const CutSubLayer& other) const;
};

// The tab parameters of a layer, as kept in the saved tab block.
struct CutTabParams
{
    bool tabsEnabled = false;
    bool manualTabs = true;
    float tabSize = 0.5f;
    bool tabsUseSpacing = true;
    qint32 tabCount = -1;
    qint32 tabCountMax = -1;
    bool limitMaxTabs = false;
    float tabSpacing = 50.0f;
    bool skipInnerTabs = false;
    float tabCutPower = 0.0f;
};

// Abstract base of the layer settings record.
class CutBase
{
public:
    CutBase() = default;
    CutBase(const CutBase&) = default;
    CutBase& operator=(const CutBase&) = default;
    virtual ~CutBase();

    virtual void WriteJson(QJsonObject& obj, bool includeHide) const = 0;
    virtual void WriteXml(QXmlStreamWriter& xml) const = 0;
    virtual bool IsTool() const { return false; }
    virtual bool HasFill() const { return false; }
    virtual bool HasScan() const { return false; }
    virtual bool HasOffsetFill() const { return false; }
    virtual bool HasLine() const { return false; }
    virtual bool IsImage() const { return false; }
    virtual float GetSpeed() const = 0;
};

// Laser settings of one cut layer. The live tab parameters are its
// CutTabParams base; savedTabs is the stored copy.
class CutSetting : public CutBase, public CutTabParams
{
public:
    CutSetting();
    CutSetting(const CutSetting& other);
    CutSetting& operator=(const CutSetting& other);
    ~CutSetting() override;

    // Copies the settings of src; subLayer -1 takes all sub-layers, a valid
    // index only that one, any other value gives one default sub-layer.
    // Leaves name, priority, layer, counts, link cache and saved tabs alone.
    void CopyFrom(const CutSetting& src, int subLayer = -1);
    // A new setting (owned by the caller) holding only sub-layer `index`.
    CutSetting* CopyWithSubLayer(int index) const;

    // Points the setting at another layer record. A previously owned record
    // is deleted unless it is the new one; the new one is owned when its
    // `owned` flag says so.
    void SetLayer(LayerRecord* record);

    void ResetDefaults();
    void ResetAdvancedSettings(bool keepSource);

    // Read one setting into `target`, or without one into the entry of the
    // global layer lists that the saved "index" names. Reading never fails:
    // missing or mistyped values keep the defaults.
    static void ReadJson(const QJsonObject& obj, CutSetting* target = nullptr);
    // The reader stands on the layer element ("CutSetting", "CutSetting_Img")
    // and ends on its end element.
    static void ReadXml(QXmlStreamReader& xml, CutSetting* target = nullptr);

    // CutBase
    void WriteJson(QJsonObject& obj, bool includeHide) const override;
    void WriteXml(QXmlStreamWriter& xml) const override;
    bool IsTool() const override;
    bool HasFill() const override;
    bool HasScan() const override;
    bool HasOffsetFill() const override;
    bool HasLine() const override;
    bool IsImage() const override;
    float GetSpeed() const override;

    // The parameter ids (CutSettingParam) in which this setting differs from
    // `other`, in a fixed order; OtherChanged first when something differs
    // that no single-parameter step can express.
    QList<int> DiffParams(const CutSetting& other) const;

    QString GetTypeName() const;
    bool AnySubLayerHasTabs() const;
    bool HasAutoRotateStep() const;

    // Writable access; unshares the list first.
    QList<CutSubLayer>& SubLayers();
    // Read-only access; keeps the storage shared.
    const QList<CutSubLayer>& SubLayersConst() const { return subLayers; }
    int SubLayerCount() const { return int(subLayers.size()); }

    void SetTabsEnabled(bool enabled);
    void UpdateTabsEnabled();
    void SaveTabs(bool force);
    void ResetSavedTabs();

    // Material-library link. Both clear linkedEntry first; a link only counts
    // when the entry's first sub-layer has the same type as ours.
    bool ResolveLink();
    CutSetting* Effective();

    bool AdvanceAutoRotate();

    static QString DitherModeTooltip(qint32 mode);

    QString LinkPath;
    bool changed = true;
    CutLibraryEntry* linkedEntry = nullptr; // cache of the last lookup, not owned
    QString name;
    qint32 subLayerIndex = 0;
    CutSetting* source = nullptr; // not owned
    LayerRecord* layer = nullptr; // deleted with the setting when layer->owned
    qint32 priority = 0;
    qint32 globalRepeat = 1;
    bool frame = true;
    bool doOutput = true;
    bool hide = false;
    qint32 refCount = 0;

    CutTabParams savedTabs;
    bool savedTabsValid = false;
    bool clearTabsRequest = false;
    bool tabsDirty = true;

    bool negative = false;
    bool passThrough = false;
    DitherMode ditherMode = DitherMode_Stucki;
    bool cleanupPass = false;
    float dpi = 254.0f;
    bool linkDPItoInterval = true;
    float cellsPerInch = 50.0f;
    float halftoneAngle = 22.5f;
    bool usePen = false;
    bool needsNesting = true;

private:
    const CutTabParams& LiveTabs() const { return *this; }
    void SetLiveTabs(const CutTabParams& tabs) { static_cast<CutTabParams&>(*this) = tabs; }
    // The record a copy of `other` gets: a private copy of an owned record,
    // else the shared pointer.
    static LayerRecord* LayerForCopy(const LayerRecord* other);

    QList<CutSubLayer> subLayers; // never empty
};

// Value elements of the XML forms: one empty element carrying its value in
// the attribute "Value". The IfChanged writers skip a value equal to `def`
// (floats compared exactly, so a NaN is always written). Floats are written
// with 6 significant digits, or with as many more as reading the text back
// as the same float needs.
void WriteIntValueIfChanged(QXmlStreamWriter& xml, const QString& name, qint32 value, qint32 def);
void WriteFloatValue(QXmlStreamWriter& xml, const QString& name, float value);
void WriteFloatValueIfChanged(QXmlStreamWriter& xml, const QString& name, float value, float def);
void WriteBoolValueIfChanged(QXmlStreamWriter& xml, const QString& name, bool value, bool def);
void WriteStringValue(QXmlStreamWriter& xml, const QString& name, const QString& text);

// Readers for the element the reader stands on. A value counts only when the
// element's first attribute is "Value" and its text parses (integers: decimal
// within 32 bits; bools: such an integer, not 0 is true). Otherwise they
// return false and leave `out` alone. With byName the integer reader looks
// the attribute "Value" up wherever it stands (the layer index elements of
// shape records).
bool ReadIntValue(QXmlStreamReader& xml, qint32& out, bool byName = false);
bool ReadFloatValue(QXmlStreamReader& xml, float& out);
bool ReadBoolValue(QXmlStreamReader& xml, bool& out);
bool ReadStringValue(QXmlStreamReader& xml, QString& out);
