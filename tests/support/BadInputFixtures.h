#pragma once

// Small files that once lost work or crashed, hung or exhausted the program
// when opened: the tests of each reader show the fault with them, and the
// damaged-file tests take them as seeds.

#include "support/ProjectFixtures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

// A text in a font every test machine has (the ten-value description).
inline const QString kFixtureFont = QStringLiteral("DejaVu Sans,10,-1,5,50,0,0,0,0,0");

// Texts holding characters XML 1.0 cannot carry, in every place a project
// file keeps a text: a text string with U+0001 and one with the manual line
// break U+000B, bar-code contents with the GS1 separator U+001D, a bitmap
// file name with U+0008, the font text a missing font leaves, a layer name
// (layer 2: the caller clears it again), the notes.
inline void AddControlCharacterShapes(Project& doc)
{
    if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
        GetFontRegistry().RegisterSystemFonts();
    auto addText = [&doc](const QString& str, float y)
    {
        auto* text = new TextShape;
        text->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
        text->SetText(str);
        text->H = 5.0f;
        // Bent, so that the layout keeps the bend point the file holds.
        text->Bend = true;
        text->BendPX = 40.0f;
        text->BendPY = -12.5f;
        text->layer = GetCutSetting(2);
        text->SetTransform(XForm(1, 0, 0, 1, 0, y));
        doc.AppendShape(text, true);
        return text;
    };
    addText(QString::fromUtf16(u"a\u0001b"), 0.0f);
    addText(QString::fromUtf16(u"line\u000Bbreak"), 10.0f);
    TextShape* ghost = addText(QStringLiteral("ghost"), 20.0f);
    ghost->backupFontName = QString::fromUtf16(u"Gone\u0002Font,10,-1,5,50,0,0,0,0,0");

    auto* code = new BarCodeShape;
    code->Content = QByteArrayLiteral("(01)09501101020917\x1D(10)AB12");
    code->SetBarCodeType(58);
    code->SetSize(Point2(20, 20));
    code->layer = GetCutSetting(2);
    doc.AppendShape(code, true);

    QImage picture(8, 4, QImage::Format_Grayscale8);
    picture.fill(128);
    auto* bitmap = new BitmapShape;
    bitmap->SetImage(picture, false, false, false);
    bitmap->FileName = QString::fromUtf16(u"/scans/left\u0008right.png");
    bitmap->layer = GetCutSetting(1, true);
    doc.AppendShape(bitmap, true);

    GetCutSetting(2)->name = QString::fromUtf16(u"cut\u0001one");
    doc.SetNotes(QString::fromUtf16(u"bell\u0007 form\u000c feed \U0001F600 end\uFDD0 mark"));
}

// A 16 x 8 grey gradient as PNG bytes.
inline QByteArray FixturePng()
{
    QImage image(16, 8, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 16, x * 16, x * 16));
    image.setDotsPerMeterX(4000);
    image.setDotsPerMeterY(4000);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One bitmap with an enhancement radius as a file may give it.
inline QByteArray BitmapRadiusProject(const QString& radius)
{
    return ProjectText(
        QStringLiteral("<Shape Type=\"Bitmap\" CutIndex=\"0\" W=\"4\" H=\"2\" Gamma=\"1\" "
                       "Contrast=\"0\" Brightness=\"0\" EnhanceAmount=\"2\" EnhanceRadius=\"%1\" "
                       "EnhanceDenoise=\"0\" File=\"\" Data=\"%2\"><XForm>1 0 0 1 0 0</XForm></Shape>")
            .arg(radius, QString::fromLatin1(FixturePng().toBase64())));
}

// One text of the given attributes under the given root attributes.
inline QByteArray TextProject(const QString& rootAttributes, const QString& textAttributes,
                              const QString& text = QStringLiteral("Kerf"),
                              const QString& height = QStringLiteral("100"))
{
    return ProjectText(QStringLiteral("<Shape Type=\"Text\" CutIndex=\"0\" Font=\"%1\" Str=\"%2\" H=\"%3\" "
                                      "LS=\"0\" LnS=\"0\" Ah=\"0\" Av=\"0\" Weld=\"0\" %4>"
                                      "<XForm>1 0 0 1 0 0</XForm></Shape>")
                           .arg(kFixtureFont, text, height, textAttributes),
                       rootAttributes);
}

