#pragma once

// Documents and files for the project-file tests: saving and loading through
// memory, xmllint on what was written, a document holding every kind of shape
// whose record exists, and a text description of a document's geometry for
// comparing a document with what came back from a file.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/ModelShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PolygonShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/StarShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/ThreadHandOff.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/PathFixtures.h"
#include "support/ShxFixtures.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamWriter>

#include <atomic>
#include <memory>

// Tells documents apart where addresses cannot: a deleted document's block
// may come back for the next one. Every image store of the process, and so
// every document, takes a number no other has had; 0 for none.
inline quint64 DocumentSerial(const Project* project)
{
    return project ? project->imageStore.Serial() : 0;
}

// xmllint's complaints about the files; empty when it accepts them all.
inline QString XmlLintFileErrors(const QStringList& paths)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        return QStringLiteral("xmllint is not installed (tools/install-deps.sh installs it)");
    QProcess lint;
    lint.start(xmllint, QStringList{QStringLiteral("--noout"), QStringLiteral("--nonet")} + paths);
    if (!lint.waitForFinished(120000))
        return QStringLiteral("xmllint did not finish");
    if (lint.exitStatus() != QProcess::NormalExit || lint.exitCode() != 0)
        return QString::fromLocal8Bit(lint.readAllStandardError()).left(4000);
    return QString();
}

// xmllint's complaints about `xml`; empty when it accepts the document.
inline QString XmlLintErrors(const QByteArray& xml)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
        return QStringLiteral("cannot write ") + path;
    file.close();
    return XmlLintFileErrors({path});
}

// Every document a test writes goes through xmllint.
#define KW_VERIFY_XMLLINT(bytes)                                                                             \
    do                                                                                                       \
    {                                                                                                        \
        const QString lintErrors = XmlLintErrors(bytes);                                                     \
        QVERIFY2(lintErrors.isEmpty(), qPrintable(lintErrors));                                              \
    } while (false)

// The preferences a project-file test runs with; Finish is false when the
// test left shapes alive.
struct ProjectTestScope
{
    AppPrefs prefs;
    void Start()
    {
        prefs = AppPrefs();
        SetAppPrefs(&prefs);
    }
    bool Finish()
    {
        SetCurrentProject(nullptr);
        SetAppPrefs(nullptr);
        LinkRecordTable::Clear();
        return Shape::LiveShapeCount() == 0;
    }
};

// A text of 5 mm in DejaVu Sans (fonts-dejavu-core, which every run has),
// the registry's system fonts read first when they were not yet.
inline TextShape* DejaVuText(const QString& string, CutSetting* layer)
{
    if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
        GetFontRegistry().RegisterSystemFonts();
    auto* text = new TextShape;
    text->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
    text->H = 5.0f;
    text->layer = layer;
    text->SetText(string);
    return text;
}

// `n` rectangles on layer 3 between a path and the text set on it by an
// older file's link number (the shapes of a project): the pair is made only
// at the file's end.
inline QString LinkedAroundRectsShapes(int n)
{
    QString shapes =
        QStringLiteral("<Shape Type=\"Path\" LayerIndex=\"0\" UsedByShape=\"7\">"
                       "<V vx=\"0\" vy=\"0\"/><V vx=\"25\" vy=\"25\"/><P T=\"L\" p0=\"0\" p1=\"1\"/>"
                       "<XForm>1 0 0 1 0 0</XForm></Shape>\n");
    for (int i = 0; i < n; ++i)
        shapes += QStringLiteral("<Shape Type=\"Rect\" LayerIndex=\"3\" W=\"2\" H=\"1\" Cr=\"0\">"
                                 "<XForm>1 0 0 1 %1 %2</XForm></Shape>\n")
                      .arg(i % 300)
                      .arg(i / 300);
    shapes += QStringLiteral(
        "<Shape Type=\"Text\" LayerIndex=\"0\" UsesShape=\"7\" Font=\"DejaVu Sans,12,-1,5,50,0,0,0,0,0\" "
        "Str=\"on the line\" H=\"5\" LS=\"0\" LnS=\"0\" Ah=\"1\" Av=\"0\" Weld=\"1\">"
        "<XForm>1 0 0 1 0 0</XForm></Shape>\n");
    return shapes;
}

