/*
 * Checks undo steps that change shape properties, locks, bar codes, handle values and images. As
 * the steps take effect on construction, some tests use a local step without the stack, while
 * others push it to test merging, events or undo. The image tests also follow the crop link
 * between a bitmap and its mask, which is kept in both shapes and in the project's link table and
 * has to change in all of these places together. Image sizes follow from pixel count and
 * resolution, so the expected millimetres can be worked out from the GreyImage arguments.
 */
#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PolygonShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/undo/UndoImageSteps.h"
#include "CoreGui/undo/UndoPropertySteps.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace
{
// A grey image of w x h pixels at `dpm` dots per metre, with a dark left half.
QImage GreyImage(int w, int h, int dpm)
{
    // One byte per pixel, which is what lets the loop below address a pixel directly by its
    // column. For an odd width the dark part is rounded down.
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(200);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            image.scanLine(y)[x] = 20;
    // The resolution sets the size of the placed bitmap: 20 pixels at 1000 per metre are 20 mm,
    // and 100 pixels at 10000 per metre are 10 mm.
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

// The document receives the raw pointer after release(), so tests must not delete the bitmap.
// Without a transform it is placed untransformed.
BitmapShape* AddBitmap(DocumentFixture& doc, const QImage& image, const XForm& xf = XForm())
{
    return doc.Add(PlacedBitmap(image, xf).release());
}

UndoPropertyValue FloatValue(float v)
{
    // kind tells which member holds the value: 2 goes with floatValue, and 1 with intValue, as in
    // the cut order test. Setting the member without the matching kind is not enough.
    UndoPropertyValue value;
    value.kind = 2;
    value.floatValue = v;
    return value;
}

// A link counts only if all its records agree: the back pointer, one flag on each shape and the
// entry in the project's table. A missing table entry yields null and so makes this false.
bool Linked(const Project& project, Shape* user, Shape* used)
{
    return used->usedBy == user && used->TestFlag(Shape::UsedByLink) && user->TestFlag(Shape::UsesLink) &&
           project.linkTable.value(user) == used;
}
} // namespace

class TestUndoPropertySteps : public QObject
{
    Q_OBJECT

private slots:
    void propertyOnGroupRecordsEveryShape();
    void propertyWithoutEventsSendsNone();
    void locksLeaveShapesAlreadyInState();
    void barCodeSettingsComeBack();
    void sidesDragIsOneStep();
    void handleValuesOfTwoShapesStayApart();
    void cornerRadiusNames_data();
    void cornerRadiusNames();
    void cropThenUndoLeavesNoLink();
    void removeCropGivesTheTransformBack();
    void flattenCutsTheImageAndDeletesTheMask();
    void replaceAndRefreshAreNamedAndUndone_data();
    void replaceAndRefreshAreNamedAndUndone();
    void replaceFromFile();
};

void TestUndoPropertySteps::propertyOnGroupRecordsEveryShape()
{
    DocumentFixture doc;
    auto* group = doc.Add(new GroupShape);
    PathShape* a = MakeSquare(0, 0, 5);
    PathShape* b = MakeSquare(10, 0, 5);
    a->powerScale = 0.5f;
    b->powerScale = 0.7f;
    group->AddChild(a, true);
    group->AddChild(b, true);
    // The value is given in percent and stored as a fraction, so 30 becomes 0.3. A step on a group
    // also covers its children, and the group comes first in the list.
    auto* step = new UndoChangeShapeProperties(group, Shape::PropPowerScale, FloatValue(30.0f), true);
    QCOMPARE(step->Shapes(), (QList<Shape*>{group, a, b}));
    QCOMPARE(group->powerScale, 0.3f);
    QCOMPARE(a->powerScale, 0.3f);
    QCOMPARE(b->powerScale, 0.3f);
    QCOMPARE(step->GetName(), QStringLiteral("Edit Value"));
    doc.Stack()->Push(step);
    doc.Stack()->Undo();
    // The three shapes had different values before, so the step has to remember one for each
    // shape; a single old value would not do.
    QCOMPARE(group->powerScale, 1.0f);
    QCOMPARE(a->powerScale, 0.5f);
    QCOMPARE(b->powerScale, 0.7f);
}

void TestUndoPropertySteps::propertyWithoutEventsSendsNone()
{
    DocumentFixture doc;
    PathShape* a = doc.Add(MakeSquare(0, 0, 5));
    UndoPropertyValue order;
    order.kind = 1;
    order.intValue = 7;
    doc.events.Clear();
    // The last argument switches events off, for the later Undo as well as for the edit itself.
    // The value changes all the same.
    UndoChangeShapeProperties quiet(a, Shape::PropCutOrder, order, false);
    QCOMPARE(a->cutOrder, 7);
    QVERIFY(doc.events.types.isEmpty());
    quiet.Undo();
    QCOMPARE(a->cutOrder, 0);
    QVERIFY(doc.events.types.isEmpty());
    UndoChangeShapeProperties loud(a, Shape::PropCutOrder, order, true);
    // The whole list is compared, so these two events must come in this order and with no others.
    QCOMPARE(doc.events.types, (QList<int>{LaserEvent_SelectionEdited, LaserEvent_ShapesChanged}));
}

void TestUndoPropertySteps::locksLeaveShapesAlreadyInState()
{
    DocumentFixture doc;
    const QList<Shape*> shapes = doc.AddSquares(3);
    // Locked beforehand and outside the undo stack, so this shape is already in the state that the
    // step asks for.
    shapes[1]->SetFlag(Shape::Locked);
    auto* step = new UndoChangeShapeLocks(shapes, true);
    // Only shapes that really change are recorded. If shape 1 were in the list, undo would unlock
    // it although it was locked before the step.
    QCOMPARE(step->Shapes(), (QList<Shape*>{shapes[0], shapes[2]}));
    QCOMPARE(step->GetName(), QStringLiteral("Lock Shapes"));
    doc.Stack()->Push(step);
    QVERIFY(shapes[0]->IsLocked() && shapes[1]->IsLocked() && shapes[2]->IsLocked());
    doc.Stack()->Undo();
    QVERIFY(!shapes[0]->IsLocked() && shapes[1]->IsLocked() && !shapes[2]->IsLocked());
    // After the undo only shape 1 is locked, so it is the only one that unlocking can change and
    // record.
    UndoChangeShapeLocks unlock(shapes, false);
    QCOMPARE(unlock.GetName(), QStringLiteral("Unlock Shapes"));
    QCOMPARE(unlock.Shapes(), QList<Shape*>{shapes[1]});
}

void TestUndoPropertySteps::barCodeSettingsComeBack()
{
    DocumentFixture doc;
    auto* code = doc.Add(new BarCodeShape);
    code->Content = "old";
    code->VariableOffset = 3;
    // Taken before the step is built. The settings are compared as a whole, while the content and
    // the two variable fields are separate and are checked one by one.
    const BarCodeSymbolSettings before = BarCodeSymbolSettings::Of(code);
    BarCodeSymbolSettings wanted;
    wanted.type = 71;
    wanted.option1 = 4;
    wanted.option2 = 2;
    wanted.showText = false;
    wanted.inputMode = 1;
    doc.events.Clear();
    // 3 and 9 are the new VariableTextEval and VariableOffset. They travel next to the settings
    // object, not inside it.
    doc.Stack()->Push(new UndoChangeBarCodeSettings(code, "new", 3, 9, wanted));
    QCOMPARE(doc.events.types.first(), int(LaserEvent_DocumentModified));
    QCOMPARE(code->Content, QByteArray("new"));
    QCOMPARE(code->VariableTextEval, 3);
    QCOMPARE(code->VariableOffset, 9);
    QCOMPARE(code->BarCodeType, 71);
    QCOMPARE(code->Option_1, 4);
    QVERIFY(BarCodeSymbolSettings::Of(code) == wanted);
    doc.Stack()->Undo();
    QCOMPARE(code->Content, QByteArray("old"));
    QCOMPARE(code->VariableTextEval, 0);
    QCOMPARE(code->VariableOffset, 3);
    QVERIFY(BarCodeSymbolSettings::Of(code) == before);
}

void TestUndoPropertySteps::sidesDragIsOneStep()
{
    DocumentFixture doc;
    auto* polygon = doc.Add(new PolygonShape);
    polygon->Sides = 6;
    doc.events.Clear();
    // Three pushes for the same polygon, as a drag would produce: 7, 8, 9.
    for (int sides = 7; sides <= 9; ++sides)
        doc.Stack()->Push(new UndoChangePolygonSides(polygon, sides));
    // Only the first three events are compared, those sent at the start of the drag. What the
    // later pushes send is left open.
    QCOMPARE(doc.events.types.mid(0, 3),
             (QList<int>{LaserEvent_DocumentModified, LaserEvent_SelectionEdited, LaserEvent_ToolRefresh}));
    QCOMPARE(doc.Stack()->UndoList().Count(), 1);
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Set polygon sides"));
    QCOMPARE(polygon->Sides, 9);
    doc.Stack()->Undo();
    // The merged step keeps the value from before the first push. Going back to 8 would mean that
    // only the last push was undone.
    QCOMPARE(polygon->Sides, 6);
}

// Both steps are of the same type and follow each other directly, so the different shape is what
// must prevent a merge. A merged entry would lose the old radius of one of the two.
void TestUndoPropertySteps::handleValuesOfTwoShapesStayApart()
{
    DocumentFixture doc;
    auto* a = doc.Add(new RectShape);
    auto* b = doc.Add(new RectShape);
    a->CornerRadius = 1.0f;
    b->CornerRadius = 2.0f;
    doc.Stack()->Push(new UndoChangeRectCornerRadius(a, 3.0f));
    doc.Stack()->Push(new UndoChangeRectCornerRadius(b, 4.0f));
    QCOMPARE(doc.Stack()->UndoList().Count(), 2);
    doc.Stack()->Undo();
    QCOMPARE(b->CornerRadius, 2.0f);
    QCOMPARE(a->CornerRadius, 3.0f);
}

void TestUndoPropertySteps::cornerRadiusNames_data()
{
    QTest::addColumn<float>("radius");
    QTest::addColumn<QString>("name");
    // Zero alone selects the "Clear" name. The sign plays no part: -0.5 is a radius like 0.5 and
    // gets the "Set" name.
    QTest::newRow("0.0") << 0.0f << "Clear corner radius";
    QTest::newRow("0.5") << 0.5f << "Set corner radius";
    QTest::newRow("-0.5 notches") << -0.5f << "Set corner radius";
}

void TestUndoPropertySteps::cornerRadiusNames()
{
    QFETCH(float, radius);
    QFETCH(QString, name);
    DocumentFixture doc;
    auto* rect = doc.Add(new RectShape);
    rect->CornerRadius = 2.0f;
    // Name and new value are both available from construction, so the step needs no push here.
    UndoChangeRectCornerRadius step(rect, radius);
    QCOMPARE(step.GetName(), name);
    QCOMPARE(rect->CornerRadius, radius);
}

void TestUndoPropertySteps::cropThenUndoLeavesNoLink()
{
    DocumentFixture doc;
    // A rotated and shifted placement, so that an undo falling back to the plain transform would
    // be noticed.
    const XForm placed = Rotation(20.0, 3.0f, 4.0f);
    BitmapShape* bitmap = AddBitmap(doc, GreyImage(40, 40, 4000), placed);
    PathShape* mask = doc.Add(MakeSquare(0, 0, 5));
    auto* step = new UndoApplyCropToImage(bitmap, mask);
    QCOMPARE(step->GetName(), QStringLiteral("Apply Crop to Image"));
    doc.Stack()->Push(step);
    QCOMPARE(bitmap->Mask, mask);
    QVERIFY(Linked(*doc.project, bitmap, mask));
    // Moves the bitmap behind the undo stack's back. Undo must put back the transform stored when
    // the crop was applied, and not keep the current one.
    bitmap->SetTransform(XForm::FromTranslation(Point2(50, 50)));

    doc.Stack()->Undo();
    QCOMPARE(bitmap->Mask, nullptr);
    QCOMPARE(mask->usedBy, nullptr);
    QVERIFY(!mask->TestFlag(Shape::UsedByLink));
    // Both shapes and the table have to be free of the link. A leftover entry would still tie the
    // bitmap to the mask.
    QVERIFY(doc.project->linkTable.isEmpty());
    QCOMPARE(bitmap->transform, placed);
}

void TestUndoPropertySteps::removeCropGivesTheTransformBack()
{
    DocumentFixture doc;
    BitmapShape* bitmap = AddBitmap(doc, GreyImage(40, 40, 4000));
    PathShape* mask = doc.Add(MakeSquare(0, 0, 5));
    // The link is made directly and not by an undo step, so the removal is the only entry on the
    // stack and its undo has to rebuild the link by itself.
    JoinShapeLink(bitmap, mask);
    auto* step = new UndoRemoveCropFromImage(bitmap, mask);
    QCOMPARE(step->GetName(), QStringLiteral("Remove Crop from Image"));
    doc.Stack()->Push(step);
    QCOMPARE(bitmap->Mask, nullptr);
    QVERIFY(doc.project->linkTable.isEmpty());
    doc.Stack()->Undo();
    QVERIFY(Linked(*doc.project, bitmap, mask));
}

void TestUndoPropertySteps::flattenCutsTheImageAndDeletesTheMask()
{
    DocumentFixture doc;
    // 10 x 10 mm about the origin at 10 pixels per mm.
    BitmapShape* bitmap = AddBitmap(doc, GreyImage(100, 100, 10000));
    // The image covers -5 to 5 in both directions and the mask 0 to 5, so a quarter of the image
    // remains: 5 x 5 mm with its centre at 2.5,2.5.
    PathShape* mask = doc.Add(MakeSquare(0, 0, 5));
    JoinShapeLink(bitmap, mask);
    const XForm placed = bitmap->transform;
    // A copy by value, because the bitmap's source image is replaced by the cut one.
    const QImage original = *bitmap->GetSourceImage();

    doc.Stack()->Push(new UndoFlattenImageCrop(bitmap));
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Flatten Image Mask"));
    QVERIFY(!doc.Contains(mask));
    QCOMPARE(bitmap->Mask, nullptr);
    QVERIFY(doc.project->linkTable.isEmpty());
    // 0.15 mm is one and a half pixels at this resolution, which leaves room for a cut that falls
    // on whole pixels.
    QVERIFY2(std::fabs(bitmap->Width - 5.0f) < 0.15f, qPrintable(QString::number(bitmap->Width)));
    QVERIFY2(std::fabs(bitmap->Height - 5.0f) < 0.15f, qPrintable(QString::number(bitmap->Height)));
    const Point2 centre = bitmap->GetBounds().Center();
    QVERIFY2((centre - Point2(2.5f, 2.5f)).Length() < 0.15f, qPrintable(PointText(centre)));
    // The cut half should be about 50 pixels wide. Staying below 60 shows that the pixels
    // themselves were cut and not just the shape's size.
    QVERIFY(bitmap->GetSourceImage()->width() < 60);

    doc.Stack()->Undo();
    // The same mask object has to come back, so the step must keep it alive while it is out of the
    // document.
    QVERIFY(doc.Contains(mask));
    QVERIFY(Linked(*doc.project, bitmap, mask));
    QCOMPARE(bitmap->transform, placed);
    QCOMPARE(bitmap->Width, 10.0f);
    QCOMPARE(*bitmap->GetSourceImage(), original);

    // Redo has to repeat both parts, the removal of the mask and the cut.
    doc.Stack()->Redo();
    QVERIFY(!doc.Contains(mask));
    QVERIFY(bitmap->GetSourceImage()->width() < 60);
}

void TestUndoPropertySteps::replaceAndRefreshAreNamedAndUndone_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<float>("scale");
    // The new image of 30 x 30 mm has to fit into the old box of 20 x 10 mm. The smaller of 20/30
    // and 10/30 decides, which gives 1/3 and a picture of 10 x 10 mm.
    QTest::newRow("replace: fitted into the old box") << true << "Replace Image" << 1.0f / 3.0f;
    QTest::newRow("refresh: keeps the scale") << false << "Refresh Image" << 1.0f;
}

