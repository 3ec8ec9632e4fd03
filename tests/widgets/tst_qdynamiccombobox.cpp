// The combo box that lets its owner refill the list before it opens.

#include "widgets/QDynamicComboBox.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QtTest>

class TestQDynamicComboBox : public QObject
{
    Q_OBJECT

private slots:
    void theRefilledListIsTheOneShown()
    {
        QDynamicComboBox box;
        box.addItems({"old"});
        // Both start values are ones the checks below reject, so a handler that never runs fails
        // the test.
        int countWhenAnnounced = -1;
        bool openWhenAnnounced = true;
        // Runs inside showPopup(), while the list is still closed: it notes the one old item, then
        // swaps in three, and the view must open with those three.
        QObject::connect(&box, &QDynamicComboBox::popupShown, &box,
                         [&]
                         {
                             countWhenAnnounced = box.count();
                             openWhenAnnounced = box.view()->isVisible();
                             box.clear();
                             box.addItems({"a", "b", "c"});
                         });
        QSignalSpy shown(&box, &QDynamicComboBox::popupShown);
        box.show();
        box.showPopup();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(countWhenAnnounced, 1);
        QVERIFY(!openWhenAnnounced);
        QVERIFY(box.view()->isVisible());
        QCOMPARE(box.view()->model()->rowCount(), 3);
        box.hidePopup();
        // Closing the list must not announce it again, so the count stays at one.
        QCOMPARE(shown.count(), 1);
    }
};

QTEST_MAIN(TestQDynamicComboBox)
#include "tst_qdynamiccombobox.moc"
