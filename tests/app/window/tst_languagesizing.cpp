// How the window follows the user's language, font and icon sizes, and the
// preference files it takes in and gives out: translations built by
// lrelease for the test, the Language menu over them, font and icon sizes
// read back from the widgets, and imports that may and may not replace
// "prefs.ini".

#include "app/shell/HotKeyManager.h"
#include "app/shell/LanguageMenu.h"
#include "app/shell/PrefsCommands.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "dialogs/bundle/BundleImportDialog.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/jobrun/MoveLaserWidget.h"
#include "widgets/MultiActionButton.h"

#include "support/BundleImportWatch.h"
#include "support/DeviceCommandFakes.h"
#include "support/WidgetFakes.h"

#include <QAction>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

namespace
{
// A translation of two texts of the form, compiled by lrelease.
bool BuildTranslation(const QString& folder, const QString& code, const QString& file, const QString& edit)
{
    // The source file lies in the same folder as the compiled one but ends in ".ts", so the folder
    // that the Language menu reads also holds files that are no translations to offer.
    const QString ts = folder + QStringLiteral("/src_%1.ts").arg(code);
    QFile source(ts);
    if (!source.open(QIODevice::WriteOnly))
        return false;
    // The texts go into the XML as they are, so callers pass the mnemonic already escaped, as in
    // "&amp;Datei". Writing UTF-8 matches the declared encoding, which the Romanian text needs.
    source.write(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="%1">
<context>
    <name>MainWindow</name>
    <message><source>&amp;File</source><translation>%2</translation></message>
    <message><source>&amp;Edit</source><translation>%3</translation></message>
</context>
</TS>
)")
                     .arg(code, file, edit)
                     .toUtf8());
    // lrelease is another process and reads the file from disk, so the buffered text must be
    // written out before it starts.
    source.close();
    QProcess lrelease;
    lrelease.start(QStringLiteral("/usr/lib/qt6/bin/lrelease"),
                   {ts, QStringLiteral("-qm"), folder + QStringLiteral("/Kerfwerks_%1.qm").arg(code)});
    // The wait gives false when lrelease cannot be started or takes longer than 30 seconds; the
    // exit code is looked at only once it has finished.
    return lrelease.waitForFinished(30000) && lrelease.exitCode() == 0;
}

