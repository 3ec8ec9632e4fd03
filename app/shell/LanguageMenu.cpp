/*
 * Fills the language menu from the translation files in one folder and switches the program's and
 * Qt's translators when an entry is picked. Build comes first, because it sets the folder that
 * LoadTranslations reads from. Each action carries its language code as data; the group's
 * triggered signal brings it to slotLanguageChanged, which loads the translations and then
 * announces changed display settings. Checking an entry from code does not emit that signal, so it
 * moves the mark without loading anything.
 */
#include "app/shell/LanguageMenu.h"

#include "app/shell/LanguageMenuWindow.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/QNumEntry.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QTranslator>

#include <algorithm>

namespace
{
QString& LanguagesFolderOverride()
{
    static QString folder;
    return folder;
}

struct LanguageName
{
    const char* code;
    const char* name;
};

// Shown exactly so: the first part in the language itself.
const LanguageName kLanguageNames[] = {
    {"en", "English"},
    {"ar", "العربية (Arabic)"},
    {"cs", "Čeština (Czech)"},
    {"da", "Dansk (Danish)"},
    {"de", "Deutsch (German)"},
    {"el", "Ελληνικά (Greek)"},
    {"es-es", "Español (Spanish)"},
    {"es-la", "Español (Latin American)"},
    {"fi", "Suomi (Finnish)"},
    {"fr", "Français (French)"},
    {"he", "עברית (Hebrew)"},
    {"hu", "Magyar (Hungarian)"},
    {"it", "Italiano (Italian)"},
    {"ja", "日本語 (Japanese)"},
    {"ko", "한국어 (Korean)"},
    {"nl", "Nederlands (Dutch)"},
    {"no", "Norsk (Norwegian)"},
    {"pl", "Język Polski (Polish)"},
    {"pt", "Português (Portuguese)"},
    {"pt-br", "Português Brasileiro (Brazilian Portuguese)"},
    {"ru", "Русский (Russian)"},
    {"sl", "Slovenski Jezik (Slovenian)"},
    {"sv", "Svenska (Swedish)"},
    {"tr", "Türkçe (Turkish)"},
    {"uk", "Українська (Ukrainian)"},
    {"zh-cn", "汉语 (Simplified Chinese)"},
    {"zh-tw", "漢語 (Traditional Chinese)"},
};

// The table is asked first, with an exact match of the code. Other codes get the language's own
// name from QLocale, or its English name when that is empty.
QString LanguageDisplayName(const QString& code)
{
    for (const LanguageName& entry : kLanguageNames)
    {
        if (code == QLatin1String(entry.code))
            return QString::fromUtf8(entry.name);
    }
    const QLocale locale(code);
    const QString native = locale.nativeLanguageName();
    return native.isEmpty() ? QLocale::languageToString(locale.language()) : native;
}

// Replaces what `translator` held by the file at `path`; false, with the
// translator out of the application, when the file does not load.
bool InstallTranslator(QTranslator* translator, const QString& path)
{
    if (!translator)
        return false;
    // Removing a translator that is not installed does nothing, so a new one passes through here
    // as well.
    QCoreApplication::removeTranslator(translator);
    if (!translator->load(path))
        return false;
    QCoreApplication::installTranslator(translator);
    return true;
}
} // namespace

LanguageMenu::LanguageMenu(LanguageMenuWindow& window, QObject* parent) : QObject(parent), m_window(window) {}

LanguageMenu::~LanguageMenu() = default;

void LanguageMenu::SetLanguagesFolderOverride(const QString& folder)
{
    LanguagesFolderOverride() = folder;
}

void LanguageMenu::Build()
{
    QMenu* menu = m_window.Menu();
    languageGroup = new QActionGroup(menu);
    languageGroup->setExclusive(true);
    connect(languageGroup, &QActionGroup::triggered, this, &LanguageMenu::slotLanguageChanged);
    QString system = QLocale::system().name();
    // Cuts the territory off, so "de_DE" becomes "de" and can match a file's code.
    system.truncate(system.lastIndexOf(QLatin1Char('_')));
    languagesFolder = LanguagesFolderOverride().isEmpty()
                          ? QCoreApplication::applicationDirPath() + QStringLiteral("/languages")
                          : LanguagesFolderOverride();
    // A folder that is missing or holds no matching file gives an empty list, and the menu gets no
    // entries.
    QStringList files = QDir(languagesFolder).entryList({QStringLiteral("Kerfwerks_*.qm")}, QDir::Files);
    std::sort(files.begin(), files.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& file : files)
    {
        // The code is what stands between the first underscore and the last dot: a name ending in
        // "_pt-br.qm" gives "pt-br".
        QString code = file.left(file.lastIndexOf(QLatin1Char('.')));
        code.remove(0, code.indexOf(QLatin1Char('_')) + 1);
        auto* action = new QAction(LanguageDisplayName(code), this);
        action->setCheckable(true);
        action->setData(code);
        menu->addAction(action);
        languageGroup->addAction(action);
        languageActions.insert(code, action);
        if (code == system)
            action->setChecked(true);
    }
}

void LanguageMenu::LoadTranslations(const QString& code)
{
    // A repeat of the current code ends here, whether or not its file loaded the first time.
    if (code == currentLanguage)
        return;
    currentLanguage = code;
    const QLocale system = QLocale::system();
    // The separators follow the system's locale, not the chosen language. An empty one leaves the
    // global as it was, since at(0) needs a character.
    if (!system.groupSeparator().isEmpty())
        LocaleGroupSeparator = system.groupSeparator().at(0);
    if (!system.decimalPoint().isEmpty())
        LocaleDecimalPoint = system.decimalPoint().at(0);
    if (!appTranslator)
        appTranslator = new QTranslator(this);
    if (!qtTranslator)
        qtTranslator = new QTranslator(this);
    // Both values go in with one arg call, so a "%1" within the folder's path would not be
    // replaced by the code.
    const bool loaded =
        InstallTranslator(appTranslator, QStringLiteral("%2/Kerfwerks_%1.qm").arg(code, languagesFolder));
    InstallTranslator(qtTranslator, QStringLiteral("qt_%1.qm").arg(code));
    // Only a language whose program translation loaded is remembered, except "en", which is stored
    // even without a file. Whether Qt's own translation loaded plays no part.
    if (loaded || code == QLatin1String("en"))
    {
        if (AppPrefs* prefs = GetAppPrefs())
            prefs->Language = code;
    }
    for (QAbstractSpinBox* box : m_window.LocaleBoxes())
    {
        if (box)
            box->setLocale(system);
    }
}

void LanguageMenu::slotLanguageChanged(QAction* action)
{
    if (action)
        LoadTranslations(action->data().toString());
    // Sent for every pick, even when the language was already current and nothing was loaded.
    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
}

void LanguageMenu::CheckLanguageAction(const QString& code)
{
    // The group is exclusive, so checking this entry unchecks the one before; an unknown code
    // leaves the mark where it is.
    if (QAction* action = languageActions.value(code, nullptr))
        action->setChecked(true);
}
