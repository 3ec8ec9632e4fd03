/*
 * Keeps the table of file formats and answers which translator reads or writes a given file name
 * or extension. The descriptors below are static objects whose constructors append them to one
 * shared list, so the order of their definitions is the order of every search and of both dialog
 * strings. Lookups first reduce their argument to a lower-case suffix, then walk the list and test
 * the direction flag together with the extensions. Image formats live in a separate fixed list:
 * they count as importable, but no descriptor makes a translator for them.
 */
#include "formats/TranslatorRegistry.h"

#include "formats/AITranslator.h"
#include "formats/GCodeTranslator.h"
#include "formats/HPGLTranslator.h"
#include "formats/KWRKTranslator.h"
#include "formats/RDTranslator.h"
#include "formats/SCProTranslator.h"
#include "formats/Translator.h"
#include "formats/dxf/DXFTranslator.h"
#include "formats/svg/SVGTranslator.h"

namespace
{
// Gives each translator class a plain function whose address fits TranslatorFactory; T needs a
// default constructor and must derive from Translator.
template <typename T> Translator* Make()
{
    return new T;
}

// The formats in the order every walk meets them (filters, lookups). One
// translation unit holds them all, so that the order is fixed and none is
// dropped by the linker.
TranslatorDescriptor g_illustrator(QStringLiteral("Illustrator"), {QStringLiteral("ai")}, true, true,
                                   &Make<AITranslator>);
// Shares its factory with Illustrator and SignCut. The factory takes no argument, so the new
// translator is not told which of the three formats was matched.
TranslatorDescriptor g_pdf(QStringLiteral("PDF"), {QStringLiteral("pdf")}, true, false, &Make<AITranslator>);
TranslatorDescriptor g_signCut(QStringLiteral("SignCut"), {QStringLiteral("sc")}, true, false,
                               &Make<AITranslator>);
TranslatorDescriptor g_dxf(QStringLiteral("AutoCAD DXF"), {QStringLiteral("dxf")}, true, true,
                           &Make<DXFTranslator>);
TranslatorDescriptor g_gcode(QStringLiteral("GCode File"),
                             {QStringLiteral("gc"), QStringLiteral("gcode"), QStringLiteral("nc")}, true,
                             false, &Make<GCodeTranslator>);
TranslatorDescriptor g_hpgl(QStringLiteral("HPGL Plot"), {QStringLiteral("hpgl"), QStringLiteral("plt")},
                            true, false, &Make<HPGLTranslator>);
TranslatorDescriptor g_ruida(QStringLiteral("Ruida UFile"), {QStringLiteral("rd")}, true, false,
                             &Make<RDTranslator>);
TranslatorDescriptor g_signCutPro(QStringLiteral("SignCut Pro"), {QStringLiteral("scpro2")}, true, false,
                                  &Make<SCProTranslator>);
TranslatorDescriptor g_svg(QStringLiteral("SVG"), {QStringLiteral("svg")}, true, true, &Make<SVGTranslator>);
TranslatorDescriptor g_kwrk(QStringLiteral("KWRK"),
                            {QStringLiteral("kwrk"), QStringLiteral("kwrk2"), QStringLiteral("spnx")}, true,
                            false, &Make<KWRKTranslator>);

// Compares whole extensions without a dot: "GC" matches "gc", but "gco" matches neither "gc" nor
// "gcode".
bool Lists(const TranslatorDescriptor* d, const QString& suffix)
{
    for (const QString& e : d->extensions)
    {
        if (e.compare(suffix, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
} // namespace

TranslatorDescriptor::TranslatorDescriptor(const QString& name, const QStringList& suffixes, bool imports,
                                           bool exports, TranslatorFactory make)
    : displayName(name), extensions(suffixes), importFlag(imports ? 1 : 0), exportFlag(exports ? 1 : 0),
      factory(make)
{
    TranslatorRegistry::List().Append(this);
}

TranslatorDescriptor::~TranslatorDescriptor()
{
    TranslatorRegistry::List().Remove(this);
}

namespace TranslatorRegistry
{
MinList& List()
{
    // Built on first use, inside the constructor of the first descriptor. It is therefore complete
    // before that descriptor is and destroyed after all of them, so their destructors can still
    // remove themselves.
    static MinList list(false);
    list.owns = false;
    return list;
}

TranslatorDescriptor* First()
{
    return static_cast<TranslatorDescriptor*>(List().head);
}

// "Part.V2.DXF" gives "dxf" and a bare "dxf" gives itself. A name that ends in a dot gives an
// empty suffix, which matches no listed format.
QString Suffix(const QString& text)
{
    const QString lower = text.toLower();
    const qsizetype dot = lower.lastIndexOf(u'.');
    return dot >= 0 ? lower.mid(dot + 1) : lower;
}

// The first descriptor that fits both direction and suffix decides, even when its factory is null;
// later ones are not tried. "pdf" yields a translator for import but null for export.
Translator* Create(const QString& extensionOrFileName, bool forImport)
{
    const QString suffix = Suffix(extensionOrFileName);
    for (TranslatorDescriptor* d = First(); d; d = d->Next())
    {
        if ((forImport ? d->importFlag : d->exportFlag) && Lists(d, suffix))
            return d->factory ? d->factory() : nullptr;
    }
    return nullptr;
}

bool CanImport(const QString& extensionOrFileName)
{
    const QString suffix = Suffix(extensionOrFileName);
    for (TranslatorDescriptor* d = First(); d; d = d->Next())
    {
        if (d->importFlag && Lists(d, suffix))
            return true;
    }
    // For an image suffix such as "png" this is true while Create returns null, so callers must
    // handle images by another route.
    return ImageFormats().contains(suffix);
}

bool IsImageFile(const QString& extensionOrFileName)
{
    return ImageFormats().contains(Suffix(extensionOrFileName));
}

const QStringList& ImageFormats()
{
    static const QStringList formats = {
        QStringLiteral("bmp"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("png"),  QStringLiteral("gif"), QStringLiteral("tif"),
        QStringLiteral("tiff"), QStringLiteral("tga"), QStringLiteral("webp"),
    };
    return formats;
}

QString ImportPatterns()
{
    // Image patterns are not part of the result; they have to be added from ImageFormats.
    QStringList patterns;
    for (TranslatorDescriptor* d = First(); d; d = d->Next())
    {
        if (!d->importFlag)
            continue;
        for (const QString& e : d->extensions)
            patterns.append(QStringLiteral("*.") + e);
    }
    return patterns.join(u' ');
}

QStringList ExportFilters()
{
    QStringList filters;
    for (TranslatorDescriptor* d = First(); d; d = d->Next())
    {
        if (!d->exportFlag)
            continue;
        QStringList patterns;
        for (const QString& e : d->extensions)
            patterns.append(QStringLiteral("*.") + e);
        // Illustrator, for example, becomes "Illustrator Files (*.ai)"; several extensions are
        // parted by spaces inside the brackets.
        filters.append(d->displayName + QStringLiteral(" Files (") + patterns.join(u' ') + u')');
    }
    return filters;
}
} // namespace TranslatorRegistry
