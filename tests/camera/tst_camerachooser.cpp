// The camera selection help offscreen: its form, the size text, what each
// camera model sees and how high it must sit, the first show's sizes, a
// size of 0, and the product page a double-click opens.

#include "CoreGui/settings/DeviceRecord.h"
#include "camera/calibration/CameraChooser.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

namespace
{
// Takes the links the desktop would open.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    // Qt looks the handler method up by its name, so "open" has to match a slot of this class.
    // Renaming the slot still compiles, but the links would no longer arrive here.
    LinkRecorder()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    // The handlers are global to the process and hold a plain pointer to this object, so both
    // schemes must be released before it goes away.
    ~LinkRecorder() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Builds a fresh dialog per test and keeps shortcuts to its child widgets. The dialog owns them,
// and a pointer is null if the form's object name changes, which would crash the tests that use it
// unchecked.
struct Chooser
{
    Chooser()
    {
        width = dialog.findChild<QSpinBox*>("sbWidth");
        height = dialog.findChild<QSpinBox*>("sbHeight");
        table = dialog.findChild<QTreeWidget*>("twTable");
        size = dialog.findChild<QLabel*>("lblPageSize");
    }
    // Searches the top-level rows by the text of column 0 and returns the first match, or null
    // while the table is empty or lacks that model.
    QTreeWidgetItem* Row(const QString& name) const
    {
        for (int i = 0; i < table->topLevelItemCount(); ++i)
            if (table->topLevelItem(i)->text(0) == name)
                return table->topLevelItem(i);
        return nullptr;
    }
    CameraChooser dialog;
    QSpinBox* width = nullptr;
    QSpinBox* height = nullptr;
    QTreeWidget* table = nullptr;
    QLabel* size = nullptr;
};
} // namespace

class TestCameraChooser : public QObject
{
    Q_OBJECT

private slots:
    void theForm()
    {
        Chooser c;
        QCOMPARE(c.dialog.objectName(), QStringLiteral("CameraChooser"));
        QCOMPARE(c.dialog.windowTitle(), QStringLiteral("Camera Selection Help"));
        QCOMPARE(c.dialog.size(), QSize(606, 437));
        QVERIFY(!c.dialog.windowIcon().isNull());
        // Both boxes share one set of limits. The minimum of 0 matters, since it lets a user reach
        // the sizes without a ratio tested below.
        for (QSpinBox* box : {c.width, c.height})
        {
            QCOMPARE(box->minimum(), 0);
            QCOMPARE(box->maximum(), 5000);
            QCOMPARE(box->singleStep(), 10);
            QCOMPARE(box->suffix(), QStringLiteral("mm"));
        }
        // This is the text the form starts with. It has no aspect ratio part, because no size has
        // been entered yet.
        QCOMPARE(c.size->text(), QStringLiteral("(24\" x 16\")"));
        QCOMPARE(c.table->columnCount(), 4);
        const QTreeWidgetItem* header = c.table->headerItem();
        QCOMPARE(header->text(0), QStringLiteral("Camera"));
        QCOMPARE(header->text(1), QStringLiteral("Aspect"));
        QCOMPARE(header->text(2), QStringLiteral("Camera sees"));
        QCOMPARE(header->text(3), QStringLiteral("Minimum mounting height"));
        QVERIFY(c.table->alternatingRowColors());
        QVERIFY(c.dialog.findChild<QLabel*>("label_2")->text().contains("Double-click an entry above"));
        QCOMPARE(c.dialog.findChild<QDialogButtonBox*>("buttonBox")->standardButtons(), QDialogButtonBox::Ok);
    }