void TestUndoPropertySteps::replaceAndRefreshAreNamedAndUndone()
{
    QFETCH(bool, replacing);
    QFETCH(QString, name);
    QFETCH(float, scale);
    DocumentFixture doc;
    // 20 x 10 mm.
    BitmapShape* bitmap = AddBitmap(doc, GreyImage(20, 10, 1000));
    bitmap->FileName = QStringLiteral("old.png");
    const QImage original = *bitmap->GetSourceImage();
    // Both trailing flags follow the row, so the name and the fitting change together.
    auto* step = new UndoReplaceBitmap(bitmap, GreyImage(30, 30, 1000), QStringLiteral("new.png"),
                                       QStringLiteral("Image"), replacing, replacing);
    QCOMPARE(step->GetName(), name);
    doc.Stack()->Push(step);
    QCOMPARE(bitmap->FileName, QStringLiteral("new.png"));
    QCOMPARE(bitmap->GetSourceImage()->size(), QSize(30, 30));
    QVERIFY(std::fabs(bitmap->transform.m11 - scale) < 1e-5f);
    // Width is the size before the transform, so it is 30 in both rows even though the replaced
    // image appears only 10 mm wide.
    QCOMPARE(bitmap->Width, 30.0f);

    doc.Stack()->Undo();
    QCOMPARE(bitmap->FileName, QStringLiteral("old.png"));
    QCOMPARE(*bitmap->GetSourceImage(), original);
    QCOMPARE(bitmap->Width, 20.0f);
    QCOMPARE(bitmap->Height, 10.0f);
    QCOMPARE(bitmap->transform.m11, 1.0f);
}

