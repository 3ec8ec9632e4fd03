// The window's image commands: crop paths (which image a selection names,
// one entry for Crop Image), refreshing, tracing a batch of image files
// into SVG files that the SVG reader and xmllint accept, the question about
// files that exist, and the processed image's mirroring.

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/raster/BitmapRender.h"
#include "CoreGui/raster/RasterScanner.h"
#include "dialogs/image/ConvertToBitmapDialog.h"
#include "formats/Translator.h"
#include "formats/TranslatorRegistry.h"
#include "widgets/FileDialog.h"

#include "app/edit/EditCommands.h"

#include "support/EditCommandFixtures.h"
#include "support/ProjectFixtures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// The bitmap is all white and square, 20 pixels a side unless the test asks for more, and it never
// touches a file. The tests that count undo entries rely on the rig adding shapes without making
// an entry.
BitmapShape* AddBitmap(EditRig& rig, int size = 20)
{
    auto* bitmap = new BitmapShape();
    QImage pixels(size, size, QImage::Format_Grayscale8);
    pixels.fill(255);
    bitmap->SetImage(pixels, false, false, false);
    return rig.Add(bitmap);
}

// A square on the bitmap, inside its box.
PathShape* MaskOver(EditRig& rig, BitmapShape* bitmap)
{
    // The mask starts a quarter of the way in and its side is half the box's width, so on a square
    // box it sits in the middle: a box at 0 with width 20 gives a corner at 5 and a side of 10.
    // The side comes from the width alone, so a box wider than one and a half times its height
    // would not hold it.
    const Rect2 box = bitmap->GetBounds();
    return rig.Square(box.x + box.width * 0.25f, box.y + box.height * 0.25f, box.width * 0.5f);
}

// An image of white with a black square in its middle.
bool WriteSquareImage(const QString& path)
{
    // The black square covers pixels 10 to 29 both ways, which leaves a white margin of 10 on each
    // side. Its outline is therefore closed and clear of the image's edge when it is traced.
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(10, 10, 20, 20, Qt::black);
    // Painting ends before the image is saved, not when the painter goes out of scope after the
    // return.
    painter.end();
    return image.save(path, "PNG");
}

// Every value a progress display was given, and the range.
class RecordingProgress : public ProgressSink
{
public:
    void SetRange(int minimum, int maximum) override
    {
        low = minimum;
        high = maximum;
    }
    // The latest value and the whole history are kept apart, so a test can look at the last step
    // as well as the way there. Reopen changes only the latest value and adds nothing to the
    // history.
    void SetValue(int v) override
    {
        value = v;
        values.append(v);
    }
    int Value() const override { return value; }
    void SetLabel(const QString& text) override { label = text; }
    // This sink never asks for a stop, so when MultiTraceFiles returns false the reason is the
    // answer to the question box, not the progress display.
    bool WasCancelled() override { return false; }
    void Close() override { closed = true; }
    void Reopen(int v) override { value = v; }

    int low = 0;
    int high = 0;
    int value = 0;
    QList<int> values;
    QString label;
    bool closed = false;
};

