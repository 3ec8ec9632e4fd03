#pragma once

// The Language menu: one entry per translation beside the program, the
// translations of the program and of Qt installed for the chosen one. The
// window owns it. GUI thread.

#include <QMap>
#include <QObject>
#include <QString>

class LanguageMenuWindow;
class QAction;
class QActionGroup;
class QTranslator;

class LanguageMenu : public QObject
{
    Q_OBJECT

public:
    LanguageMenu(LanguageMenuWindow& window, QObject* parent);
    ~LanguageMenu() override;

    // Tests: the translations folder.
    static void SetLanguagesFolderOverride(const QString& folder);

    // The menu's entries from the translation files, the system's language
    // checked.
    void Build();
    void LoadTranslations(const QString& code);
    // Checks the entry of `code`, when there is one.
    void CheckLanguageAction(const QString& code);

    QString languagesFolder;
    QString currentLanguage;
    QActionGroup* languageGroup = nullptr;
    QMap<QString, QAction*> languageActions;

public slots:
    void slotLanguageChanged(QAction* action);

private:
    LanguageMenuWindow& m_window;
    QTranslator* appTranslator = nullptr;
    QTranslator* qtTranslator = nullptr;
};
