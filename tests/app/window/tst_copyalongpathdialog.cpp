// Copies along a path: where the copies land on lines, a reversed line and a
// circle, spacing mode, growing copies and scaled copies at a spacing, copies
// that keep their orientation and the bound on the number of copies.

#include "CoreGui/document/PathShape.h"
#include "dialogs/shapeops/CopyAlongPathDialog.h"

#include "support/EditCommandFixtures.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <cmath>

namespace
{
QString Text(const Point2& p)
{
    return QStringLiteral("(%1, %2)").arg(p.x).arg(p.y);
}

bool Near(const Point2& a, const Point2& b, float e = 0.02f)
{
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e;
}

struct AlongRig
{
    EditRig rig;
    std::unique_ptr<CopyAlongPathDialog> dialog;

    void Open(Shape* shape, PathShape* path)
    {
        dialog = std::make_unique<CopyAlongPathDialog>(rig.window);
        dialog->SetShapes(shape, path);
        dialog->show();
    }
    QList<Point2> Centres() const
    {
        QList<Point2> out;
        for (Shape* copy : dialog->copies)
            out.append(copy->GetBounds().Center());
        return out;
    }
};
} // namespace

class TestCopyAlongPathDialog : public QObject
{
    Q_OBJECT

private slots:
    void copiesOnALine_data()
    {
        QTest::addColumn<float>("shapeX");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("value");
        QTest::addColumn<QList<float>>("xs");
        QTest::addColumn<int>("countBox");
        QTest::addColumn<double>("spacingBox");
        QTest::newRow("five from the start")
            << 0.0f << "count" << 5.0 << QList<float>{25, 50, 75, 100} << 5 << 25.0;
        // Near the far end the copies run back over the 99 mm that are left.
        QTest::newRow("five from near the end")
            << 99.0f << "count" << 5.0 << QList<float>{74.25f, 49.5f, 24.75f, 0.0f} << 5 << 24.75;
        QTest::newRow("every 30 mm") << 0.0f << "spacing" << 30.0 << QList<float>{30, 60, 90} << 4 << 30.0;
        QTest::newRow("one copy on an open path")
            << 0.0f << "count" << 1.0 << QList<float>{} << 1 << 100.0 / 3.0;
    }
    void copiesOnALine()
    {
        QFETCH(float, shapeX);
        QFETCH(QString, mode);
        QFETCH(double, value);
        QFETCH(QList<float>, xs);
        QFETCH(int, countBox);
        QFETCH(double, spacingBox);
        AlongRig a;
        PathShape* square = a.rig.Square(shapeX - 1, -1, 2);
        PathShape* line = a.rig.Line(Point2(0, 0), Point2(100, 0));
        a.Open(square, line);
        if (mode == QLatin1String("count"))
            a.dialog->sbCopies->setValue(int(value));
        else
            a.dialog->sbSpacing->setValue(value);
        const QList<Point2> centres = a.Centres();
        QCOMPARE(centres.size(), xs.size());
        for (int i = 0; i < xs.size(); ++i)
            QVERIFY2(Near(centres.at(i), Point2(xs.at(i), 0)), qPrintable(Text(centres.at(i))));
        QCOMPARE(a.dialog->sbCopies->value(), countBox);
        QVERIFY(std::fabs(a.dialog->sbSpacing->value() - spacingBox) < 0.01);
        // The preview stands in the document.
        QCOMPARE(a.rig.TopLevel().size(), 2 + xs.size());
        a.dialog.reset();
        QCOMPARE(a.rig.TopLevel().size(), 2);
    }

    void aroundACircle()
    {
        AlongRig a;
        PathShape* circle = a.rig.Add(MakeCircle(Point2(0, 0), 20));
        PathShape* square = a.rig.Square(19, -1, 2);
        a.Open(square, circle);
        a.dialog->sbCopies->setValue(4);
        const QList<Point2> centres = a.Centres();
        QCOMPARE(centres.size(), 3);
        // A quarter, a half and three quarters round from the nearest point (20, 0).
        double previous = 0.0;
        for (int i = 0; i < 3; ++i)
        {
            const Point2 c = centres.at(i);
            QVERIFY2(std::fabs(std::hypot(c.x, c.y) - 20.0) < 0.05, qPrintable(Text(c)));
            double turn = std::fabs(std::remainder(std::atan2(c.y, c.x) * 180.0 / M_PI - previous, 360.0));
            QVERIFY2(std::fabs(turn - 90.0) < 0.3, qPrintable(Text(c)));
            previous = std::atan2(c.y, c.x) * 180.0 / M_PI;
        }
        QVERIFY(Near(centres.at(1), Point2(-20, 0), 0.05f));
    }

