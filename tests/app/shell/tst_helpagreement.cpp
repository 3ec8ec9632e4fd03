// The agreement viewer and the help dialog: the fingerprint (checked
// against python3's hashlib and base64), acceptance once per text, what
// Escape and the buttons end with, saving the text through the file dialog
// (a recording Qt dialog runner), the closing warning of the start-up check,
// and the help dialog's pages.

#include "app/shell/EULAViewer.h"
#include "app/shell/HelpDialog.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/FileDialog.h"

#include "support/Python.h"
#include "support/TestSupport.h"
#include "support/WidgetFakes.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

namespace
{
// Registers the built-in resources on each call, so a test needs no set-up before asking for a
// ":/" path. A file that can't be opened gives an empty string, the same as an empty file, so the
// caller has to check the content.
QString ResourceText(const QString& path)
{
    RegisterBuiltInResources();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Finds the box by its object name and uses it unchecked, so the dialog must own a
// QDialogButtonBox named "buttonBox". The result is null when that box lacks the standard button
// asked for.
QPushButton* Button(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(which);
}

// Presses `key` on the modal dialog once it runs.
void PressOnModal(Qt::Key key)
{
    // exec() blocks its caller, so the key press is queued beforehand: a zero timer fires only
    // when an event loop runs, which is then the dialog's own. Call this before whatever runs the
    // dialog. With no modal widget up by then, the key is dropped.
    QTimer::singleShot(0, [key]
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            QTest::keyClick(modal, key);
    });
}
} // namespace

// The tests share one set of preferences and one event recorder, installed for the whole run and
// emptied before each test. A test picks its starting state by writing LastAcceptedEULA: empty for
// a first start, the current fingerprint for an accepted text, a different one for a changed text.
// It then drives a viewer and reads back the dialog result, the stored fingerprint and the
// recorded events.
class TestHelpAgreement : public QObject
{
    Q_OBJECT

