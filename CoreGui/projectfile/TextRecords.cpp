// Records of texts and bar codes: their parameters as attributes, with the
// embedded backup outline of a text and the logo of a bar code.

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BarCodeTypes.h"
#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/XmlText.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/projectfile/ProjectXml.h"
#include "CoreGui/projectfile/ShapeRecords.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

using namespace ProjectXml;

namespace
{
// The weights of the ten-value font texts: 0..99 with 50 normal and 75 bold.
qint32 LegacyWeight(qint32 openTypeWeight)
{
    // Each pair holds an OpenType weight and its counterpart on the old scale. The nearest entry
    // wins, and since only a strictly smaller distance replaces the best so far, a tie goes to the
    // lighter one: 450 lies 50 from both 400 and 500 and gives 50, not 57.
    static constexpr std::array<std::pair<qint32, qint32>, 9> table{{{100, 0},
                                                                     {200, 12},
                                                                     {300, 25},
                                                                     {400, 50},
                                                                     {500, 57},
                                                                     {600, 63},
                                                                     {700, 75},
                                                                     {800, 81},
                                                                     {900, 87}}};
    qint32 best = 50;
    qint32 bestDistance = 1 << 30;
    for (const auto& [open, legacy] : table)
    {
        const qint32 distance = std::abs(open - openTypeWeight);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = legacy;
        }
    }
    return best;
}

// A text a user or a file supplied, as it was before it was written.
QString AttrText(const QXmlStreamAttributes& attrs, const char* name)
{
    // Undoes the XmlSafeText the writer applied, so a text attribute written through one has to be
    // read through the other.
    return XmlRestoredText(attrs.value(QLatin1String(name)));
}

bool Present(const QXmlStreamAttributes& attrs, const char* name)
{
    return attrs.hasAttribute(QLatin1String(name));
}

// The flag when present (not 0), else `fallback`.
bool FlagAttr(const QXmlStreamAttributes& attrs, const char* name, bool fallback)
{
    // An attribute that ReadIntAttr does not accept counts as absent and gives the fallback, so
    // callers can pass the field's present value to leave it as it is.
    qint32 value = 0;
    if (!ReadIntAttr(attrs, name, value))
        return fallback;
    return value != 0;
}

void WriteInt(QXmlStreamWriter& xml, const char* name, qint32 value)
{
    xml.writeAttribute(QLatin1String(name), QString::number(value));
}

// The family a "Font" text names: the first of the ten values, or the whole
// text for a bare name.
QString FamilyOfDescription(const QString& text)
{
    // When fromString refuses the text, what stands before the first comma is taken and trimmed,
    // so a description with an unexpected number of values still yields a family to look up.
    QFont font;
    if (font.fromString(text))
        return font.family();
    return text.section(QLatin1Char(','), 0, 0).trimmed();
}

KWFont FallbackFont()
{
    // The font a text gets when its own is not in the registry. The default from the preferences
    // counts only if the registry has it; otherwise the application's font is wrapped by hand,
    // which is why basename and the single-line flag are filled in here.
    const FontRegistry& registry = GetFontRegistry();
    const AppPrefs* prefs = GetAppPrefs();
    if (prefs && registry.Contains(prefs->DefaultFontName))
        return registry.Find(prefs->DefaultFontName);
    KWFont font = KWFont::FromFamily(QGuiApplication::font().family());
    font.basename = font.family;
    if (font.family.startsWith(QLatin1String("SLF-OPF")))
        font.flags = KWFont::SingleLine;
    return font;
}

// 72 over the screen's logical dots per inch; 1 without a screen.
float ScreenPointScale()
{
    // The cast gives null both without an application object and with a plain QCoreApplication, so
    // primaryScreen is asked for only where a GUI application exists. At 96 dots per inch the
    // result is 72 / 96 = 0.75.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen || screen->logicalDotsPerInch() <= 0.0)
        return 1.0f;
    return float(72.0 / screen->logicalDotsPerInch());
}