    // 200 % over three copies: 4/3 and 5/3 of the size, the steps growing
    // with them so that the last lands on the end.
    void growingCopies()
    {
        AlongRig a;
        PathShape* square = a.rig.Square(-1, -1, 2);
        PathShape* line = a.rig.Line(Point2(0, 0), Point2(100, 0));
        a.Open(square, line);
        a.dialog->cbScaleCopies->setChecked(true);
        a.dialog->sbScale->setValue(200.0);
        a.dialog->sbCopies->setValue(3);
        QCOMPARE(a.dialog->copies.size(), 2);
        const Rect2 first = a.dialog->copies.at(0)->GetBounds();
        const Rect2 last = a.dialog->copies.at(1)->GetBounds();
        QVERIFY2(std::fabs(first.width - 8.0f / 3.0f) < 0.01f, qPrintable(QString::number(first.width)));
        QVERIFY2(std::fabs(last.width - 10.0f / 3.0f) < 0.01f, qPrintable(QString::number(last.width)));
        // Steps s F and g1 s F with F = 100 / (50 (1 + 4/3)).
        QVERIFY2(Near(first.Center(), Point2(300.0f / 7.0f, 0)), qPrintable(Text(first.Center())));
        QVERIFY2(Near(last.Center(), Point2(100, 0)), qPrintable(Text(last.Center())));
    }

    // Spacing mode with "Scale Copies" checked before the choice: every
    // copy takes the scale itself and each step after a copy grows by it.
    // 30 mm on the 100 mm line at 200 %: copies at 30 and 30 + 60; at 50 %
    // every 15 mm from 30 on.
    void scaledCopiesEverySpacing_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QList<float>>("xs");
        QTest::addColumn<float>("width");
        QTest::newRow("200 %") << 200.0 << QList<float>{30, 90} << 4.0f;
        QTest::newRow("50 %") << 50.0 << QList<float>{30, 45, 60, 75, 90} << 1.0f;
    }
    void scaledCopiesEverySpacing()
    {
        QFETCH(double, percent);
        QFETCH(QList<float>, xs);
        QFETCH(float, width);
        AlongRig a;
        PathShape* square = a.rig.Square(-1, -1, 2);
        PathShape* line = a.rig.Line(Point2(0, 0), Point2(100, 0));
        a.Open(square, line);
        a.dialog->cbScaleCopies->click();
        a.dialog->sbScale->setValue(percent);
        a.dialog->rbSpacing->click();
        a.dialog->sbSpacing->setValue(30.0);
        QVERIFY(a.dialog->rbSpacing->isChecked());
        QVERIFY(a.dialog->cbScaleCopies->isChecked());
        const QList<Point2> centres = a.Centres();
        QCOMPARE(centres.size(), xs.size());
        for (int i = 0; i < xs.size(); ++i)
        {
            QVERIFY2(Near(centres.at(i), Point2(xs.at(i), 0)), qPrintable(Text(centres.at(i))));
            const Rect2 box = a.dialog->copies.at(i)->GetBounds();
            QVERIFY2(std::fabs(box.width - width) < 0.01f && std::fabs(box.height - width) < 0.01f,
                     qPrintable(QStringLiteral("%1 x %2").arg(box.width).arg(box.height)));
        }
        // The count box still tells the copies the spacing makes room for.
        QCOMPARE(a.dialog->sbCopies->value(), 4);
    }

    void turningWithThePath_data()
    {
        QTest::addColumn<bool>("rotate");
        QTest::newRow("rotate copies") << true;
        QTest::newRow("keep orientation") << false;
    }
    // Round a corner the copy keeps its side and distance; turned or not.
    void turningWithThePath()
    {
        QFETCH(bool, rotate);
        AlongRig a;
        PathShape* square = a.rig.Square(-1, -6, 2); // 5 mm beside the start
        PathShape* path = a.rig.Add(MakePolyline({Point2(0, 0), Point2(50, 0), Point2(50, 50)}, false));
        a.Open(square, path);
        a.dialog->cbRotateCopies->setChecked(rotate);
        a.dialog->sbCopies->setValue(5);
        QCOMPARE(a.dialog->copies.size(), 4);
        Shape* onTheSecondLeg = a.dialog->copies.at(2); // 75 mm along
        QVERIFY2(Near(onTheSecondLeg->GetBounds().Center(), Point2(55, 25)),
                 qPrintable(Text(onTheSecondLeg->GetBounds().Center())));
        QCOMPARE(onTheSecondLeg->GetWorldTransform().IsTranslationOnly(), !rotate);
        QVERIFY(a.dialog->copies.at(0)->GetWorldTransform().IsTranslationOnly());
    }

    void spacingModeStopsAtTheCountLimit()
    {
        AlongRig a;
        PathShape* square = a.rig.Square(-1, -1, 2);
        PathShape* line = a.rig.Line(Point2(0, 0), Point2(100, 0));
        a.Open(square, line);
        a.dialog->sbSpacing->setValue(0.01);
        QCOMPARE(a.dialog->copies.size(), CopyAlongPathDialog::MaxCopies);
        QCOMPARE(a.dialog->sbCopies->value(), CopyAlongPathDialog::MaxCopies);
        // Scale is a copy-count option.
        QVERIFY(!a.dialog->cbScaleCopies->isEnabled());
    }
};

QTEST_MAIN(TestCopyAlongPathDialog)
#include "tst_copyalongpathdialog.moc"
