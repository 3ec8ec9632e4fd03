// The device list dialog on in-memory preferences, the first-device prompt
// and the window's device box.

#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "dialogs/devicesetup/DevicesDialog.h"
#include "dialogs/devicesetup/InitialDeviceDialog.h"
#include "dialogs/devicesetup/NewDeviceWizard.h"
#include "dialogs/devicesetup/NewDeviceWizardForm.h"
#include "dialogs/devicesetup/QDeviceComboBox.h"
#include "dialogs/bundle/BundleImportDialog.h"
#include "support/BoxRecorder.h"
#include "support/BundleImportWatch.h"
#include "support/DeviceListFakes.h"
#include "support/Python.h"
#include "support/WidgetFakes.h"

#include <QAction>
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace DeviceListFakes;

namespace
{
// Reads the visible rows from top to bottom, each as the two-line text the user sees. Records of
// unknown types get no row, so this list can be shorter than dialog.Devices().
QStringList Rows(const DevicesDialog& dialog)
{
    QStringList rows;
    QListWidget* list = dialog.Form()->lvDevices;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// Reduces records to their names, so the preferences' list and the dialog's list can be compared
// by content and order. The entries must not be null.
QStringList Names(const QList<DeviceRecord*>& devices)
{
    QStringList names;
    for (const DeviceRecord* d : devices)
        names << d->displayName;
    return names;
}

// The row counts visible entries, not positions in Devices(); the two differ as soon as a record
// has no row. Edit, Remove, Make Default and Export stay disabled until a row is selected.
void SelectRow(DevicesDialog& dialog, int row)
{
    dialog.Form()->lvDevices->setCurrentRow(row);
}

// Writes an opaque red picture with its size in the file name. The full opacity matters: icons()
// finds the picture's edges by looking for alpha above zero. The path is valid only while the
// directory object lives.
QString SavePng(const QTemporaryDir& dir, int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("icon_%1x%2.png").arg(w).arg(h));
    image.save(path);
    return path;
}

// The runners are static, so a lambda set by one test would outlive it and keep references to that
// test's dead locals. A destructor clears them even when a failed QCOMPARE returns early. The
// discovery and bridge runners are not covered; returnGoesToOk() clears those itself.
struct ResetSeams
{
    ~ResetSeams()
    {
        DevicesDialog::wizardRunner = {};
        DevicesDialog::textPrompt = {};
        DevicesDialog::menuRunner = {};
    }
};
} // namespace

// Qt Test runs each private slot as a test, and a slot named x_data supplies the rows that x reads
// with QFETCH. The tests fill ScopedPrefs first and build the dialog after it, because the rows
// come from the preferences at construction. Edits then stay in the dialog's own list, seen
// through Devices(), until accept() puts them into the preferences; import is the exception and
// changes both at once.
class TestDevicesDialog : public QObject
{
    Q_OBJECT

    // OK writes the preferences: a settings folder of the test's own.
    QTemporaryDir settings;
    // The folder in force before the tests, put back by cleanupTestCase().
    QString previousSettings;

private slots:
    // Runs once before the other slots. If the temporary directory is not valid, QVERIFY fails
    // here and Qt Test runs none of the tests, so no OK is pressed with the user's own settings
    // folder in force.
    void initTestCase()
    {
        RegisterTypes();
        QVERIFY(settings.isValid());
        previousSettings = SettingsFolder();
        SetSettingsFolder(settings.path());
    }
    void cleanupTestCase() { SetSettingsFolder(previousSettings); }

    // With no devices the dialog offers to import preferences and disables the buttons that need a
    // device; one device hides the offer, and a selection enables Edit.
    void emptyPreferences()
    {
        ScopedPrefs scoped;
        DevicesDialog dialog;
        QCOMPARE(dialog.Form()->lvDevices->count(), 0);
        // The dialog is never shown, so isVisible() would be false for every child. isVisibleTo()
        // tells whether the button would appear if the dialog did.
        QVERIFY(dialog.Form()->pbImportPrefs->isVisibleTo(&dialog));
        for (QPushButton* b : {dialog.Form()->pbEdit, dialog.Form()->pbMakeDefault, dialog.Form()->pbRemove,
                               dialog.Form()->pbExport})
            QVERIFY(!b->isEnabled());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Devices"));
        QCOMPARE(dialog.size(), QSize(562, 562));

        // The record goes in before the second dialog is built, since that dialog takes its rows
        // from the preferences as it is constructed.
        scoped.prefs.DeviceList.append(Record("Zeta", "Shop"));
        DevicesDialog again;
        QVERIFY(!again.Form()->pbImportPrefs->isVisibleTo(&again));
        SelectRow(again, 0);
        QVERIFY(again.Form()->pbEdit->isEnabled());
    }

