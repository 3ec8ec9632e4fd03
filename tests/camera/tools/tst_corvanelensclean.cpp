// The Corvane lens-cleaning wizards: what each way through the pages sends
// to the device, closing included, and the link watch of the first wizard.

#include "CoreGui/foundation/BuiltInResources.h"
#include "camera/tools/CorvaneLensCleanWizard.h"
#include "camera/tools/CorvaneLensCleanWizard2.h"
#include "support/FakeConnection.h"
#include "support/camera/FakeCorvaneDriver.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

namespace
{
// Sent on the way from page 0 to page 1: the move to X250 Y150 followed by the same two lines as
// kLower.
const QByteArray kFirst("G0X250Y150\nG0Z-10\nG28.3Z0\n");
const QByteArray kRaise("G0Z60\nG28.3Z50\n");
const QByteArray kLower("G0Z-10\nG28.3Z0\n");
// kRaise followed by a move to X0 Y300, sent by the Finish button.
const QByteArray kFinish("G0Z60\nG28.3Z50\nG0X0Y300\n");

// The same arrangement as a real session: open link, driver on it, driver set as current protocol.
// The destructor takes the global pointer back before the driver member goes.
struct Rig
{
    Rig()
    {
        link.open = true;
        driver.SetConnection(&link);
        SetCurrentProtocol(&driver);
    }
    ~Rig() { SetCurrentProtocol(nullptr); }

    FakeConnection link;
    FakeCorvaneDriver driver;
    CorvaneWindow window;
};

// Continue up to page `id`; the sends on the way are dropped.
void GoTo(Rig& rig, QWizard& wizard, int id)
{
    // Relies on page ids that rise by one and on a Next that is allowed. If a page refused to be
    // left, the current id would stay the same and this loop would not end.
    while (wizard.currentId() < id)
        wizard.next();
    // Clearing after the walk means that a later check sees only what the tested action itself
    // sends.
    rig.driver.jobs.clear();
}
} // namespace

