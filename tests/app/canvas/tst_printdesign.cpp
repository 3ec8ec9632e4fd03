// Printing the design to PDF through the dialog seam, read back with
// pdftoppm at 254 dpi (10 pixels per millimetre): true size and centring,
// fitting a wide design, hidden layers, black and colour printing,
// variable text, and the view given back also when the print fails.

#include "CoreGui/document/TextShape.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/ToolFixtures.h"

#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// A4 with margins left 10, top 20, right 30, bottom 10 mm: the printable
// area is 170 x 267 mm with its centre at (95, 153.5) mm from the page's
// top-left corner.
struct PdfTarget
{
    // The runner captures `this` and reads the members when the dialog is asked for, so a test may
    // change `path`, `margins` or `accept` after construction. The object has to stay in place
    // until its destructor clears the runner.
    PdfTarget()
    {
        EditWindow::SetPrintDialogRunner(
            [this](QPrinter& printer, QWidget*, bool offerSelection)
            {
                // Counted before the answer is given, so a cancelled dialog counts as a run too.
                ++runs;
                offeredSelection = offerSelection;
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(path);
                printer.setPageSize(QPageSize(QPageSize::A4));
                printer.setPageOrientation(QPageLayout::Portrait);
                // Margins come after size and orientation, so they are applied to an upright A4
                // page.
                printer.setPageMargins(margins, QPageLayout::Millimeter);
                return accept;
            });
    }
    // An empty function takes the runner's place, since the old one points into this object. Two
    // targets must not overlap in time: the first to die would clear the runner of the other.
    ~PdfTarget() { EditWindow::SetPrintDialogRunner({}); }

    // The page as pdftoppm draws it at 254 dpi; null on failure.
    QImage Page() const
    {
        // With `-singlefile` pdftoppm adds no page number, so the picture is exactly `page.png` in
        // the temporary folder.
        const QString prefix = dir.filePath(QStringLiteral("page"));
        QProcess tool;
        tool.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-png"),
                    QStringLiteral("-singlefile"), path, prefix});
        // A tool that cannot be started also ends here, because waitForFinished() then returns
        // false.
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
            return QImage();
        // InkBox() and Colours() read the rows as QRgb, which needs 32 bits per pixel. The picture
        // is in memory by now and outlives the folder.
        return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir dir;
    // Built from `dir`, so `dir` must stay declared before it.
    QString path = dir.filePath(QStringLiteral("design.pdf"));
    // Left, top, right, bottom. They are unequal on purpose of the centring check: the page's own
    // centre is (105, 148.5) mm, 10 mm right of and 5 mm above the printable area's, far more than
    // the 0.2 mm allowed.
    QMarginsF margins{10, 20, 30, 10};
    bool accept = true;
    int runs = 0;
    bool offeredSelection = false;
};

// The box of every pixel with ink (any channel below `level`).
QRect InkBox(const QImage& page, int level = 160)
{
    // A null rectangle united with a pixel gives that pixel, so the box needs no start value. A
    // blank or null page returns the null rectangle.
    QRect box;
    for (int y = 0; y < page.height(); ++y)
    {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x)
        {
            const QRgb p = row[x];
            // The darkest channel decides, so pure red (255, 0, 0) is ink as much as black is,
            // while light grey edge pixels above the level stay outside the box.
            if (std::min({qRed(p), qGreen(p), qBlue(p)}) < level)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// `grey` and `other` exclude each other and together count the inked pixels. `red` is a part of
// `other`, as its limits force a spread of more than 90 between channels.
struct InkColours
{
    int grey = 0;  // channels within 24 of each other
    int other = 0; // anything else
    int red = 0;   // red high, green and blue low
};

InkColours Colours(const QImage& page)
{
    InkColours c;
    for (int y = 0; y < page.height(); ++y)
    {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x)
        {
            const int r = qRed(row[x]);
            const int g = qGreen(row[x]);
            const int b = qBlue(row[x]);
            // One printer dot wide, black lines come out light grey here.
            if (std::min({r, g, b}) >= 240)
                continue;
            // The spread between channels tells grey from colour: (200, 190, 180) has 20 and is
            // grey, (0, 0, 255) has 255 and is not.
            if (std::max({r, g, b}) - std::min({r, g, b}) <= 24)
                ++c.grey;
            else
                ++c.other;
            if (r > 180 && g < 90 && b < 90)
                ++c.red;
        }
    }
    return c;
}

// Adds a closed outline of four corners. The layer is only pointed to here; the calling test holds
// it.
Shape* Rectangle(DocumentFixture& document, const Rect2& r, CutSetting* layer)
{
    return document.Add(MakePolyline(
        {Point2(r.x, r.y), Point2(r.Right(), r.y), Point2(r.Right(), r.Top()), Point2(r.x, r.Top())}, true,
        layer));
}

// Gives the centre by the same formula as placement() checks, so a failure message shows the very
// numbers that were compared.
QString Describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4 centre %5,%6")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() + r.width() / 2.0)
        .arg(r.y() + r.height() / 2.0);
}
} // namespace