// A file that cannot be opened gives a marker text, so it differs from an empty file in a
// comparison.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The title is taken by value, so removing the mnemonic signs changes only this copy and not the
// widget's text.
QString Plain(QString title)
{
    return title.remove(QLatin1Char('&'));
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Opening for writing empties an existing file first. A write that stores fewer bytes than it
    // was given counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

class TestLanguageSizing : public QObject
{
    Q_OBJECT

private:
    // The test functions share this folder. A function that takes a translation away has to put it
    // back, or those after it would find a different set of languages.
    QTemporaryDir languages;

private slots:
    void initTestCase()
    {
        QVERIFY(BuildTranslation(languages.path(), QStringLiteral("de"), QStringLiteral("&amp;Datei"),
                                 QStringLiteral("&amp;Bearbeiten")));
        QVERIFY(BuildTranslation(languages.path(), QStringLiteral("xx"), QStringLiteral("&amp;Xfile"),
                                 QStringLiteral("&amp;Xedit")));
        QVERIFY(BuildTranslation(languages.path(), QStringLiteral("ro"), QStringLiteral("&amp;Fișier"),
                                 QStringLiteral("&amp;Editare")));
        // The folder is set before any window is built, because each window fills its Language
        // menu from it.
        LanguageMenu::SetLanguagesFolderOverride(languages.path());
        RegisterScriptedType();
    }
    void cleanupTestCase() { LanguageMenu::SetLanguagesFolderOverride(QString()); }

    void languageMenu()
    {
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        QStringList texts;
        for (QAction* action : window.ui->menuLanguage->actions())
            texts.append(action->text() + QLatin1Char('=') + action->data().toString());
        // Sorted by file name; names of codes outside the table come from
        // the locale (Romanian in its own language, no language: "C").
        QCOMPARE(texts, (QStringList{"Deutsch (German)=de", QString::fromUtf8("română=ro"), "C=xx"}));
        // One action for each compiled file: the three ".ts" sources beside them add none.
        QCOMPARE(window.m_languageMenu->languageActions.size(), 3);
        QVERIFY(window.m_languageMenu->languageGroup->isExclusive());
    }

    void translations()
    {
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        // The copy ends in ".keep", so it is not taken for a translation. It lets the test delete
        // the German file further down and bring it back by renaming.
        QVERIFY(QFile::copy(languages.filePath(QStringLiteral("Kerfwerks_de.qm")),
                            languages.filePath(QStringLiteral("Kerfwerks_de.qm.keep"))));
        // A remapped key survives the form's retranslation.
        HotKeyManager::SetShortcut(window.ui->action_New, QKeySequence(QStringLiteral("Ctrl+Alt+N")));
        // The remapped key is stored in the hotkeys file as well as set on the action, before the
        // language changes.
        QVERIFY(HotKeyManager::SaveHotkeysFile(HotKeyManager::HotkeysFilePath()));

        window.m_languageMenu->languageActions.value(QStringLiteral("de"))->trigger();
        QCOMPARE(window.m_languageMenu->currentLanguage, QStringLiteral("de"));
        // The language change reaches the widgets through the event loop.
        // "Alt+D" belongs to a command: the new File title loses its mnemonic.
        QTRY_COMPARE(window.ui->menu_File->title(), QStringLiteral("Datei"));
        // The full translated title, with its mnemonic, stays in a property of the menu while the
        // visible title goes without it.
        QCOMPARE(window.ui->menu_File->property("OldTitle").toString(), QStringLiteral("&Datei"));
        QCOMPARE(Plain(window.ui->menuEdit->title()), QStringLiteral("Bearbeiten"));
        QCOMPARE(GetAppPrefs()->Language, QStringLiteral("de"));
        QCOMPARE(window.ui->action_New->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+N")));
        // The key must still lead to the action as well: a lookup left stale by the new language
        // would fail here although the action shows the right shortcut.
        QCOMPARE(HotKeyManager::FindActionByShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+N"))),
                 window.ui->action_New);

        // The current language again reads nothing: with its file gone the
        // texts stay.
        QVERIFY(QFile::remove(languages.filePath(QStringLiteral("Kerfwerks_de.qm"))));
        window.m_languageMenu->LoadTranslations(QStringLiteral("de"));
        // That nothing changes cannot be waited for as a condition, so the event loop runs for 50
        // ms, which gives a language change time to reach the widgets if one had been sent.
        QTest::qWait(50);
        QCOMPARE(window.ui->menu_File->title(), QStringLiteral("Datei"));
        QVERIFY(QFile::rename(languages.filePath(QStringLiteral("Kerfwerks_de.qm.keep")),
                              languages.filePath(QStringLiteral("Kerfwerks_de.qm"))));

        // A language without a file drops the old texts and is not stored.
        window.m_languageMenu->LoadTranslations(QStringLiteral("fr"));
        QTRY_COMPARE(Plain(window.ui->menu_File->title()), QStringLiteral("File"));
        QCOMPARE(GetAppPrefs()->Language, QStringLiteral("de"));
        // English has no file here either, yet it is stored: the form's own texts are English, so
        // it needs none.
        window.m_languageMenu->LoadTranslations(QStringLiteral("en"));
        QCOMPARE(GetAppPrefs()->Language, QStringLiteral("en"));
        QTRY_COMPARE(Plain(window.ui->menu_File->title()), QStringLiteral("File"));
    }

    void fontSize_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<bool>("highDpi");
        QTest::addColumn<int>("widgetOffset"); // from the default size, or an absolute size when >= 100
        QTest::addColumn<int>("menuOffset");
        // In the normal mode a value of 7 or less leaves the default size. In every row the menus
        // end up one pixel larger than the other widgets.
        QTest::newRow("7 keeps the default") << 7.0f << false << 0 << 1;
        QTest::newRow("below 7 too") << 5.0f << false << 0 << 1;
        // Adding 100 marks an absolute size: 113 stands for 13 pixels and 114 for 14, whatever the
        // default is.
        QTest::newRow("13") << 13.0f << false << 113 << 114;
        // With high DPI scaling the value is an offset from the default size, held between -4 and
        // 4, so 9 gives the default plus 4 and the menus get plus 5.
        QTest::newRow("high DPI offset 2") << 2.0f << true << 2 << 3;
        QTest::newRow("high DPI offset 9 is cut to 4") << 9.0f << true << 4 << 5;
        QTest::newRow("high DPI offset -9 is cut to -4") << -9.0f << true << -4 << -3;
    }
    void fontSize()
    {
        QFETCH(float, value);
        QFETCH(bool, highDpi);
        QFETCH(int, widgetOffset);
        QFETCH(int, menuOffset);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        // The default size differs between machines, so it is read from a widget of the new
        // window, before the size under test is applied.
        const int base = QFontInfo(window.unitsButton->font()).pixelSize();
        GetAppPrefs()->HighDpiScaling = highDpi;
        window.ApplyUIFontSize(value);
        // Turns a column of the table into pixels: 113 becomes 13, while -4 with a default of 12
        // becomes 8.
        auto expect = [base](int v) { return v >= 100 ? v - 100 : base + v; };
        QLabel* label = window.ui->lblSpeed;
        // A font set by a style sheet reaches a widget when it is polished, which may wait until
        // it is shown. Polishing both widgets here makes the sizes below the final ones.
        label->ensurePolished();
        window.ui->menu_File->ensurePolished();
        QCOMPARE(QFontInfo(label->font()).pixelSize(), expect(widgetOffset));
        QCOMPARE(QFontInfo(window.ui->menu_File->font()).pixelSize(), expect(menuOffset));
        QVERIFY2(window.styleSheet().contains(
                     QStringLiteral("QWidget { font-size: %1px; }").arg(expect(widgetOffset))),
                 qPrintable(window.styleSheet()));
        // The preferences are shared by the whole program, so the switch goes back off before the
        // next row builds its window.
        GetAppPrefs()->HighDpiScaling = false;
    }

    void iconSize_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("highDpi");
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("move");
        // In the normal mode the value is a step from 0 to 6, and each step has one size for the
        // toolbars and another for the move controls. Values outside are cut to the nearest end.
        QTest::newRow("0") << 0 << false << 12 << 12;
        QTest::newRow("2 (the default)") << 2 << false << 24 << 18;
        QTest::newRow("5") << 5 << false << 52 << 32;
        QTest::newRow("9 is cut to 6") << 9 << false << 64 << 40;
        QTest::newRow("-3 is cut to 0") << -3 << false << 12 << 12;
        // With high DPI scaling the value is an offset on the default sizes of 24 and 18, cut to
        // the range -5 to 5: 3 gives 27 and 21, and -9 gives 19 and 13.
        QTest::newRow("high DPI 3") << 3 << true << 27 << 21;
        QTest::newRow("high DPI 9 is cut to 5") << 9 << true << 29 << 23;
        QTest::newRow("high DPI -9 is cut to -5") << -9 << true << 19 << 13;
    }
    void iconSize()
    {
        QFETCH(int, value);
        QFETCH(bool, highDpi);
        QFETCH(int, bars);
        QFETCH(int, move);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        GetAppPrefs()->HighDpiScaling = highDpi;
        window.SetToolbarIconSize(value);
        // The switch is needed only while the sizes are set. Turning it off before the comparisons
        // means that a failed one cannot leave it on for later rows.
        GetAppPrefs()->HighDpiScaling = false;
        for (QToolBar* bar :
             {window.ui->tbArrangement, window.ui->tbMain, window.ui->tbNumericEdits, window.ui->tbText,
              window.ui->tbTools, window.ui->tbBoolTools, window.ui->tbArrangeLong, window.ui->tbCutPalette,
              window.ui->tbModes, window.ui->tbDocking})
            QCOMPARE(bar->iconSize(), QSize(bars, bars));
        QCOMPARE(window.shapeToolButton->iconSize(), QSize(bars, bars));
        // The button belongs to the dock's own widget and not to the window's form, so it is
        // looked up by its object name; the check after it catches a changed name.
        auto* jog = window.moveDock->GetWidget()->findChild<QPushButton*>(QStringLiteral("pbJogXNeg"));
        QVERIFY(jog);
        QCOMPARE(jog->iconSize(), QSize(move, move));
        // The button may grow only slightly past its icon: an icon of 18 allows 26 by 24.
        QCOMPARE(jog->maximumSize(), QSize(move + 8, move + 6));
    }

    void preferenceFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("bundle");
        QTest::addColumn<bool>("replaced");
        // The content is just the four bytes that open a zip archive. The suffix, in whatever
        // case, is what sends the file to the bundle import, and no bundle may replace the
        // preferences.
        QTest::newRow("bundle") << "settings.kwzip" << QByteArray("PK\x03\x04") << true << false;
        QTest::newRow("bundle in capitals") << "settings.KWZIP" << QByteArray("PK\x03\x04") << true << false;
        QTest::newRow("vendor bundle") << "partner.KwVendor" << QByteArray("PK\x03\x04") << true << false;
        QTest::newRow("preferences") << "mine.kwprefs" << QByteArray(R"({"ToolButtonSize": 5})") << false
                                     << true;
        QTest::newRow("not JSON") << "mine.kwprefs" << QByteArray("ToolButtonSize=5") << false << false;
        // This is valid JSON, but an array at the top level holds no named settings, so it is
        // refused like text that is no JSON.
        QTest::newRow("JSON, no object") << "mine.kwprefs" << QByteArray("[5]") << false << false;
    }
    void preferenceFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, bundle);
        QFETCH(bool, replaced);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        // Memory and file both start from 2, so the 5 in the test's content can only come from an
        // accepted import.
        GetAppPrefs()->ToolButtonSize = 2;
        QVERIFY(SavePreferencesWithBackup());
        const QByteArray before = Bytes(PrefsFilePath());
        // The marker for a missing file is 9 bytes long, so asking for more than 10 also proves
        // that the preferences were really saved.
        QVERIFY(before.size() > 10);
        const QString path = sandbox.sandbox.Path(name);
        QVERIFY(Write(path, content));
        // Both recorders must exist before the call, since they catch what happens during it.
        BundleImportWatch bundles;
        RecordingBoxes boxes;

        window.prefsCommands().ApplyPrefsFile(path);

        QCOMPARE(bundles.paths, bundle ? QStringList{path} : QStringList());
        if (replaced)
        {
            // The file is taken over byte for byte and not written anew from the settings, and the
            // settings in memory follow it at once.
            QCOMPARE(Bytes(PrefsFilePath()), content);
            QCOMPARE(GetAppPrefs()->ToolButtonSize, 5);
            QVERIFY(boxes.boxes.isEmpty());
        }
        else
        {
            QCOMPARE(Bytes(PrefsFilePath()), before);
            QCOMPARE(GetAppPrefs()->ToolButtonSize, 2);
            // A bundle that is none gets the import dialog's own warning.
            QCOMPARE(boxes.boxes.size(), 1);
        }
    }

    void exportPreferences()
    {
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        const QString target = sandbox.sandbox.Path(QStringLiteral("out.kwprefs"));
        // The target already has content, so the export has to replace it completely to match the
        // preferences file at the end.
        QVERIFY(Write(target, "old"));
        QStringList asked;
        SetQtFileDialogRunner(
            [&](const FileDialogRequest& request, QStringList& files, int&)
            {
                // The caption and the filters are joined into one text per dialog, so the
                // comparison below also shows that the dialog was asked for exactly once.
                asked.append(request.caption + QLatin1Char('|') + request.filters.join(QLatin1Char(';')));
                files = {target};
                return true;
            });
        window.prefsCommands().on_actionExport_Prefs_triggered();
        // The runner refers to locals of this test, so it is taken off before they go out of
        // scope.
        SetQtFileDialogRunner(nullptr);
        QCOMPARE(asked, QStringList{"Export Prefences|Kerfwerks Preferences (*.kwprefs)"});
        QCOMPARE(Bytes(target), Bytes(PrefsFilePath()));
    }
};

QTEST_MAIN(TestLanguageSizing)
#include "tst_languagesizing.moc"