// Each wizard test compares the driver's whole job list, so an extra send fails as surely as a
// missing one. GoTo() drops the sends of the way there first.
class TestCorvaneLensClean : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterBuiltInResources(); }

    void form()
    {
        Rig rig;
        CorvaneLensCleanWizard wizard;
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Corvane 2 Lens Clean Wizard"));
        QCOMPARE(wizard.pageIds().size(), 12);
        QCOMPARE(wizard.buttonText(QWizard::NextButton), QStringLiteral("Continue"));
        QCOMPARE(wizard.size(), QSize(970, 560));
        QCOMPARE(wizard.page(1)->objectName(), QStringLiteral("wp_Page_02"));
        QCOMPARE(wizard.page(11)->objectName(), QStringLiteral("wp_Page_12"));
        // The pages that send G-code carry their own page id as stepId, so moving a page in the
        // order without changing its step is caught here. The loop after this one checks that the
        // other six pages are of another class.
        for (int id : {0, 2, 3, 9, 10, 11})
            QCOMPARE(qobject_cast<CorvaneClean_SendGCode*>(wizard.page(id))->stepId, id);
        for (int id : {1, 4, 5, 6, 7, 8})
            QVERIFY(!qobject_cast<CorvaneClean_SendGCode*>(wizard.page(id)));
        // Every page's picture is there (the last page has none).
        for (int id = 0; id < 11; ++id)
        {
            bool picture = false;
            // One label with a picture is enough for the page to pass.
            for (QLabel* label : wizard.page(id)->findChildren<QLabel*>())
                picture = picture || !label->pixmap().isNull();
            QVERIFY2(picture, qPrintable(wizard.page(id)->objectName()));
        }
    }

    void continueAndBack()
    {
        Rig rig;
        CorvaneLensCleanWizard wizard;
        wizard.show();
        wizard.next();
        QCOMPARE(wizard.currentId(), 1);
        QCOMPARE(rig.driver.jobs, QList<QByteArray>{kFirst});
        GoTo(rig, wizard, 3);
        wizard.back();
        // Going back from page 3 to page 2 lowers again. The list is not cleared afterwards, so
        // the next check sees this entry and the kRaise from going forward once more.
        QCOMPARE(rig.driver.jobs, QList<QByteArray>{kLower});
        QCOMPARE(wizard.currentId(), 2);
        wizard.next();
        QCOMPARE(wizard.currentId(), 3);
        QCOMPARE(rig.driver.jobs, (QList<QByteArray>{kLower, kRaise}));
        // Back from 2 to 1 and from 1 to 0 moves nothing.
        wizard.back();
        // Drops the kLower that the step from 3 to 2 has just sent, leaving the list empty for the
        // two steps that follow.
        rig.driver.jobs.clear();
        wizard.back();
        wizard.back();
        QCOMPARE(wizard.currentId(), 0);
        QVERIFY(rig.driver.jobs.isEmpty());
    }

    void finish()
    {
        Rig rig;
        CorvaneLensCleanWizard wizard;
        wizard.show();
        GoTo(rig, wizard, 11);
        wizard.button(QWizard::FinishButton)->click();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        // Only kFinish is sent. The jobs that closing by reject() sends must not follow an
        // accepted finish.
        QCOMPARE(rig.driver.jobs, QList<QByteArray>{kFinish});
    }

    void closing_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::newRow("page 0") << 0 << QList<QByteArray>{};
        // The rows sit on both sides of the two places where the answer changes: nothing up to
        // page 2, kLower from page 3, and a kRaise before the kLower from page 10.
        QTest::newRow("page 2") << 2 << QList<QByteArray>{};
        QTest::newRow("page 3") << 3 << QList<QByteArray>{kLower};
        QTest::newRow("page 9") << 9 << QList<QByteArray>{kLower};
        QTest::newRow("page 10") << 10 << QList<QByteArray>{kRaise, kLower};
        QTest::newRow("page 11") << 11 << QList<QByteArray>{kRaise, kLower};
    }
    void closing()
    {
        QFETCH(int, page);
        QFETCH(QList<QByteArray>, sent);
        Rig rig;
        CorvaneLensCleanWizard wizard;
        wizard.show();
        GoTo(rig, wizard, page);
        // GoTo() has dropped the jobs of the pages passed, so the list holds what closing sends
        // from this page.
        wizard.reject();
        QCOMPARE(rig.driver.jobs, sent);
    }

    void linkWatch()
    {
        Rig rig;
        CorvaneLensCleanWizard wizard;
        // Closed at first: the first tick disables Continue.
        rig.link.open = false;
        wizard.show();
        wizard.CheckConnection();
        QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
        rig.link.open = true;
        wizard.CheckConnection();
        QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
        rig.link.open = false;
        wizard.CheckConnection();
        QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
        rig.link.open = true;
        wizard.CheckConnection();
        QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
        // A driver without a connection must count as a closed link, not only a link that reports
        // itself closed.
        rig.driver.connection = nullptr;
        wizard.CheckConnection();
        QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
        // The real timer does the same within a tick or two.
        rig.driver.connection = &rig.link;
        // CheckConnection() is not called here. The macro keeps the event loop running while it
        // polls, so the wizard's own timer can fire, and it gives up after two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(wizard.button(QWizard::NextButton)->isEnabled(), 2000);
    }

    void secondWizardSendsNothing()
    {
        Rig rig;
        // The link stays closed throughout, and yet Continue must be enabled on each page: this
        // wizard has no link watch.
        rig.link.open = false;
        CorvaneLensCleanWizard2 wizard;
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Corvane 2 Lens Clean Wizard (Gen 2)"));
        QCOMPARE(wizard.pageIds().size(), 5);
        wizard.show();
        // Four steps lead from page 0 to page 4, the last of the five.
        for (int id = 0; id < 4; ++id)
        {
            QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
            wizard.next();
        }
        wizard.back();
        wizard.next();
        wizard.button(QWizard::FinishButton)->click();
        // A second instance is left from the middle, on page 2. The two checks below then cover
        // finishing, going back and closing together.
        CorvaneLensCleanWizard2 closed;
        closed.show();
        closed.next();
        closed.next();
        closed.reject();
        QVERIFY(rig.driver.jobs.isEmpty());
        QVERIFY(rig.driver.commands.isEmpty());
    }
};

QTEST_MAIN(TestCorvaneLensClean)
#include "tst_corvanelensclean.moc"