    AppPrefs m_prefs;
    LaserEventRecorder m_events;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SetAppPrefs(&m_prefs);
        SetEventReceiver(&m_events);
    }
    void cleanupTestCase()
    {
        // The installed pointers lead to members of this object, so they are taken back before it
        // is destroyed.
        SetEventReceiver(nullptr);
        SetAppPrefs(nullptr);
        SetQtFileDialogRunner({});
    }
    void init()
    {
        // Runs before each data row too, so every row begins as a first start with no events
        // recorded.
        m_prefs.LastAcceptedEULA.clear();
        m_events.Clear();
    }

    void fingerprintMatchesPython()
    {
        const QString text = ResourceText(QStringLiteral(":/res/EULA.html"));
        QVERIFY(text.contains(QStringLiteral("End User License Agreement")));
        QByteArray out;
        QString error;
        // The script reads raw bytes from stdin rather than text, so neither the locale nor
        // newline translation can alter the agreement before it is hashed.
        QVERIFY2(RunPython(QStringLiteral("import base64,hashlib,sys\n"
                                          "t=sys.stdin.buffer.read().decode('utf-8')\n"
                                          "print(base64.b64encode(hashlib.md5(t.encode()).digest()).decode())"),
                           text.toUtf8(), out, error),
                 qPrintable(error));
        EULAViewer viewer;
        QCOMPARE(viewer.Text(), text);
        // print() ends its output with a newline, which trimmed() removes.
        QCOMPARE(viewer.Fingerprint(), out.trimmed());
        // An MD5 digest has 16 bytes; base64 turns each started group of 3 into 4 characters, so 6
        // groups give 24, the last padded with "==".
        QCOMPARE(viewer.Fingerprint().size(), 24);
        // The empty text has one too.
        QCOMPARE(DocumentFingerprint(QString()), QByteArray("1B2M2Y8AsgTpgAmY7PhCfg=="));
    }

    void firstStartAcceptIsRemembered()
    {
        EULAViewer viewer;
        QVERIFY(!viewer.IsAccepted());
        QCOMPARE(Button(viewer, QDialogButtonBox::Ok)->text(), QStringLiteral("Accept"));
        QCOMPARE(Button(viewer, QDialogButtonBox::Cancel)->text(), QStringLiteral("Reject"));
        // A child of a dialog that isn't shown reports itself as not visible, so the window must
        // be up before the Cancel button is checked.
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(Button(viewer, QDialogButtonBox::Cancel)->isVisible());
        QTest::mouseClick(Button(viewer, QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(viewer.result(), int(QDialog::Accepted));
        QCOMPARE(m_prefs.LastAcceptedEULA, QString::fromLatin1(viewer.Fingerprint()));
        QCOMPARE(m_events.types, QList<int>{1003});

        // Accepted from now on: only OK, and the start-up check shows nothing.
        EULAViewer later;
        QVERIFY(later.IsAccepted());
        later.show();
        QVERIFY(QTest::qWaitForWindowExposed(&later));
        QVERIFY(!Button(later, QDialogButtonBox::Cancel)->isVisible());
        QCOMPARE(Button(later, QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        RecordingBoxes boxes;
        // No key press is queued here: a dialog run by the check would wait for input instead of
        // returning.
        QVERIFY(RunAgreementCheck(nullptr));
        QVERIFY(boxes.boxes.isEmpty());
    }

    void changedFingerprintAsksAgain()
    {
        const QByteArray fingerprint = EULAViewer().Fingerprint();
        QByteArray changed = fingerprint;
        // Swaps the fourth character for one that is sure to differ while the length stays the
        // same: "1B2M..." would become "1B2A...", and an 'A' there becomes 'B'.
        changed[3] = changed[3] == 'A' ? 'B' : 'A';
        m_prefs.LastAcceptedEULA = QString::fromLatin1(changed);
        EULAViewer viewer;
        QVERIFY(!viewer.IsAccepted());

        // The start-up check runs it; Escape rejects and the program is to close.
        RecordingBoxes boxes;
        PressOnModal(Qt::Key_Escape);
        QVERIFY(!RunAgreementCheck(nullptr));
        QCOMPARE(boxes.Titles(), QStringList{QStringLiteral("Kerfwerks EULA")});
        QCOMPARE(boxes.boxes.first().text,
                 QStringLiteral("In order to continue using Kerfwerks, you must accept the End User License "
                                "Agreement. Kerfwerks will now close."));
        QCOMPARE(boxes.boxes.first().picture, AlertPicture_Warning);
        // Rejecting leaves the old stored value as it was and sends no event.
        QCOMPARE(m_prefs.LastAcceptedEULA, QString::fromLatin1(changed));
        QVERIFY(m_events.types.isEmpty());
    }

    void escapeAtFirstStartRejects()
    {
        EULAViewer viewer;
        PressOnModal(Qt::Key_Escape);
        QCOMPARE(viewer.exec(), int(QDialog::Rejected));
        QVERIFY(m_prefs.LastAcceptedEULA.isEmpty());
        QVERIFY(m_events.types.isEmpty());
        // Reject as well.
        EULAViewer again;
        // Clicks the button of this very dialog; the reference stays good because `again` outlives
        // the exec() that runs the timer.
        QTimer::singleShot(0, [&again] { QTest::mouseClick(Button(again, QDialogButtonBox::Cancel), Qt::LeftButton); });
        QCOMPARE(again.exec(), int(QDialog::Rejected));
        QVERIFY(m_prefs.LastAcceptedEULA.isEmpty());
    }

    void afterAcceptanceEverythingEndsAccepted()
    {
        m_prefs.LastAcceptedEULA = QString::fromLatin1(EULAViewer().Fingerprint());
        EULAViewer viewer;
        // Counts how often the dialog ends: Escape has to finish it once, with Accepted, where a
        // plain QDialog would return Rejected.
        QSignalSpy finished(&viewer, &QDialog::finished);
        PressOnModal(Qt::Key_Escape);
        QCOMPARE(viewer.exec(), int(QDialog::Accepted));
        QCOMPARE(finished.count(), 1);
        viewer.close();
        QCOMPARE(viewer.result(), int(QDialog::Accepted));
        // A rejection from the button box signal does not withdraw it either.
        EULAViewer other;
        other.show();
        QSignalSpy otherFinished(&other, &QDialog::finished);
        // Cancel is hidden once the text is accepted, so the signal is emitted directly instead of
        // by a click.
        emit other.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->rejected();
        QCOMPARE(other.result(), int(QDialog::Accepted));
        QCOMPARE(otherFinished.count(), 1);
        QCOMPARE(m_prefs.LastAcceptedEULA, QString::fromLatin1(other.Fingerprint()));
    }

    void savingTheText_data()
    {
        // "paths" is how many files the faked dialog returns; only exactly one leads to a written
        // file.
        QTest::addColumn<int>("paths");
        QTest::addColumn<bool>("written");
        QTest::newRow("one path") << 1 << true;
        QTest::newRow("none") << 0 << false;
        QTest::newRow("two paths") << 2 << false;
    }
    void savingTheText()
    {
        QFETCH(int, paths);
        QFETCH(bool, written);
        // The row's name is part of the file name, such as "eula-none.html", so a file saved by
        // one row can't satisfy or spoil the existence checks of another.
        const QString first = m_dir.filePath(QStringLiteral("eula-%1.html").arg(QTest::currentDataTag()));
        const QString second = first + QStringLiteral(".second.html");
        FileDialogRequest asked;
        SetQtFileDialogRunner(
            [&](const FileDialogRequest& request, QStringList& files, int& filter)
            {
                asked = request;
                // mid(0, paths) yields no path, the first, or both. Returning false for 0 stands
                // for a cancelled dialog.
                files = QStringList{first, second}.mid(0, paths);
                filter = 0;
                return paths > 0;
            });
        EULAViewer viewer;
        QTest::mouseClick(viewer.findChild<QPushButton*>(QStringLiteral("pbSave")), Qt::LeftButton);
        // The runner refers to this function's locals, so it is removed before a failing QCOMPARE
        // can return early.
        SetQtFileDialogRunner({});
        QCOMPARE(asked.caption, QStringLiteral("Save EULA"));
        QCOMPARE(asked.filters, QStringList{QStringLiteral("EULA File (*.html)")});
        QCOMPARE(asked.mode, int(FileDialog_Save));
        QCOMPARE(QFile::exists(first), written);
        QVERIFY(!QFile::exists(second));
        if (written)
        {
            QFile file(first);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), viewer.Text().toUtf8());
        }
    }

    void compatibilityNotice()
    {
        CompatWarning notice;
        QVERIFY(notice.Text().isEmpty());
        QCOMPARE(notice.Fingerprint(), DocumentFingerprint(QString()));
        QVERIFY(!notice.IsAcknowledged());
        // The notice is acknowledged through a preference of its own, apart from the agreement's.
        // init() doesn't clear that one, so the test does so at its end.
        m_prefs.CompatWarningHash = QString::fromLatin1(notice.Fingerprint());
        QVERIFY(CompatWarning().IsAcknowledged());
        m_prefs.CompatWarningHash.clear();
    }

    void helpPages()
    {
        // Set before the dialog is built, because the About page is expected to open with this
        // name.
        QApplication::setApplicationDisplayName(QStringLiteral("Kerfwerks 2.0.03"));
        HelpDialog help;
        auto* tabs = help.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Hotkeys"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Usage"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("About"));
        QCOMPARE(help.windowTitle(), QStringLiteral("Help and Notes"));
        QVERIFY(!(help.windowFlags() & Qt::WindowContextHelpButtonHint));

        const QString about = help.findChild<QTextBrowser*>(QStringLiteral("textBrowser_3"))->toPlainText();
        QVERIFY2(about.startsWith(QStringLiteral("Kerfwerks 2.0.03")), qPrintable(about));
        // Checks only the shape of the build time, since its value changes from build to build.
        QVERIFY2(QRegularExpression(QStringLiteral("Built on: \\d{4}-\\d\\d-\\d\\d @ \\d\\d:\\d\\d:\\d\\d UTC"))
                     .match(about)
                     .hasMatch(),
                 qPrintable(about));
        for (const char* library : {"Potrace", "OpenCV", "zstd", "OpenSSL"})
            QVERIFY2(about.contains(QString::fromUtf8("\u2022 ") + QLatin1String(library)), library);
        QVERIFY(help.findChild<QTextBrowser*>(QStringLiteral("textBrowser_2"))
                    ->toPlainText()
                    .startsWith(QStringLiteral("General Usage Notes")));
        const QString keys = help.findChild<QTextBrowser*>(QStringLiteral("textBrowser_1"))->toPlainText();
        QVERIFY(keys.startsWith(QStringLiteral("Hotkeys and Gestures:")));
        QVERIFY(keys.contains(QStringLiteral("When dragging, Ctrl means \"don't grid / object snap\"")));
        QVERIFY(keys.contains(QStringLiteral("Left-click & hold on an object, drag it")));

        help.SetPage(HelpDialog::AboutPage);
        QCOMPARE(tabs->currentIndex(), 2);
        // The display name is text, not markup.
        QApplication::setApplicationDisplayName(QStringLiteral("<b>K</b>"));
        // Inserted as markup, the name would come back from toPlainText() as just "K"; the
        // brackets survive only if it was escaped. A new dialog is made because `help` was built
        // under the earlier name.
        QVERIFY(HelpDialog().findChild<QTextBrowser*>(QStringLiteral("textBrowser_3"))
                    ->toPlainText()
                    .startsWith(QStringLiteral("<b>K</b>")));
    }
};

// Supplies main() with an application object and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestHelpAgreement)
#include "tst_helpagreement.moc"