// Each test creates its layers first, then the rig, then the PdfTarget. Locals die in reverse
// order, so the layers are still there while the rig's shapes go.
class TestPrintDesign : public QObject
{
    Q_OBJECT

private slots:
    // Keeps number formatting independent of the machine's language settings.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanupTestCase() { FreeLayerTables(); }

    void placement_data()
    {
        // Sizes are at 10 px per mm, so 100 x 50 mm gives 1000 x 500. The last row is wider than
        // the 170 mm available: 170 / 400 = 0.425, which makes 1700 x 425 px out of 400 x 100 mm.
        QTest::addColumn<Rect2>("design");
        QTest::addColumn<bool>("hiddenExtra");
        QTest::addColumn<QSizeF>("inked"); // page pixels
        QTest::newRow("100 x 50 mm at true size") << Rect2(50, 50, 100, 50) << false << QSizeF(1000, 500);
        QTest::newRow("a hidden layer neither prints nor widens")
            << Rect2(50, 50, 100, 50) << true << QSizeF(1000, 500);
        QTest::newRow("a guide line on a tool layer neither prints nor widens")
            << Rect2(50, 50, 100, 50) << true << QSizeF(1000, 500);
        QTest::newRow("400 mm wide fits the printable width")
            << Rect2(0, 0, 400, 100) << false << QSizeF(1700, 425);
    }
    void placement()
    {
        QFETCH(Rect2, design);
        QFETCH(bool, hiddenExtra);
        QFETCH(QSizeF, inked);
        // Filled, so that the box is solid ink at any line width.
        auto filled = MakeLayer(Qt::black, 1, CutType_Fill);
        auto hidden = MakeLayer(Qt::black, 2, CutType_Fill);
        hidden->hide = true;
        auto tool = MakeLayer(Qt::black, 30, CutType_Tool);
        ToolRig rig;
        PdfTarget target;
        Rectangle(rig.document, design, filled.get());
        // The row's name picks the extra shape, as both extra rows set `hiddenExtra`. A renamed
        // guide row must keep the word "guide", or it silently repeats the hidden layer case.
        const bool guide = QString::fromLatin1(QTest::currentDataTag()).contains("guide");
        if (hiddenExtra && guide)
            rig.document.Add(MakePolyline({Point2(-40000, 75), Point2(40000, 75)}, false, tool.get()));
        else if (hiddenExtra)
            Rectangle(rig.document, Rect2(300, 300, 500, 400), hidden.get());
        // Taken before printing, for the comparison at the end. MmPerPixel is compared as well,
        // because it lives outside the canvas.
        const float zoom = rig.canvas->Zoom();
        const Point2 centre = rig.canvas->ViewCentre();
        const QTransform view = rig.canvas->ViewTransform();
        const float mmPerPixel = MmPerPixel;

        rig.canvas->PrintDesign(false);
        QCOMPARE(target.runs, 1);
        QVERIFY(!target.offeredSelection);
        const QImage page = target.Page();
        QVERIFY(!page.isNull());
        // A4 is 595 x 842 points: 2100 x 2970 px, give or take the rounding.
        QVERIFY(std::abs(page.width() - 2100) <= 1 && std::abs(page.height() - 2970) <= 1);
        const QRect box = InkBox(page);
        // Two pixels are 0.2 mm. If the hidden rectangle at 300..800 x 300..700 counted, the whole
        // would be 750 mm wide and the design would shrink to about 227 px instead of 1000.
        QVERIFY2(std::fabs(box.width() - inked.width()) <= 2 && std::fabs(box.height() - inked.height()) <= 2,
                 qPrintable(Describe(box)));
        // Centred on the printable area, not on the page.
        QVERIFY2(std::fabs(box.x() + box.width() / 2.0 - 950.0) <= 2 &&
                     std::fabs(box.y() + box.height() / 2.0 - 1535.0) <= 2,
                 qPrintable(Describe(box)));

        // The screen view is back.
        QCOMPARE(rig.canvas->Zoom(), zoom);
        // Exact comparison: the view has to be the saved one, not one computed back with rounding.
        QCOMPARE(rig.canvas->ViewCentre(), centre);
        QCOMPARE(rig.canvas->ViewTransform(), view);
        QCOMPARE(MmPerPixel, mmPerPixel);
        QVERIFY(!rig.canvas->Printing());
    }