// A file that cannot be opened gives the same empty bytes as an empty file. Comparing with content
// that is not empty therefore also proves that the file is there.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestImageCommands : public QObject
{
    Q_OBJECT

private slots:
    void cropImageIsOneEntry()
    {
        EditRig rig;
        BitmapShape* bitmap = AddBitmap(rig);
        PathShape* mask = MaskOver(rig, bitmap);
        rig.Select({bitmap, mask});
        rig.window->editCommands().on_actionCrop_Image_triggered();
        // The list holds the command alone: adding the two shapes and selecting them left nothing
        // on the undo stack.
        QCOMPARE(EditRig::Entries(), QStringList{"Crop Image"});
        GetUndoStack()->Undo();
        QCOMPARE(EditRig::EntryCount(), 0);
        // One Undo must be enough to take the mask off the bitmap again; a crop spread over
        // several steps would still show here or in the count above.
        QVERIFY(!bitmap->Mask);
        rig.Select({});
    }

    // All the steps share one undo stack, so the expected count builds up: 0 after the refused bar
    // code, 1 after the crop is applied, still 1 after the two bitmaps, and 2 after flattening.
    void whichImageTheSelectionNames()
    {
        EditRig rig;
        BitmapShape* bitmap = AddBitmap(rig);
        PathShape* mask = MaskOver(rig, bitmap);
        auto* code = new BarCodeShape();
        rig.Add(code);

        // A bar code cannot crop.
        rig.Select({code, bitmap});
        rig.window->editCommands().on_actionApply_Crop_Path_to_Image_triggered();
        QCOMPARE(EditRig::EntryCount(), 0);

        // The mask first, the image last.
        rig.Select({mask, bitmap});
        rig.window->editCommands().on_actionApply_Crop_Path_to_Image_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Apply Crop to Image"});
        // QCOMPARE wants the same type on both sides, so the path pointer is cast to the base type
        // that the Mask field is compared as.
        QCOMPARE(bitmap->Mask, static_cast<Shape*>(mask));

        // Two bitmaps name none.
        BitmapShape* other = AddBitmap(rig);
        rig.Select({bitmap, other});
        rig.window->editCommands().on_actionRemove_Crop_from_Image_triggered();
        // The first bitmap still has its crop here, so a command that settled on it would have had
        // something to remove. The count stays at the one entry from applying the crop.
        QCOMPARE(EditRig::EntryCount(), 1);

        // The crop path alone names the image it crops.
        rig.Select({mask});
        rig.window->editCommands().on_actionFlatten_Image_Crop_triggered();
        // Entries are listed newest first. The parentheses around the list keep its comma from
        // splitting the macro's arguments, which a list of one text does not need.
        QCOMPARE(EditRig::Entries(), (QStringList{"Flatten Image Mask", "Apply Crop to Image"}));
        rig.Select({});
    }

    void refreshNeedsABitmapFirst()
    {
        EditRig rig;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.png"));
        QVERIFY(WriteSquareImage(path));
        auto* bitmap = new BitmapShape();
        // The bitmap is loaded from a real file instead of being given pixels as in AddBitmap,
        // because refreshing reads the file again.
        QVERIFY(bitmap->LoadFromFile(path, nullptr, true));
        rig.Add(bitmap);
        auto* rect = new RectShape();
        rect->HalfWidth = rect->HalfHeight = 5;
        rig.Add(rect);
        // The same two shapes are selected in both orders, so the order is the only difference
        // between the refusal here and the entry made below.
        rig.Select({rect, bitmap});
        rig.window->editCommands().on_actionRefresh_Image_triggered();
        QCOMPARE(EditRig::EntryCount(), 0);
        rig.Select({bitmap, rect});
        rig.window->editCommands().on_actionRefresh_Image_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Refresh Image"});
        // A file that went away refreshes nothing, quietly.
        QFile::remove(path);
        // The selection is the one that has just worked, so only the missing file can stop the
        // command. The count stays at 1.
        rig.window->editCommands().on_actionRefresh_Image_triggered();
        QCOMPARE(EditRig::EntryCount(), 1);
        rig.Select({});
    }

    // Three images, the second unreadable, "logo.svg" already there.
    void multiTrace_data()
    {
        QTest::addColumn<int>("answer"); // 0 overwrite, 1 skip, 2 cancel
        QTest::newRow("skip keeps logo.svg") << 1;
        QTest::newRow("overwrite") << 0;
        QTest::newRow("cancel writes nothing") << 2;
    }

    void multiTrace()
    {
        QFETCH(int, answer);
        EditRig rig;
        ScriptedBoxes boxes;
        boxes.choice = answer;
        QTemporaryDir dir;
        // The order matters: the first file meets an existing SVG, the second fails, and the third
        // must still be written, which shows that a failure does not end the batch.
        const QStringList files{dir.filePath(QStringLiteral("logo.png")),
                                dir.filePath(QStringLiteral("broken.png")),
                                dir.filePath(QStringLiteral("third.png"))};
        QVERIFY(WriteSquareImage(files.at(0)));
        {
            // The inner block closes the file, so its text is on disk before the trace tries to
            // read it as an image. The file exists and can be opened, but holds no picture.
            QFile broken(files.at(1));
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("this is no image at all");
        }
        QVERIFY(WriteSquareImage(files.at(2)));
        const QString logoSvg = dir.filePath(QStringLiteral("logo.svg"));
        const QByteArray kept = "<svg xmlns=\"http://www.w3.org/2000/svg\"><!-- the user's own --></svg>\n";
        {
            QFile svg(logoSvg);
            QVERIFY(svg.open(QIODevice::WriteOnly));
            svg.write(kept);
        }

        RecordingProgress progress;
        const bool done = rig.window->editCommands().MultiTraceFiles(files, progress);
        // There is one box for the whole batch, the question about the existing file. The
        // unreadable image adds none of its own, whatever the answer.
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes.first().startsWith(QStringLiteral("warning | ")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("broken.svg"))));
        if (answer == 2)
        {
            QVERIFY(!done);
            QCOMPARE(FileBytes(logoSvg), kept);
            // Nothing stood in the way of third.svg, so its absence shows that the question comes
            // before the first file is written.
            QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("third.svg"))));
            return;
        }
        QVERIFY(done);
        QCOMPARE(progress.low, 0);
        // Three files give a range of 0 to 6, and the end is reached in the skip row as well as
        // the overwrite row. Skipped and unreadable files must count towards it, or the last value
        // would fall short.
        QCOMPARE(progress.high, 6);
        QCOMPARE(progress.values.last(), 6);
        QCOMPARE(progress.label, QStringLiteral("Tracing and exporting..."));
        QVERIFY(progress.closed);

        // The third file is written with either remaining answer; logo.svg joins the list to be
        // checked only when it was overwritten, since otherwise it is still the user's own.
        QStringList written{dir.filePath(QStringLiteral("third.svg"))};
        if (answer == 0)
        {
            QVERIFY(FileBytes(logoSvg) != kept);
            written.append(logoSvg);
        }
        else
            QCOMPARE(FileBytes(logoSvg), kept);
        const QString lint = XmlLintFileErrors(written);
        QVERIFY2(lint.isEmpty(), qPrintable(lint));
        for (const QString& path : written)
        {
            std::unique_ptr<Translator> reader(TranslatorRegistry::Create(QStringLiteral("svg"), true));
            QVERIFY(reader);
            const QByteArray bytes = FileBytes(path);
            // The bytes have a name of their own because Import is given a bare pointer into them,
            // which must stay valid during the call. The imported shape is owned here and never
            // enters the document.
            std::unique_ptr<Shape> shape(reader->Import(bytes.constData(), bytes.size()));
            QVERIFY2(shape, qPrintable(path));
            // The traced square: 20 pixels wide.
            const Rect2 box = shape->GetBounds();
            // Both sides need only exceed 5, so the check catches an empty or collapsed outline
            // without depending on the scale between pixels and document units.
            QVERIFY2(box.width > 5 && box.height > 5,
                     qPrintable(QStringLiteral("%1 x %2").arg(box.width).arg(box.height)));
        }
        // The document is not changed.
        QCOMPARE(rig.TopLevel().size(), 0);
        QCOMPARE(EditRig::EntryCount(), 0);
    }

    void multiTraceThroughTheFileDialog()
    {
        EditRig rig;
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("one.png"));
        QVERIFY(WriteSquareImage(image));
        GetAppPrefs()->UseExternalFileDialog = false;
        QString caption;
        // The runner stands in for the dialog: it notes the caption, picks the image and reports
        // acceptance. It holds references to locals of this test, so it is taken off again right
        // after the command.
        SetQtFileDialogRunner(
            [&](const FileDialogRequest& request, QStringList& chosen, int&)
            {
                caption = request.caption;
                chosen = {image};
                return true;
            });
        rig.window->editCommands().on_actionMulti_Trace_triggered();
        SetQtFileDialogRunner(nullptr);
        QCOMPARE(caption, QStringLiteral("Import a file"));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("one.svg"))));
        // The folder of the chosen image is remembered, not the image's own path.
        QCOMPARE(GetAppPrefs()->LastImportPath, dir.path());
    }

    void processedImageMirroring_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<bool>("flipLeftRight");
        QTest::addColumn<bool>("flipTopBottom");
        QTest::newRow("neither flag: top to bottom") << false << false << false << true;
        QTest::newRow("both flags: left to right only") << true << true << true << false;
    }

    void processedImageMirroring()
    {
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(bool, flipLeftRight);
        QFETCH(bool, flipTopBottom);
        EditRig rig;
        auto* bitmap = new BitmapShape();
        // Dark in the upper-left quarter only.
        QImage pixels(40, 40, QImage::Format_Grayscale8);
        pixels.fill(255);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                pixels.setPixel(x, y, 0);
        bitmap->SetImage(pixels, false, false, false);
        rig.Add(bitmap);
        RasterScanner scanner;
        QImage plain;
        rig.window->editCommands().RenderProcessedBitmap(scanner, bitmap, plain);
        QVERIFY(!plain.isNull());
        // The same image as the scan leaves it, mirrored here.
        const QImage raw = plain.mirrored(false, true);
        rig.UseDevice(mirrorX, mirrorY);
        QImage out;
        rig.window->editCommands().RenderProcessedBitmap(scanner, bitmap, out);
        QCOMPARE(out.size(), raw.size());
        // With neither flag the expected image equals the first render again; with both, the dark
        // quarter moves from the upper left to the upper right.
        QCOMPARE(out, raw.mirrored(flipLeftRight, flipTopBottom));
        QVERIFY(ProcessedImageCapture().isNull());
    }

    void convertToBitmap_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("rejected") << false;
    }

    // A locked shape goes with the others, unlocked in the same entry.
    void convertToBitmap()
    {
        QFETCH(bool, accept);
        EditRig rig;
        PathShape* free = rig.Square(0, 0, 10);
        PathShape* locked = rig.Square(20, 0, 10, true);
        rig.Select({free, locked});
        bool shown = false;
        rig.AnswerDialogs(accept ? QDialog::Accepted : QDialog::Rejected,
                          [&](QDialog* dialog)
                          {
                              auto* convert = qobject_cast<ConvertToBitmapDialog*>(dialog);
                              // A failed check inside the lambda leaves only the lambda, not the
                              // test. The flag is set after the checks, so a failure here also
                              // shows up at the check of that flag below.
                              QVERIFY(convert);
                              QCOMPARE(convert->sourceShapes, (QList<Shape*>{free, locked}));
                              // 254 dots per inch are 10 dots per millimetre.
                              QCOMPARE(convert->renderSettings->dotsPerInch, 254);
                              shown = true;
                          });
        rig.window->editCommands().on_actionConvert_to_Bitmap_triggered();
        QVERIFY(shown);
        if (!accept)
        {
            QCOMPARE(EditRig::EntryCount(), 0);
            QCOMPARE(rig.TopLevel().size(), 2);
            return;
        }
        QCOMPARE(EditRig::Entries(), QStringList{"Convert shapes to bitmap"});
        const QList<Shape*> top = rig.TopLevel();
        QCOMPARE(top.size(), 1);
        QCOMPARE(top.first()->GetType(), ShapeType_Bitmap);
        const Rect2 box = top.first()->GetBounds();
        // The squares span 0 to 10 and 20 to 30, so the bitmap covers both and the gap between
        // them, 30 wide from 0. Half a unit is allowed for rounding to pixels.
        QVERIFY2(std::fabs(box.x) < 0.5f && std::fabs(box.width - 30) < 0.5f,
                 qPrintable(QStringLiteral("%1 %2").arg(box.x).arg(box.width)));
        GetUndoStack()->Undo();
        // Undo must bring back the very same shape objects in their old order, since the lists
        // compare pointers. The lock comes back with that one step.
        QCOMPARE(rig.TopLevel(), (QList<Shape*>{free, locked}));
        QVERIFY(locked->IsLocked());
        rig.Select({});
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the moc output
// has to be included below it.
QTEST_MAIN(TestImageCommands)
#include "tst_imagecommands.moc"