    // A record whose type or connection kind is unknown gets no row but stays in the list, so the
    // dialog does not lose devices it cannot show.
    void rowsAndUnknownDevices()
    {
        ScopedPrefs scoped;
        scoped.prefs.DeviceList = {Record("Zeta", "Shop"), Record("Nonesuch", "Ghost"),
                                   Record("DspType", "Big")};
        scoped.prefs.DeviceList[2]->connectionKind = 99; // no such kind
        scoped.prefs.DeviceList.append(Record("JCZFiber", "Marker", kUsb));
        // The default index counts all records, hidden ones included. Index 3 is Marker, which is
        // only the second visible row, and the star must land there.
        scoped.prefs.DefaultDevice = 3;
        DevicesDialog dialog;
        QCOMPARE(Rows(dialog), (QStringList{"Shop\nZeta | GCode", "*Marker\nJCZFiber | Galvo"}));
        QCOMPARE(dialog.Devices().size(), 4);
        QVERIFY(dialog.Form()->pbImportPrefs->isHidden());
    }

    // Make Default moves the star in the rows; the stored index follows on OK, here from 0 to 2.
    void makeDefaultThenOk()
    {
        ScopedPrefs scoped;
        EventSpy spy;
        DeviceWindow window;
        scoped.prefs.DeviceList = {Record("Zeta", "a"), Record("Zeta", "b"), Record("Zeta", "c")};
        scoped.prefs.DefaultDevice = 0;
        // The driver and the current device both use record b, so OK has to make the driver
        // release it and clear the current device, although b itself was not edited.
        window.driverDevice = scoped.prefs.DeviceList.at(1);
        SetCurrentDevice(window.driverDevice);
        DevicesDialog dialog;
        SelectRow(dialog, 2);
        dialog.Form()->pbMakeDefault->click();
        QCOMPARE(Rows(dialog).at(0), QStringLiteral("a\nZeta | GCode"));
        QCOMPARE(Rows(dialog).at(2), QStringLiteral("*c\nZeta | GCode"));
        dialog.accept();
        QCOMPARE(scoped.prefs.DefaultDevice, 2);
        QCOMPARE(Names(scoped.prefs.DeviceList), (QStringList{"a", "b", "c"}));
        // OK sends exactly these two events, in this order. import() expects the same pair and
        // cancelChangesNothing() expects none.
        QCOMPARE(spy.types, (QList<int>{1003, 1019}));
        // The driver let go while its records were still the preferences'.
        QCOMPARE(window.releases, 1);
        QVERIFY(window.releasedWhileListed);
        QCOMPARE(GetCurrentDevice(), nullptr);
    }

    // OK puts the list on the disk at once, as the preferences file with
    // its previous content kept beside it; Cancel writes nothing.
    void okWritesThePreferences_data()
    {
        // Column names and types must match the QFETCH calls in the test of the same name, or the
        // row fails at run time.
        QTest::addColumn<bool>("ok");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void okWritesThePreferences()
    {
        QFETCH(bool, ok);
        const QString path = PrefsFilePath();
        // Earlier tests press OK in the same folder and may leave files behind. Without the
        // removal the cancel row could find an old file and fail.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".old"));
        ScopedPrefs scoped;
        scoped.prefs.DeviceList = {Record("Zeta", "a")};
        DevicesDialog dialog;
        // One device is added and the original removed, so a file that names only "added" proves
        // that both edits were written.
        dialog.AddDevice(Record("Zeta", "added"));
        SelectRow(dialog, 0);
        dialog.Form()->pbRemove->click();
        if (ok)
            dialog.accept();
        else
            dialog.reject();
        // One check serves both rows: the file must exist after OK and must be absent after
        // Cancel.
        QCOMPARE(QFile::exists(path), ok);
        if (!ok)
            return;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray out;
        QString error;
        // Python's JSON parser reads the file, so the check does not rely on the application's own
        // reader accepting what its writer made.
        QVERIFY2(
            RunPython(QStringLiteral(
                          "import json,sys\n"
                          "print(' '.join(d['DisplayName'] for d in json.load(sys.stdin)['DeviceList']))"),
                      file.readAll(), out, error),
            qPrintable(error));
        QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("added"));
        // The name with .new must not remain beside the finished file once accept() has returned.
        QVERIFY(!QFile::exists(path + QStringLiteral(".new")));
    }