// The reader pools every path it reads; an outline kept only in reserve
// stays out of the pools, as it was before the save.
void KeepOutOfPools(PathShape& path)
{
    if (path.verts.HasPool())
    {
        // Building the list from iterators copies the elements, where a plain QList copy would
        // share the data. The copy must come before Release and DetachFromPool, since it is what
        // the path is given back once it has left the pool.
        const QList<PathVertex> own(path.verts.list.cbegin(), path.verts.list.cend());
        path.verts.Release();
        path.verts.DetachFromPool();
        path.verts.list = own;
    }
    if (path.prims.HasPool())
    {
        const QList<PathPrim> own(path.prims.list.cbegin(), path.prims.list.cend());
        path.prims.Release();
        path.prims.DetachFromPool();
        path.prims.list = own;
    }
}

// Two outlines that are one up to what writing and reading the text's numbers
// changes: the same primitives, every point within a micrometre (more for
// outlines far from their origin, as floats there are coarser).
bool SameOutline(const PathShape& built, const PathShape& stored)
{
    // Equal counts are also what lets the loop below use one index for both outlines. Two outlines
    // without primitives or vertices pass as the same.
    if (built.prims.list != stored.prims.list || built.verts.Count() != stored.verts.Count())
        return false;
    float extent = 0.0f;
    for (const PathVertex& v : built.verts.list)
        extent = std::max({extent, std::fabs(v.x), std::fabs(v.y), std::fabs(v.outX), std::fabs(v.outY),
                           std::fabs(v.inX), std::fabs(v.inY)});
    // The extent is the largest coordinate, handles included, of the built outline. At an extent
    // of 100 the tolerance is 0.001 + 0.001 = 0.002; near the origin it stays at about 0.001.
    const float tolerance = 0.001f + 1e-5f * extent;
    const auto near = [tolerance](float a, float b) { return std::fabs(a - b) <= tolerance; };
    for (qsizetype i = 0; i < built.verts.Count(); ++i)
    {
        const PathVertex& a = built.verts.At(i);
        const PathVertex& b = stored.verts.At(i);
        if (a.smooth != b.smooth || !near(a.x, b.x) || !near(a.y, b.y) || !near(a.outX, b.outX) ||
            !near(a.outY, b.outY) || !near(a.inX, b.inX) || !near(a.inY, b.inY))
            return false;
    }
    return true;
}

// The geometry a text's outline is written with. A text read from a file is
// laid out again from its numbers as the file holds them, a hair off those
// it was saved from; while the new layout is the stored outline up to this,
// the stored one is written, so that opening and saving again writes the
// same bytes. Null: the outline's own.
const PathShape* StoredOutlineToWrite(const TextShape& t, const PathShape& built)
{
    const PathShape* stored = t.BackupPath.get();
    // A text whose HasBackupPath is set already stands on its stored outline for want of the font,
    // so there is no fresh layout to compare. A changed text fails SameOutline and is written with
    // its new outline.
    if (stored && !t.HasBackupPath && stored != &built && SameOutline(built, *stored))
        return stored;
    return nullptr;
}

// Lends a path another path's lists for as long as it lives.
class LentGeometry
{
public:
    // With a null lender the object does nothing, so the caller can create one unconditionally.
    // Otherwise the path's own lists are set aside here and put back by the destructor, also when
    // the scope is left early; any change made to the path's lists in between is lost.
    LentGeometry(PathShape& path, const PathShape* lender) : m_path(path), m_lent(lender != nullptr)
    {
        if (!m_lent)
            return;
        m_verts = path.verts.list;
        m_prims = path.prims.list;
        path.verts.list = lender->verts.list;
        path.prims.list = lender->prims.list;
    }
    ~LentGeometry()
    {
        if (!m_lent)
            return;
        m_path.verts.list = m_verts;
        m_path.prims.list = m_prims;
    }
    // A copy would put the lists back a second time, possibly after the path had moved on to
    // others.
    LentGeometry(const LentGeometry&) = delete;
    LentGeometry& operator=(const LentGeometry&) = delete;

private:
    PathShape& m_path;
    bool m_lent;
    QList<PathVertex> m_verts;
    QList<PathPrim> m_prims;
};