// The bytes read into `doc` on a thread of its own, as the window's Open
// reads them: that thread's current document is `doc`, its preferences a
// copy, and what touches the program's state waits (deferGlobals).
inline bool LoadOnWorker(Project& doc, const QByteArray& bytes, std::atomic<bool>* stop = nullptr,
                         std::atomic<int>* permille = nullptr)
{
    doc.deferGlobals = true;
    doc.readStop = stop;
    doc.readPermille = permille;
    bool ok = false;
    const std::shared_ptr<AppPrefs> prefs = CopyAppPrefs();
    std::unique_ptr<QThread> worker(QThread::create(
        [&doc, &bytes, &ok, &prefs]
        {
            const ScopedThreadProject current(&doc);
            const ScopedThreadPrefs own(prefs.get());
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            ok = ProjectFileIO(doc).Load(&buffer);
        }));
    // Its end is taken over as the thread check sees it.
    MarkThreadEnd(worker.get());
    worker->start();
    WaitForThreadEnd(worker.get());
    doc.deferGlobals = false;
    doc.readStop = nullptr;
    doc.readPermille = nullptr;
    return ok;
}

// Both global layer lists as the XML of their settings, with the shape
// counts: what a read must leave alone until it is applied.
inline QString LayerListsText()
{
    QString text;
    for (bool image : {false, true})
        for (const CutSetting* setting : CopyCutSettingList(image))
        {
            QByteArray bytes;
            QXmlStreamWriter xml(&bytes);
            xml.writeStartElement(QStringLiteral("L"));
            setting->WriteXml(xml);
            xml.writeEndElement();
            text += QString::fromUtf8(bytes) + QStringLiteral(" refs %1\n").arg(setting->refCount);
        }
    return text;
}

inline QByteArray SaveToBytes(Project& doc, qint32 format, const QString& deviceName = QString())
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!ProjectFileIO(doc).Save(&buffer, format, deviceName))
        return QByteArray();
    return bytes;
}

inline bool LoadFromBytes(Project& doc, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ProjectFileIO(doc).Load(&buffer);
}

inline QByteArray ShapesToBytes(Project& doc, const QList<Shape*>& shapes)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ProjectFileIO(doc).WriteShapes(&buffer, shapes);
    return bytes;
}

inline bool ShapesFromBytes(Project& doc, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ProjectFileIO(doc).ReadShapes(&buffer, false);
}

// A project file around the given shape elements (and other children).
inline QByteArray
ProjectText(const QString& children,
            const QString& rootAttributes = QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"0\""))
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KerfwerksProject ") +
            rootAttributes + QStringLiteral(">\n") + children + QStringLiteral("\n</KerfwerksProject>\n"))
        .toUtf8();
}

// The top-level shape at `index`, or null.
inline Shape* ShapeAt(const Project& doc, int index)
{
    int i = 0;
    for (Shape* shape : MinListRange<Shape>(doc.shapes))
        if (i++ == index)
            return shape;
    return nullptr;
}

inline int TopLevelCount(const Project& doc)
{
    return doc.shapes.Count();
}

// --- a document with every kind ---

