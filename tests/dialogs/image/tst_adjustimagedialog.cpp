// The adjust image dialog over a bitmap and its layer: the debounced spin
// boxes, the slider mappings, interval and DPI, the galvo extras, the link
// row, the values handed to the opener and the two linked views.

#include "dialogs/image/AdjustImageDialog.h"

#include "CoreGui/services/Core_MachineControl.h"
#include "widgets/BitmapInteractionWidget.h"

#include "support/ImageDialogFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

namespace
{
// A dialog with all it works on. Members are built in the order of their declaration and destroyed
// in reverse: the layer exists before the bitmap that points to it, and the dialog goes before
// both.
struct Rig
{
    // pixelMm is the edge of one image pixel: the 64 pixel wide gradient measures 6.4 mm at the
    // default of 0.1.
    explicit Rig(float pixelMm = 0.1f, DitherMode mode = DitherMode_Threshold, bool galvo = false)
        : layer(MakeImageLayer(mode)), bitmap(MakeBitmap(GradientImage(), pixelMm, Point2(0, 0), layer.get()))
    {
        protocol.galvo = galvo;
    }
    // Separate from the constructor so that a test can first change the layer, the bitmap or the
    // preferences. The device is set before SetBitmap, because the ranges and the list of modes
    // depend on it.
    void Open()
    {
        dialog = std::make_unique<AdjustImageDialog>();
        dialog->device = &protocol;
        dialog->SetBitmap(bitmap.get());
    }
    // Reads the image through its numbered properties, which give percentages where the members
    // hold factors: a Contrast member of 0.3 is 30 here. Radius, number 6, is an integer property
    // and is read with GetIntProperty in the tests.
    float Property(qint32 id) const
    {
        float v = 0.0f;
        bitmap->GetFloatProperty(id, v);
        return v;
    }
    float Interval() const { return layer->SubLayersConst().at(0).interval; }