// Writes and reads one text. ReadAttributes must run before ReadChild and Finish: it decides
// whether the font was found and sets backupFontName, which the other two consult to choose how
// the stored outline is kept. The class adds no fields; what belongs to one text lives in the
// shape and the context.
class TextRecordKind : public ShapeRecordKind
{
public:
    Shape* Create() const override { return new TextShape; }
    // A text with an empty string reports itself as not to be written.
    bool IsWritten(Shape& shape) const override { return !static_cast<TextShape&>(shape).Str.isEmpty(); }

    void WriteAttributes(ShapeWriteContext& ctx, Shape& shape) const override
    {
        auto& t = static_cast<TextShape&>(shape);
        QXmlStreamWriter& xml = ctx.xml;
        // The layout sets the font up (size, weight); describe it as laid
        // out, so that every save writes the same text.
        t.GetPath();
        // The link is written as the number the document has given the path. A path without a
        // number yields -1 and no attribute, so the text is read back without a reference.
        if (t.pathShape && t.TestFlag(Shape::UsesLink))
            if (const qint32 id = ctx.doc.shapeIds.value(t.pathShape, -1); id >= 0)
                WriteInt(xml, "PathID", id);
        // backupFontName is set when the file's font was missing on loading. Writing that name,
        // and not the fallback font in t.font, keeps the original font through an open and save on
        // a system without it, so a system that has it finds it again.
        if (!t.backupFontName.isEmpty())
        {
            if (t.backupFontFlags & KWFont::Shx)
                WriteInt(xml, "FontFlags", qint32(t.backupFontFlags));
            xml.writeAttribute(QStringLiteral("Font"), XmlSafeText(t.backupFontName));
        }
        else if (t.font.IsShx())
        {
            WriteInt(xml, "FontFlags", qint32(t.font.flags));
            xml.writeAttribute(QStringLiteral("Font"), XmlSafeText(t.font.basename));
        }
        else
        {
            xml.writeAttribute(QStringLiteral("Font"), XmlSafeText(FontDescription(t.font.font)));
        }
        xml.writeAttribute(QStringLiteral("Str"), XmlSafeText(t.Str));
        if (t.RTL)
            xml.writeAttribute(QStringLiteral("RTL"), QStringLiteral("1"));
        xml.writeAttribute(QStringLiteral("H"), Float8(t.H));
        xml.writeAttribute(QStringLiteral("LS"), Float8(t.LS));
        xml.writeAttribute(QStringLiteral("LnS"), Float8(t.LnS));
        WriteInt(xml, "Ah", t.Ah);
        WriteInt(xml, "Av", t.Av);
        // From here on many attributes are written only when they differ from the usual value, and
        // the reader fills in the rest. A flag added here needs a matching fallback in
        // ReadAttributes, or leaving it out will read back as something else.
        if (t.Bold)
            WriteInt(xml, "Bold", 1);
        if (t.Italic)
            WriteInt(xml, "Italic", 1);
        if (t.OldWidth)
            WriteInt(xml, "OldWidth", 1);
        if (t.OldCentering)
            WriteInt(xml, "OldCentering", 1);
        WriteInt(xml, "Weld", t.Weld ? 1 : 0);
        if (t.BendDistort)
            WriteInt(xml, "BendDistort", 1);
        if (t.ForceCase)
            WriteInt(xml, "ForceCase", 1);
        if (t.Eval != 0)
            WriteInt(xml, "Eval", t.Eval);
        if (t.VariableOffset != 0)
            WriteInt(xml, "VariableOffset", t.VariableOffset);
        if (t.Bend)
        {
            xml.writeAttribute(QStringLiteral("Bend"), QStringLiteral("1"));
            xml.writeAttribute(QStringLiteral("BendPX"), Float6(t.BendPX));
            xml.writeAttribute(QStringLiteral("BendPY"), Float6(t.BendPY));
        }
        if (t.MaxWidth > 0.0f)
            xml.writeAttribute(QStringLiteral("MaxWidth"), Float6(t.MaxWidth));
        if (!t.SqueezeText)
            xml.writeAttribute(QStringLiteral("SqueezeText"), QStringLiteral("0"));
        if (t.IgnoreEmptyVars)
            WriteInt(xml, "IgnoreEmptyVars", 1);
        // Written whatever t.HasBackupPath says: that field tells whether this session shows the
        // stored outline, while the attribute tells the next reader that it may use one if the
        // font is missing.
        xml.writeAttribute(QStringLiteral("HasBackupPath"), QStringLiteral("1"));
    }