// Adds one shape of every kind that project files carry, with values other
// than the defaults, on layers 1, 3 and 5 (layer tables must exist): paths
// with curves, a smooth vertex, an open chain, manual tabs and two equal
// vertex lists; each parametric kind; groups two deep with a locked shape;
// texts in a system font (one bent, one of a height and bend the file's
// digits cannot carry exactly, one following a path) and in an SHX font; a
// virtual array of two sources. New record kinds add a shape here, so the
// round-trip and damaged-file tests take them along.
inline void AddEveryKind(Project& doc)
{
    CutSetting* l1 = GetCutSetting(1);
    CutSetting* l3 = GetCutSetting(3);
    CutSetting* l5 = GetCutSetting(5);

    PathShape* square = MakeSquare(0, 0, 20, l1);
    square->cutOrder = 2;
    square->powerScale = 0.5f;
    square->startVertex = 2;
    square->direction = 1;
    square->SetTabs({Point2(10, 0), Point2(20, 10)}, true);
    doc.AppendShape(square, true);

    // Same vertex list, other primitives and place: shared in kwrk2 files.
    PathShape* twin = MakeSquare(0, 0, 20, l1);
    twin->prims.list.removeLast();
    twin->SetTransform(XForm(1, 0, 0, 1, 40, 0));
    doc.AppendShape(twin, true);
    PathShape* twin2 = MakeSquare(0, 0, 20, l1);
    twin2->SetTransform(XForm(1, 0, 0, 1, 80, 0));
    doc.AppendShape(twin2, true);

    PathShape* circle = MakeCircle(Point2(5, 5), 12.5f, l3);
    circle->verts[1].smooth = true;
    circle->SetTransform(XForm(0.5f, 0.25f, -0.25f, 0.5f, 3, -7.5f));
    doc.AppendShape(circle, true);

    doc.AppendShape(MakePolyline({Point2(0, 0), Point2(5, 2.5f), Point2(10, 0)}, false, l5), true);

    auto* ellipse = new EllipseShape;
    ellipse->Rx = 7.5f;
    ellipse->Ry = 3.25f;
    ellipse->layer = l3;
    ellipse->SetTransform(XForm(1, 0, 0, 1, -20, 10));
    doc.AppendShape(ellipse, true);

    auto* rect = new RectShape;
    rect->HalfWidth = 5;
    rect->HalfHeight = 2;
    rect->CornerRadius = 1.5f;
    rect->layer = l1;
    rect->SetFlag(Shape::Locked);
    doc.AppendShape(rect, true);

    auto* polygon = new PolygonShape;
    polygon->Rx = 6;
    polygon->Ry = 4;
    polygon->Sides = 7;
    polygon->layer = l5;
    doc.AppendShape(polygon, true);

    auto* star = new StarShape;
    star->Rx = 9;
    star->Ry = 8;
    star->Points = 6;
    star->Bulge = 0.25f;
    star->Ratio = 0.5f;
    star->layer = l3;
    doc.AppendShape(star, true);

    auto* dual = new DualStarShape;
    dual->Rx = 10;
    dual->Ry = 10;
    dual->Points = 4;
    dual->Ratio = 0.3f;
    dual->Ratio2 = 0.75f;
    dual->layer = l5;
    doc.AppendShape(dual, true);

    auto* inner = new GroupShape;
    auto* innerRect = new RectShape;
    innerRect->HalfWidth = 1;
    innerRect->HalfHeight = 3;
    innerRect->layer = l1;
    innerRect->SetFlag(Shape::Locked); // inside a group: not saved
    inner->AddChild(innerRect, false);
    inner->AddChild(MakeSquare(2, 2, 3, l3), false);
    inner->SetTransform(XForm(1, 0, 0, 1, 0, 30));
    auto* outer = new GroupShape;
    outer->AddChild(inner, false);
    outer->AddChild(MakeCircle(Point2(0, 0), 2, l5), false);
    outer->SetTransform(XForm(-1, 0, 0, 1, 50, 50));
    doc.AppendShape(outer, true);

    // Texts read back in a font the registry knows.
    if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
        GetFontRegistry().RegisterSystemFonts();
    auto* text = new TextShape;
    text->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
    text->SetText(QStringLiteral("Kerf & <werks>"));
    text->H = 6.5f;
    text->LS = 12.5f;
    text->Ah = TextShape::AlignMiddle;
    text->Bold = true;
    text->Weld = false;
    text->Bend = true;
    text->BendPX = 40.0f;
    text->BendPY = -12.5f;
    text->MaxWidth = 80.0f;
    text->SqueezeText = false;
    text->layer = l3;
    text->SetTransform(XForm(1, 0, 0, 1, 10, -30));
    doc.AppendShape(text, true);

    // Laid out again when read from the file's 8 digits of its height and 6
    // of its bend: a hair off the outline it was saved with.
    auto* rounded = new TextShape;
    rounded->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
    rounded->SetText(QStringLiteral("Ag\nkerf"));
    rounded->H = 12.000030517578125f;
    rounded->LnS = 12.5f;
    rounded->Bend = true;
    rounded->BendPX = 41.23456f;
    rounded->BendPY = -7.654321f;
    rounded->layer = l1;
    rounded->SetTransform(XForm(0.8660254f, 0.5f, -0.5f, 0.8660254f, -54.751205f, 70.25f));
    doc.AppendShape(rounded, true);

    PathShape* guide = MakeCircle(Point2(120, -40), 17.25f, l5);
    doc.AppendShape(guide, true);
    auto* onPath = new TextShape;
    onPath->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
    onPath->SetText(QStringLiteral("around"));
    onPath->H = 4.5f;
    onPath->layer = l5;
    doc.AppendShape(onPath, true);
    AttachUserToPartner(onPath, guide);
    guide->usedBy = onPath;
    guide->SetFlag(Shape::UsedByLink);
    doc.AddShapeLink(onPath, guide);

    if (!GetFontRegistry().ContainsShx(QStringLiteral("three")))
        GetFontRegistry().Insert(ShxTestFont());
    auto* shx = new TextShape;
    shx->font = GetFontRegistry().FindShx(QStringLiteral("three"));
    shx->SetText(QStringLiteral("AB X"));
    shx->H = 15.000030517578125f;
    shx->LS = 5;
    shx->layer = l3;
    shx->SetTransform(XForm(1, 0, 0, 1, 25, -60));
    doc.AppendShape(shx, true);

    auto* code = new BarCodeShape;
    code->Content = QByteArrayLiteral("https://kerfwerks.example/q?a=1");
    code->SetBarCodeType(58);
    code->Option_1 = 3;
    code->SetSize(Point2(20, 20));
    code->layer = l5;
    code->SetLogo(MakeSquare(-2, -2, 4, nullptr));
    code->SetTransform(XForm(1, 0, 0, 1, -40, -40));
    doc.AppendShape(code, true);

    // A generated picture has no encoded bytes: it is saved as PNG.
    QImage picture(24, 12, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 11 + y * 7) % 256, (x * 11 + y * 7) % 256, (x * 11 + y * 7) % 256));
    picture.setDotsPerMeterX(2000);
    picture.setDotsPerMeterY(2000);
    auto* bitmap = new BitmapShape;
    bitmap->SetImage(picture, false, false, false);
    bitmap->Gamma = 1.5f;
    bitmap->Contrast = 0.25f;
    bitmap->EnhanceRadius = 3;
    bitmap->layer = GetCutSetting(1, true);
    bitmap->SetTransform(XForm(1, 0, 0, 1, 60, -20));
    doc.AppendShape(bitmap, true);

    auto* model = new ModelShape;
    model->Vertices = {Point3(0, 0, 0), Point3(10, 0, 0), Point3(10, 10, 2.5f), Point3(0, 10, 0)};
    model->Faces = {ModelFace{{0, 1, 2}, Point3(0, 0, 1)}, ModelFace{{0, 2, 3, 1}, Point3(0, -0.5f, 0.75f)}};
    XForm3D turn;
    turn.RotateEuler(30, 0, 15);
    turn.m[9] = 1.5f;
    model->SetModelTransform(turn);
    model->layer = l1;
    doc.AppendShape(model, true);

    auto* sourceA = new RectShape;
    sourceA->HalfWidth = 2;
    sourceA->HalfHeight = 2;
    sourceA->layer = l1;
    sourceA->SetTransform(XForm(1, 0, 0, 1, 100, 100));
    auto* sourceB = new EllipseShape;
    sourceB->Rx = 1;
    sourceB->Ry = 1;
    sourceB->layer = l3;
    sourceB->SetTransform(XForm(1, 0, 0, 1, 104, 100));
    doc.AppendShape(sourceA, true);
    doc.AppendShape(sourceB, true);
    auto* array = new ArrayShape;
    array->grid.numCols = 3;
    array->grid.numRows = 2;
    array->grid.colSpace = 7.5f;
    array->grid.rowShift = 1.25f;
    array->grid.rowReverseDir = true;
    array->grid.incAmount = 2;
    array->grid.randomSeed = 17;
    array->SetSources({sourceA, sourceB});
    doc.AppendShape(array, true);

    doc.SetNotes(QStringLiteral("first line\nsecond\tline\r\nthird"));
    doc.SetShowNotesOnLoad(1);
}