void TestUndoPropertySteps::replaceFromFile()
{
    DocumentFixture doc;
    BitmapShape* bitmap = AddBitmap(doc, GreyImage(20, 10, 1000));
    // The directory and the files in it are deleted when the test ends.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("square.png");
    QVERIFY(GreyImage(16, 16, 1000).save(path));
    // A file that cannot be loaded gives false and leaves no undo entry, so a failed attempt adds
    // nothing for the user to undo.
    QVERIFY(!ReplaceImageFromFile(*bitmap, dir.filePath("missing.png"), true, true));
    QVERIFY(!doc.Stack()->CanUndo());

    // On success the function pushes its step itself, so the caller must not push one.
    QVERIFY(ReplaceImageFromFile(*bitmap, path, true, true));
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Replace Image"));
    QCOMPARE(bitmap->FileName, path);
    QCOMPARE(bitmap->GetSourceImage()->size(), QSize(16, 16));
    // Encoded data belongs to one particular picture, so after a replacement it is emptied and
    // marked as not valid.
    QVERIFY(!bitmap->encodedDataValid);
    QVERIFY(bitmap->EncodedData.isEmpty());
    doc.Stack()->Undo();
    QCOMPARE(bitmap->GetSourceImage()->size(), QSize(20, 10));
}

// Defines main(), so this test is built as a program of its own and cannot be linked together with
// another test that does the same.
QTEST_MAIN(TestUndoPropertySteps)
#include "tst_undopropertysteps.moc"
