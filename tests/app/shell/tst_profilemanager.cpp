// The profile manager over a temporary core folder with three profiles: its
// size on every show, the buttons of both modes, what a click launches (a
// recording launcher stands in for starting processes), and adding,
// editing, duplicating and deleting profiles as "profiles.json" (read back
// by python3) and the folders show them.

#include "app/shell/ProfileManager.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/Profiles.h"

#include "support/Python.h"
#include "support/RecordingLauncher.h"
#include "support/WidgetFakes.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace
{
// Creates the missing parent folders first, because init() has just removed the whole tree. A
// short write counts as a failure, so a half-written fixture stops the test that needs it.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Each entry serves a test: "extra" must survive an edit, and "no_such_icon" stands for an icon
// that is not listed. The flag sits beside the three profiles as a plain boolean, so the file
// starts with four entries.
const QByteArray kProfiles = "{\"p1\": {\"name\": \"Alpha\", \"icon\": \"profile_1\", \"extra\": \"keep me\"},"
                             " \"p2\": {\"name\": \"Beta\", \"icon\": \"profile_2\"},"
                             " \"p3\": {\"name\": \"Gamma\", \"icon\": \"no_such_icon\"},"
                             " \"**ShowAtStart**\": true}";

// One line per entry of profiles.json, as python reads it: key name icon
// [extra], sorted.
QString ReadProfiles()
{
    // The path goes in through standard input, not into the script text. Sorting the outer and the
    // inner keys gives a fixed text to search: Beta reads as p2 {"icon": "profile_2", "name":
    // "Beta"}, and the flag as **ShowAtStart** true.
    const QString script = QStringLiteral(
        "import json,sys\nd=json.load(open(sys.stdin.readline().strip()))\n"
        "for k in sorted(d):\n"
        "    v=d[k]\n"
        "    print(k, json.dumps(v, sort_keys=True) if isinstance(v, dict) else json.dumps(v))");
    QByteArray out;
    QString error;
    if (!RunPython(script, ProfilesJsonPath().toUtf8() + '\n', out, error))
        return error;
    return QString::fromUtf8(out).trimmed();
}

// Finds the button by profile key, since names can change or repeat. Gives null when the profile
// has no button, which the delete test relies on. Tests look the button up again after a save or a
// delete and do not keep the old pointer.
QToolButton* ButtonFor(ProfileManager& dialog, const QString& key)
{
    for (QToolButton* b : dialog.ProfileButtons())
        if (dialog.KeyOf(b) == key)
            return b;
    return nullptr;
}
} // namespace