    // The camera's picture must cover the whole work area, so the tighter side decides. For 600 x
    // 400 at 4:3, a width of 600 gives a height of 450, which is enough. For 400 x 400, a width of
    // 400 would give only 300, so the height decides and the width grows to 533.
    void whatEachCameraSees_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("aspect");
        QTest::addColumn<QString>("sees");
        QTest::addColumn<QString>("mounting");
        // 600 / 0.825 = 727.27 mm = 28.633 in; 400 x 4 / 3 = 533.3.
        QTest::newRow("600 x 400, Varn - 1") << 600 << 400 << "(23.6\" x 15.7\") - Aspect ratio: 1.500"
                                             << "Varn - 1"
                                             << "1.333"
                                             << "600 mm x 450 mm"
                                             << "727 mm / 28.63\"";
        // The inches come from the unrounded height: 533.33 / 0.825 = 646.46 mm = 25.45 in, while
        // the rounded 646 mm would give 25.43.
        QTest::newRow("400 x 400, Varn - 1") << 400 << 400 << "(15.7\" x 15.7\") - Aspect ratio: 1.000"
                                             << "Varn - 1"
                                             << "1.333"
                                             << "533 mm x 400 mm"
                                             << "646 mm / 25.45\"";
        // 16:9 wider than the machine: 400 x 16 / 9 = 711.1 mm, / 1.5 = 474.1 mm.
        QTest::newRow("600 x 400, Tolle - 1") << 600 << 400 << "(23.6\" x 15.7\") - Aspect ratio: 1.500"
                                              << "Tolle - 1"
                                              << "1.778"
                                              << "711 mm x 400 mm"
                                              << "474 mm / 18.66\"";
        // The width decides again: 1300 x 3 / 4 = 975, which covers 900.
        QTest::newRow("1300 x 900, Ketto - 2") << 1300 << 900 << "(51.2\" x 35.4\") - Aspect ratio: 1.444"
                                               << "Ketto - 2"
                                               << "1.333"
                                               << "1300 mm x 975 mm"
                                               << "619 mm / 24.37\"";
    }
    void whatEachCameraSees()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QString, sizeText);
        QFETCH(QString, model);
        QFETCH(QString, aspect);
        QFETCH(QString, sees);
        QFETCH(QString, mounting);
        // The dialog is not shown here, so the table and the text have to follow from the spin
        // boxes' changes alone.
        Chooser c;
        c.width->setValue(w);
        c.height->setValue(h);
        QCOMPARE(c.size->text(), sizeText);
        // The row count does not depend on the size; a camera that must hang high is still listed.
        QCOMPARE(c.table->topLevelItemCount(), 10);
        const QTreeWidgetItem* row = c.Row(model);
        // Row() returns null for an unknown model, so this check has to come before the texts are
        // read.
        QVERIFY(row);
        QCOMPARE(row->text(1), aspect);
        QCOMPARE(row->text(2), sees);
        QCOMPARE(row->text(3), mounting);
    }

    void aSizeOf0HasNoRatioAndNoRows_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QString>("sizeText");
        // The sides are still converted, 600 / 25.4 = 23.6, but a dash replaces the ratio, which
        // would otherwise divide by 0.
        QTest::newRow("height 0") << 600 << 0 << "(23.6\" x 0.0\") - Aspect ratio: -";
        QTest::newRow("width 0") << 0 << 400 << "(0.0\" x 15.7\") - Aspect ratio: -";
    }
    void aSizeOf0HasNoRatioAndNoRows()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QString, sizeText);
        Chooser c;
        // Filling the table first shows that a 0 clears existing rows. Starting from the empty
        // table, the last check would pass even if nothing happened.
        c.width->setValue(300);
        c.height->setValue(300);
        QCOMPARE(c.table->topLevelItemCount(), 10);
        c.width->setValue(w);
        c.height->setValue(h);
        QCOMPARE(c.size->text(), sizeText);
        QCOMPARE(c.table->topLevelItemCount(), 0);
    }

    void theFirstShowTakesTheDevicesWorkArea()
    {
        // The dialog keeps a plain pointer to the record, so the record is declared first and
        // outlives it.
        DeviceRecord device;
        device.width = 600.9f;
        device.height = 400.2f;
        Chooser c;
        c.dialog.device = &device;
        QCOMPARE(c.table->topLevelItemCount(), 0);
        c.dialog.show();
        // The device's fractions are cut off, not rounded: 600.9 becomes 600, where rounding would
        // give 601.
        QCOMPARE(c.width->value(), 600);
        QCOMPARE(c.height->value(), 400);
        QCOMPARE(c.table->topLevelItemCount(), 10);
        // The user's sizes stay through a second show.
        c.width->setValue(700);
        c.dialog.hide();
        c.dialog.show();
        // 700 instead of the device's 600 shows that the device is read on the first show only.
        QCOMPARE(c.width->value(), 700);
        QCOMPARE(c.height->value(), 400);
    }

    void withoutADeviceTheTableStaysEmpty()
    {
        Chooser c;
        c.dialog.show();
        QCOMPARE(c.width->value(), 0);
        QCOMPARE(c.height->value(), 0);
        QCOMPARE(c.table->topLevelItemCount(), 0);
        // Nothing has changed the boxes from 0, so the form's starting text stays and is not
        // replaced by one for 0 x 0.
        QCOMPARE(c.size->text(), QStringLiteral("(24\" x 16\")"));
    }

    void doubleClickOpensTheProductPage()
    {
        LinkRecorder links;
        Chooser c;
        c.dialog.show();
        // No device is set, so the sizes must be typed in to get rows to click on.
        c.width->setValue(600);
        c.height->setValue(400);
        // Row rectangles are only dependable once the window is up and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&c.dialog));
        // A double click as the view sees it: press and release, then the
        // second press.
        const auto doubleClick = [&](QPoint at)
        {
            // The view remembers the row pressed last and reports a double click only if it hits
            // that same row, so the single click must come first. Both go to the viewport, whose
            // coordinates visualItemRect() uses.
            QTest::mouseClick(c.table->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(c.table->viewport(), Qt::LeftButton, {}, at);
        };
        QTreeWidgetItem* item = c.Row("Varn - 1");
        const QRect rect = c.table->visualItemRect(item);
        doubleClick(rect.center());
        // Comparing the whole list also proves that one double click opens exactly one link.
        QCOMPARE(links.opened, QList<QUrl>{QUrl("https://kerfwerks.com/cameras/varn-1")});
        // A second row with another address shows that the link belongs to the row clicked and is
        // not a fixed one.
        doubleClick(c.table->visualItemRect(c.table->topLevelItem(0)).center());
        QCOMPARE(links.opened.last(), QUrl("https://kerfwerks.com/cameras/varn-2"));
        // Below the rows nothing opens.
        doubleClick(QPoint(rect.center().x(), c.table->viewport()->height() - 3));
        // The point lies 3 pixels above the viewport's lower edge, so this relies on the ten rows
        // ending before it at the form's size.
        QCOMPARE(links.opened.size(), 2);
    }
};

// Both Q_OBJECT classes live in this source file, so the moc include after this line must stay or
// they will not link.
QTEST_MAIN(TestCameraChooser)
#include "tst_camerachooser.moc"