// --- describing geometry ---

inline QString Num(float v)
{
    return QString::number(double(v), 'g', 6);
}

inline QString DescribeXForm(const XForm& m)
{
    return QStringLiteral("[%1 %2 %3 %4 %5 %6]")
        .arg(Num(m.m11), Num(m.m12), Num(m.m21), Num(m.m22), Num(m.dx), Num(m.dy));
}

inline QString DescribePathLists(const PathShape& path)
{
    QStringList parts;
    for (const PathVertex& v : path.verts.list)
        parts << QStringLiteral("v(%1,%2/%3,%4/%5,%6%7)")
                     .arg(Num(v.x), Num(v.y), Num(v.outX), Num(v.outY), Num(v.inX), Num(v.inY),
                          v.smooth ? QStringLiteral(" s") : QString());
    for (const PathPrim& p : path.prims.list)
        parts << QStringLiteral("%1%2-%3").arg(p.type == PrimType_Bezier ? "B" : "L").arg(p.start).arg(p.end);
    return parts.join(QLatin1Char(' '));
}

// Kind, layer, base values, kind values and geometry, children in order;
// array sources by their place in `order` (the document's shapes depth
// first, groups included).
inline QString DescribeShape(Shape* shape, const QList<Shape*>& order)
{
    QStringList d;
    d << shape->GetTypeName();
    // Files give groups the layer 0 they never use.
    if (const LayerRecord* r = shape->GetCutSettingRecord(); r && shape->GetType() != ShapeType_Group)
        d << QStringLiteral("layer %1").arg(r->index);
    d << DescribeXForm(shape->transform);
    if (shape->cutOrder)
        d << QStringLiteral("order %1").arg(shape->cutOrder);
    if (shape->powerScale != 1.0f)
        d << QStringLiteral("power %1").arg(Num(shape->powerScale));
    // Only top-level shapes keep their lock in files.
    if (shape->IsLocked() && !shape->parent)
        d << QStringLiteral("locked");
    if (!shape->tabsA.isEmpty())
    {
        QStringList tabs;
        for (const Point2& p : shape->tabsA)
            tabs << Num(p.x) + QLatin1Char(',') + Num(p.y);
        d << QStringLiteral("tabs ") + tabs.join(QLatin1Char(' '));
    }
    switch (shape->GetType())
    {
    case ShapeType_Path:
    {
        auto* path = static_cast<PathShape*>(shape);
        if (path->startVertex != -1 || path->direction != 0)
            d << QStringLiteral("start %1 dir %2").arg(path->startVertex).arg(path->direction);
        d << DescribePathLists(*path);
        break;
    }
    case ShapeType_Ellipse:
    {
        auto* e = static_cast<EllipseShape*>(shape);
        d << Num(e->Rx) + QLatin1Char(' ') + Num(e->Ry);
        break;
    }
    case ShapeType_Rect:
    {
        auto* r = static_cast<RectShape*>(shape);
        d << Num(r->HalfWidth) + QLatin1Char(' ') + Num(r->HalfHeight) + QLatin1Char(' ') +
                 Num(r->CornerRadius);
        break;
    }
    case ShapeType_Polygon:
    {
        auto* p = static_cast<PolygonShape*>(shape);
        d << QStringLiteral("%1 %2 %3").arg(Num(p->Rx), Num(p->Ry)).arg(p->Sides);
        break;
    }
    case ShapeType_Star:
    {
        auto* s = static_cast<StarShape*>(shape);
        d << QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(Num(s->Rx), Num(s->Ry))
                 .arg(s->Points)
                 .arg(Num(s->Bulge), Num(s->Ratio));
        break;
    }
    case ShapeType_DualStar:
    {
        auto* s = static_cast<DualStarShape*>(shape);
        d << QStringLiteral("%1 %2 %3 %4 %5 %6")
                 .arg(Num(s->Rx), Num(s->Ry))
                 .arg(s->Points)
                 .arg(Num(s->Bulge), Num(s->Ratio), Num(s->Ratio2));
        break;
    }
    case ShapeType_Group:
    {
        QStringList children;
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            children << DescribeShape(child, order);
        d << QStringLiteral("{") + children.join(QStringLiteral("; ")) + QStringLiteral("}");
        break;
    }
    case ShapeType_VirtualArray:
    {
        auto* a = static_cast<ArrayShape*>(shape);
        const GridArray& g = a->grid;
        d << QStringLiteral("grid %1x%2 space %3,%4 shift %5,%6 rev %7%8 inc %9")
                 .arg(g.numCols)
                 .arg(g.numRows)
                 .arg(Num(g.colSpace), Num(g.rowSpace), Num(g.colShift), Num(g.rowShift))
                 .arg(int(g.colReverseDir))
                 .arg(int(g.rowReverseDir))
                 .arg(g.incAmount);
        d << QStringLiteral("seed %1").arg(g.randomSeed);
        QStringList sources;
        for (Shape* source : a->sources)
            sources << QString::number(order.indexOf(source));
        d << QStringLiteral("sources ") + sources.join(QLatin1Char(','));
        break;
    }
    case ShapeType_Text:
    {
        auto* t = static_cast<TextShape*>(shape);
        d << QStringLiteral("\"%1\" %2 %3 %4 %5%6%7%8 bend %9").arg(t->Str, Num(t->H), Num(t->LS), Num(t->LnS))
                 .arg(t->Ah)
                 .arg(int(t->Bold))
                 .arg(int(t->Weld))
                 .arg(int(t->SqueezeText))
                 .arg(int(t->Bend));
        // The bend point of a straight text follows its layout; files keep
        // it only for bent ones.
        if (t->Bend)
            d << Num(t->BendPX) + QLatin1Char(',') + Num(t->BendPY);
        d << QStringLiteral("max ") + Num(t->MaxWidth);
        break;
    }
    case ShapeType_BarCode:
    {
        auto* b = static_cast<BarCodeShape*>(shape);
        d << QStringLiteral("%1 \"%2\" opt %3 %4 %5 size %6x%7")
                 .arg(b->BarCodeType)
                 .arg(QString::fromUtf8(b->Content))
                 .arg(b->Option_1)
                 .arg(b->Option_2)
                 .arg(b->Option_3)
                 .arg(Num(b->halfWidth), Num(b->halfHeight));
        if (PathShape* logo = b->GetLogo())
            d << QStringLiteral("logo ") + DescribePathLists(*logo);
        break;
    }
    case ShapeType_Bitmap:
    {
        auto* b = static_cast<BitmapShape*>(shape);
        const QImage* image = b->GetSourceImage();
        d << QStringLiteral("%1x%2 g %3 c %4 r %5 image %6x%7")
                 .arg(Num(b->HalfWidth), Num(b->HalfHeight), Num(b->Gamma), Num(b->Contrast))
                 .arg(b->EnhanceRadius)
                 .arg(image ? image->width() : 0)
                 .arg(image ? image->height() : 0);
        break;
    }
    case ShapeType_Model:
    {
        auto* m = static_cast<ModelShape*>(shape);
        QStringList mesh;
        mesh << (m->AsWireframe ? QStringLiteral("wireframe") : QStringLiteral("box")) << Num(m->Ppmm);
        for (float v : m->GetModelTransform().m)
            mesh << Num(v);
        for (const Point3& p : m->Vertices)
            mesh << QStringLiteral("V%1,%2,%3").arg(Num(p.x), Num(p.y), Num(p.z));
        for (const ModelFace& f : m->Faces)
        {
            QStringList indices;
            for (qint32 i : f.indices)
                indices << QString::number(i);
            mesh << QStringLiteral("F%1N%2,%3,%4").arg(indices.join(QLatin1Char(' ')), Num(f.normal.x),
                                                      Num(f.normal.y), Num(f.normal.z));
        }
        d << mesh.join(QLatin1Char(' '));
        break;
    }
    default:
        break;
    }
    return d.join(QLatin1Char(' '));
}

inline QStringList DescribeDocument(const Project& doc)
{
    const QList<Shape*> order = doc.CollectAllShapes(true);
    QStringList lines;
    for (Shape* shape : MinListRange<Shape>(doc.shapes))
        lines << DescribeShape(shape, order);
    return lines;
}
