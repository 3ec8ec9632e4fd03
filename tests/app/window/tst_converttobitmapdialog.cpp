// The convert-to-bitmap dialog: the resolution limits, one render per
// change, the failure picture, and the window's conversion with the PNG it
// stores read back by ImageMagick.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/raster/BitmapRender.h"
#include "dialogs/image/ConvertToBitmapDialog.h"

#include "app/edit/EditCommands.h"

#include "support/EditCommandFixtures.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// Tests the convert-to-bitmap dialog first by its resolution arithmetic, then as a widget with its
// own settings record, and last through the window's edit command. Setup ties the dialog to a
// settings record and a list of shapes; later changes to the controls are written to that record
// and cause a new preview render. The render counter shows that linked controls don't render
// twice. The conversion test follows the result from the dialog's answer to the document, the undo
// stack and a saved PNG.
class TestConvertToBitmapDialog : public QObject
{
    Q_OBJECT

private slots:
    // Sizes are in millimetres. A side of 600 mm is 23.62 inches, so 1380 dpi makes about 32,600
    // pixels a side, over a thousand million in all. For 2000 mm, 78.74 inches, 416 dpi gives
    // about 32,756 pixels along the long side. Shapes with a zero side get the cap of 2000, so the
    // calculation must not divide by that side unchecked.
    void maximumResolution_data()
    {
        QTest::addColumn<float>("w");
        QTest::addColumn<float>("h");
        QTest::addColumn<int>("maximum");
        QTest::newRow("100 x 100 at the cap") << 100.0f << 100.0f << 2000;
        QTest::newRow("600 x 600 by pixel count") << 600.0f << 600.0f << 1380;
        QTest::newRow("2000 x 10 by side") << 2000.0f << 10.0f << 416;
        QTest::newRow("zero height") << 100.0f << 0.0f << 2000;
        QTest::newRow("nothing") << 0.0f << 0.0f << 2000;
    }
    void maximumResolution()
    {
        QFETCH(float, w);
        QFETCH(float, h);
        QFETCH(int, maximum);
        QCOMPARE(ConvertToBitmapDialog::MaximumDpi(w, h), maximum);
    }