    void blackOrColours_data()
    {
        QTest::addColumn<bool>("colour");
        QTest::newRow("black only") << false;
        QTest::newRow("layer colours") << true;
    }
    void blackOrColours()
    {
        // One flag drives both the call and the expected result, with the same shapes for either
        // row.
        QFETCH(bool, colour);
        auto red = MakeLayer(Qt::red, 1, CutType_Line);
        auto filled = MakeLayer(QColor(0, 0, 255), 3, CutType_Fill);
        ToolRig rig;
        PdfTarget target;
        Rectangle(rig.document, Rect2(50, 50, 60, 40), red.get());
        Rectangle(rig.document, Rect2(130, 50, 20, 20), filled.get());
        rig.canvas->PrintDesign(colour);
        const QImage page = target.Page();
        QVERIFY(!page.isNull());
        const InkColours ink = Colours(page);
        // A blank page would pass the black-only checks below, so some ink is required first.
        QVERIFY(ink.grey + ink.other > 1000);
        if (colour)
        {
            // The red outline is 200 mm long, about 2000 px at this resolution, so 500 leaves room
            // for pixels that come out too pale to count as red.
            QVERIFY2(ink.red > 500, qPrintable(QString::number(ink.red)));
        }
        else
        {
            // A single pixel with a colour cast fails the black-only row.
            QCOMPARE(ink.other, 0);
            QCOMPARE(ink.red, 0);
        }
        // The fill layer's square is filled: its middle carries ink, in
        // its colour or in black.
        // The design spans 50..150 x 50..90 mm and is centred on (950, 1535)
        // px; the square's middle (140, 60) is 40 mm right of the design's
        // middle and 10 mm below it, at 10 px per mm.
        const QColor c = page.pixelColor(QPoint(950 + 400, 1535 + 100));
        if (colour)
            QVERIFY2(c.blue() > 200 && c.red() < 60 && c.green() < 60, qPrintable(c.name()));
        else
            QVERIFY2(c.red() < 60 && c.green() < 60 && c.blue() < 60, qPrintable(c.name()));
    }

    void variableTextPrintsItsOutput()
    {
        auto line = MakeLayer(Qt::black, 1, CutType_Line);
        // The settings are shared by the whole program; a fresh value keeps the outcome
        // independent of what ran before.
        GetVariableTextSettings() = VariableTextSettings();
        // The reference: the output value as plain text.
        QImage reference;
        {
            // The braces end this rig and target before the next ones start, so the target's
            // destructor cannot clear a later runner.
            ToolRig rig;
            PdfTarget target;
            auto* text = rig.document.Add(new TextShape);
            text->layer = line.get();
            text->H = 20.0f;
            text->SetText(QStringLiteral("042"));
            rig.canvas->PrintDesign(false);
            reference = target.Page();
        }
        QImage pattern;
        {
            // The same letters without an `Eval` value print as they stand. This page shows what
            // the output would be if the variable text were not evaluated.
            ToolRig rig;
            PdfTarget target;
            auto* text = rig.document.Add(new TextShape);
            text->layer = line.get();
            text->H = 20.0f;
            text->SetText(QStringLiteral("0ddd"));
            rig.canvas->PrintDesign(false);
            pattern = target.Page();
        }
        ToolRig rig;
        PdfTarget target;
        auto* text = rig.document.Add(new TextShape);
        text->layer = line.get();
        text->H = 20.0f;
        // Offset 42 in the pattern `0ddd` is expected to print as `042`, the text of the
        // reference.
        text->Eval = VariableText::SerialNumber;
        text->VariableOffset = 42;
        text->SetText(QStringLiteral("0ddd"));
        // Bounds of the unevaluated text, which must be back after printing.
        const Rect2 shown = text->GetBounds();
        QCOMPARE(text->EvaluatedText(), QStringLiteral("0ddd"));
        rig.canvas->PrintDesign(false);
        const QImage page = target.Page();
        // Checked before the boxes, since two null pages would have equal null boxes.
        QVERIFY(!page.isNull() && !reference.isNull() && !pattern.isNull());
        QCOMPARE(InkBox(page), InkBox(reference));
        // Proves that pattern and value can be told apart on paper; otherwise the match above
        // would say little.
        QVERIFY(InkBox(page) != InkBox(pattern));
        QCOMPARE(page, reference);
        // On screen again: the normal value.
        QVERIFY(!EvaluateVariableText);
        QCOMPARE(text->EvaluatedText(), QStringLiteral("0ddd"));
        QCOMPARE(text->GetBounds(), shown);
    }