    void WriteLeadingChildren(ShapeWriteContext& ctx, Shape& shape) const override
    {
        // The outline as it is now: what a reader without the font shows. It
        // lies where the text lies (its own placement follows the view).
        auto& t = static_cast<TextShape&>(shape);
        PathShape* outline = t.GetPath();
        if (!outline)
            return;
        // The guard has to be a named object that outlives WriteShape: the outline carries the
        // stored lists only while it is being written, then gets its own back.
        const LentGeometry stored(*outline, StoredOutlineToWrite(t, *outline));
        ProjectFileIO(ctx.doc).WriteShape(outline, ctx.form, ctx.xml, QStringLiteral("BackupPath"), false,
                                          &ctx.placement);
    }

    void ReadAttributes(ShapeReadContext& ctx, Shape& shape, const QXmlStreamAttributes& attrs) const override
    {
        auto& t = static_cast<TextShape&>(shape);
        Project& doc = ctx.doc;
        // Only the number is kept here, under the text's address. Finish treats an entry in
        // shapeRefs as lying on a path, as UsesLink alone may not tell yet.
        if (qint32 id = 0; ReadIntAttr(attrs, "PathID", id))
            doc.shapeRefs.insert(&t, id);

        qint32 flags = 0;
        ReadIntAttr(attrs, "FontFlags", flags);
        const bool shx = (flags & KWFont::Shx) != 0;
        const QString fontText = AttrText(attrs, "Font");
        // An SHX name is taken whole, commas included, since the writer puts the bare basename
        // there. Other fonts carry a description from which the family has to be picked.
        const QString name = shx ? fontText : FamilyOfDescription(fontText);
        FontRegistry& registry = GetFontRegistry();
        const bool fileHasBackup = FlagAttr(attrs, "HasBackupPath", false);
        // The stored outline stands in only for a font this system lacks.
        t.HasBackupPath = false;
        if (registry.Contains(name))
        {
            t.font = shx ? registry.FindShx(name) : registry.FindSystem(name);
        }
        else
        {
            const QString message =
                QCoreApplication::translate("Project_Loading", "Could not find font '%1' installed on this system.")
                    .arg(name);
            // Many texts may lack the same font; the check leaves one message for each font name.
            if (!doc.loadMessages.contains(message))
                doc.loadMessages.append(message);
            // The file's font text and flags are kept only if the file claims an outline. The
            // fallback font is set either way, so the text always has a font to work with.
            if (fileHasBackup)
            {
                t.HasBackupPath = true;
                t.backupFontName = fontText;
                t.backupFontFlags = quint32(flags);
            }
            t.font = FallbackFont();
        }

        const QString& version = doc.appVersion;
        t.SetText(AttrText(attrs, "Str"));
        t.RTL = FlagAttr(attrs, "RTL", false);
        t.H = FloatAttr(attrs, "H");
        t.LS = FloatAttr(attrs, "LS");
        t.LnS = FloatAttr(attrs, "LnS");
        t.Ah = IntAttr(attrs, "Ah");
        t.Av = IntAttr(attrs, "Av");
        t.Bold = FlagAttr(attrs, "Bold", t.Bold);
        t.Italic = FlagAttr(attrs, "Italic", t.Italic);
        // A missing attribute is judged by the file's version: a file from 1.4.00 gets OldWidth
        // on, one from 1.5.00 gets it off. An attribute that is present wins over the version.
        t.OldWidth = FlagAttr(attrs, "OldWidth", !ProjectFileIO::VersionAtLeast(version, QStringLiteral("1.5.00")));
        // Unlike OldWidth, the version overrules the attribute here: a file from 1.9.00 gets the
        // old centering even with OldCentering="0". This has to be settled before layoutSize is
        // chosen below.
        t.OldCentering = FlagAttr(attrs, "OldCentering", t.OldCentering) ||
                         !ProjectFileIO::VersionAtLeast(version, QStringLiteral("2.0.00"));
        // Older texts were laid out at 100 pixels; their glyphs sit where
        // that size put them.
        if (t.OldCentering)
            t.layoutSize = 100.0f;
        t.Weld = IntAttr(attrs, "Weld") != 0;
        t.BendDistort =
            FlagAttr(attrs, "BendDistort", !ProjectFileIO::VersionAtLeast(version, QStringLiteral("1.3.00")));
        t.ForceCase = FlagAttr(attrs, "ForceCase", t.ForceCase);
        ReadIntAttr(attrs, "Eval", t.Eval);
        ReadIntAttr(attrs, "VariableOffset", t.VariableOffset);
        // Present lets BendPX and BendPY be read even when the Bend value is not accepted as a
        // number. Without the attribute all three fields keep what they had.
        if (qint32 bend = 0; ReadIntAttr(attrs, "Bend", bend) || Present(attrs, "Bend"))
        {
            t.Bend = bend != 0;
            t.BendPX = FloatAttr(attrs, "BendPX");
            t.BendPY = FloatAttr(attrs, "BendPY");
        }
        ReadFloatAttr(attrs, "MaxWidth", t.MaxWidth);
        t.SqueezeText = FlagAttr(attrs, "SqueezeText", t.SqueezeText);
        t.IgnoreEmptyVars = FlagAttr(attrs, "IgnoreEmptyVars", t.IgnoreEmptyVars);
    }

