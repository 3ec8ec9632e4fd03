/*
 * Turns the correction factors in the boxes into two offset tables and shows what they do to a
 * square of the chosen size. ComputeDistortionCorrection fills the tables, CorrectPoint looks
 * points up in them, and UpdateView maps test points from millimetres to galvo units, corrects
 * them, measures them and draws them. The tables have to be current before the view is updated,
 * which is why UpdateBoth runs the two in that order. The field, size and scale boxes do not enter
 * the tables and so only refresh the view.
 */
#include "camera/tools/GalvoCorrectionTest.h"

#include "CoreGui/foundation/XForm.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kThreeDegrees = 0.05235988f;

// Halves away from zero; the arguments stay within a few thousand.
qint32 RoundAway(float v)
{
    return qint32(std::round(v));
}

// Limits the magnitude before the sign bit goes in, so large offsets saturate instead of spilling
// into higher bits: -5000 becomes 0x8FFF, which DecodeEntry reads as -4095.
quint16 Encode(qint32 v)
{
    const qint32 magnitude = std::min(std::abs(v), 4095);
    return quint16(v < 0 ? (0x8000 | magnitude) : magnitude);
}

QDoubleSpinBox* Box(QWidget* parent, const char* name, double minimum, double maximum, double step, int decimals,
                    double value, const QString& suffix)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}
} // namespace

// The trailing parentheses zero both tables, so CorrectPoint returns a finite point unchanged
// until the first real update.
GalvoCorrectionTest::GalvoCorrectionTest(QWidget* parent)
    : QDialog(parent), xTable(new quint16[kEntries]()), yTable(new quint16[kEntries]())
{
    setObjectName(QStringLiteral("GalvoCorrectionTest"));
    setWindowTitle(tr("Dialog"));
    resize(739, 526);
    auto* layout = new QHBoxLayout(this);
    lblImage = new QLabel(this);
    lblImage->setObjectName(QStringLiteral("lblImage"));
    lblImage->setScaledContents(true);
    layout->addWidget(lblImage, 2);

    auto* column = new QGridLayout;
    // Eleven rows and the buttons fit the designed height.
    column->setVerticalSpacing(2);
    layout->setContentsMargins(6, 6, 6, 6);
    const QString mm = tr("mm");
    sbField = Box(this, "sbField", 0.0, 500.0, 5.0, 2, 110.0, mm);
    sbSize = Box(this, "sbSize", 0.0, 500.0, 5.0, 2, 80.0, mm);
    sbXScale = Box(this, "sbXScale", 0.0, 200.0, 1.0, 2, 100.0, QString());
    // The correction factors run from 0.875 to 1.125 because BuildTable uses (factor - 1) * 8,
    // which turns this range into -1 to 1.
    sbXBulge = Box(this, "sbXBulge", 0.875, 1.125, 0.005, 3, 1.0, QString());
    sbXTrap = Box(this, "sbXTrap", 0.875, 1.125, 0.005, 3, 1.0, QString());
    sbXSkew = Box(this, "sbXSkew", 0.875, 1.125, 0.005, 3, 1.0, QString());
    sbYScale = Box(this, "sbYScale", 0.0, 200.0, 1.0, 2, 100.0, QString());
    sbYBulge = Box(this, "sbYBulge", 0.875, 1.125, 0.005, 3, 1.0, QString());
    sbYTrap = Box(this, "sbYTrap", 0.875, 1.125, 0.005, 3, 1.0, QString());
    sbYSkew = Box(this, "sbYSkew", 0.875, 1.125, 0.005, 3, 1.0, QString());
    const std::pair<QString, QDoubleSpinBox*> rows[] = {
        {tr("Field"), sbField},         {tr("Size"), sbSize},       {tr("X Scale"), sbXScale},
        {tr("X Bulge"), sbXBulge},      {tr("X Trapezoid"), sbXTrap}, {tr("X Skew"), sbXSkew},
        {QString(), nullptr},           {tr("Y Scale"), sbYScale},  {tr("Y Bulge"), sbYBulge},
        {tr("Y Trapezoid"), sbYTrap},   {tr("Y Skew"), sbYSkew},
    };
    int r = 0;
    for (const auto& [text, box] : rows)
    {
        if (!box)
        {
            auto* line = new QFrame(this);
            line->setObjectName(QStringLiteral("line"));
            line->setFrameShape(QFrame::HLine);
            column->addWidget(line, r++, 0, 1, 2);
            continue;
        }
        column->addWidget(new QLabel(text, this), r, 0);
        column->addWidget(box, r++, 1);
    }
    column->setRowStretch(r++, 1);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttonBox, r, 0, 1, 2);
    layout->addLayout(column, 1);

    // Connects the on_<name>_valueChanged slots by object name, so it has to come after the boxes
    // are created and named. Values set while building therefore trigger no update; the timer
    // below makes the first one.
    QMetaObject::connectSlotsByName(this);
    QTimer::singleShot(10, this, &GalvoCorrectionTest::UpdateBoth);
}

