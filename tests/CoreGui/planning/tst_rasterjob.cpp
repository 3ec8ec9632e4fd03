// A document with a photo and a filled shape, planned and written as GRBL
// text, read back by the tests' own G-code reader: the burnt runs must lie
// exactly over the dark pixels and the filled area.

#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/planning/CutBuilder.h"

#include "support/GCodeReader.h"
#include "support/PlanJob.h"
#include "support/RasterFixtures.h"

#include <QtTest>

#include <cmath>

namespace
{
constexpr double kPixel = 0.1;                 // mm, 254 dpi
constexpr double kHalf = kPixel / 2.0 + 0.001; // half an interval, and the text's last decimal

struct Burn
{
    double x0, x1, y;
};

// Burning moves of the text: feed moves with the laser on that go somewhere.
QList<Burn> BurnsOf(const QByteArray& text)
{
    GCodeReader reader;
    reader.Read(text);
    if (!reader.problems.isEmpty())
        qWarning() << "unreadable:" << reader.problems;
    QList<Burn> burns;
    for (const GCodeMove& m : reader.moves)
    {
        if (m.rapid || m.sInForce <= 0.0)
            continue;
        if (std::fabs(m.x - m.fromX) < 1e-9 && std::fabs(m.y - m.fromY) < 1e-9)
            continue;
        // Scan lines run along x.
        if (std::fabs(m.y - m.fromY) > 1e-6)
            return {};
        burns.append({std::min(m.fromX, m.x), std::max(m.fromX, m.x), m.y});
    }
    return burns;
}

// Whether some burn on a line within half an interval of y covers x.
bool Burnt(const QList<Burn>& burns, double x, double y)
{
    for (const Burn& b : burns)
        if (std::fabs(b.y - y) <= kHalf && b.x0 <= x && x <= b.x1)
            return true;
    return false;
}

bool Dark(int c, int r)
{
    // Bars and a diagonal, different from row to row.
    return (c / 3 + r / 2) % 2 == 0 || c == r;
}
} // namespace

class TestRasterJob : public QObject
{
    Q_OBJECT

private slots:
    void photoAndFillAsGrbl();
};

void TestRasterJob::photoAndFillAsGrbl()
{
    PlanJob job;
    // The photo: 20 x 10 pixels at (1, 2), thresholded.
    job.layers.push_back(MakeImageLayer(DitherMode_Threshold, 254.0f));
    CutSetting* image = job.layers.back().get();
    image->SubLayers().first().bidir = true;
    image->SubLayers().first().overscan = true;
    QList<QList<int>> rows;
    for (int r = 0; r < 10; ++r)
    {
        QList<int> row;
        for (int c = 0; c < 20; ++c)
            row.append(Dark(c, r) ? 0 : 255);
        rows.append(row);
    }
    const double ox = 1.0;
    const double oy = 2.0;
    job.Add(MakeBitmap(GreyRows(rows), float(kPixel), Point2(float(ox), float(oy)), image).release());
    // The filled shape: a 3 x 1.5 mm rectangle at (5, 2.4).
    CutSetting* fill = job.Layer(3, {CutType_Fill});
    fill->SubLayers().first().interval = float(kPixel);
    job.Add(MakeSquare(0, 0, 1, fill))->SetTransform(XForm(3.0f, 0, 0, 1.5f, 5.0f, 2.4f));

    Protocol_GRBL grbl;
    job.Build(Point2(), &grbl);
    QVERIFY(!job.builder.cancelled);
    QByteArray text;
    QVERIFY(grbl.GenerateCuts(job.builder, JobOptions(), text, false));
    const QList<Burn> burns = BurnsOf(text);
    QVERIFY(!burns.isEmpty());

    // Every burn lies on the photo or on the rectangle.
    for (const Burn& b : burns)
    {
        const bool onPhoto = b.x1 <= ox + 20 * kPixel + 1e-3;
        if (onPhoto)
            QVERIFY(b.x0 >= ox - 1e-3 && b.y >= oy - kHalf && b.y <= oy + 10 * kPixel + kHalf);
        else
            QVERIFY2(b.x0 >= 5.0 - 1e-3 && b.x1 <= 8.0 + 1e-3 && b.y >= 2.4 - 1e-3 && b.y <= 3.9 + 1e-3,
                     qPrintable(QStringLiteral("%1 .. %2 at %3").arg(b.x0).arg(b.x1).arg(b.y)));
    }
    // The dark pixels and only they, at their centres: each photo line runs
    // within half an interval of the centres of one pixel row.
    QList<QList<Burn>> byRow(10);
    for (const Burn& b : burns)
    {
        if (b.x1 > ox + 20 * kPixel + 1e-3)
            continue;
        const int r = int(std::floor((b.y - oy) / kPixel));
        QVERIFY(r >= 0 && r < 10);
        QVERIFY(std::fabs(b.y - (oy + (r + 0.5) * kPixel)) <= kHalf);
        byRow[r].append(b);
    }
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 20; ++c)
        {
            const double cx = ox + (c + 0.5) * kPixel;
            const double cy = oy + (r + 0.5) * kPixel;
            QVERIFY2(Burnt(byRow[r], cx, cy) == Dark(c, r),
                     qPrintable(QStringLiteral("pixel %1, %2").arg(c).arg(r)));
        }
    // The rectangle, line by line across its whole width.
    int lines = 0;
    for (double y = 2.45; y < 3.9; y += kPixel)
    {
        for (double x = 5.05; x < 8.0; x += 0.5)
            QVERIFY2(Burnt(burns, x, y), qPrintable(QStringLiteral("fill %1, %2").arg(x).arg(y)));
        ++lines;
    }
    QCOMPARE(lines, 15);
    QVERIFY(!Burnt(burns, 4.9, 3.0) && !Burnt(burns, 8.1, 3.0) && !Burnt(burns, 6.0, 4.0));
}

QTEST_MAIN(TestRasterJob)
#include "tst_rasterjob.moc"