    void setupAndOneRenderPerChange()
    {
        EditRig rig;
        PathShape* square = rig.Square(0, 0, 600);
        BitmapRenderSettings settings;
        settings.dotsPerInch = 1500;
        ConvertToBitmapDialog dialog;
        dialog.Setup(&settings, {square});
        QCOMPARE(dialog.lblDPI_Min->text(), QStringLiteral("10"));
        QCOMPARE(dialog.lblDPI_Max->text(), QStringLiteral("1380"));
        QCOMPARE(dialog.sliderDPI->minimum(), 10);
        QCOMPARE(dialog.sbDPI->maximum(), 1380);
        // A record above the maximum starts at the maximum.
        QCOMPARE(settings.dotsPerInch, 1380);
        // Filling in the controls and lowering 1500 to 1380 must not cause renders of their own:
        // Setup accounts for exactly one.
        QCOMPARE(dialog.renderCount, 1);
        dialog.sliderDPI->setValue(20);
        // Slider and spin box set each other, so one user change moves both. A count of 2 and not
        // 3 shows that the echoed change doesn't render again.
        QCOMPARE(dialog.renderCount, 2);
        QCOMPARE(dialog.sbDPI->value(), 20);
        dialog.sbDPI->setValue(30);
        QCOMPARE(dialog.renderCount, 3);
        QCOMPARE(dialog.sliderDPI->value(), 30);
        QCOMPARE(settings.dotsPerInch, 30);
        // Changing the style renders once more and leaves the resolution of 30 alone.
        dialog.rbRender_FillAll->click();
        QCOMPARE(dialog.renderCount, 4);
        QCOMPARE(settings.style, 1);
        QCOMPARE(settings.dotsPerInch, 30);
        QVERIFY(dialog.buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
    }

    // A zero-height line renders nothing: the failure picture, OK disabled,
    // the maximum down to the failing value.
    void failurePicture()
    {
        EditRig rig;
        PathShape* line = rig.Line(Point2(0, 0), Point2(100, 0));
        BitmapRenderSettings settings;
        ConvertToBitmapDialog dialog;
        dialog.Setup(&settings, {line});
        QCOMPARE(dialog.preview.size(), QSize(1024, 1024));
        const QImage picture = dialog.preview.toImage();
        QCOMPARE(picture.pixelColor(2, 2), QColor(Qt::white));
        // Two lines of black text, one above and one below the middle.
        int above = 0;
        int below = 0;
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
                if (qGray(picture.pixel(x, y)) < 100)
                    ++(y < 512 ? above : below);
        QVERIFY2(above > 200 && below > 200, qPrintable(QStringLiteral("%1 %2").arg(above).arg(below)));
        QVERIFY(!dialog.buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
        // The size rule alone would allow 2000 for a zero height. The failed render at the initial
        // 254 dpi is what lowers the limit, and the slider below is then held to it too.
        QCOMPARE(dialog.sbDPI->maximum(), 254);
        QCOMPARE(dialog.lblDPI_Max->text(), QStringLiteral("254"));
        dialog.sliderDPI->setValue(1000);
        QCOMPARE(dialog.sliderDPI->value(), 254);
    }

    void convertInTheWindow()
    {
        EditRig rig;
        PathShape* free = rig.Square(0, 0, 50);
        // The second square is locked. Conversion is expected to include it, and undo to bring it
        // back still locked.
        PathShape* locked = rig.Square(50, 0, 50, true);
        rig.Select({free, locked});
        // Clears the entries left by the setup, so the conversion must be the only one listed
        // afterwards.
        GetUndoStack()->Clear();
        int dpiShown = 0;
        // The callback inspects the dialog while the command has it open; the dialog is then
        // accepted. If the cast fails, QVERIFY leaves only the lambda, dpiShown stays 0 and the
        // comparison after the command fails.
        rig.AnswerDialogs(QDialog::Accepted,
                          [&](QDialog* dialog)
                          {
                              auto* convert = qobject_cast<ConvertToBitmapDialog*>(dialog);
                              QVERIFY(convert);
                              dpiShown = convert->sbDPI->value();
                          });
        rig.window->editCommands().on_actionConvert_to_Bitmap_triggered();
        QCOMPARE(dpiShown, 254);
        QCOMPARE(EditRig::Entries(), QStringList{"Convert shapes to bitmap"});
        const QList<Shape*> top = rig.TopLevel();
        QCOMPARE(top.size(), 1);
        QCOMPARE(top.first()->GetType(), ShapeType_Bitmap);
        auto* bitmap = static_cast<BitmapShape*>(top.first());
        const QImage* image = bitmap->GetSourceImage();
        QVERIFY(image);
        // The two squares together cover 100 x 50 mm. At 254 dpi, which is 10 pixels per
        // millimetre, that makes 1000 x 500 pixels.
        QCOMPARE(image->size(), QSize(1000, 500));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("converted.png"));
        // The bitmap's image as the project writes it out: PNG with its resolution.
        QVERIFY(image->save(file, "PNG"));
        QProcess identify;
        // Needs ImageMagick's identify on the search path; without it the wait fails and so does
        // the test.
        identify.start(QStringLiteral("identify"), {QStringLiteral("-verbose"), file});
        QVERIFY(identify.waitForFinished(60000));
        const QString report = QString::fromUtf8(identify.readAllStandardOutput());
        QVERIFY2(report.contains(QStringLiteral("Geometry: 1000x500")), qPrintable(report.left(400)));
        // PNG stores its resolution per metre, so 254 dpi is reported in metric units: 254 / 2.54
        // = 100 pixels per centimetre.
        QVERIFY2(report.contains(QStringLiteral("Resolution: 100x100")), qPrintable(report.left(600)));
        QVERIFY2(report.contains(QStringLiteral("Units: PixelsPerCentimeter")), qPrintable(report.left(600)));
        GetUndoStack()->Undo();
        // Undo must restore the original shape objects in their old order, not copies, because the
        // lists compare pointers.
        QCOMPARE(rig.TopLevel(), (QList<Shape*>{free, locked}));
        QVERIFY(locked->IsLocked());
        rig.Select({});
    }
};

QTEST_MAIN(TestConvertToBitmapDialog)
#include "tst_converttobitmapdialog.moc"
