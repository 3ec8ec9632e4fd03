// The macro panel: its buttons follow the current device's macros, a click
// sends the macro down the road its content calls for, and the manage and
// edit dialogs change the list only on OK, and only of the device they
// were opened on.

#include "dialogs/jobrun/MacroDock.h"
#include "dialogs/jobrun/MacroManageDialog.h"

#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FakeConnection.h"
#include "support/GCodeFakes.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace
{
// A G-code driver whose job road is recorded; the command-sequence road
// goes to the recording thread.
class MacroDriver : public WithRecordingThread<Protocol_GRBL>
{
public:
    // Notes the job with its two flags and reports it as started, so the caller sees a success
    // while nothing goes out on the link. The flags print as 0 or 1: a plain "G0" line sent as a
    // command is recorded as "G0\n 0 1".
    qint32 SendJob(const QByteArray& job, bool scrambled, bool asCommand) override
    {
        jobs.append(QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(job)).arg(scrambled).arg(asCommand));
        return Send_Started;
    }
    // The test flag can force the driver busy, but it cannot hide a busy state of the base class.
    bool IsBusy() override { return busy || WithRecordingThread<Protocol_GRBL>::IsBusy(); }
    // The reverse of the busy flag: the test can force a disconnect, but the base class must agree
    // before the driver counts as connected.
    bool IsConnected() override { return connected && WithRecordingThread<Protocol_GRBL>::IsConnected(); }

    QStringList jobs;
    bool busy = false;
    bool connected = true;
};

// Builds numbered macros whose label and content share the index, so a moved or mixed-up entry
// shows: Macros(2) gives M0 with "G0 X0\n" and M1 with "G0 X1\n".
QList<MacroEntry> Macros(int count)
{
    QList<MacroEntry> list;
    for (int i = 0; i < count; ++i)
        list.append({QStringLiteral("M%1").arg(i), QStringLiteral("G0 X%1\n").arg(i)});
    return list;
}

// Returns the grid cell as x = column, y = row. A widget that is not in the grid gives (-1, -1),
// which matches no expected cell.
QPoint Cell(MacroWidget& panel, QWidget* widget)
{
    int row = -1;
    int column = -1;
    int rs = 0;
    int cs = 0;
    const int at = panel.Grid()->indexOf(widget);
    if (at >= 0)
        panel.Grid()->getItemPosition(at, &row, &column, &rs, &cs);
    return QPoint(column, row);
}

QStringList Labels(const QList<QPushButton*>& buttons)
{
    QStringList labels;
    for (const QPushButton* b : buttons)
        labels.append(b->text());
    return labels;
}

