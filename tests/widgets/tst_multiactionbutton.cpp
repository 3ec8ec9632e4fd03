#include "widgets/MultiActionButton.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace
{
QIcon SolidIcon(const QColor& colour)
{
    QPixmap pixmap(128, 128);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Watches for the button's action menu while the button runs it modally:
// notes its actions, then picks `pick` (or closes it when null).
class MenuWatcher : public QObject
{
public:
    explicit MenuWatcher(QAction* pickAction = nullptr) : pick(pickAction)
    {
        connect(&timer, &QTimer::timeout, this, &MenuWatcher::Poll);
        timer.start(5);
    }

    void Poll()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        timer.stop();
        seen = true;
        actions = menu->actions();
        shownAt = menu->pos();
        if (pick)
        {
            menu->setActiveAction(pick);
            QTest::keyClick(menu, Qt::Key_Return);
        }
        else
        {
            menu->close();
        }
    }

    QTimer timer;
    QAction* pick = nullptr;
    bool seen = false;
    QList<QAction*> actions;
    QPoint shownAt;
};

struct Fixture
{
    QWidget window;
    MultiActionButton* button = nullptr;
    QAction* first = nullptr;
    QAction* second = nullptr;

    Fixture()
    {
        window.resize(200, 200);
        button = new MultiActionButton(&window);
        button->setFixedSize(32, 32);
        button->move(50, 50);
        first = new QAction(SolidIcon(Qt::red), QStringLiteral("First"), &window);
        first->setToolTip(QStringLiteral("first tip"));
        second = new QAction(SolidIcon(Qt::blue), QStringLiteral("Second"), &window);
        second->setCheckable(true);
        second->setToolTip(QStringLiteral("second tip"));
        button->AddAction(first);
        button->AddAction(second);
        button->AddAction(first); // listed once
        button->SetCurrentAction(first);
        window.show();
    }
};
} // namespace

class TestMultiActionButton : public QObject
{
    Q_OBJECT

private slots:
    void clickPlaces_data();
    void clickPlaces();
    void holdOpensTheMenu();
    void pickingFromTheMenu();
    void followsTheCurrentAction();
    void iconCarriesTheCornerMark();
};

void TestMultiActionButton::clickPlaces_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("menu");
    QTest::newRow("lower right corner opens the menu") << QPoint(30, 30) << true;
    QTest::newRow("upper left triggers") << QPoint(10, 10) << false;
    // x + y = 48 is the corner's edge, which still triggers.
    QTest::newRow("on the edge triggers") << QPoint(24, 24) << false;
    QTest::newRow("just past the edge") << QPoint(25, 24) << true;
}

void TestMultiActionButton::clickPlaces()
{
    QFETCH(QPoint, at);
    QFETCH(bool, menu);
    Fixture f;
    QSignalSpy triggered(f.first, &QAction::triggered);
    MenuWatcher watcher;
    QTest::mouseClick(f.button, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(watcher.seen, menu);
    QCOMPARE(triggered.count(), menu ? 0 : 1);
    if (menu)
    {
        QCOMPARE(watcher.actions, (QList<QAction*>{f.first, f.second}));
        // Below the button, at its left edge.
        const QPoint bottomLeft = f.button->mapToGlobal(QPoint(0, 32));
        QCOMPARE(watcher.shownAt, bottomLeft);
    }
}

void TestMultiActionButton::holdOpensTheMenu()
{
    Fixture f;
    QSignalSpy triggered(f.first, &QAction::triggered);
    {
        MenuWatcher watcher;
        QTest::mousePress(f.button, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.seen, 2000);
        QTest::mouseRelease(f.button, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        QVERIFY(!f.button->isDown());
    }
    // A short click is an ordinary click.
    MenuWatcher watcher;
    QTest::mousePress(f.button, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QTest::mouseRelease(f.button, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8), 50);
    QTest::qWait(350);
    QVERIFY(!watcher.seen);
    QCOMPARE(triggered.count(), 1);
}

void TestMultiActionButton::pickingFromTheMenu()
{
    Fixture f;
    const qint64 iconKey = f.button->icon().cacheKey();
    {
        // The current action picked again changes nothing.
        MenuWatcher watcher(f.first);
        f.button->ShowActionMenu();
        QVERIFY(watcher.seen);
        QCOMPARE(f.button->CurrentAction(), f.first);
        QCOMPARE(f.button->icon().cacheKey(), iconKey);
    }
    QSignalSpy secondTriggered(f.second, &QAction::triggered);
    MenuWatcher watcher(f.second);
    f.button->ShowActionMenu();
    QVERIFY(watcher.seen);
    QCOMPARE(f.button->CurrentAction(), f.second);
    // The picked action itself ran through the menu.
    QCOMPARE(secondTriggered.count(), 1);
    QCOMPARE(f.button->toolTip(), QStringLiteral("second tip"));
    QVERIFY(f.button->isCheckable());
}

void TestMultiActionButton::followsTheCurrentAction()
{
    Fixture f;
    QCOMPARE(f.button->toolTip(), QStringLiteral("first tip"));
    QVERIFY(!f.button->isCheckable());
    f.first->setEnabled(false);
    QVERIFY(!f.button->isEnabled());
    f.first->setEnabled(true);
    QVERIFY(f.button->isEnabled());

    f.second->setChecked(true);
    f.button->SetCurrentAction(f.second);
    QVERIFY(f.button->isChecked());
    f.second->setChecked(false);
    QVERIFY(!f.button->isChecked());
    // The previous action no longer drives the button.
    f.first->setEnabled(false);
    QVERIFY(f.button->isEnabled());
    // An action that is not listed is refused.
    QAction stranger(QStringLiteral("Stranger"));
    f.button->SetCurrentAction(&stranger);
    QCOMPARE(f.button->CurrentAction(), f.second);
}

void TestMultiActionButton::iconCarriesTheCornerMark()
{
    Fixture f;
    const QImage image = f.button->icon().pixmap(QSize(128, 128)).toImage();
    QCOMPARE(image.size(), QSize(128, 128));
    // Outside the triangle (64,128)-(128,128)-(128,64): the action's red.
    QCOMPARE(image.pixelColor(20, 20), QColor(Qt::red));
    QCOMPARE(image.pixelColor(120, 70), QColor(Qt::red));
    // Inside: cyan (0, 192, 192) at alpha 192 over red.
    const QColor marked = image.pixelColor(120, 120);
    const auto blend = [](int over, int under) { return (over * 192 + under * 63) / 255; };
    QVERIFY2(std::abs(marked.red() - blend(0, 255)) <= 2, qPrintable(marked.name()));
    QVERIFY2(std::abs(marked.green() - blend(192, 0)) <= 2, qPrintable(marked.name()));
    QVERIFY2(std::abs(marked.blue() - blend(192, 0)) <= 2, qPrintable(marked.name()));
}

QTEST_MAIN(TestMultiActionButton)
#include "tst_multiactionbutton.moc"
