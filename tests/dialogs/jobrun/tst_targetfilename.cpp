// The controller file name prompt: the proposal cut and selected, the
// overwrite box, the byte form's Latin-1 names, and the check that keeps
// refused upload names from OK.

#include "dialogs/jobrun/GetTargetFilenameDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace
{
// Runs `act` on the next modal dialog once it is shown.
void OnNextDialog(const std::function<void(GetTargetFilenameDialog*)>& act)
{
    // A zero timer fires once an event loop runs, which here is the loop of the modal dialog. It
    // therefore has to be queued before the call that opens the dialog and blocks.
    QTimer::singleShot(0,
                       [act]
                       {
                           auto* dialog =
                               qobject_cast<GetTargetFilenameDialog*>(QApplication::activeModalWidget());
                           if (!dialog)
                           {
                               // No matching dialog is active yet, so the same action is queued
                               // again and retried on the next pass of the event loop.
                               OnNextDialog(act);
                               return;
                           }
                           act(dialog);
                       });
}

QLineEdit* Edit(QDialog* d)
{
    return d->findChild<QLineEdit*>(QStringLiteral("leEdit"));
}
QCheckBox* Box(QDialog* d)
{
    return d->findChild<QCheckBox*>(QStringLiteral("defaultOverwrite"));
}
QPushButton* Button(QDialog* d, QDialogButtonBox::StandardButton which)
{
    return d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(which);
}
} // namespace

// The first and last tests drive a dialog object directly through Setup(). The others call the
// blocking GetTargetFilename() and AskName(), with the user's part queued through OnNextDialog().
class TestTargetFilename : public QObject
{
    Q_OBJECT

private slots:
    void setup()
    {
        GetTargetFilenameDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        // The 8 is the length limit, so the twelve-letter proposal is cut to ABCDEFGH. The first
        // flag ticks the overwrite box, and the second, being false, locks it and gives it the
        // tooltip checked below.
        dialog.Setup(QStringLiteral("Enter a name for the target file"), QStringLiteral("Filename: "),
                     QStringLiteral("ABCDEFGHIJKL"), 8, true, false);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Enter a name for the target file"));
        QCOMPARE(Edit(&dialog)->text(), QStringLiteral("ABCDEFGH"));
        QCOMPARE(Edit(&dialog)->selectedText(), QStringLiteral("ABCDEFGH"));
        QVERIFY(Box(&dialog)->isChecked());
        QVERIFY(!Box(&dialog)->isEnabled());
        QCOMPARE(Box(&dialog)->toolTip(),
                 QStringLiteral("Kerfwerks can't check existing files in your machine's memory."));
        QCOMPARE(dialog.EnteredName(), QStringLiteral("ABCDEFGH"));
        QCOMPARE(dialog.EnteredBytes(), QByteArray("ABCDEFGH"));

        GetTargetFilenameDialog checkable;
        // Both flags are swapped here: the box starts unticked, can be changed and needs no
        // explaining tooltip.
        checkable.Setup(QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("JOB"), 16, false, true);
        QVERIFY(Box(&checkable)->isEnabled());
        QVERIFY(!Box(&checkable)->isChecked());
        QVERIFY(Box(&checkable)->toolTip().isEmpty());
    }

    void okStoresTypedNameAndChoice()
    {
        QByteArray name = "OLD";
        bool overwrite = false;
        OnNextDialog(
            [](GetTargetFilenameDialog* d)
            {
                QVERIFY(d->minimumWidth() >= 400);
                // Real key clicks are used because they act on the selection, whereas setText()
                // would replace the text whether it was selected or not.
                QTest::keyClicks(Edit(d), QStringLiteral("NEW"));
                Box(d)->setChecked(true);
                Button(d, QDialogButtonBox::Ok)->click();
            });
        QVERIFY(GetTargetFilename(QStringLiteral("t"), QStringLiteral("p"), 8, name, overwrite, true));
        QCOMPARE(name, QByteArray("NEW")); // the typing replaced the selected proposal
        QVERIFY(overwrite);
    }

    void cancelLeavesNameAndOverwrite()
    {
        QByteArray name = "KEEP";
        bool overwrite = true;
        OnNextDialog(
            [](GetTargetFilenameDialog* d)
            {
                // Both values are changed before Cancel, so a dialog that wrote them back
                // regardless would be noticed.
                Edit(d)->setText(QStringLiteral("OTHER"));
                Box(d)->setChecked(false);
                Button(d, QDialogButtonBox::Cancel)->click();
            });
        QVERIFY(!GetTargetFilename(QStringLiteral("t"), QStringLiteral("p"), 8, name, overwrite, true));
        QCOMPARE(name, QByteArray("KEEP"));
        QVERIFY(overwrite);
    }