// Opens the manage dialog and returns while it is still open, so the test can work in it. Gives
// null if no visible dialog is found, which callers check.
MacroManageDialog* OpenManage(MacroWidget& panel)
{
    panel.onManageClicked();
    // Closed ones wait for their deletion.
    for (MacroManageDialog* dialog : panel.findChildren<MacroManageDialog*>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

// Clicks the button and returns the edit dialog that is now visible. An accepted one may still be
// a child of the parent, so visibility tells the two apart.
MacroEditDialog* OpenEdit(QWidget* parent, QPushButton* button)
{
    button->click();
    const QList<MacroEditDialog*> open = parent->findChildren<MacroEditDialog*>();
    for (MacroEditDialog* d : open)
        if (d->isVisible())
            return d;
    return nullptr;
}

// Gives the OK button, both for clicking it and for checking whether it is enabled.
QPushButton* Ok(QDialog* dialog)
{
    return dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}
} // namespace

class TestMacros : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        device = std::make_unique<DeviceRecord>();
        device->guid = QStringLiteral("{first}");
        // A panel reads its macros from the current device, so this has to be set before a test
        // builds one.
        SetCurrentDevice(device.get());
    }
    // Runs after failed tests too, so no driver or preferences from a test's stack stay
    // registered. The current device is cleared before the record is deleted.
    void cleanup()
    {
        SetCurrentProtocol(nullptr);
        SetCurrentDevice(nullptr);
        SetAppPrefs(nullptr);
        device.reset();
    }

    void buttonsFollowTheDevice()
    {
        // The new record has no macros, so the panel starts with the hint in the first cell and no
        // buttons.
        MacroWidget panel;
        QVERIFY(panel.Buttons().isEmpty());
        QVERIFY(panel.HintLabel());
        QCOMPARE(panel.HintLabel()->text(), QStringLiteral("Click \"Manage\" to add custom macros."));
        QCOMPARE(Cell(panel, panel.HintLabel()), QPoint(0, 0));

        device->macros = Macros(1);
        // Assigning the list tells the panel nothing; the buttons change when they are refreshed.
        panel.RefreshButtons();
        QVERIFY(!panel.HintLabel());
        QCOMPARE(panel.Buttons().size(), 1);
        QCOMPARE(Cell(panel, panel.Buttons()[0]), QPoint(0, 0));

        device->macros = Macros(5);
        panel.RefreshButtons();
        // Three buttons make a row, so index i belongs in column i % 3 and row i / 3: index 2 is
        // at (2, 0) and index 4 at (1, 1).
        QCOMPARE(Cell(panel, panel.Buttons()[2]), QPoint(2, 0));
        QCOMPARE(Cell(panel, panel.Buttons()[3]), QPoint(0, 1)); // the fourth starts row 1
        QCOMPARE(Cell(panel, panel.Buttons()[4]), QPoint(1, 1));

        // 5 -> 2, relabelled from the new list.
        device->macros = {{QStringLiteral("Home"), QStringLiteral("$H\n")},
                          {QStringLiteral("Air"), QStringLiteral("M8\n")}};
        panel.RefreshButtons();
        QCOMPARE(Labels(panel.Buttons()), (QStringList{"Home", "Air"}));
        // Counts layout items, so a leftover button or hint that still took up a cell would show
        // here.
        QCOMPARE(panel.Grid()->count(), 2);

        device->macros.clear();
        panel.RefreshButtons();
        QVERIFY(panel.Buttons().isEmpty());
        // Emptying the list brings the hint back, although it was removed when the first macro
        // appeared.
        QVERIFY(panel.HintLabel());

        // Without a device nothing changes.
        SetCurrentDevice(nullptr);
        panel.RefreshButtons();
        QVERIFY(panel.HintLabel());
    }

    void dock()
    {
        MacroDock dock;
        QCOMPARE(dock.objectName(), QStringLiteral("Macros"));
        QCOMPARE(dock.windowTitle(), QStringLiteral("Macros"));
        QCOMPARE(dock.sizeHint(), QSize(320, 200));
        QCOMPARE(dock.allowedAreas(), Qt::AllDockWidgetAreas);
        QVERIFY(dock.features().testFlag(QDockWidget::DockWidgetClosable));
        QVERIFY(dock.features().testFlag(QDockWidget::DockWidgetFloatable));
        device->macros = Macros(2);
        // The dock passes the refresh on to its panel, which then shows the two macros assigned
        // after it was built.
        dock.Refresh();
        QCOMPARE(dock.Widget()->Buttons().size(), 2);
    }

    void sendRoads_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("jobs");
        QTest::addColumn<QStringList>("sequences");
        QTest::addColumn<QString>("log");
        QTest::newRow("job road") << "G0\n"
                                  << false << true << QStringList{"G0\n 0 1"} << QStringList{} << "";
        // A dollar sign on any line sends the whole macro down the sequence road, including the
        // lines without one.
        QTest::newRow("dollar anywhere") << "G0\n$H\n"
                                         << false << true << QStringList{} << QStringList{"G0\n$H\n"} << "";
        // The content has no line break, and the thread must receive it exactly as stored.
        QTest::newRow("homing") << "$H" << false << true << QStringList{} << QStringList{"$H"} << "";
        QTest::newRow("busy") << "G0\n"
                              << true << true << QStringList{} << QStringList{} << "Cannot send macro \"Go\"";
        QTest::newRow("disconnected")
            << "$H" << false << false << QStringList{} << QStringList{} << "Cannot send macro \"Go\"";
        // Driver and link are ready here; the empty content alone makes the send fail.
        QTest::newRow("empty") << "" << false << true << QStringList{} << QStringList{}
                               << "Cannot send macro \"Go\"";
    }
    void sendRoads()
    {
        QFETCH(QString, content);
        QFETCH(bool, busy);
        QFETCH(bool, connected);
        QFETCH(QStringList, jobs);
        QFETCH(QStringList, sequences);
        QFETCH(QString, log);
        FakeConnection link;
        MacroDriver driver;
        driver.SetDevice(device.get());
        driver.SetConnection(&link);
        // The device and the connection are set before Init, and Init must succeed before the
        // driver can take a macro.
        QVERIFY(driver.Init());
        SetCurrentProtocol(&driver);
        device->macros = {{QStringLiteral("Go"), content}};
        MacroWidget panel;
        // Set after Init and after the panel is built, so the driver starts up normally and the
        // state matters just for the click.
        driver.busy = busy;
        driver.connected = connected;
        // Must stand before the click. It also works as a check, because the test fails if the
        // announced message never arrives.
        if (!log.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, qPrintable(log));
        panel.Buttons()[0]->click();
        QCOMPARE(driver.jobs, jobs);
        QStringList seen;
        // The sequence is handled on another thread, so its request may arrive after the click
        // returns. Rows that expect none do not wait.
        if (!sequences.isEmpty())
            QTRY_VERIFY(!driver.Recorder()->Requests().isEmpty());
        for (const RecordingThread::Request& r : driver.Recorder()->Requests())
            seen.append(QString::fromLatin1(r.text));
        QCOMPARE(seen, sequences);
        // Unregisters the driver while it still exists; it is a local and is destroyed at the end
        // of this function.
        SetCurrentProtocol(nullptr);
    }

    void invalidIndexIsLogged()
    {
        FakeConnection link;
        MacroDriver driver;
        driver.SetDevice(device.get());
        driver.SetConnection(&link);
        QVERIFY(driver.Init());
        SetCurrentProtocol(&driver);
        device->macros = Macros(1);
        // One macro makes 0 the sole valid index, so 1 tests the upper bound and -1 the lower.
        QTest::ignoreMessage(QtDebugMsg, "Invalid macro index: 1");
        // SendMacro is static and finds the macro through the current device, so no panel is
        // needed.
        MacroWidget::SendMacro(1);
        QTest::ignoreMessage(QtDebugMsg, "Invalid macro index: -1");
        MacroWidget::SendMacro(-1);
        // A bad index is logged and nothing is sent, although the driver is ready.
        QVERIFY(driver.jobs.isEmpty());
        SetCurrentProtocol(nullptr);
    }

    void editDialog_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("storedLabel");
        QTest::addColumn<QString>("storedContent");
        // Blanks around the label are dropped, and content without a final line break gets one.
        QTest::newRow("trimmed") << " x "
                                 << "G0" << true << "x"
                                 << "G0\n";
        // Content that already ends in a line break must not get a second one.
        QTest::newRow("line break kept") << "Home"
                                         << "$H\n"
                                         << true << "Home"
                                         << "$H\n";
        // A macro may be empty as long as it has a label; its content is then stored as a single
        // line break.
        QTest::newRow("empty content") << "A"
                                       << "" << true << "A"
                                       << "\n";
        QTest::newRow("blank") << ""
                               << "G0" << false << ""
                               << "";
        // Spaces do not count as a label, so OK stays disabled as it does for no label at all.
        QTest::newRow("spaces only") << "   "
                                     << "G0" << false << ""
                                     << "";
    }
    void editDialog()
    {
        QFETCH(QString, label);
        QFETCH(QString, content);
        QFETCH(bool, ok);
        QFETCH(QString, storedLabel);
        QFETCH(QString, storedContent);
        // The braces matter: with round brackets, C++ would read this line as the declaration of a
        // function.
        MacroEditDialog fresh{MacroEntry()};
        QCOMPARE(fresh.windowTitle(), QStringLiteral("New Macro"));
        fresh.show();
        QVERIFY(!Ok(&fresh)->isEnabled()); // also right after opening
        QTest::keyClicks(fresh.LabelEdit(), label);
        fresh.ContentEdit()->setPlainText(content);
        QCOMPARE(Ok(&fresh)->isEnabled(), ok);
        // A refused label has nothing to store, so those rows end here.
        if (!ok)
            return;
        MacroEntry macro;
        fresh.GetMacro(macro);
        QCOMPARE(macro.label, storedLabel);
        QCOMPARE(macro.content, storedContent);

        // A filled entry gives the dialog its other title and an enabled OK from the start, and
        // its content appears unchanged.
        MacroEditDialog edit({QStringLiteral("Home"), QStringLiteral("$H\n")});
        QCOMPARE(edit.windowTitle(), QStringLiteral("Edit Macro"));
        edit.show();
        QVERIFY(Ok(&edit)->isEnabled());
        QCOMPARE(edit.ContentEdit()->toPlainText(), QStringLiteral("$H\n"));
    }

    void manageOkAndCancel_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancel keeps the macros") << false;
        QTest::newRow("OK stores the edits") << true;
    }
    void manageOkAndCancel()
    {
        QFETCH(bool, accept);
        device->macros = Macros(3);
        // A copy of the list, not a reference, so it still holds the old macros when the device's
        // list is replaced.
        const QList<MacroEntry> before = device->macros;
        MacroWidget panel;
        panel.show();
        MacroManageDialog* dialog = OpenManage(panel);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->List()->count(), 3);
        // The list shows the label, while the content travels with the item as user data, so it
        // moves along when rows are reordered.
        QCOMPARE(dialog->List()->item(1)->data(Qt::UserRole).toString(), QStringLiteral("G0 X1\n"));

        // Add one.
        MacroEditDialog* add = OpenEdit(dialog, dialog->AddButton());
        QVERIFY(add);
        QTest::keyClicks(add->LabelEdit(), QStringLiteral(" Air "));
        add->ContentEdit()->setPlainText(QStringLiteral("M8"));
        Ok(add)->click();
        QCOMPARE(dialog->List()->count(), 4);
        // The new macro goes to the end and is selected: row 3 of 4, which is why Down is off and
        // Up is on.
        QCOMPARE(dialog->List()->currentRow(), 3);
        QVERIFY(!dialog->DownButton()->isEnabled());
        QVERIFY(dialog->UpButton()->isEnabled());
        // Move it to the top.
        for (int i = 0; i < 3; ++i)
            dialog->UpButton()->click();
        // The selection follows the moved row, so three clicks take the same macro from row 3 to
        // row 0.
        QCOMPARE(dialog->List()->currentRow(), 0);
        QVERIFY(!dialog->UpButton()->isEnabled());
        // Edit the second row.
        dialog->List()->setCurrentRow(1);
        // The order is now Air, M0, M1, M2, so row 1 is M0. Its label changes to "Zero" and its
        // content stays "G0 X0\n".
        MacroEditDialog* edit = OpenEdit(dialog, dialog->EditButton());
        QVERIFY(edit);
        edit->LabelEdit()->selectAll();
        QTest::keyClicks(edit->LabelEdit(), QStringLiteral("Zero"));
        Ok(edit)->click();
        // Delete the last.
        dialog->List()->setCurrentRow(3);
        // Row 3 is M2 by now, which leaves Air, Zero and M1.
        dialog->DeleteButton()->click();

        QList<MacroEntry> edited;
        dialog->GetMacros(edited);
        QStringList labels;
        for (const MacroEntry& m : edited)
            labels.append(m.label + QLatin1Char('=') + m.content);
        // " Air " lost its blanks and "M8" gained a line break on the way through the edit dialog.
        QCOMPARE(labels, (QStringList{"Air=M8\n", "Zero=G0 X0\n", "M1=G0 X1\n"}));

        QDialogButtonBox* box = dialog->findChild<QDialogButtonBox*>();
        (accept ? box->button(QDialogButtonBox::Ok) : box->button(QDialogButtonBox::Cancel))->click();
        QStringList stored;
        for (const MacroEntry& m : device->macros)
            stored.append(m.label + QLatin1Char('=') + m.content);
        if (accept)
        {
            // OK must store the list and rebuild the panel's buttons by itself; the test does not
            // refresh the panel.
            QCOMPARE(stored, labels);
            QCOMPARE(Labels(panel.Buttons()), (QStringList{"Air", "Zero", "M1"}));
        }
        else
        {
            // Checked first, because the loop below indexes the device's list by the old length.
            QCOMPARE(device->macros.size(), before.size());
            for (qsizetype i = 0; i < before.size(); ++i)
                QCOMPARE(device->macros[i].label, before[i].label);
            QCOMPARE(panel.Buttons().size(), 3);
        }
    }

    void moveAtTheEnds()
    {
        MacroManageDialog dialog(Macros(1));
        dialog.show();
        dialog.List()->setCurrentRow(0);
        // A single row is both first and last, so neither direction is open.
        QVERIFY(!dialog.UpButton()->isEnabled());
        QVERIFY(!dialog.DownButton()->isEnabled());
        // A move past the ends does nothing.
        dialog.MoveMacro(0, 1);
        dialog.MoveMacro(-1, 0);
        QCOMPARE(dialog.GetMacroAt(0).label, QStringLiteral("M0"));
    }

    // The manage dialog stays tied to the device it was opened on. The first half switches the
    // current device while that one stays in the device list; the second half also takes it out of
    // the list.
    void deviceSwitchWhileManaging()
    {
        AppPrefs prefs;
        SetAppPrefs(&prefs);
        DeviceRecord second;
        second.guid = QStringLiteral("{second}");
        second.macros = {{QStringLiteral("Other"), QStringLiteral("M5\n")}};
        prefs.DeviceList = {device.get(), &second};
        device->macros = Macros(1);
        MacroWidget panel;
        panel.show();
        MacroManageDialog* dialog = OpenManage(panel);
        QVERIFY(dialog);
        // Adds a row directly, without the edit dialog, since what matters here is where the
        // result goes.
        dialog->AddListItem({QStringLiteral("New"), QStringLiteral("G1\n")});
        SetCurrentDevice(&second);
        Ok(dialog)->click();
        // The result went to the device the dialog was opened on.
        QCOMPARE(second.macros.size(), 1);
        QCOMPARE(second.macros[0].label, QStringLiteral("Other"));
        QCOMPARE(device->macros.size(), 2);
        QCOMPARE(device->macros[1].label, QStringLiteral("New"));

        // Opened on the second, which then leaves the list: dropped.
        dialog = OpenManage(panel);
        QVERIFY(dialog);
        dialog->AddListItem({QStringLiteral("Lost"), QStringLiteral("G1\n")});
        // The second record leaves the list but still exists on the stack, so its macros can be
        // checked afterwards.
        prefs.DeviceList = {device.get()};
        SetCurrentDevice(device.get());
        QTest::ignoreMessage(QtDebugMsg, "Macros dropped: their device is gone");
        Ok(dialog)->click();
        // Neither record changed: the edits were not stored in the removed device, nor in the one
        // that is current now.
        QCOMPARE(second.macros.size(), 1);
        QCOMPARE(device->macros.size(), 2);
        // The list holds plain pointers to records that the test owns, so it is emptied and the
        // preferences are unregistered before they go out of scope.
        prefs.DeviceList.clear();
        SetAppPrefs(nullptr);
    }

private:
    // Owns the first device. The current-device global gets just a raw pointer to it, so the
    // record must live until cleanup has cleared that.
    std::unique_ptr<DeviceRecord> device;
};

QTEST_MAIN(TestMacros)
#include "tst_macros.moc"