    // What OK stores as the default: the starred device's index, -1 when the starred device was
    // removed, or the old value when no row had a star to begin with.
    void defaultIndexOnCommit_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("removeStarred");
        QTest::addColumn<int>("after");
        QTest::newRow("starred device removed") << 1 << true << -1;
        QTest::newRow("starred kept") << 1 << false << 1;
        QTest::newRow("none starred: -1 kept") << -1 << false << -1;
        // Index 9 matches none of the three records, so no row gets a star. With nothing removed
        // the value is stored back as it was, not clamped or reset to -1.
        QTest::newRow("none starred: out of range kept") << 9 << false << 9;
    }
    void defaultIndexOnCommit()
    {
        QFETCH(int, stored);
        QFETCH(bool, removeStarred);
        QFETCH(int, after);
        ScopedPrefs scoped;
        scoped.prefs.DeviceList = {Record("Zeta", "a"), Record("Zeta", "b"), Record("Zeta", "c")};
        scoped.prefs.DefaultDevice = stored;
        DevicesDialog dialog;
        if (removeStarred)
        {
            SelectRow(dialog, 1);
            dialog.Form()->pbRemove->click();
            // None of the names contains a star, so any star in the joined text would be the
            // default mark. Removing the default must not pass the mark to a neighbour.
            QVERIFY(!Rows(dialog).join(' ').contains('*'));
        }
        dialog.accept();
        QCOMPARE(scoped.prefs.DefaultDevice, after);
    }

    // The first line adds the address only for the TCP kind; the second names the homing state
    // only for a type that lets the user choose it.
    void summaryLines_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("TCP, homing choosable and off")
            << "HomeChoice" << int(kTcp) << "HomeChoice - Ethernet/TCP : 10.0.0.9"
            << "600mm x 400mm, origin at rear right, auto-home disabled";
        QTest::newRow("serial, homing fixed") << "Locked" << int(kSerial) << "Locked - Serial/USB"
                                              << "600mm x 400mm, origin at rear right";
    }
    void summaryLines()
    {
        QFETCH(QString, type);
        QFETCH(int, kind);
        QFETCH(QString, first);
        QFETCH(QString, second);
        ScopedPrefs scoped;
        DeviceRecord* d = Record(type, "Shop", kind);
        // The fractions are cut off, not rounded: 600.7 must appear as 600mm, where rounding would
        // give 601. Both mirror flags together put the origin at rear right.
        d->width = 600.7f;
        d->height = 400.2f;
        d->mirrorX = true;
        d->mirrorY = true;
        d->homeOnStartup = false;
        // The address is set for both rows of data, so the serial row also proves that it is left
        // out there.
        d->info = QStringLiteral("10.0.0.9");
        scoped.prefs.DeviceList = {d};
        DevicesDialog dialog;
        SelectRow(dialog, 0);
        QCOMPARE(dialog.Form()->lblSummary->text(), first);
        QCOMPARE(dialog.Form()->lblSummary2->text(), second);
    }

    // One side out of range is enough to refuse a picture: 100x300 fails on its width and 1025x200
    // on its width too. Both limits, 128 and 1024, are themselves accepted.
    void icons_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QString>("box");
        QTest::newRow("too small") << 100 << 300
                                   << "critical | Load Icon | Icon size must be at least 128x128 pixels.";
        QTest::newRow("too large")
            << 1025 << 200 << "critical | Load Icon | Icon size must be smaller than 1024x1024 pixels.";
        QTest::newRow("largest") << 1024 << 1024 << "";
        QTest::newRow("tall") << 200 << 400 << "";
        QTest::newRow("smallest") << 128 << 128 << "";
    }
    // A refused file gives one box and changes neither the device nor the last import path. An
    // accepted one is centred on a transparent square and kept in the device's settings as Base64
    // PNG text.
    void icons()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QString, box);
        QTemporaryDir dir;
        ScopedPrefs scoped;
        scoped.prefs.DeviceList = {Record("Zeta", "Shop")};
        BoxRecorder boxes;
        ScriptedFileDialog files;
        // The answer is queued before on_setIcon() opens the file dialog, so the test never waits
        // for a user.
        files.Reply({SavePng(dir, w, h)});
        DevicesDialog dialog;
        SelectRow(dialog, 0);
        dialog.on_setIcon();
        QCOMPARE(files.requests.size(), 1);
        QCOMPARE(files.requests.first().caption, QStringLiteral("Load Icon"));
        QCOMPARE(files.requests.first().filters, QStringList{"PNG Files (*.png)"});
        QString stored;
        const bool has = dialog.Devices().first()->GetSettingString(QLatin1StringView("DeviceIcon"), stored);
        if (!box.isEmpty())
        {
            QCOMPARE(boxes.boxes, QStringList{box});
            QVERIFY(!has);
            QCOMPARE(scoped.prefs.LastImportPath, QString());
            return;
        }
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(has);
        QCOMPARE(scoped.prefs.LastImportPath, dir.path());
        const QImage icon = QImage::fromData(QByteArray::fromBase64(stored.toLatin1()), "PNG");
        // The longer side sets the square. For 200x400 the icon is 400x400 and the picture starts
        // at column (400 - 200) / 2 = 100.
        const int side = qMax(w, h);
        QCOMPARE(icon.size(), QSize(side, side));
        // Walks the middle row from the left to the first pixel that is not fully transparent. It
        // stays -1 for an empty icon, which fails the check below, as the expected margin is never
        // negative.
        int firstOpaque = -1;
        for (int x = 0; x < icon.width() && firstOpaque < 0; ++x)
        {
            if (qAlpha(icon.pixel(x, side / 2)) > 0)
                firstOpaque = x;
        }
        QCOMPARE(firstOpaque, (side - w) / 2);
        // The corner is transparent only where padding was added, so square pictures must be
        // opaque there.
        QCOMPARE(qAlpha(icon.pixel(0, 0)) == 0, w != h);
    }

    // The suffix passes the file filter but the content is no picture, so loading must end in an
    // error box.
    void brokenIconFile()
    {
        QTemporaryDir dir;
        ScopedPrefs scoped;
        scoped.prefs.DeviceList = {Record("Zeta", "Shop")};
        QFile bad(dir.filePath("bad.png"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a png");
        // Closing flushes the text to the disk before the dialog reads the file.
        bad.close();
        BoxRecorder boxes;
        ScriptedFileDialog files;
        files.Reply({bad.fileName()});
        DevicesDialog dialog;
        SelectRow(dialog, 0);
        dialog.on_setIcon();
        QCOMPARE(boxes.boxes, QStringList{"critical | Load Icon | Failure loading icon file!"});
    }

    // Sorting by name is case-sensitive, so "B" comes before "a". Equal names keep their earlier
    // order: the Zeta "a" stood before the Alpha "a" and still does afterwards.
    void orderByName()
    {
        ScopedPrefs scoped;
        DeviceRecord* first = Record("Zeta", "a");
        DeviceRecord* second = Record("Alpha", "a");
        scoped.prefs.DeviceList = {Record("Zeta", "b"), first, Record("Zeta", "B"), second};
        DevicesDialog dialog;
        dialog.on_orderByName();
        QCOMPARE(Names(dialog.Devices()), (QStringList{"B", "a", "a", "b"}));
        QCOMPARE(dialog.Devices().at(1)->typeName, QStringLiteral("Zeta"));
        QCOMPARE(dialog.Devices().at(2)->typeName, QStringLiteral("Alpha"));
        dialog.on_orderByType();
        QCOMPARE(dialog.Devices().first()->typeName, QStringLiteral("Alpha"));
        QCOMPARE(Rows(dialog).first(), QStringLiteral("a\nAlpha | GCode"));
    }

    void dragReorder()
    {
        ScopedPrefs scoped;
        scoped.prefs.DeviceList = {Record("Zeta", "a"), Record("Nonesuch", "ghost"), Record("Zeta", "b"),
                                   Record("Zeta", "c")};
        DevicesDialog dialog;
        QAbstractItemModel* model = dialog.Form()->lvDevices->model();
        // The target of moveRow() is the row to insert before, counted prior to the move. With
        // three visible rows, 3 means the end, so a, b, c becomes b, c, a, as a drag would do.
        QVERIFY(model->moveRow(QModelIndex(), 0, QModelIndex(), 3));
        // The ghost has no row to take a position from, so it goes behind the visible devices
        // instead of being dropped.
        QCOMPARE(Names(dialog.Devices()), (QStringList{"b", "c", "a", "ghost"}));
        dialog.accept();
        QCOMPARE(Names(scoped.prefs.DeviceList), (QStringList{"b", "c", "a", "ghost"}));
    }

    // Duplicate opens the wizard with the copied device and a changed name. The accepted copy goes
    // to the end of the list, not next to its original, and gets a GUID of its own.
    void duplicate()
    {
        ResetSeams reset;
        ScopedPrefs scoped;
        scoped.prefs.DeviceList = {Record("Zeta", "Laser"), Record("Zeta", "Other")};
        const QString original = scoped.prefs.DeviceList.first()->guid;
        QString shownName;
        // Takes the place of running the wizard modally: it drives the pages in code, and its
        // return value tells the dialog whether to keep the result.
        DevicesDialog::wizardRunner = [&](NewDeviceWizard& wizard)
        {
            wizard.show();
            wizard.next(); // page 0 to the name page
            shownName = wizard.Form()->leDevName->text();
            wizard.accept();
            return int(QDialog::Accepted);
        };
        DevicesDialog dialog;
        SelectRow(dialog, 0);
        dialog.on_duplicate();
        QCOMPARE(shownName, QStringLiteral("Laser (Duplicate)"));
        QCOMPARE(Names(dialog.Devices()), (QStringList{"Laser", "Other", "Laser (Duplicate)"}));
        const QString copy = dialog.Devices().last()->guid;
        QVERIFY(!copy.isEmpty());
        QVERIFY(copy != original);

        // A rejected wizard must add nothing, so the count stays at 3.
        DevicesDialog::wizardRunner = [](NewDeviceWizard&) { return int(QDialog::Rejected); };
        dialog.on_duplicate();
        QCOMPARE(dialog.Devices().size(), 3);
    }

    // Walks the wizard twice, first to create a device and then to edit one, and checks what each
    // leaves in the list.
    void createManuallyAndEdit()
    {
        ResetSeams reset;
        ScopedPrefs scoped;
        scoped.prefs.DeviceList = {Record("Locked", "Old")};
        DevicesDialog::wizardRunner = [](NewDeviceWizard& wizard)
        {
            wizard.show();
            // A failed QVERIFY executes a plain return, which does not compile in a lambda that
            // returns int. The inner lambda returns void; a failure there is recorded, but the
            // walk goes on.
            [&] { QVERIFY(wizard.Form()->lwDevices->count() > 0); }();
            // The type is found by its text because its row depends on which types are registered
            // and on their order.
            for (int i = 0; i < wizard.Form()->lwDevices->count(); ++i)
            {
                if (wizard.Form()->lwDevices->item(i)->text() == QLatin1String("Locked"))
                    wizard.Form()->lwDevices->setCurrentRow(i);
            }
            wizard.next();
            wizard.Form()->leDevName->setText(QStringLiteral("New one"));
            wizard.Form()->sbSizeX->setValue(300);
            wizard.Form()->sbSizeY->setValue(200);
            wizard.next();
            wizard.next();
            wizard.accept();
            return int(QDialog::Accepted);
        };
        DevicesDialog dialog;
        dialog.Form()->pbAddNew->click();
        QCOMPARE(Names(dialog.Devices()), (QStringList{"Old", "New one"}));
        DeviceRecord* added = dialog.Devices().last();
        // The type's creation defaults: homing off, Z on, finish at 12, 34.
        QVERIFY(!added->homeOnStartup);
        // The call's result says whether the setting exists and z receives its value, so both are
        // tested. Starting from false keeps a missing setting from passing as on.
        bool z = false;
        QVERIFY(added->GetSettingBool(QLatin1StringView("EnableZ"), z) && z);
        float fx = 0;
        QVERIFY(added->GetSettingFloat(QLatin1StringView("UserFinishX"), fx));
        QCOMPARE(fx, 12.0f);
        // Adding a device leaves no selection, so the edit below has to select its row first.
        QVERIFY(dialog.Form()->lvDevices->selectedItems().isEmpty());

        // Edit overwrites in place and keeps the GUID of the same type.
        const QString guid = dialog.Devices().first()->guid;
        // When editing, the wizard already has the device's type, so one step leads to the name
        // page without choosing a row.
        DevicesDialog::wizardRunner = [](NewDeviceWizard& wizard)
        {
            wizard.show();
            wizard.next();
            wizard.Form()->leDevName->setText(QStringLiteral("Renamed"));
            wizard.accept();
            return int(QDialog::Accepted);
        };
        SelectRow(dialog, 0);
        // click() does nothing on a disabled button, so this works only because a row was selected
        // just before.
        dialog.Form()->pbEdit->click();
        QCOMPARE(dialog.Devices().first()->displayName, QStringLiteral("Renamed"));
        QCOMPARE(dialog.Devices().first()->guid, guid);
        QCOMPARE(Rows(dialog).first(), QStringLiteral("Renamed\nLocked | GCode"));
    }

    // Return goes to OK after a button of the list was used or while one has
    // the focus: it never presses that button (again).
    void returnGoesToOk_data()
    {
        // The button column holds object names, which the test looks up with findChild(). The rows
        // with clickFirst use the button before pressing Return; the others only give it the
        // focus.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("clickFirst");
        QTest::newRow("after Create Manually") << "pbAddNew" << true;
        QTest::newRow("after Find My Laser") << "pbAuto" << true;
        QTest::newRow("after Kerfwerks Bridge") << "pbBridge" << true;
        QTest::newRow("on Edit") << "pbEdit" << false;
        QTest::newRow("on Remove") << "pbRemove" << false;
        QTest::newRow("on Make Default") << "pbMakeDefault" << false;
    }
    void returnGoesToOk()
    {
        QFETCH(QString, button);
        QFETCH(bool, clickFirst);
        ResetSeams reset;
        // ResetSeams leaves these two runners alone. They hold a reference to the local run
        // counter and must be cleared when the test ends, also after a failed check.
        auto resetRunners = qScopeGuard(
            []
            {
                DevicesDialog::discoveryRunner = {};
                DevicesDialog::bridgeRunner = {};
            });
        ScopedPrefs scoped;
        scoped.prefs.DeviceList = {Record("Zeta", "a"), Record("Zeta", "b")};
        scoped.prefs.DefaultDevice = 0;
        int runs = 0;
        // The three runners only count their calls and report that nothing was chosen, so the list
        // stays as it was and the dialog stays open.
        DevicesDialog::wizardRunner = [&](NewDeviceWizard&)
        {
            ++runs;
            return int(QDialog::Rejected);
        };
        DevicesDialog::discoveryRunner = [&](QWidget*, DiscoveredDevice&)
        {
            ++runs;
            return false;
        };
        DevicesDialog::bridgeRunner = [&](QWidget*, FoundDevice&)
        {
            ++runs;
            return false;
        };
        DevicesDialog dialog;
        dialog.show();
        dialog.activateWindow();
        // QApplication::focusWidget() follows the active window, so the focus checks mean nothing
        // until the dialog is active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Edit, Remove and Make Default need a selection before they can take the focus. Row 1 is
        // not the default, so a wrongly pressed Make Default would change the index from 0 to 1.
        SelectRow(dialog, 1);
        auto* pressed = dialog.findChild<QPushButton*>(button);
        QVERIFY(pressed);
        if (clickFirst)
        {
            // A real mouse click also moves the focus to the button, which click() would not do,
            // and Return is then sent to that focused button.
            QTest::mouseClick(pressed, Qt::LeftButton, {}, pressed->rect().center());
            QCOMPARE(runs, 1);
        }
        else
            pressed->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), pressed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // A second press by Return would make this 2 after a click, or 1 where the button only had
        // the focus.
        QCOMPARE(runs, clickFirst ? 1 : 0);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(Names(scoped.prefs.DeviceList), (QStringList{"a", "b"}));
        QCOMPARE(scoped.prefs.DefaultDevice, 0);
    }

    void cancelChangesNothing()
    {
        ScopedPrefs scoped;
        EventSpy spy;
        scoped.prefs.DeviceList = {Record("Zeta", "a"), Record("Zeta", "b")};
        // Copies the pointers, not the records. The later comparison therefore proves that the
        // preferences still hold the very same objects, not equal copies.
        const QList<DeviceRecord*> before = scoped.prefs.DeviceList;
        {
            // The dialog is destroyed before the checks, so they also cover what its destructor
            // does with records that were removed from its list.
            DevicesDialog dialog;
            SelectRow(dialog, 0);
            dialog.Form()->pbRemove->click();
            // After the first removal b has moved up to row 0.
            SelectRow(dialog, 0);
            dialog.Form()->pbRemove->click();
            QCOMPARE(dialog.Devices().size(), 0);
            dialog.reject();
        }
        QCOMPARE(scoped.prefs.DeviceList, before);
        QCOMPARE(Names(scoped.prefs.DeviceList), (QStringList{"a", "b"}));
        QVERIFY(spy.types.isEmpty());
    }

    // An empty name is refused with a warning and the old one stays; a valid name shows at once
    // and the row keeps its default star.
    void rename()
    {
        ResetSeams reset;
        ScopedPrefs scoped;
        scoped.prefs.DeviceList = {Record("Zeta", "a")};
        scoped.prefs.DefaultDevice = 0;
        BoxRecorder boxes;
        QString answer;
        // The text goes in as the current name and comes out as the answer. A wrong title, label
        // or starting text acts like a cancelled prompt, so the checks below fail. The answer is
        // captured by reference and can change between calls.
        DevicesDialog::textPrompt = [&](QWidget*, const QString& title, const QString& label, QString& text)
        {
            if (title != QLatin1String("Rename Device") || label != QLatin1String("Device Name") ||
                text != "a")
                return false;
            text = answer;
            return true;
        };
        DevicesDialog dialog;
        SelectRow(dialog, 0);
        answer = QString();
        dialog.on_rename();
        QCOMPARE(boxes.boxes, QStringList{"warning | Rename Device | Device name cannot be empty."});
        QCOMPARE(dialog.Devices().first()->displayName, QStringLiteral("a"));
        answer = QStringLiteral("Shop");
        dialog.on_rename();
        QCOMPARE(Rows(dialog).first(), QStringLiteral("*Shop\nZeta | GCode"));
    }

    // The menu depends on the device and the list: Remove Icon appears only with a stored icon,
    // and the sort actions come with a second device.
    void contextMenu()
    {
        ResetSeams reset;
        ScopedPrefs scoped;
        scoped.prefs.DeviceList = {Record("Zeta", "a")};
        QList<QAction*> shown;
        DevicesDialog::menuRunner = [&](const QList<QAction*>& actions, const QPoint&) { shown = actions; };
        {
            // The first dialog ends before the preferences change; a new one is then built from
            // the changed list.
            DevicesDialog dialog;
            SelectRow(dialog, 0);
            dialog.on_lvDevices_customContextMenuRequested(QPoint(5, 5));
            QCOMPARE(shown, (QList<QAction*>{dialog.actDuplicate, dialog.actSetIcon, dialog.actRename}));
        }
        // The text "x" is no picture. The menu goes by the presence of the setting, not by whether
        // it can be decoded.
        scoped.prefs.DeviceList.first()->SetSettingString(QLatin1StringView("DeviceIcon"),
                                                          QStringLiteral("x"));
        scoped.prefs.DeviceList.append(Record("Zeta", "b"));
        DevicesDialog dialog;
        SelectRow(dialog, 0);
        dialog.on_lvDevices_customContextMenuRequested(QPoint(5, 5));
        // The null entry separates the device's own actions from the two that sort the whole list.
        QCOMPARE(shown, (QList<QAction*>{dialog.actDuplicate, dialog.actSetIcon, dialog.actRename,
                                         dialog.actRemoveIcon, nullptr, dialog.actOrderByName,
                                         dialog.actOrderByType}));
        dialog.actRemoveIcon->trigger();
        QVERIFY(!dialog.Devices().first()->settings.contains(QStringLiteral("DeviceIcon")));
    }

    // The suffix decides the path, whatever its case: .kwzip and .kwvendor go to the bundle
    // import, .kwdev is read as a profile. The two bytes "PK" are no complete bundle, so those
    // rows expect a warning and an unchanged list.
    void import_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("bundle");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("boxes");
        const QByteArray one =
            R"({"DeviceList": [{"Name": "Zeta", "Type": "Serial", "DisplayName": "Imp"}]})";
        QTest::newRow("profile") << "a.kwdev" << one << false << QStringList{"Mine", "Imp"} << QStringList{};
        QTest::newRow("capital KWZIP is a bundle")
            << "b.KWZIP" << QByteArray("PK") << true << QStringList{"Mine"} << QStringList{"warning | Bundle Import | This file is not a bundle, or it was made by an unsupported version."};
        QTest::newRow("vendor bundle")
            << "c.kwvendor" << QByteArray("PK") << true << QStringList{"Mine"} << QStringList{"warning | Bundle Import | This file is not a bundle, or it was made by an unsupported version."};
        QTest::newRow("profile without devices")
            << "d.kwdev" << QByteArray(R"({"DeviceList": []})") << false << QStringList{"Mine"}
            << QStringList{"warning | Load Device Profile | No devices were imported from d.kwdev."};
    }
    void import()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, bundle);
        QFETCH(QStringList, names);
        QFETCH(QStringList, boxes);
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        ScopedPrefs scoped;
        EventSpy spy;
        scoped.prefs.DeviceList = {Record("Zeta", "Mine")};
        BoxRecorder recorder;
        ScriptedFileDialog files;
        files.Reply({file.fileName()});
        // Records the path and the devices-only flag of each bundle import, so the test can tell
        // which path the file took. A profile must leave both lists empty.
        BundleImportWatch bundles;
        DevicesDialog dialog;
        dialog.Form()->pbImport->click();
        QCOMPARE(files.requests.first().caption, QStringLiteral("Load Device Profile"));
        QCOMPARE(files.requests.first().filters, QStringList{"Device Profile (*.kwdev *.kwzip *.kwvendor)"});
        QCOMPARE(bundles.paths, bundle ? QStringList{file.fileName()} : QStringList());
        QCOMPARE(bundles.devicesOnly, bundle ? QList<bool>{true} : QList<bool>());
        // Import does not wait for OK: the preferences and the dialog's list both hold the new
        // device, behind the existing one, as soon as the click returns.
        QCOMPARE(Names(scoped.prefs.DeviceList), names);
        QCOMPARE(Names(dialog.Devices()), names);
        QCOMPARE(recorder.boxes, boxes);
        // The same two events are expected in every row, also where nothing was imported.
        QCOMPARE(spy.types, (QList<int>{1003, 1019}));
    }

    // The width is fixed, while the height is only a minimum, since the wrapped message may need
    // more room with other fonts.
    void initialPrompt()
    {
        InitialDeviceDialog prompt;
        QCOMPARE(prompt.windowTitle(), QStringLiteral("Device Setup Required"));
        QCOMPARE(prompt.width(), 483);
        QVERIFY(prompt.height() >= 205);
        // The whole message fits: the label is as tall as its wrapped text.
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        QLabel* label = prompt.Form()->lblMsg;
        // heightForWidth() gives the height the wrapped text needs at the label's present width. A
        // smaller label would cut off the last lines.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
        const QString message = prompt.Form()->lblMsg->text();
        QVERIFY2(message.contains(QLatin1String("Kerfwerks requires that you set up")), qPrintable(message));
        QVERIFY(message.contains(QLatin1String("font-size:14pt")));
        // A remaining %1 would mean that the message was shown without its argument filled in.
        QVERIFY(!message.contains(QLatin1String("%1")));
        QCOMPARE(prompt.Form()->pbQuit->text(), QStringLiteral("Quit Kerfwerks"));
        QCOMPARE(prompt.Form()->pbNoDevice->text(),
                 QStringLiteral("I don't have a device yet\nCreate a dummy machine"));
    }

    // The result tells the caller which way out was taken: 0 to go back, 1 for no device, 2 to
    // quit. Escape counts as going back.
    void initialPromptResults_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("go back") << "pbGoBack" << 0;
        QTest::newRow("no device") << "pbNoDevice" << 1;
        QTest::newRow("quit") << "pbQuit" << 2;
        QTest::newRow("escape") << "" << 0;
    }
    void initialPromptResults()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        InitialDeviceDialog prompt;
        prompt.show();
        // No way out gives 7, so an expected 0 must come from closing the prompt and cannot be the
        // value a new dialog starts with.
        prompt.setResult(7);
        if (button.isEmpty())
            QTest::keyClick(&prompt, Qt::Key_Escape);
        else
            prompt.findChild<QPushButton*>(button)->click();
        QCOMPARE(prompt.result(), result);
        QVERIFY(!prompt.isVisible());
    }

    // The order of choice is the record just imported, then the current device, then the stored
    // index, and last the final entry of the box.
    void selector_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("currentRecord"); // index into the list, -1 none
        QTest::addColumn<int>("imported");
        QTest::addColumn<int>("data");
        QTest::newRow("stored index") << 2 << -1 << -1 << 2;
        QTest::newRow("current record beats stored") << 2 << 0 << -1 << 0;
        QTest::newRow("just imported beats both") << 2 << 3 << 0 << 0;
        // Index 1 exists in the list but is the record of unknown type, which has no entry in the
        // box. The choice falls to the last entry, whose data is 3.
        QTest::newRow("unknown stored gives the last") << 1 << -1 << -1 << 3;
        QTest::newRow("nothing gives the last") << -1 << -1 << -1 << 3;
    }
    // Each entry carries its index in the preferences' list as data, because skipped records shift
    // the positions: entry 1 is "c", which has index 2 in the list.
    void selector()
    {
        QFETCH(int, stored);
        QFETCH(int, currentRecord);
        QFETCH(int, imported);
        QFETCH(int, data);
        ScopedPrefs scoped;
        DeviceWindow window;
        scoped.prefs.DeviceList = {Record("Zeta", "a"), Record("Nonesuch", "ghost"), Record("Zeta", "c"),
                                   Record("Alpha", "d")};
        scoped.prefs.CurrentDeviceIndex = stored;
        // The current and imported records are set before UpdateDeviceList(), which makes the
        // choice while it fills the box.
        if (currentRecord >= 0)
            SetCurrentDevice(scoped.prefs.DeviceList.at(currentRecord));
        if (imported >= 0)
            window.imported = scoped.prefs.DeviceList.at(imported);
        QDeviceComboBox box;
        box.UpdateDeviceList();
        QCOMPARE(box.count(), 3);
        QCOMPARE(box.itemData(0).toInt(), 0);
        QCOMPARE(box.itemData(1).toInt(), 2);
        QCOMPARE(box.itemText(1), QStringLiteral("c"));
        QCOMPARE(box.currentData().toInt(), data);
        QCOMPARE(box.toolTip(), QString());
    }

    void emptySelector()
    {
        ScopedPrefs scoped;
        QDeviceComboBox box;
        // An old entry shows that updating clears the box first, even when there is nothing to put
        // in. The tool tip then tells the user what to do; with devices present it is empty.
        box.addItem(QStringLiteral("stale"));
        box.UpdateDeviceList();
        QCOMPARE(box.count(), 0);
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.toolTip(), QStringLiteral("No active devices - click the Devices button to configure"));
    }
};

QTEST_MAIN(TestDevicesDialog)
#include "tst_devicesdialog.moc"
