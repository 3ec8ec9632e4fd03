// How the window presents itself to the user's taste: the Language menu and
// the translations, the interface font and icon sizes, and the commands that
// move the preferences in and out as files.

#include "app/window/MainWindow.h"

#include "app/shell/PrefsTransfer.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/services/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "dialogs/bundle/BundleImportDialog.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/jobrun/MoveLaserWidget.h"
#include "widgets/FileDialog.h"
#include "widgets/MultiActionButton.h"
#include "widgets/QNumEntry.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QTranslator>
#include <QUrl>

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
    // Must equal the code cut from the translation's file name, in lower case as here, because the
    // comparison is case-sensitive.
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

// Tool bars and the shape tool button; the Move panel's buttons.
constexpr int kToolBarIconSizes[7] = {12, 18, 24, 32, 40, 52, 64};
// Indexed by the same 0 to 6 setting as kToolBarIconSizes, so both need seven entries. Setting 3
// gives 32 pixels on the bars and 24 here.
constexpr int kMovePanelIconSizes[7] = {12, 14, 18, 24, 28, 32, 40};

QString LanguageDisplayName(const QString& code)
{
    for (const LanguageName& entry : kLanguageNames)
    {
        if (code == QLatin1String(entry.code))
            return QString::fromUtf8(entry.name);
    }
    // A translation without a table entry still gets a readable name: Qt's native name for the
    // language or, failing that, its English one.
    const QLocale locale(code);
    const QString native = locale.nativeLanguageName();
    return native.isEmpty() ? QLocale::languageToString(locale.language()) : native;
}

// Without preferences this is false, which selects the fixed size tables instead of offsets.
bool HighDpi()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->HighDpiScaling;
}

} // namespace

// --- translations ---

bool InstallTranslator(QTranslator* translator, const QString& path)
{
    if (!translator)
        return false;
    // Removed before loading, so a failed load leaves no translator installed and the source texts
    // show, instead of the previous language lingering.
    QCoreApplication::removeTranslator(translator);
    if (!translator->load(path))
        return false;
    QCoreApplication::installTranslator(translator);
    return true;
}

// Has to be called before BuildLanguageMenu, which copies the folder into languagesFolder.
void MainWindow::SetLanguagesFolderOverride(const QString& folder)
{
    LanguagesFolderOverride() = folder;
}

// Must run before LoadTranslations, which takes its files from the languagesFolder set here.
void MainWindow::BuildLanguageMenu()
{
    languageGroup = new QActionGroup(ui->menuLanguage);
    languageGroup->setExclusive(true);
    connect(languageGroup, &QActionGroup::triggered, this, &MainWindow::slotLanguageChanged);
    QString system = QLocale::system().name();
    // Keeps only the language part of the system locale: "de_DE" becomes "de".
    system.truncate(system.lastIndexOf(QLatin1Char('_')));
    languagesFolder = LanguagesFolderOverride().isEmpty()
                          ? QCoreApplication::applicationDirPath() + QStringLiteral("/languages")
                          : LanguagesFolderOverride();
    QStringList files = QDir(languagesFolder).entryList({QStringLiteral("Kerfwerks_*.qm")}, QDir::Files);
    // Sorts by file name, so the menu follows the language codes and not the names it displays.
    std::sort(files.begin(), files.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& file : files)
    {
        // First drops the extension, then everything up to the first underscore: a name ending in
        // "_pt-br.qm" yields "pt-br".
        QString code = file.left(file.lastIndexOf(QLatin1Char('.')));
        code.remove(0, code.indexOf(QLatin1Char('_')) + 1);
        auto* action = new QAction(LanguageDisplayName(code), this);
        action->setCheckable(true);
        // slotLanguageChanged reads the code back from here, so the visible name can be changed
        // freely.
        action->setData(code);
        ui->menuLanguage->addAction(action);
        languageGroup->addAction(action);
        languageActions.insert(code, action);
        // setChecked does not emit triggered, so this marks the system's language without loading
        // it.
        if (code == system)
            action->setChecked(true);
    }
}

