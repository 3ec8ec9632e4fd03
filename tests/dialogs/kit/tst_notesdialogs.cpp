/*
 * Drives the project notes dialog and the job checklist dialog through their real widgets and
 * buttons, and checks what is left behind after Ok and Cancel. The notes dialog works on the
 * current project and writes to it on Ok, with an event to the registered receiver. The checklist
 * dialog is given a device record and only offers its result for the caller to store. The project
 * and the event recorder are shared by the tests and reset before each one, so the tests do not
 * depend on their order.
 */
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/kit/ChecklistEditDialog.h"
#include "dialogs/kit/NotesDialog.h"

#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace
{
// Finds a standard button by its role, so the tests do not depend on its caption or language.
QPushButton* Button(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(which);
}
} // namespace

class TestNotesDialogs : public QObject
{
    Q_OBJECT

    Project m_project;
    LaserEventRecorder m_events;

private slots:
    // Both globals point at members of this object, so cleanupTestCase() clears them before it is
    // destroyed.
    void initTestCase()
    {
        SetCurrentProject(&m_project);
        SetEventReceiver(&m_events);
    }
    void cleanupTestCase()
    {
        SetEventReceiver(nullptr);
        SetCurrentProject(nullptr);
    }
    // Runs before every test. The events are cleared last, so that anything the two setters might
    // send is not counted.
    void init()
    {
        m_project.SetNotes(QStringLiteral("Use 3 mm birch.\nMirror the lid."));
        m_project.SetShowNotesOnLoad(1);
        m_events.Clear();
    }

    void notesShowTheProject()
    {
        NotesDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Project Notes"));
        QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("checkBox"))->isChecked());
        QCOMPARE(dialog.findChild<QTextEdit*>(QStringLiteral("textEdit"))->toPlainText(),
                 QStringLiteral("Use 3 mm birch.\nMirror the lid."));
        m_project.SetShowNotesOnLoad(2); // only 1 means show
        // A second dialog is made because the first has already taken its state from the project.
        NotesDialog other;
        QVERIFY(!other.findChild<QCheckBox*>(QStringLiteral("checkBox"))->isChecked());
    }

    void acceptedUnchangedStillMarksModified()
    {
        NotesDialog dialog;
        Button(dialog, QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Exactly one event, even though neither the text nor the check box was touched.
        QCOMPARE(m_events.types, QList<int>{1010});
        QCOMPARE(m_project.notes, QStringLiteral("Use 3 mm birch.\nMirror the lid."));
        QCOMPARE(m_project.showNotesOnLoad, 1);
    }

    void acceptedChangesAreStored()
    {
        NotesDialog dialog;
        // Text that looks like markup must come back letter for letter, not as HTML or with the
        // tags removed.
        dialog.findChild<QTextEdit*>(QStringLiteral("textEdit"))
            ->setPlainText(QStringLiteral("<b>bold?</b>"));
        dialog.findChild<QCheckBox*>(QStringLiteral("checkBox"))->setChecked(false);
        Button(dialog, QDialogButtonBox::Ok)->click();
        QCOMPARE(m_project.notes, QStringLiteral("<b>bold?</b>"));
        QCOMPARE(m_project.showNotesOnLoad, 0);
        QCOMPARE(m_events.types, QList<int>{1010});
    }

    // Both fields are edited first, so a dialog that wrote to the project while editing would be
    // caught.
    void cancelChangesNothing()
    {
        NotesDialog dialog;
        dialog.findChild<QTextEdit*>(QStringLiteral("textEdit"))->setPlainText(QStringLiteral("changed"));
        dialog.findChild<QCheckBox*>(QStringLiteral("checkBox"))->setChecked(false);
        Button(dialog, QDialogButtonBox::Cancel)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(m_project.notes, QStringLiteral("Use 3 mm birch.\nMirror the lid."));
        QCOMPARE(m_project.showNotesOnLoad, 1);
        QVERIFY(m_events.types.isEmpty());
    }

    // Three dialogs on the same record: accepted as it was, cleared and accepted, and edited and
    // cancelled.
    void checklist()
    {
        DeviceRecord device;
        device.checklist = QStringLiteral("Water on?\nAir on?");
        {
            ChecklistEditDialog dialog;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Job Checklist"));
            QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
            dialog.SetDevice(&device);
            QCOMPARE(dialog.findChild<QPlainTextEdit*>(QStringLiteral("teChecklist"))->toPlainText(),
                     device.checklist);
            Button(dialog, QDialogButtonBox::Ok)->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!dialog.IsChanged());
            QCOMPARE(dialog.ResultText(), device.checklist);
        }
        {
            ChecklistEditDialog dialog;
            dialog.SetDevice(&device);
            dialog.findChild<QPlainTextEdit*>(QStringLiteral("teChecklist"))->clear();
            QVERIFY(dialog.IsChanged());
            Button(dialog, QDialogButtonBox::Ok)->click();
            QCOMPARE(dialog.CurrentText(), QString());
            // An emptied list is a real result. It must not fall back to the stored text as a
            // cancelled edit does.
            QCOMPARE(dialog.ResultText(), QString());
        }
        {
            ChecklistEditDialog dialog;
            dialog.SetDevice(&device);
            dialog.findChild<QPlainTextEdit*>(QStringLiteral("teChecklist"))
                ->setPlainText(QStringLiteral("new"));
            Button(dialog, QDialogButtonBox::Cancel)->click();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            // After Cancel the result is the record's text, not the "new" still typed in the box.
            QCOMPARE(dialog.ResultText(), device.checklist);
        }
        // The dialog never writes the record itself.
        QCOMPARE(device.checklist, QStringLiteral("Water on?\nAir on?"));
    }
};

QTEST_MAIN(TestNotesDialogs)
#include "tst_notesdialogs.moc"
