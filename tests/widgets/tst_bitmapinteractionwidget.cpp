#include "widgets/BitmapInteractionWidget.h"

#include <QImage>
#include <QtTest>

class TestBitmapInteractionWidget : public QObject
{
    Q_OBJECT

private slots:
    void imageAndFit()
    {
        BitmapInteractionWidget view;
        view.resize(408, 208);
        QCOMPARE(view.objectName(), QStringLiteral("BitmapInteractionWidget"));
        QVERIFY(!view.HasImage());
        QImage image(800, 200, QImage::Format_RGB32);
        image.fill(Qt::blue);
        view.SetImage(image);
        QVERIFY(view.HasImage());
        QCOMPARE(view.Pixmap().size(), QSize(800, 200));
        // Fitted with 4 pixels free on each side: 400 / 800.
        QCOMPARE(view.ViewScale(), 0.5);
        QCOMPARE(view.PanOffset(), QPointF());
    }

    void dragButtons_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("released");
        QTest::addColumn<bool>("dragging");
        QTest::newRow("left, left") << int(Qt::LeftButton) << int(Qt::LeftButton) << false;
        QTest::newRow("middle, middle") << int(Qt::MiddleButton) << int(Qt::MiddleButton) << false;
        QTest::newRow("left, middle") << int(Qt::LeftButton) << int(Qt::MiddleButton) << false;
        QTest::newRow("left, right keeps the drag") << int(Qt::LeftButton) << int(Qt::RightButton) << true;
        QTest::newRow("right never drags") << int(Qt::RightButton) << int(Qt::RightButton) << false;
    }

    void dragButtons()
    {
        QFETCH(int, pressed);
        QFETCH(int, released);
        QFETCH(bool, dragging);
        BitmapInteractionWidget view;
        view.resize(200, 200);
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::red);
        view.SetImage(image);
        view.show();
        QTest::mousePress(&view, Qt::MouseButton(pressed), Qt::NoModifier, QPoint(50, 50));
        QTest::mouseRelease(&view, Qt::MouseButton(released), Qt::NoModifier, QPoint(50, 50));
        QCOMPARE(view.IsDragging(), dragging);
    }

    void dragPans()
    {
        BitmapInteractionWidget view;
        view.resize(200, 200);
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::red);
        view.SetImage(image);
        view.show();
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QMouseEvent move(QEvent::MouseMove, QPointF(80, 40), view.mapToGlobal(QPointF(80, 40)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
        QCOMPARE(view.PanOffset(), QPointF(30, -10));
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(80, 40));
        QMouseEvent after(QEvent::MouseMove, QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &after);
        QCOMPARE(view.PanOffset(), QPointF(30, -10));
        // A new image fits again.
        view.SetImage(image);
        QCOMPARE(view.PanOffset(), QPointF());
    }
};

QTEST_MAIN(TestBitmapInteractionWidget)
#include "tst_bitmapinteractionwidget.moc"