void MainWindow::LoadTranslations(const QString& code)
{
    // currentLanguage is set before the files are tried, so a repeated request for the same code
    // does nothing, even after a failed load.
    if (code == currentLanguage)
        return;
    currentLanguage = code;
    // Separators come from the system, not from the chosen language: an English interface on a
    // German system still writes decimals with a comma. The empty tests guard at(0), which needs
    // at least one character.
    const QLocale system = QLocale::system();
    if (!system.groupSeparator().isEmpty())
        LocaleGroupSeparator = system.groupSeparator().at(0);
    if (!system.decimalPoint().isEmpty())
        LocaleDecimalPoint = system.decimalPoint().at(0);
    if (!appTranslator)
        appTranslator = new QTranslator(this);
    if (!qtTranslator)
        qtTranslator = new QTranslator(this);
    // The placeholders are numbered against their order of appearance: %1 is the code and %2 the
    // folder, so "de" and "/opt/lang" give a path that starts with "/opt/lang/" and ends in
    // "_de.qm".
    const bool loaded =
        InstallTranslator(appTranslator, QStringLiteral("%2/Kerfwerks_%1.qm").arg(code, languagesFolder));
    InstallTranslator(qtTranslator, QStringLiteral("qt_%1.qm").arg(code));
    // English is the language of the source texts and needs no file, so it is saved even when
    // nothing was loaded. Any other code is saved only if its file loaded.
    if (loaded || code == QLatin1String("en"))
    {
        if (AppPrefs* prefs = GetAppPrefs())
            prefs->Language = code;
    }
    for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{
             ui->sbSpeed, ui->sbMinPower, ui->sbMaxPower, ui->sbFrequency, ui->sbQPulseWidth,
             ui->sbMaterialHeight, ui->sbSupportHeight})
    {
        if (box)
            box->setLocale(system);
    }
}

void MainWindow::slotLanguageChanged(QAction* action)
{
    if (action)
        LoadTranslations(action->data().toString());
    // Sent even if the language stayed the same or no action was given.
    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
}

// --- sizes ---

void ApplyIconSizeToToolBar(QToolBar* bar, int value)
{
    if (!bar)
        return;
    // The setting has two meanings. With high DPI it is an offset from 24, so 3 gives 27 and -9 is
    // clamped to give 19; otherwise it is an index, so 3 gives 32. The clamp keeps the index
    // inside the table.
    const int size = HighDpi() ? 24 + std::clamp(value, -5, 5) : kToolBarIconSizes[std::clamp(value, 0, 6)];
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    bar->setIconSize(QSize(size, size));
    bar->update();
}

void MainWindow::SetToolbarIconSize(int value)
{
    if (!ui)
        return;
    const bool highDpi = HighDpi();
    // Clamped here as well, because v is used directly below as an index into both size tables.
    const int v = highDpi ? std::clamp(value, -5, 5) : std::clamp(value, 0, 6);
    for (QToolBar* bar : {ui->tbArrangement, ui->tbMain, ui->tbNumericEdits, ui->tbText, ui->tbTools,
                          ui->tbBoolTools, ui->tbArrangeLong, ui->tbCutPalette, ui->tbModes, ui->tbDocking})
        ApplyIconSizeToToolBar(bar, v);
    const int size = highDpi ? 24 + v : kToolBarIconSizes[v];
    if (shapeToolButton)
        shapeToolButton->setIconSize(QSize(size, size));
    if (moveDock)
    {
        // The Move panel starts from 18 instead of 24, so its high-DPI sizes run from 13 to 23.
        const int moveSize = highDpi ? 18 + v : kMovePanelIconSizes[v];
        moveDock->GetWidget()->SetJogButtonIconSize(moveSize);
    }
}

void MainWindow::ApplyUIFontSize(float value)
{
    if (!ui || !unitsButton)
        return;
    const bool highDpi = HighDpi();
    // Measured once, before the style sheet set below changes the button's font. Measuring again
    // later would add each offset to an already altered size.
    if (baseFontPixelSize == 0.0f)
        baseFontPixelSize = float(QFontInfo(unitsButton->font()).pixelSize());
    const float offset = highDpi ? std::clamp(value, -4.0f, 4.0f) : 0.0f;
    // With a base of 12 pixels, high DPI and a value of 2 give 14 for widgets and 15 for menus.
    // Without high DPI, a value of 9 gives 9 and 10, while 7 or less means the base size, 12 and
    // 13.
    const float widgetSize = (highDpi || value <= 7.0f) ? baseFontPixelSize + offset : value;
    const float menuSize = (!highDpi && value > 7.0f) ? value + 1.0f : baseFontPixelSize + offset + 1.0f;
    // Starts from baseStyleSheet each time, so the rules of earlier calls do not pile up.
    // QString::number writes a decimal point in every locale, as style sheets require.
    setStyleSheet(baseStyleSheet +
                  QStringLiteral("QWidget { font-size: %1px; }\nQStatusBar { font-size: %1px; }\n"
                                 "QMenu { font-size: %2px; }")
                      .arg(QString::number(double(widgetSize)), QString::number(double(menuSize))));
    QFont font = unitsButton->font();
    // Qt accepts only point sizes above zero, hence the lower limit of 1.
    font.setPointSize(std::max(1, int(widgetSize)));
    unitsButton->setMaximumWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("mm")) + 10);
    // The styles receive the widget size, not the menu size that is one larger.
    GetCoreServices().styles.SetBaseFontSize(widgetSize);
}