// Bytes that no image reader decodes, as the only image of a bitmap.
inline const QString kUndecodableData = QStringLiteral("S2VyZndlcmtzIGltYWdlIGRhdGE=");

inline QByteArray UndecodableBitmapProject(qint32 form)
{
    return ProjectText(
        QStringLiteral("<Shape Type=\"Bitmap\" CutIndex=\"0\" W=\"20\" H=\"10\" Gamma=\"1\" "
                       "Contrast=\"0\" Brightness=\"0\" EnhanceAmount=\"0\" EnhanceRadius=\"0\" "
                       "EnhanceDenoise=\"0\" File=\"photo.heic\" Data=\"%1\">"
                       "<XForm>1 0 0 1 5 5</XForm></Shape>")
            .arg(kUndecodableData),
        QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"%1\"").arg(form));
}

// `records` paths of 12 vertices that all name vertex list 0 and primitive
// list 0; path k has the vertices (k, j) for j = 0 .. 11, so what a path
// holds tells whose list it is.
inline QByteArray ChainedVertIdProject(int records)
{
    QString children;
    for (int k = 0; k < records; ++k)
    {
        QString verts;
        for (int j = 0; j < 12; ++j)
            verts += QStringLiteral("V%1 %2").arg(k).arg(j);
        children += QStringLiteral("<Shape Type=\"Path\" CutIndex=\"0\" VertID=\"0\" PrimID=\"0\">"
                                   "<XForm>1 0 0 1 0 0</XForm><VertList>%1</VertList>"
                                   "<PrimList>LineOpen</PrimList></Shape>\n")
                        .arg(verts);
    }
    return ProjectText(children, QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"1\""));
}

// One bent text of `length` characters.
inline QByteArray BentTextProject(int length)
{
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += QChar(char16_t(u'a' + i % 26));
    return TextProject(QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"1\""),
                       QStringLiteral("Bend=\"1\" BendPX=\"0\" BendPY=\"2000\""), text, QStringLiteral("5"));
}

// --- other readers ---

// One rational quadratic spline (weights 1, 0.5, 1) with a control point
// at x = 1e30.
inline QByteArray FarSplineDxf()
{
    return QByteArrayLiteral("0\nSECTION\n2\nENTITIES\n0\nSPLINE\n71\n2\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n"
                             "40\n1\n10\n0\n20\n0\n10\n1e30\n20\n5\n10\n10\n20\n0\n41\n1\n41\n0.5\n41\n1\n"
                             "0\nENDSEC\n0\nEOF\n");
}

// Two lines that meet at (10, 0): the import joins them into one path.
inline QByteArray TouchingLinesDxf()
{
    return QByteArrayLiteral("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"
                             "0\nLINE\n8\n0\n10\n10\n20\n0\n11\n10\n21\n10\n0\nENDSEC\n0\nEOF\n");
}

// Definitions that build a tree of uses, nine at each level, and then
// define every id of it again, `rounds` times over; one use of the top.
inline QByteArray RedefinedUseTreeSvg(int levels = 5, int rounds = 3)
{
    QByteArray defs;
    for (int r = 0; r < rounds; ++r)
    {
        defs += "<path id=\"l0\" d=\"M0 0h1\" stroke=\"#ff0000\" fill=\"none\"/>\n";
        for (int level = 1; level <= levels; ++level)
        {
            defs += "<g id=\"l" + QByteArray::number(level) + "\">";
            for (int i = 0; i < 9; ++i)
                defs += "<use xlink:href=\"#l" + QByteArray::number(level - 1) + "\" x=\"" +
                        QByteArray::number(i) + "\"/>";
            defs += "</g>\n";
        }
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\">\n<defs>\n" +
           defs + "</defs>\n<use xlink:href=\"#l" + QByteArray::number(levels) + "\"/>\n</svg>\n";
}

// G and M words no command number reaches, between moves that draw.
inline QByteArray HugeWordsGCode()
{
    return QByteArrayLiteral("G21\nM3 S500\nG1 X10 Y0\nG8e30 X20\nM1e10\nG1 X30\nG-1e300 M-9e18 X40\n");
}
