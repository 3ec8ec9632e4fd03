/*
 * Fills a temporary settings folder with theme files and checks which of them GetThemeList offers,
 * what SetTheme stores for the next start and which name AppPrefs shows. The slots share that
 * folder, its theme ini file and the single theme record in GetCoreServices(), so what one slot
 * leaves behind is still there for the next. Choices go from SetTheme into the AppPrefs record and
 * the ini file, and ChosenThemeFile() reads the ini back.
 */
#include "CoreGui/foundation/AppIconTheme.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/services/ThemeChoice.h"
#include "CoreGui/settings/AppPrefs.h"

#include "support/ThemeFixtures.h"

#include <QApplication>
#include <QtTest>

class TestThemeList : public QObject
{
    Q_OBJECT

    QTemporaryDir settings;

    // QVERIFY returns from this helper alone: a failed open marks the test as failed, but the
    // caller carries on with its next line.
    static void WriteTheme(const QString& path, const QJsonObject& object)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ThemeBytes(object));
    }
    // A missing file and an empty one both give an empty array, so a check that the file is gone
    // needs QFile::exists instead.
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(settings.isValid());
        // Must come before ThemesFolder() is asked for, so that the files below land in the
        // temporary directory. QFile creates no parent folders, so the writes also need the
        // returned folder to exist.
        SetSettingsFolder(settings.path());
        const QString themes = ThemesFolder();

        // A user file that takes a built-in theme's name.
        QJsonObject impostor = BuiltInThemeObject(false);
        // Makes the content differ from the built-in theme, so the two have just the name in
        // common.
        SetThemeValue(impostor, "Workspace", "DrawLine", "#FF123456");
        WriteTheme(themes + QStringLiteral("/impostor.json"), impostor);
        // A theme of the user's own, with icon colours nobody else has.
        QJsonObject mine = BuiltInThemeObject(true);
        mine.insert("Name", "My Theme");
        // Read as alpha FF, then red 1, green 2, blue 3: the QColor(1, 2, 3) that
        // currentThemePublishesAfterTheList looks for.
        SetThemeValue(mine, "IconTheme", "Foreground", "#FF010203", "Normal");
        WriteTheme(themes + QStringLiteral("/zz_mine.json"), mine);
        // A broken file: it falls back to the light theme and so is not listed.
        QFile broken(themes + QStringLiteral("/broken.json"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{ not json");
        // Writes the buffered bytes to disk now; otherwise they could stay in the QFile until it
        // is destroyed.
        broken.close();
        // Not a theme file by its name.
        WriteTheme(themes + QStringLiteral("/other.txt"), mine);
    }

    void listOffersSystemThenBuiltInsThenUserThemes()
    {
        AppPrefs prefs;
        const QStringList names = GetThemeList(prefs);
        // One system entry, two built-ins and "My Theme"; impostor.json, broken.json and other.txt
        // add nothing.
        QCOMPARE(names.size(), 4);
        QCOMPARE(names[0], AppPrefs::SystemThemeText());
        QCOMPARE(names[0], QStringLiteral("System Theme"));
        // The range is half open and covers entries 1 and 2. Comparing as a set leaves the order
        // of the two built-ins free.
        QCOMPARE(QSet<QString>(names.begin() + 1, names.begin() + 3),
                 (QSet<QString>{QStringLiteral("Classic Light"), QStringLiteral("Classic Dark")}));
        QCOMPARE(names[3], QStringLiteral("My Theme"));
        QCOMPARE(prefs.ThemeNames, names);
        QCOMPARE(prefs.ThemeFiles.value(QStringLiteral("System Theme")), QStringLiteral("SYSTEM"));
        // The built-in theme keeps its name; the user's file of that name is not offered.
        QCOMPARE(prefs.ThemeFiles.value(QStringLiteral("Classic Light")),
                 QStringLiteral(":/res/themes/classic_light.json"));
        QCOMPARE(prefs.ThemeFiles.value(QStringLiteral("My Theme")),
                 ThemesFolder() + QStringLiteral("/zz_mine.json"));
        QCOMPARE(prefs.ThemeFiles.size(), 4);
    }

    // Guards the application-wide icon property: building the list deals with other themes' icon
    // colours too, yet the applied theme's colours must be the published ones afterwards.
    void currentThemePublishesAfterTheList()
    {
        Core_Theme& current = GetCoreServices().theme;
        QVERIFY(current.LoadBuiltIn(false));
        current.Apply();
        AppPrefs prefs;
        GetThemeList(prefs);
        const IconTheme published = qApp->property(kIconThemeProperty).value<IconTheme>();
        QCOMPARE(published.ColorAt(1, QIcon::Normal), current.GetIconTheme().ColorAt(1, QIcon::Normal));
        QVERIFY(published.ColorAt(1, QIcon::Normal) != QColor(1, 2, 3));
        QCOMPARE(CurrentAppIconTheme().ColorAt(1, QIcon::Normal),
                 current.GetIconTheme().ColorAt(1, QIcon::Normal));
    }

    void choosingWritesThemeIni()
    {
        AppPrefs prefs;
        // GetThemeList was not called on this record, so SetTheme has to get from the name to the
        // file without the caller's help.
        SetTheme(prefs, QStringLiteral("Classic Dark"));
        // The whole file is the bare path, with no key, section or line end.
        QCOMPARE(Read(ThemeIniPath()), QByteArray(":/res/themes/classic_dark.json"));
        QCOMPARE(prefs.ThemeName, QStringLiteral("Classic Dark"));
        QCOMPARE(prefs.ThemePath, QStringLiteral(":/res/themes/classic_dark.json"));
        QVERIFY(prefs.ThemeChangePending);
        // The next start reads it back.
        QCOMPARE(ChosenThemeFile(), QStringLiteral(":/res/themes/classic_dark.json"));

        SetTheme(prefs, QStringLiteral("System Theme"));
        // The system theme is stored as the absence of the file, not as the text "SYSTEM".
        QVERIFY(!QFile::exists(ThemeIniPath()));
        QCOMPARE(prefs.ThemePath, QStringLiteral("SYSTEM"));
    }

    void unknownNameOnlyMarksPending()
    {
        AppPrefs prefs;
        SetTheme(prefs, QStringLiteral("My Theme"));
        const QByteArray before = Read(ThemeIniPath());
        QCOMPARE(before, (ThemesFolder() + QStringLiteral("/zz_mine.json")).toUtf8());
        AppPrefs other;
        QVERIFY(!other.ThemeChangePending);
        // An unknown name still sets the pending flag, but name, path and ini file keep their
        // earlier values.
        SetTheme(other, QStringLiteral("No Such Theme"));
        QVERIFY(other.ThemeChangePending);
        QCOMPARE(other.ThemeName, AppPrefs::SystemThemeText());
        QCOMPARE(other.ThemePath, QStringLiteral("SYSTEM"));
        QCOMPARE(Read(ThemeIniPath()), before);
    }

    void displayNameFollowsTheAppliedTheme()
    {
        Core_Theme& current = GetCoreServices().theme;
        QVERIFY(current.LoadBuiltIn(true));
        AppPrefs prefs;
        // Loading is not enough: until Apply() the record shows the system label, even though an
        // earlier slot has applied the light theme to this same object.
        QCOMPARE(prefs.GetThemeDisplayName(), AppPrefs::SystemThemeText());
        current.Apply();
        QCOMPARE(prefs.GetThemeDisplayName(), QStringLiteral("Classic Dark"));
    }
};

QTEST_MAIN(TestThemeList)
#include "tst_themelist.moc"