    bool ReadChild(ShapeReadContext& ctx, Shape& shape, QStringView name) const override
    {
        if (name != u"BackupPath")
            return false;
        // ReadBackupPath consumes the element even when it keeps nothing of it, so true is right
        // in every case: the reader already stands past the child.
        ReadBackupPath(ctx.doc, ctx.xml, &shape);
        return true;
    }

    bool Finish(ShapeReadContext& ctx, Shape& shape) const override
    {
        auto& t = static_cast<TextShape&>(shape);
        Project& doc = ctx.doc;
        // Only an outline that stands in for a missing font joins the shared geometry. One held in
        // reserve was taken out of the pools by ReadBackupPath and must stay out.
        if (doc.shareGeometry && !t.backupFontName.isEmpty() && t.BackupPath)
            doc.AddToGeometryPools(t.BackupPath.get());

        const bool onPath = t.TestFlag(Shape::UsesLink) || doc.shapeRefs.contains(&t);
        if (doc.hasMirrorState && !onPath)
        {
            const AppPrefs* prefs = GetAppPrefs();
            const bool viewX = prefs && prefs->DeviceMirrorX;
            const bool viewY = prefs && prefs->DeviceMirrorY;
            // Only a difference between the file's mirroring and the present one matters: mirrored
            // in both or in neither gives 1, mirrored in one gives -1. Without preferences the
            // view counts as not mirrored.
            const float sx = doc.mirrorX != viewX ? -1.0f : 1.0f;
            const float sy = doc.mirrorY != viewY ? -1.0f : 1.0f;
            if (sx != 1.0f || sy != 1.0f)
            {
                t.SetTransform(XForm(sx, 0, 0, sy, 0, 0) * t.transform);
                if (t.Bend)
                {
                    // The bend values must flip with the transform, or the bend would no longer
                    // fit the mirrored text.
                    t.BendPX *= sx;
                    t.BendPY *= sy;
                }
            }
        }

        const QString& version = doc.appVersion;
        if (!version.isEmpty() && !ProjectFileIO::VersionAtLeast(version, QStringLiteral("0.9.00")))
        {
            const float s = ScreenPointScale();
            // LnS counts from 100, so the whole 100 + LnS is scaled and 100 taken off again. With
            // s = 0.75, an LnS of 20 becomes -25 + 15 = -10, that is 120 * 0.75 = 90. A file
            // without a version is left alone.
            if (s != 1.0f)
                t.LnS = (s - 1.0f) * 100.0f + s * t.LnS;
        }
        return true;
    }
};