    void failedPrintGivesEverythingBack()
    {
        auto line = MakeLayer(Qt::black, 1, CutType_Line);
        ToolRig rig;
        PdfTarget target;
        // The runner hands this path to the printer, whose file cannot be opened in a folder that
        // does not exist.
        target.path = QStringLiteral("/nonexistent-folder/for/print.pdf");
        auto* text = rig.document.Add(new TextShape);
        text->layer = line.get();
        text->H = 20.0f;
        text->Eval = VariableText::SerialNumber;
        text->VariableOffset = 42;
        text->SetText(QStringLiteral("0ddd"));
        const Rect2 shown = text->GetBounds();
        const float zoom = rig.canvas->Zoom();
        const Point2 centre = rig.canvas->ViewCentre();
        const QTransform view = rig.canvas->ViewTransform();
        // Must come before the call. QTest also fails the test when the announced message does not
        // arrive, so this checks that the failure was reported.
        QTest::ignoreMessage(QtDebugMsg, "Print failed: the printer could not be opened.");
        rig.canvas->PrintDesign(false);
        // The dialog was asked and accepted, so the failure lies in the printing that follows.
        QCOMPARE(target.runs, 1);
        QVERIFY(!EvaluateVariableText);
        QVERIFY(!rig.canvas->Printing());
        QCOMPARE(text->EvaluatedText(), QStringLiteral("0ddd"));
        QCOMPARE(text->GetBounds(), shown);
        QCOMPARE(rig.canvas->Zoom(), zoom);
        QCOMPARE(rig.canvas->ViewCentre(), centre);
        QCOMPARE(rig.canvas->ViewTransform(), view);
        // The canvas paints again.
        QVERIFY(!rig.Frame().isNull());
    }

    void pageWithoutWidthPrintsNothing()
    {
        auto line = MakeLayer(Qt::black, 1, CutType_Line);
        ToolRig rig;
        PdfTarget target;
        // Left and right margins of 105 mm use up all 210 mm of A4's width, while 267 mm of height
        // remain. One zero side is enough to skip the print.
        target.margins = QMarginsF(105, 20, 105, 10);
        Rectangle(rig.document, Rect2(50, 50, 100, 50), line.get());
        const QTransform view = rig.canvas->ViewTransform();
        QTest::ignoreMessage(QtDebugMsg, "Print skipped: the page has no printable size.");
        rig.canvas->PrintDesign(false);
        QCOMPARE(target.runs, 1);
        // The skip happens before a file is created.
        QVERIFY(!QFile::exists(target.path));
        QCOMPARE(rig.canvas->ViewTransform(), view);
        QVERIFY(!EvaluateVariableText);
    }

    void dialogCases()
    {
        auto line = MakeLayer(Qt::black, 1, CutType_Line);
        ToolRig rig;
        PdfTarget target;
        // An empty document asks nothing.
        rig.canvas->PrintDesign(false);
        // The count stays 0 here, so the later value of 1 belongs to the cancelled dialog alone.
        QCOMPARE(target.runs, 0);
        Shape* shape = Rectangle(rig.document, Rect2(50, 50, 100, 50), line.get());
        // Cancelled: nothing printed, the view untouched.
        target.accept = false;
        const QTransform view = rig.canvas->ViewTransform();
        rig.canvas->PrintDesign(false);
        QCOMPARE(target.runs, 1);
        QVERIFY(!QFile::exists(target.path));
        QCOMPARE(rig.canvas->ViewTransform(), view);
        // With a selection the dialog offers it.
        SetCurrentSelection({shape});
        // `accept` is still false, so nothing is printed; the call is made for the value the
        // runner receives.
        rig.canvas->PrintDesign(false);
        QVERIFY(target.offeredSelection);
    }
};

QTEST_MAIN(TestPrintDesign)
#include "tst_printdesign.moc"