    void latin1SurvivesASecondPrompt()
    {
        QByteArray name = QStringLiteral("Grün").toLatin1();
        // Latin-1 stores the ü as one byte, giving four in all; UTF-8 would need five.
        QCOMPARE(name.size(), 4);
        bool overwrite = false;
        // The second round proposes the bytes returned by the first. A mismatch between decoding
        // and encoding would show up as a garbled name in the edit field.
        for (int round = 0; round < 2; ++round)
        {
            OnNextDialog(
                [](GetTargetFilenameDialog* d)
                {
                    QCOMPARE(Edit(d)->text(), QStringLiteral("Grün"));
                    Button(d, QDialogButtonBox::Ok)->click();
                });
            QVERIFY(GetTargetFilename(QStringLiteral("t"), QStringLiteral("p"), 16, name, overwrite, false));
            QCOMPARE(name, QStringLiteral("Grün").toLatin1());
        }
    }

    void askNameTakesAnyText()
    {
        QString name = QStringLiteral("Logo");
        OnNextDialog(
            [](GetTargetFilenameDialog* d)
            {
                // AskName() has no overwrite choice to return, so the box is locked and unticked.
                QVERIFY(!Box(d)->isEnabled());
                QVERIFY(!Box(d)->isChecked());
                QCOMPARE(Edit(d)->maxLength(), 56);
                Edit(d)->clear();
                // No name check applies here, so even an empty name can be confirmed.
                QVERIFY(Button(d, QDialogButtonBox::Ok)->isEnabled());
                Button(d, QDialogButtonBox::Ok)->click();
            });
        QVERIFY(GetTargetFilenameDialog::AskName(QStringLiteral("Enter a name for your graphic"),
                                                 QStringLiteral("Name:"), 56, name));
        // QString treats null and empty as equal, so this holds for either form.
        QCOMPARE(name, QString());
        QVERIFY(!name.isNull() || name.isEmpty());
        // Not Latin-1: returned as typed.
        QString wide = QStringLiteral("Ω");
        // Ω has no Latin-1 code, so a detour through the byte form would lose it.
        OnNextDialog([](GetTargetFilenameDialog* d) { Button(d, QDialogButtonBox::Ok)->click(); });
        QVERIFY(GetTargetFilenameDialog::AskName(QStringLiteral("t"), QStringLiteral("p"), 56, wide));
        QCOMPARE(wide, QStringLiteral("Ω"));
    }

    void validator_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        // "ok" says whether the name may be confirmed. Latin-1 letters pass, while an empty name,
        // a line feed, a slash, a leading dash and characters beyond Latin-1 are refused.
        QTest::newRow("plain") << "JOB1" << true;
        QTest::newRow("latin-1") << "Grün" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("line feed") << "a\nb" << false;
        QTest::newRow("path") << "../x" << false;
        QTest::newRow("separator") << "a/b" << false;
        QTest::newRow("leading dash") << "-rf" << false;
        QTest::newRow("beyond latin-1") << "Ωmega" << false;
    }
    void validator()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        GetTargetFilenameDialog dialog;
        // The last argument is the check applied to the text. START passes it, so OK begins
        // enabled and a later change comes from the new text. The limit of 32 is longer than the
        // test names, so none is cut before it is checked.
        dialog.Setup(QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("START"), 32, false, false,
                     &ControllerFileNameProblem);
        QVERIFY(Button(&dialog, QDialogButtonBox::Ok)->isEnabled());
        Edit(&dialog)->setText(name);
        QCOMPARE(Button(&dialog, QDialogButtonBox::Ok)->isEnabled(), ok);
        // The tooltip goes with the button state: empty while OK is enabled, filled when the name
        // is refused.
        QCOMPARE(Button(&dialog, QDialogButtonBox::Ok)->toolTip().isEmpty(), ok);
        // Fresh with the refused name as the proposal: disabled from the start.
        GetTargetFilenameDialog fresh;
        // Setup() has to check the proposal itself. If the check ran just on later edits, a
        // refused proposal could be confirmed untouched.
        fresh.Setup(QStringLiteral("t"), QStringLiteral("p"), name, 32, false, false,
                    &ControllerFileNameProblem);
        QCOMPARE(Button(&fresh, QDialogButtonBox::Ok)->isEnabled(), ok);
    }
};

QTEST_MAIN(TestTargetFilename)
#include "tst_targetfilename.moc"