// The temporary folder and the launcher serve the whole run, while init() puts files, current
// profile and recorded launches back before each test function and data row. The tests therefore
// do not depend on their order.
class TestProfileManager : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // `running` is the command line of the pretended running program and stays the same for the
    // run. `launches` collects what would have been started.
    RecordingLauncher m_launcher;

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Must be set before the first call of ProfileFolder() below, so that the path is worked
        // out from the temporary folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qunsetenv("KW_SETTINGSFOLDER");
        // init() removes ProfileFolder() with all its content, so this check has to come first. If
        // it fails, Qt Test runs none of the test functions and the user's own settings stay
        // untouched.
        QVERIFY(ProfileFolder().startsWith(m_config.path()));
        SetSettingsFolder(ProfileFolder());
        // A mix of arguments to keep and to drop. At start-up, launching another profile keeps
        // design.kwrk and -d, but --prefsdir goes together with its value /elsewhere and is
        // replaced by the folder of the chosen profile.
        m_launcher.running = {QStringLiteral("/opt/kw/Kerfwerks"), QStringLiteral("design.kwrk"),
                              QStringLiteral("--prefsdir"), QStringLiteral("/elsewhere"), QStringLiteral("-d")};
    }

    void init()
    {
        QDir(ProfileFolder()).removeRecursively();
        QVERIFY(WriteFile(ProfilesJsonPath(), kProfiles));
        // Gives each profile folder a file, so that the duplicate test can see it copied and the
        // delete tests can see it kept or gone.
        for (const char* key : {"p1", "p2", "p3"})
            QVERIFY(WriteFile(ProfileFolder(QString::fromLatin1(key)) + QStringLiteral("prefs.ini"), "{}"));
        // The current profile outlives a test: deleteRefusesTheRunningProfile() makes it p3, and
        // without this reset later tests would start from there.
        SetCurrentProfile(QString::fromLatin1(kDefaultProfileKey), QStringLiteral("Default"),
                          QStringLiteral("profile_logo"), true);
        m_launcher.launches.clear();
    }

    void sizeOnEveryShow_data()
    {
        QTest::addColumn<bool>("atStartup");
        QTest::newRow("at start-up") << true;
        QTest::newRow("editor") << false;
    }
    void sizeOnEveryShow()
    {
        QFETCH(bool, atStartup);
        ProfileManager dialog(nullptr, atStartup);
        // The second round starts from the 900 x 600 set at the end of the first, so a size
        // applied only on construction would fail here.
        for (int round = 0; round < 2; ++round)
        {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QCOMPARE(dialog.size(), QSize(720, 320));
            dialog.hide();
            dialog.resize(900, 600);
        }
        // The dialog is hidden by now, which makes isVisible() false for every child. isHidden()
        // still tells whether the widget itself was hidden explicitly.
        QCOMPARE(dialog.findChild<QCheckBox*>(QStringLiteral("chkShowAtStart"))->isHidden(), atStartup);
        QCOMPARE(dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->isHidden(), atStartup);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Profile Manager"));
        QVERIFY(!dialog.windowIcon().isNull());
    }

    void buttonsOfBothModes_data()
    {
        QTest::addColumn<bool>("atStartup");
        QTest::newRow("at start-up") << true;
        QTest::newRow("editor") << false;
    }
    void buttonsOfBothModes()
    {
        QFETCH(bool, atStartup);
        ProfileManager dialog(nullptr, atStartup);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QStringList texts;
        for (QToolButton* b : dialog.ProfileButtons())
        {
            texts.append(b->text());
            QCOMPARE(b->iconSize(), QSize(128, 128));
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            // Gamma's icon is not one the program ships.
            QCOMPARE(b->icon().isNull(), b->text() == QLatin1String("Gamma"));
            const bool isDefault = dialog.KeyOf(b) == QLatin1String(kDefaultProfileKey);
            // A menu needs both conditions: in the editor Alpha has one and Default has none, and
            // at start-up no button has one.
            QCOMPARE(b->menu() != nullptr, !atStartup && !isDefault);
            if (b->menu())
            {
                QStringList items;
                for (QAction* a : b->menu()->actions())
                    items.append(a->text());
                // The order matters beyond the looks: other tests trigger these actions by
                // position, 0 for Delete, 1 for Duplicate and 2 for Edit.
                QCOMPARE(items, (QStringList{QStringLiteral("Delete"), QStringLiteral("Duplicate"),
                                             QStringLiteral("Edit")}));
            }
        }
        // Default comes first although it has no entry in profiles.json.
        QCOMPARE(texts, (QStringList{QStringLiteral("Default"), QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                     QStringLiteral("Gamma")}));
        QCOMPARE(dialog.AddButton()->isVisible(), !atStartup);
        QCOMPARE(dialog.AddButton()->text(), QStringLiteral("Add"));
        const QString greeting = dialog.findChild<QLabel*>(QStringLiteral("lblGreeting"))->text();
        QVERIFY2(greeting.contains(atStartup ? QStringLiteral("Please choose the profile to launch.")
                                             : QStringLiteral("Choose from one of the existing profiles")),
                 qPrintable(greeting));
        QVERIFY(greeting.contains(QStringLiteral("font-size:14pt;")));
        // Follows the stored flag, which kProfiles sets to true. The box carries that state even
        // at start-up, where it is hidden.
        QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("chkShowAtStart"))->isChecked());
    }

    void launches_data()
    {
        QTest::addColumn<bool>("atStartup");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("arguments"); // empty: nothing launched
        const QString p2 = ProfileFolder(QStringLiteral("p2"));
        // The running process can simply continue with the default profile, so an empty list here
        // means that no process is started.
        QTest::newRow("start-up, default goes on here") << true << kDefaultProfileKey << QStringList();
        QTest::newRow("start-up, another profile")
            << true << "p2"
            << QStringList{QStringLiteral("design.kwrk"), QStringLiteral("-d"), QStringLiteral("--forcenew"),
                           QStringLiteral("--prefsdir"), p2};
        // The editor passes on nothing of the running command line: design.kwrk and -d are missing
        // from both editor rows. The default profile is named by the folder that holds the others,
        // without a key.
        QTest::newRow("editor, default profile")
            << false << kDefaultProfileKey
            << QStringList{QStringLiteral("--forcenew"), QStringLiteral("--prefsdir"), ProfileFolder()};
        QTest::newRow("editor, another profile")
            << false << "p2" << QStringList{QStringLiteral("--forcenew"), QStringLiteral("--prefsdir"), p2};
    }
    void launches()
    {
        QFETCH(bool, atStartup);
        QFETCH(QString, key);
        QFETCH(QStringList, arguments);
        ProfileManager dialog(nullptr, atStartup);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QToolButton* button = ButtonFor(dialog, key);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        // The dialog ends as accepted whether or not a process was started. Launched() is what
        // tells the two cases apart.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.Launched(), !arguments.isEmpty());
        if (arguments.isEmpty())
            QVERIFY(m_launcher.launches.isEmpty());
        else
        {
            // Has to precede the calls of first(): a failed comparison returns from the test, so
            // an empty list is never read.
            QCOMPARE(m_launcher.launches.size(), 1);
            QCOMPARE(m_launcher.launches.first().program, QStringLiteral("/opt/kw/Kerfwerks"));
            QCOMPARE(m_launcher.launches.first().arguments, arguments);
        }
    }

    void addWithoutNameStoresProfile()
    {
        ProfileManager dialog(nullptr, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("txtProfileName"));
        auto* save = dialog.findChild<QPushButton*>(QStringLiteral("pbSaveProfile"));
        QTest::mouseClick(dialog.AddButton(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QVERIFY(dialog.findChild<QFrame*>(QStringLiteral("frameEdit"))->isVisible());
        QVERIFY(name->text().isEmpty());
        QVERIFY(!save->isEnabled());
        // Typing one letter and clearing the field tests the save button in both directions, after
        // it began disabled with the empty name.
        QTest::keyClicks(name, QStringLiteral("x"));
        QVERIFY(save->isEnabled());
        name->clear();
        QVERIFY(!save->isEnabled());
        // Called directly because the button is disabled while the name is empty, so a click would
        // not reach the save. The profile then gets the fallback name "Profile".
        dialog.SaveCurrent();
        const QStringList lines = ReadProfiles().split(QLatin1Char('\n'));
        // Three profiles, the start flag and the new entry make five lines.
        QCOMPARE(lines.size(), 5);
        const QStringList added = lines.filter(QStringLiteral("\"name\": \"Profile\""));
        QCOMPARE(added.size(), 1);
        QVERIFY2(added.first().contains(QStringLiteral("\"icon\": \"profile_0\"")), qPrintable(added.first()));
        // Saving writes the whole list back, and the default profile must not slip into it as an
        // entry.
        QVERIFY(!ReadProfiles().contains(QLatin1String(kDefaultProfileKey)));
    }

    void editKeepsUnknownMembers()
    {
        ProfileManager dialog(nullptr, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ButtonFor(dialog, QStringLiteral("p1"))->menu()->actions().at(2)->trigger();
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("txtProfileName"));
        auto* icons = dialog.findChild<QListWidget*>(QStringLiteral("lstIcons"));
        QCOMPARE(dialog.EditKey(), QStringLiteral("p1"));
        QCOMPARE(name->text(), QStringLiteral("Alpha"));
        QCOMPARE(icons->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("profile_1"));
        QCOMPARE(icons->count(), 6);
        name->setText(QStringLiteral("Alpha 2"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("pbSaveProfile")), Qt::LeftButton);
        // The inner keys are sorted, so "extra" comes first. The match covers the whole object:
        // the new name is in, the icon is unchanged and the member unknown to the editor is still
        // there.
        QVERIFY(ReadProfiles().contains(
            QStringLiteral("p1 {\"extra\": \"keep me\", \"icon\": \"profile_1\", \"name\": \"Alpha 2\"}")));
        // An empty key means that no profile is being edited any more.
        QVERIFY(dialog.EditKey().isEmpty());
        QCOMPARE(ButtonFor(dialog, QStringLiteral("p1"))->text(), QStringLiteral("Alpha 2"));

        // An icon that is not listed selects the first one.
        ButtonFor(dialog, QStringLiteral("p3"))->menu()->actions().at(2)->trigger();
        // Gamma names "no_such_icon", so the selection falls back to profile_0.
        QCOMPARE(icons->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("profile_0"));
    }

    void deleteRefusesTheRunningProfile()
    {
        // Makes p3 the profile in use before the dialog is built. The refusal must then come even
        // though the question is answered with Yes.
        SetCurrentProfile(QStringLiteral("p3"), QStringLiteral("Gamma"), QStringLiteral("profile_3"), false);
        RecordingBoxes boxes;
        boxes.yesNo = {true};
        ProfileManager dialog(nullptr, false);
        ButtonFor(dialog, QStringLiteral("p3"))->menu()->actions().at(0)->trigger();
        // Two boxes in this order show that the question is asked first and the refusal follows
        // the answer.
        QCOMPARE(boxes.Titles(), (QStringList{QStringLiteral("Delete Profile"), QStringLiteral("Delete Profile Failed")}));
        QCOMPARE(boxes.boxes.first().text, QStringLiteral("Are you sure you want to delete profile \"Gamma\"?"));
        QCOMPARE(boxes.boxes.first().defaultIndex, 1); // Yes is the default
        QVERIFY(boxes.boxes.last().text.startsWith(QStringLiteral("Unable to delete the selected profile: ")));
        QCOMPARE(boxes.boxes.last().picture, AlertPicture_Critical);
        // A refused delete leaves all three traces of the profile: its folder, its entry and its
        // button.
        QVERIFY(QFile::exists(ProfileFolder(QStringLiteral("p3")) + QStringLiteral("prefs.ini")));
        QVERIFY(ReadProfiles().contains(QStringLiteral("p3 ")));
        QVERIFY(ButtonFor(dialog, QStringLiteral("p3")));
    }

    void deleteAfterYes()
    {
        RecordingBoxes boxes;
        // The answers are used up in order: the first Delete gets No, the second gets Yes.
        boxes.yesNo = {false, true};
        ProfileManager dialog(nullptr, false);
        // No keeps everything.
        ButtonFor(dialog, QStringLiteral("p2"))->menu()->actions().at(0)->trigger();
        QVERIFY(QDir(ProfileFolder(QStringLiteral("p2"))).exists());
        ButtonFor(dialog, QStringLiteral("p2"))->menu()->actions().at(0)->trigger();
        QCOMPARE(boxes.Titles(), (QStringList{QStringLiteral("Delete Profile"), QStringLiteral("Delete Profile")}));
        QVERIFY(!QDir(ProfileFolder(QStringLiteral("p2"))).exists());
        QVERIFY(!ReadProfiles().contains(QStringLiteral("p2 ")));
        QVERIFY(!ButtonFor(dialog, QStringLiteral("p2")));
        // Default, Alpha and Gamma remain.
        QCOMPARE(dialog.ProfileButtons().size(), 3);
    }

    void duplicateOpensTheEditor()
    {
        ProfileManager dialog(nullptr, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ButtonFor(dialog, QStringLiteral("p1"))->menu()->actions().at(1)->trigger();
        const QString key = dialog.EditKey();
        QVERIFY(!key.isEmpty() && key != QLatin1String("p1"));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("txtProfileName"))->text(),
                 QStringLiteral("Alpha (Duplicate)"));
        // The folder is copied as soon as Duplicate is chosen, before anything is saved.
        QVERIFY(QFile::exists(ProfileFolder(key) + QStringLiteral("prefs.ini")));
        // Not listed until saved.
        QVERIFY(!ReadProfiles().contains(key));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("pbSaveProfile")), Qt::LeftButton);
        // The new entry holds just icon and name. The "extra" member of p1 is not carried over,
        // unlike in an edit, which keeps it.
        QVERIFY(ReadProfiles().contains(key + QStringLiteral(" {\"icon\": \"profile_1\", \"name\": \"Alpha (Duplicate)\"}")));
    }

    void showAtStartIsStoredOnClose()
    {
        ProfileManager dialog(nullptr, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QCheckBox*>(QStringLiteral("chkShowAtStart"))->setChecked(false);
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        QVERIFY(ReadProfiles().contains(QStringLiteral("**ShowAtStart** false")));
        QVERIFY(m_launcher.launches.isEmpty());
    }

    void withoutListOnlyAdd()
    {
        // Must happen before the dialog is built, as the buttons are checked before it is shown.
        // Without the file even the Default button is absent.
        QVERIFY(QFile::remove(ProfilesJsonPath()));
        ProfileManager dialog(nullptr, false);
        QVERIFY(dialog.ProfileButtons().isEmpty());
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("lblGreeting"))
                    ->text()
                    .contains(QStringLiteral("Click the button below to add your first profile.")));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.AddButton()->isVisible());
    }

    void runnerReportsTheLaunch()
    {
        RegisterProfileManagerRunner();
        // Queued before the call below, which blocks in the modal dialog. The timer fires inside
        // that dialog's event loop and clicks Alpha, which ends it.
        QTimer::singleShot(0, [this]
        {
            auto* dialog = qobject_cast<ProfileManager*>(QApplication::activeModalWidget());
            if (dialog)
                ButtonFor(*dialog, QStringLiteral("p1"))->click();
        });
        // True reports that a process was started, matching the single launch recorded.
        QVERIFY(RunProfileManagerDialog(true));
        QCOMPARE(m_launcher.launches.size(), 1);
        SetProfileManagerRunner(nullptr);
    }
};

// The dialogs are widgets, so the test needs a full QApplication.
QTEST_MAIN(TestProfileManager)
#include "tst_profilemanager.moc"