    ImageDialogScope scope;
    FakeLayerDriver protocol;
    std::unique_ptr<CutSetting> layer;
    std::unique_ptr<BitmapShape> bitmap;
    std::unique_ptr<AdjustImageDialog> dialog;
};

// A wheel event without pixel delta; a delta of 120 is one notch of an ordinary wheel. `at` is in
// the widget's own coordinates.
QWheelEvent Wheel(QWidget* on, const QPointF& at, int delta)
{
    return QWheelEvent(at, on->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
}
} // namespace

class TestAdjustImageDialog : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives what is typed, where the slider ends up, what the box shows afterwards, and
    // the property's number and final value. The slider's range and step decide the result, not
    // those of the box.
    void typedValuesApplyThroughTheSliderAfterAPause_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("typed");
        QTest::addColumn<int>("slider");
        QTest::addColumn<double>("shown");
        QTest::addColumn<int>("property");
        QTest::addColumn<float>("stored");
        QTest::newRow("contrast 90 stops at 70") << "Contrast" << 90.0 << 70 << 70.0 << 4 << 70.0f;
        QTest::newRow("brightness -90 stops at -70") << "Brightness" << -90.0 << -70 << -70.0 << 5 << -70.0f;
        QTest::newRow("gamma 3.5 stops at 3.0") << "Gamma" << 3.5 << 80 << 3.0 << 3 << 3.0f;
        // The amount slider moves in tens: 255 becomes position 26, which writes 260 back into the
        // box and into the image.
        QTest::newRow("amount 255 to the nearest ten")
            << "EnhanceAmount" << 255.0 << 26 << 260.0 << 7 << 260.0f;
        QTest::newRow("radius 12") << "EnhanceRadius" << 12.0 << 12 << 12.0 << 6 << 12.0f;
    }

    void typedValuesApplyThroughTheSliderAfterAPause()
    {
        QFETCH(QString, control);
        QFETCH(double, typed);
        QFETCH(int, slider);
        QFETCH(double, shown);
        QFETCH(int, property);
        QFETCH(float, stored);
        Rig rig;
        rig.Open();
        const float before = rig.Property(property);
        // Children are found by object name, "sbContrast" and "hsContrast" for example. Some boxes
        // are QSpinBox and others QDoubleSpinBox, hence the casts below.
        QWidget* box = rig.dialog->findChild<QWidget*>(QStringLiteral("sb") + control);
        auto* hs = rig.dialog->findChild<QSlider*>(QStringLiteral("hs") + control);
        QVERIFY(box && hs);
        if (auto* spin = qobject_cast<QSpinBox*>(box))
            spin->setValue(int(typed));
        else
            qobject_cast<QDoubleSpinBox*>(box)->setValue(typed);
        // Nothing reaches the image before the pause.
        if (property == 6)
        {
            // Starts at -1 so that a getter that writes nothing cannot pass for a radius of 0.
            qint32 r = -1;
            rig.bitmap->GetIntProperty(6, r);
            QCOMPARE(r, 0);
        }
        else
            QCOMPARE(rig.Property(property), before);
        // No event loop has run since the value was typed, so the pause cannot have ended earlier.
        // The slider reaching its place is the sign that the delayed step has run; box and image
        // are compared only after it.
        QTRY_COMPARE_WITH_TIMEOUT(hs->value(), slider, 3000);
        if (auto* spin = qobject_cast<QSpinBox*>(box))
            QCOMPARE(spin->value(), int(shown));
        else
            QCOMPARE(qobject_cast<QDoubleSpinBox*>(box)->value(), shown);
        if (property == 6)
        {
            qint32 r = 0;
            rig.bitmap->GetIntProperty(6, r);
            QCOMPARE(float(r), stored);
        }
        else
            QCOMPARE(rig.Property(property), stored);
    }

    // The slider has two scales that meet at 40: up to there gamma is position / 40, above it 1 +
    // (position - 40) / 20. So 20 gives 0.5 and 60 gives 2.0.
    void gammaSlider_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<float>("gamma");
        QTest::newRow("0") << 0 << 0.0f;
        QTest::newRow("20") << 20 << 0.5f;
        QTest::newRow("40") << 40 << 1.0f;
        QTest::newRow("60") << 60 << 2.0f;
        QTest::newRow("80") << 80 << 3.0f;
    }

    void gammaSlider()
    {
        QFETCH(int, position);
        QFETCH(float, gamma);
        Rig rig;
        rig.Open();
        // A slider emits nothing when it is set to the value it already has, and a gamma of 1.0
        // opens at 40. Moving elsewhere first makes the second call a real change in each row.
        rig.dialog->hsGamma->setValue(position == 40 ? 41 : 40);
        rig.dialog->hsGamma->setValue(position);
        QCOMPARE(rig.Property(BitmapShape::PropGamma), gamma);
        QCOMPARE(rig.dialog->sbGamma->value(), double(gamma));
        QCOMPARE(SliderFromGamma(gamma), position);
    }

    // Opening shows stored values without forcing them onto slider steps: an amount of 2.55 reads
    // 255 in the box while its slider stands at 25. A negative radius is shown as 0.
    void storedValuesAreShown()
    {
        Rig rig;
        rig.bitmap->Gamma = 2.0f;
        rig.bitmap->EnhanceRadius = -3;
        rig.bitmap->EnhanceAmount = 2.55f;
        rig.bitmap->Contrast = 0.05f;
        rig.Open();
        QCOMPARE(rig.dialog->hsGamma->value(), 60);
        QCOMPARE(rig.dialog->hsEnhanceRadius->value(), 0);
        QCOMPARE(rig.dialog->sbEnhanceRadius->value(), 0);
        QCOMPARE(rig.dialog->hsEnhanceAmount->value(), 25);
        QCOMPARE(rig.dialog->sbEnhanceAmount->value(), 255);
        QCOMPARE(rig.dialog->hsContrast->value(), 5);
        QCOMPARE(rig.dialog->sbContrast->value(), 5);
    }

    void intervalAndDpiFollowEachOther()
    {
        Rig rig;
        rig.Open();
        // Interval times DPI is 25.4, so 0.2 mm gives 127 and 254 DPI gives 0.1 mm. The spies
        // expect no signal from the box that is only following; one would start the conversion
        // back again.
        QSignalSpy dpiChanges(rig.dialog->sbImgDPI, &QDoubleSpinBox::valueChanged);
        rig.dialog->sbImgInterval->setValue(0.2);
        QCOMPARE(rig.dialog->sbImgDPI->value(), 127.0);
        QCOMPARE(dpiChanges.count(), 0);
        QCOMPARE(rig.layer->dpi, 127.0f);
        QCOMPARE(rig.Interval(), 0.2f);
        QSignalSpy intervalChanges(rig.dialog->sbImgInterval, &QDoubleSpinBox::valueChanged);
        rig.dialog->sbImgDPI->setValue(254.0);
        QCOMPARE(rig.dialog->sbImgInterval->value(), 0.1);
        QCOMPARE(intervalChanges.count(), 0);
        QCOMPARE(rig.Interval(), 0.1f);
    }

    // The lower limit depends on the device: 0.02 mm on a gantry, 0.003 mm on a galvo. That is why
    // 0.01 is raised in the first row and kept in the third.
    void storedIntervalIsClampedAndWrittenBack_data()
    {
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<float>("stored");
        QTest::addColumn<double>("shown");
        QTest::newRow("0.01 on a gantry") << false << 0.01f << 0.02;
        QTest::newRow("25 on a gantry") << false << 25.0f << 10.0;
        QTest::newRow("0.01 on a galvo") << true << 0.01f << 0.01;
        QTest::newRow("0.001 on a galvo") << true << 0.001f << 0.003;
    }

    void storedIntervalIsClampedAndWrittenBack()
    {
        QFETCH(bool, galvo);
        QFETCH(float, stored);
        QFETCH(double, shown);
        Rig rig(0.1f, DitherMode_Threshold, galvo);
        rig.layer->SubLayers()[0].interval = stored;
        rig.Open();
        QCOMPARE(rig.dialog->sbImgInterval->value(), shown);
        // Opening alone corrects the layer, not just the display, and the DPI is worked out again
        // from the clamped interval: 0.02 mm gives 1270.
        QCOMPARE(rig.Interval(), float(shown));
        QCOMPARE(rig.layer->dpi, 25.4f / float(shown));
    }

    void galvoDevicesOfferMore_data()
    {
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<QString>("last");
        QTest::addColumn<double>("interval");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("cells");
        // The galvo's DPI limit is 25.4 / 0.003 rounded to a whole number. The gantry's 2540
        // belongs to 0.01 mm, so it is a limit of its own and does not follow from the 0.02 mm
        // minimum interval.
        QTest::newRow("galvo") << true << "Dot Mode" << 0.003 << 8467.0 << 500.0;
        QTest::newRow("gantry") << false << "Grayscale" << 0.02 << 2540.0 << 200.0;
    }

    void galvoDevicesOfferMore()
    {
        QFETCH(bool, galvo);
        QFETCH(QString, last);
        QFETCH(double, interval);
        QFETCH(double, dpi);
        QFETCH(double, cells);
        Rig rig(0.1f, DitherMode_Threshold, galvo);
        rig.Open();
        QComboBox* modes = rig.dialog->cbImgMode;
        QCOMPARE(modes->itemText(modes->count() - 1), last);
        if (galvo)
        {
            QCOMPARE(modes->count(), 12);
            QCOMPARE(modes->itemText(10), QStringLiteral("3D Sliced"));
        }
        else
            QCOMPARE(modes->count(), 10);
        QCOMPARE(modes->itemText(3), QStringLiteral("Dither"));
        // Values far outside the range make a box stop at its limit, which reveals the limit
        // without asking for it.
        rig.dialog->sbImgInterval->setValue(0.0001);
        QCOMPARE(rig.dialog->sbImgInterval->value(), interval);
        rig.dialog->sbImgDPI->setValue(99999);
        QCOMPARE(rig.dialog->sbImgDPI->value(), dpi);
        rig.dialog->sbHalftoneCells->setValue(99999);
        QCOMPARE(rig.dialog->sbHalftoneCells->value(), cells);
        QCOMPARE(modes->itemData(4, Qt::ToolTipRole).toString(), CutSetting::DitherModeTooltip(4));
    }

    void modeBoxDrivesTheLayer()
    {
        Rig rig;
        rig.Open();
        QVERIFY(!rig.dialog->sbHalftoneCells->isEnabled());
        // The position in the list is also the mode's number. The halftone boxes are off for
        // Threshold and come on with mode 7.
        rig.dialog->cbImgMode->setCurrentIndex(7);
        QCOMPARE(int(rig.layer->ditherMode), 7);
        QVERIFY(rig.dialog->sbHalftoneCells->isEnabled());
        QVERIFY(rig.dialog->sbHalftoneAngle->isEnabled());
        QCOMPARE(rig.dialog->cbImgMode->toolTip(), CutSetting::DitherModeTooltip(7));
        rig.dialog->cbNegative->setChecked(true);
        QVERIFY(rig.layer->negative);
    }

    // A gantry's list ends with number 9, so neither mode has an entry of its own there. The name
    // must still be shown and the number come back unchanged, or opening the dialog and pressing
    // OK would alter the layer.
    void anUnofferedModeIsKept_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("hacktone") << 12 << "Hacktone";
        QTest::newRow("dot mode on a gantry") << 11 << "Dot Mode";
    }

    void anUnofferedModeIsKept()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        Rig rig(0.1f, DitherMode(mode));
        rig.Open();
        QCOMPARE(rig.dialog->cbImgMode->currentText(), name);
        rig.dialog->done(QDialog::Accepted);
        QCOMPARE(rig.dialog->values.imageMode, mode);
        QCOMPARE(int(rig.layer->ditherMode), mode);
    }

    void aLinkedLayerShowsItsEntry()
    {
        Rig rig;
        OneEntryLibrary library;
        // The link has to be set before Open, which is when the dialog looks up the library entry.
        // The layer itself is on Threshold, so the Jarvis expected below can only come from the
        // entry.
        rig.layer->LinkPath = library.entry.Key();
        rig.Open();
        QVERIFY(!rig.dialog->groupBox->isEnabled());
        QCOMPARE(rig.dialog->lblLinkPath->text(), QStringLiteral("Linked to: Oak > 3.0000mm > Photo"));
        // isHidden is asked instead of isVisible because the dialog is never shown here, and
        // children of a window that is not shown all count as not visible.
        QVERIFY(!rig.dialog->pbUnlink->isHidden());
        // The library's values are shown.
        QCOMPARE(rig.dialog->cbImgMode->currentIndex(), int(DitherMode_Jarvis));
        QVERIFY(rig.dialog->cbNegative->isChecked());
        QVERIFY(rig.dialog->linkKept);

        rig.dialog->pbUnlink->click();
        QVERIFY(rig.dialog->groupBox->isEnabled());
        QVERIFY(rig.dialog->pbUnlink->isHidden());
        QVERIFY(rig.dialog->lblLinkPath->isHidden());
        rig.dialog->done(QDialog::Accepted);
        QVERIFY(rig.dialog->values.linkPath.isEmpty());
        // The layer itself is as it was until the opener records the change.
        QCOMPARE(rig.layer->LinkPath, library.entry.Key());
    }

    // Reset also takes back the unlinking: the controls are locked again and the opener receives
    // the old link.
    void resetAfterUnlinkKeepsTheLink()
    {
        Rig rig;
        OneEntryLibrary library;
        rig.layer->LinkPath = library.entry.Key();
        rig.Open();
        rig.dialog->pbUnlink->click();
        rig.dialog->pbReset->click();
        QVERIFY(!rig.dialog->groupBox->isEnabled());
        QVERIFY(!rig.dialog->pbUnlink->isHidden());
        rig.dialog->done(QDialog::Accepted);
        QCOMPARE(rig.dialog->values.linkPath, library.entry.Key());
    }

    void finishingRestoresAndHandsOverTheFinalValues_data()
    {
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << int(QDialog::Accepted);
        QTest::newRow("cancel") << int(QDialog::Rejected);
    }

    // While open, the dialog writes each change into the layer and the image. Finishing undoes all
    // of that, for OK as for Cancel, and leaves the last values in `values`; the caller decides
    // from the result whether to record them.
    void finishingRestoresAndHandsOverTheFinalValues()
    {
        QFETCH(int, result);
        Rig rig;
        rig.Open();
        // Copied after Open, since opening may already have clamped the interval and recalculated
        // the DPI.
        const CutSetting before(*rig.layer);
        rig.dialog->cbImgMode->setCurrentIndex(4);
        rig.dialog->sbImgInterval->setValue(0.2);
        rig.dialog->hsContrast->setValue(30);
        rig.dialog->hsGamma->setValue(60);
        // The slider's 30 is stored as the factor 0.3, but is handed over below as 30 again.
        QCOMPARE(rig.bitmap->Contrast, 0.3f);
        rig.dialog->done(result);
        // Setting and image hold their values at opening again.
        QCOMPARE(int(rig.layer->ditherMode), int(before.ditherMode));
        QCOMPARE(rig.Interval(), before.SubLayersConst().at(0).interval);
        QCOMPARE(rig.layer->dpi, before.dpi);
        QCOMPARE(rig.bitmap->Contrast, 0.0f);
        QCOMPARE(rig.bitmap->Gamma, 1.0f);
        // The final values, for the opener.
        const AdjustImageValues& v = rig.dialog->values;
        QCOMPARE(v.imageMode, 4);
        QCOMPARE(v.interval, 0.2f);
        QCOMPARE(v.dpi, 127.0f);
        QCOMPARE(v.contrast, 30.0f);
        QCOMPARE(v.gamma, 2.0f);
        // Finishing has also saved the dialog's width in the preferences.
        QVERIFY(rig.scope.prefs.AdjustImgSizeX > 0.0f);
    }

    // Controls that were not touched must hand back the exact stored value, not the rounded one
    // they display. A gamma of 1.23 lies between two slider positions, and 255 would turn into 260
    // if it went through the slider.
    void unchangedFinalValuesEqualTheOpeningOnes()
    {
        Rig rig;
        // A preset's values that are no slider step and no box step.
        rig.layer->SubLayers()[0].interval = 0.07987421f;
        rig.layer->dpi = 25.4f / 0.07987421f;
        rig.bitmap->Gamma = 1.23f;
        rig.bitmap->EnhanceAmount = 2.55f;
        rig.Open();
        const CutSetting before(*rig.layer);
        rig.dialog->done(QDialog::Accepted);
        const AdjustImageValues& v = rig.dialog->values;
        QCOMPARE(v.interval, before.SubLayersConst().at(0).interval);
        QCOMPARE(v.dpi, before.dpi);
        QCOMPARE(v.gamma, 1.23f);
        QCOMPARE(v.enhanceAmount, 255.0f);
    }

    void anEmptyOutputSaysSoAndStaysUsable()
    {
        // 1 m wide at 0.02 mm: a grid wider than the raster code makes.
        Rig rig(1000.0f / 64.0f);
        rig.layer->SubLayers()[0].interval = 0.02f;
        rig.Open();
        // Called directly because the dialog is not shown in this test, and the views are
        // otherwise first built after the first show.
        rig.dialog->UpdateViews(true, true, true);
        QCOMPARE(rig.dialog->lblOutputSize->text(),
                 QStringLiteral("Out of memory. Try decreasing the line interval or image size."));
        QVERIFY(!rig.dialog->bmMapProcessed->HasImage());
        QCOMPARE(rig.dialog->lblInputSize->text(), QStringLiteral("64 x 64"));
        // Changing the interval is enough to get an output again; no further UpdateViews is
        // needed.
        rig.dialog->sbImgInterval->setValue(10.0);
        QCOMPARE(rig.dialog->lblOutputSize->text(), QStringLiteral("100 x 100"));
        QVERIFY(rig.dialog->bmMapProcessed->HasImage());
        // Painting an empty view is fine too.
        rig.dialog->sbImgInterval->setValue(0.02);
        // render paints the widget into an image without a window. A finite scale shows that
        // fitting a view without an image has not divided by a size of 0.
        QImage into(400, 300, QImage::Format_ARGB32);
        rig.dialog->bmMapProcessed->render(&into);
        QVERIFY(std::isfinite(rig.dialog->bmMapProcessed->ViewTransform().m11()));
    }

    void processedViewShowsTheLayersOutput()
    {
        Rig rig;
        rig.Open();
        rig.dialog->UpdateViews(true, true, true);
        // 6.4 mm at an interval of 0.1 mm gives 64 lines.
        QCOMPARE(rig.dialog->lblOutputSize->text(), QStringLiteral("64 x 64"));
        // Threshold at 128 over the gradient: the left half (grey below 128)
        // is marked, the right half is not.
        QImage shown =
            rig.dialog->bmMapProcessed->Pixmap().toImage().convertToFormat(QImage::Format_Grayscale8);
        QCOMPARE(shown.size(), QSize(64, 64));
        QVERIFY(qGray(shown.pixel(5, 30)) < 128);
        QVERIFY(qGray(shown.pixel(60, 30)) > 128);
        // Inverting the display flips only what is shown. Negative, set next, flips the layer's
        // output as well, so the two cancel out and the left side is dark again.
        rig.dialog->cbInvertDisplay->setChecked(true);
        shown = rig.dialog->bmMapProcessed->Pixmap().toImage().convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(qGray(shown.pixel(5, 30)) > 128);
        rig.dialog->cbNegative->setChecked(true);
        shown = rig.dialog->bmMapProcessed->Pixmap().toImage().convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(qGray(shown.pixel(5, 30)) < 128);
    }

    // The saved size is taken only without Shift and with a position that lies on a screen;
    // otherwise the dialog opens in its default size of 968 x 674.
    void firstShowRestoresTheSavedGeometry_data()
    {
        QTest::addColumn<QPoint>("saved");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QSize>("size");
        QTest::newRow("on the screen") << QPoint(20, 30) << false << QSize(1100, 780);
        QTest::newRow("shift held") << QPoint(20, 30) << true << QSize(968, 674);
        QTest::newRow("on no screen") << QPoint(90000, 90000) << false << QSize(968, 674);
    }

    void firstShowRestoresTheSavedGeometry()
    {
        QFETCH(QPoint, saved);
        QFETCH(bool, shift);
        QFETCH(QSize, size);
        Rig rig;
        rig.scope.prefs.AdjustImgPosX = float(saved.x());
        rig.scope.prefs.AdjustImgPosY = float(saved.y());
        rig.scope.prefs.AdjustImgSizeX = 1100.0f;
        rig.scope.prefs.AdjustImgSizeY = 780.0f;
        SetKeyboardModifierQuery([shift] { return shift ? Qt::ShiftModifier : Qt::NoModifier; });
        // The query is shared by the whole process. Without this reset a held Shift would reach
        // the tests that follow.
        auto restore = qScopeGuard([] { SetKeyboardModifierQuery({}); });
        rig.Open();
        rig.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.dialog.get()));
        QCOMPARE(rig.dialog->size(), size);
        // Both views are built and fitted shortly after the first show.
        QTRY_VERIFY(rig.dialog->bmMapProcessed->HasImage());
        QVERIFY(rig.dialog->bmMapOriginal->HasImage());
        QCOMPARE(rig.dialog->lblInputSize->text(), QStringLiteral("64 x 64"));
        QCOMPARE(rig.dialog->bmMapOriginal->zoom, 0.92f);
        rig.dialog->done(QDialog::Rejected);
        // The size is saved on Cancel too.
        QCOMPARE(rig.scope.prefs.AdjustImgSizeX, float(size.width()));
    }

    void linkedViewsShareTheirNormalisedCentre()
    {
        Rig rig;
        rig.Open();
        BitmapInteractionWidget* a = rig.dialog->bmMapOriginal;
        BitmapInteractionWidget* b = rig.dialog->bmMapProcessed;
        a->resize(400, 300);
        b->resize(400, 300);
        // The two images have the same shape but different sizes, so the views can agree only in a
        // centre given as a fraction of the image, not in pixels.
        a->SetImage(QImage(100, 75, QImage::Format_RGB32));
        // With snapping on, this view's centre could be rounded away from the other's by more than
        // the tolerance.
        b->pixelSnap = false;
        b->SetImage(QImage(400, 300, QImage::Format_RGB32));
        auto near = [&]
        {
            const Point2 ua = a->NormalisedCenter();
            const Point2 ub = b->NormalisedCenter();
            return std::abs(ua.x - ub.x) < 1e-4f && std::abs(ua.y - ub.y) < 1e-4f;
        };
        // Each view leads once, which checks the link in both directions.
        for (BitmapInteractionWidget* moved : {a, b})
        {
            QTest::mousePress(moved, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
            QTest::mouseMove(moved, QPoint(170, 130));
            QTest::mouseRelease(moved, Qt::LeftButton, Qt::NoModifier, QPoint(170, 130));
            QVERIFY(near());
            // The pointer is away from the middle, so zooming around it also shifts the centre and
            // the other view has to follow both changes.
            QWheelEvent in = Wheel(moved, QPointF(120, 90), 120);
            QApplication::sendEvent(moved, &in);
            QVERIFY(near());
            QCOMPARE(a->zoom, b->zoom);
        }
        // Two views that never moved would pass every check above; this one shows that the centre
        // has left the middle.
        QVERIFY(std::abs(a->NormalisedCenter().x - 0.5f) > 0.01f);
    }
};

QTEST_MAIN(TestAdjustImageDialog)
#include "tst_adjustimagedialog.moc"