// Writes and reads one bar code. The row of its type decides which options are written, while the
// reader accepts any option it finds, along with attributes that the writer here does not produce.
class BarCodeRecordKind : public ShapeRecordKind
{
public:
    Shape* Create() const override { return new BarCodeShape; }

    void WriteAttributes(ShapeWriteContext& ctx, Shape& shape) const override
    {
        auto& b = static_cast<BarCodeShape&>(shape);
        QXmlStreamWriter& xml = ctx.xml;
        const BarCodeSettings row = FindBarCodeType(b.BarCodeType);
        // The file holds full sizes and the shape half sizes; ReadAttributes halves them again.
        xml.writeAttribute(QStringLiteral("W"), Float8(b.halfWidth * 2.0f));
        xml.writeAttribute(QStringLiteral("H"), Float8(b.halfHeight * 2.0f));
        xml.writeAttribute(QStringLiteral("Content"), XmlSafeText(QString::fromUtf8(b.Content)));
        if (b.VariableTextEval != 0)
        {
            WriteInt(xml, "VariableTextEval", b.VariableTextEval);
            WriteInt(xml, "VariableOffset", b.VariableOffset);
        }
        WriteInt(xml, "BarCodeType", b.BarCodeType);
        if (row.textOption)
            WriteInt(xml, "ShowText", b.ShowText ? 1 : 0);
        const qint32 options[3] = {b.Option_1, b.Option_2, b.Option_3};
        static const char* const names[3] = {"Option_1", "Option_2", "Option_3"};
        // The values and names are paired by index with the row's options, so the three must keep
        // the same order. An option the type does not use is left out.
        for (size_t i = 0; i < 3; ++i)
            if (row.options[i].kind != BarCodeOption::Kind_None)
                WriteInt(xml, names[i], options[i]);
        WriteInt(xml, "ProcessControlChars", b.ProcessControlChars ? 1 : 0);
        WriteInt(xml, "InputMode", b.InputMode);
    }

    void WriteLeadingChildren(ShapeWriteContext& ctx, Shape& shape) const override
    {
        if (PathShape* logo = static_cast<BarCodeShape&>(shape).GetLogo())
            if (PathShape* outline = logo->GetPath())
                ProjectFileIO(ctx.doc).WriteShape(outline, ctx.form, ctx.xml, QStringLiteral("LogoPath"),
                                                  true);
    }

    void ReadAttributes(ShapeReadContext&, Shape& shape, const QXmlStreamAttributes& attrs) const override
    {
        auto& b = static_cast<BarCodeShape&>(shape);
        // Sets the type for files that name none; a BarCodeType attribute replaces it below. The
        // type is set before the options are read, so that the file's options have the last word.
        b.SetBarCodeType(58);
        b.halfWidth = FloatAttr(attrs, "W") * 0.5f;
        b.halfHeight = FloatAttr(attrs, "H") * 0.5f;
        b.Content = XmlRestoredText(attrs.value(QStringLiteral("Content"))).toUtf8();
        if (qint32 mode = 0; ReadIntAttr(attrs, "VariableTextEval", mode))
            b.SetVariableTextEval(mode);
        if (b.VariableTextEval != 0)
            ReadIntAttr(attrs, "VariableOffset", b.VariableOffset);
        if (qint32 type = 0; ReadIntAttr(attrs, "BarCodeType", type))
            b.SetBarCodeType(type);
        b.ShowText = FlagAttr(attrs, "ShowText", b.ShowText);
        // ErrorCorrection counts from 0 and Option_1 from 1, so a level of 2 becomes 3. It comes
        // before Option_1 is read, so a file with both ends up with Option_1.
        if (qint32 level = 0; b.BarCodeType == 58 && ReadIntAttr(attrs, "ErrorCorrection", level))
            b.Option_1 = level + 1;
        ReadIntAttr(attrs, "Option_1", b.Option_1);
        ReadIntAttr(attrs, "Option_2", b.Option_2);
        ReadIntAttr(attrs, "Option_3", b.Option_3);
        b.ProcessControlChars = FlagAttr(attrs, "ProcessControlChars", b.ProcessControlChars);
        ReadIntAttr(attrs, "InputMode", b.InputMode);
        // Coming last, a set Variable flag overrides the mode read from VariableTextEval.
        if (FlagAttr(attrs, "Variable", false))
            b.SetVariableTextEval(2);
        // Several fields above were assigned directly, past any setter, so what was derived from
        // them has to be made anew.
        b.InvalidateGeometry();
        b.InvalidateContent();
    }