GalvoCorrectionTest::~GalvoCorrectionTest() = default;

qint32 GalvoCorrectionTest::DecodeEntry(quint16 entry)
{
    const qint32 magnitude = entry & 0x7FFF;
    return (entry & 0x8000) ? -magnitude : magnitude;
}

// i is the position across the axis being corrected and j the position along it, both scaled to -1
// to 1 as s and t. Trapezoid and bulge grow with t, while skew depends on s alone and shifts a
// whole line.
void GalvoCorrectionTest::BuildTable(quint16* table, float skew, float trapezoid, float bulge, bool yTable)
{
    const float c = std::cos(kThreeDegrees);
    // Scales the cosine difference below so that it is 4096 at s = 0 and falls to 0 at s = 1 or
    // -1.
    const float K = 4096.0f / (1.0f - c);
    for (int i = -32; i <= 32; ++i)
    {
        const float s = float(i) / 32.0f;
        const float A = (skew - 1.0f) * 8.0f * 2047.0f * s;
        const float T = (trapezoid - 1.0f) * 8.0f * 4095.0f * s;
        // Bulge is strongest on the centre line and vanishes at the edges. With a bulge of 1.125
        // the centre line gets 4096 * t, which Encode limits to 4095 at the far end.
        const float C = (std::cos(std::fabs(s) * kThreeDegrees) - c) * K * ((bulge - 1.0f) * 8.0f);
        for (int j = -32; j <= 32; ++j)
        {
            const float t = float(j) / 32.0f;
            // The three parts are rounded one by one and then added, so an entry can differ
            // slightly from the rounded sum.
            const qint32 v = RoundAway(t * T) + RoundAway(t * C) + RoundAway(A);
            // For the X table i picks the row and j the column; for the Y table it is the reverse.
            // With i = -32 and j = 32 the X entry is at 64 and the Y entry at 4160.
            const int index = yTable ? (j + 32) * kNodes + (i + 32) : (i + 32) * kNodes + (j + 32);
            table[index] = Encode(v);
        }
    }
}

void GalvoCorrectionTest::ComputeDistortionCorrection()
{
    bulgeX = float(sbXBulge->value());
    bulgeY = float(sbYBulge->value());
    skewX = float(sbXSkew->value());
    skewY = float(sbYSkew->value());
    trapezoidX = float(sbXTrap->value());
    trapezoidY = float(sbYTrap->value());
    // The exact comparison works because 1.0 from the box converts to float without loss.
    // BuildTable would also give zeros here, so this branch just saves the work.
    if (bulgeX == 1.0f && bulgeY == 1.0f && skewX == 1.0f && skewY == 1.0f && trapezoidX == 1.0f &&
        trapezoidY == 1.0f)
    {
        std::fill_n(xTable.get(), kEntries, quint16(0));
        std::fill_n(yTable.get(), kEntries, quint16(0));
        return;
    }
    BuildTable(xTable.get(), skewX, trapezoidX, bulgeX, false);
    BuildTable(yTable.get(), skewY, trapezoidY, bulgeY, true);
}

// Reads the offset at p from each table by bilinear interpolation between the four surrounding
// nodes. A point that is not finite comes back unchanged, since it cannot be turned into a table
// position.
Point2 GalvoCorrectionTest::CorrectPoint(const Point2& p) const
{
    if (!xTable || !yTable || !std::isfinite(p.x) || !std::isfinite(p.y))
        return p;
    // Far outside the field every lookup lands on the table's edge anyway.
    const qint32 xi = RoundAway(std::clamp(p.x, -1.0e6f, 1.0e6f)) + 32768;
    // The shift moves the centre of the field to 32768, and nodes lie 1024 units apart. A y of 512
    // gives 33280, so row 32 and a fraction of 0.5, halfway to row 33.
    const qint32 yi = RoundAway(std::clamp(p.y, -1.0e6f, 1.0e6f)) + 32768;
    const qint32 column = xi / 1024;
    const qint32 row = yi / 1024;
    const qint32 c0 = std::clamp(column, 0, 64);
    const qint32 r0 = std::clamp(row, 0, 64);
    // At the last node the neighbour is clamped to the node itself, so the interpolation adds
    // nothing and the read stays inside the table.
    const qint32 c1 = std::clamp(column + 1, 0, 64);
    const qint32 r1 = std::clamp(row + 1, 0, 64);
    const float fx = float(xi - 1024 * c0) / 1024.0f;
    const float fy = float(yi - 1024 * r0) / 1024.0f;
    auto offset = [&](const quint16* table) {
        const float e00 = float(DecodeEntry(table[r0 * kNodes + c0]));
        const float e01 = float(DecodeEntry(table[r0 * kNodes + c1]));
        const float e10 = float(DecodeEntry(table[r1 * kNodes + c0]));
        const float e11 = float(DecodeEntry(table[r1 * kNodes + c1]));
        const float top = e00 + (e01 - e00) * fx;
        const float bottom = e10 + (e11 - e10) * fx;
        return top + (bottom - top) * fy;
    };
    // The rounded position serves only for the lookup; the offset is added to the exact point.
    return Point2(p.x + offset(xTable.get()), p.y + offset(yTable.get()));
}