    bool ReadChild(ShapeReadContext& ctx, Shape& shape, QStringView name) const override
    {
        if (name != u"LogoPath")
            return false;
        Shape* logo = ProjectFileIO(ctx.doc).ReadShape(ctx.xml, nullptr);
        // ReadShape hands over a new shape. One that is not a path cannot be a logo and is deleted
        // here; deleting null does nothing. The element has been read either way, hence true.
        if (logo && logo->GetType() == ShapeType_Path)
            static_cast<BarCodeShape&>(shape).SetLogo(static_cast<PathShape*>(logo));
        else
            delete logo;
        return true;
    }
};
} // namespace

// Builds the ten values by hand in a fixed order, with the weight on the old scale: an upright 12
// point Arial without a style hint gives "Arial,12,-1,5,50,0,0,0,0,0". QString::number ignores the
// locale, so a size of 10.5 never brings in a comma that would shift the later values.
// FamilyOfDescription reads the family back.
QString FontDescription(const QFont& font)
{
    QString text;
    text.reserve(128);
    const QLatin1Char comma(',');
    text += font.family();
    text += comma;
    text += QString::number(font.pointSizeF());
    text += comma;
    text += QString::number(font.pixelSize());
    text += comma;
    text += QString::number(qint32(font.styleHint()));
    text += comma;
    text += QString::number(LegacyWeight(qint32(font.weight())));
    text += comma;
    text += QString::number(qint32(font.style()));
    text += comma;
    text += QLatin1Char(font.underline() ? '1' : '0');
    text += comma;
    text += QLatin1Char(font.strikeOut() ? '1' : '0');
    text += comma;
    text += QLatin1Char(font.fixedPitch() ? '1' : '0');
    text += comma;
    text += QLatin1Char('0');
    return text;
}

void ReadBackupPath(Project& doc, QXmlStreamReader& xml, Shape* shape)
{
    auto* text = dynamic_cast<TextShape*>(shape);
    if (!text)
    {
        // The element has to be consumed even when nobody wants it, or the caller would go on
        // reading inside it.
        xml.skipCurrentElement();
        return;
    }
    Shape* read = ProjectFileIO(doc).ReadShape(xml, nullptr);
    auto* path = read && read->GetType() == ShapeType_Path ? static_cast<PathShape*>(read) : nullptr;
    // An outline standing in for a missing font is noted in mirrorFixPaths, which holds a plain
    // pointer while the text owns the path. Any other is only a reserve and leaves the pools. The
    // choice rests on backupFontName, so the text's attributes must have been read by now.
    if (path && !text->backupFontName.isEmpty())
        doc.mirrorFixPaths.append(path);
    else if (path)
        KeepOutOfPools(*path);
    // Only a path can stand in for the outline.
    if (read && !path)
        delete read;
    // The text takes ownership here, and an earlier outline is deleted. When no path was read this
    // leaves BackupPath empty, which StoredOutlineToWrite and Finish both check for.
    text->BackupPath.reset(path);
}

const ShapeRecordKind& TextRecord()
{
    // Made on the first call and shared by all texts from then on; its methods are const and keep
    // nothing between shapes.
    static const TextRecordKind record;
    return record;
}

const ShapeRecordKind& BarCodeRecord()
{
    static const BarCodeRecordKind record;
    return record;
}