void GalvoCorrectionTest::UpdateView()
{
    const float F = float(sbField->value());
    const float S = float(sbSize->value());
    baseScale = {1.0f, 1.0f};
    axisScale = {float(sbXScale->value()) / 100.0f, float(sbYScale->value()) / 100.0f};

    QPixmap picture(512, 512);
    picture.fill(palette().color(QPalette::Window));
    distances = Distances();
    // Written as a negated comparison so that a NaN field would fail it too. The distances were
    // reset above and stay marked as not valid.
    if (!(F >= kMinField))
    {
        // No usable millimetre-to-galvo factor: nothing to draw or measure.
        lblImage->setPixmap(picture);
        return;
    }
    const float k = 65535.0f / F;
    XForm M(k * baseScale[0], 0.0f, 0.0f, k * baseScale[1], 0.0f, 0.0f);
    const XForm inverse = M.Inverted();
    // c and r run from -1 to 1 and pick a corner, edge middle or centre of the square. With a
    // field of 110 and a size of 80 a corner lies 40 mm out, about 23831 galvo units.
    auto G = [&](int c, int r) {
        const Point2 g = M.Map(Point2(float(c) * S / 2.0f, float(r) * S / 2.0f));
        return Point2(g.x * axisScale[0], g.y * axisScale[1]);
    };
    // The inverse undoes only the millimetre factor, not the axis scale, so the scale shows up in
    // the distances. With neutral factors a size of 80 measures 80, and an X scale of 110 makes
    // the horizontals 88.
    auto Q = [&](int c, int r) { return inverse.Map(CorrectPoint(G(c, r))); };
    auto length = [](const Point2& a, const Point2& b) { return (b - a).Length(); };
    distances.valid = true;
    distances.htop = length(Q(-1, -1), Q(1, -1));
    distances.hmid = length(Q(-1, 0), Q(1, 0));
    distances.hbot = length(Q(-1, 1), Q(1, 1));
    distances.vlft = length(Q(-1, -1), Q(-1, 1));
    distances.vmid = length(Q(0, -1), Q(0, 1));
    distances.vrgt = length(Q(1, -1), Q(1, 1));
    distances.diaDown = length(Q(-1, -1), Q(1, 1));
    distances.diaUp = length(Q(-1, 1), Q(1, -1));
    qDebug() << "-------------------------";
    qDebug() << "htop=" << distances.htop;
    qDebug() << "hmid=" << distances.hmid;
    qDebug() << "hbot=" << distances.hbot;
    qDebug() << "vlft=" << distances.vlft;
    qDebug() << "vmid=" << distances.vmid;
    qDebug() << "vrgt=" << distances.vrgt;
    qDebug() << "dia\\=" << distances.diaDown;
    qDebug() << "dia/=" << distances.diaUp;

    QPainter painter(&picture);
    for (int r = -1; r <= 1; ++r)
        DrawCorrectedLine(painter, G(-1, r), G(1, r));
    for (int c = -1; c <= 1; ++c)
        DrawCorrectedLine(painter, G(c, -1), G(c, 1));
    painter.end();
    lblImage->setPixmap(picture);
}

// Divides the line into eight pieces before correcting the points. Correcting only the two ends
// would always draw a straight line and hide the bulge.
void GalvoCorrectionTest::DrawCorrectedLine(QPainter& painter, const Point2& a, const Point2& b) const
{
    auto pixel = [this](const Point2& p, QPoint& out) {
        const Point2 q = CorrectPoint(p);
        // 65536 galvo units fill the 512 pixels, with the centre at 256.
        const float x = q.x / 128.0f + 256.0f;
        const float y = q.y / 128.0f + 256.0f;
        // Far off the picture (or not a number): nothing to draw there.
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1.0e6f || std::fabs(y) > 1.0e6f)
            return false;
        out = QPoint(int(x), int(y));
        return true;
    };
    QPoint previous;
    bool havePrevious = pixel(a, previous);
    for (int n = 1; n <= 8; ++n)
    {
        QPoint current;
        const bool have = pixel(a + (b - a) * (float(n) / 8.0f), current);
        if (have && havePrevious)
            painter.drawLine(previous, current);
        // current may hold no usable point here; havePrevious records that, so the next piece is
        // then skipped.
        previous = current;
        havePrevious = have;
    }
}

void GalvoCorrectionTest::UpdateBoth()
{
    ComputeDistortionCorrection();
    UpdateView();
}

void GalvoCorrectionTest::on_sbField_valueChanged(double) { UpdateView(); }
void GalvoCorrectionTest::on_sbSize_valueChanged(double) { UpdateView(); }
void GalvoCorrectionTest::on_sbXScale_valueChanged(double) { UpdateView(); }
void GalvoCorrectionTest::on_sbYScale_valueChanged(double) { UpdateView(); }
void GalvoCorrectionTest::on_sbXBulge_valueChanged(double) { UpdateBoth(); }
void GalvoCorrectionTest::on_sbYBulge_valueChanged(double) { UpdateBoth(); }
void GalvoCorrectionTest::on_sbXTrap_valueChanged(double) { UpdateBoth(); }
void GalvoCorrectionTest::on_sbYTrap_valueChanged(double) { UpdateBoth(); }
void GalvoCorrectionTest::on_sbXSkew_valueChanged(double) { UpdateBoth(); }
void GalvoCorrectionTest::on_sbYSkew_valueChanged(double) { UpdateBoth(); }
