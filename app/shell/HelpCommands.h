#pragma once

// The Help menu: the context help's fallback window, the documentation and
// partner links, the About, licence and notes windows, the support dump of
// the device types, the debug log switch and the update check; and the help
// offers the driver messages of common errors bring. The window owns it and
// wires the form's actions to its slots by name. GUI thread.

#include <QCoreApplication>
#include <QDialog>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class HelpCommandsWindow;
class QWidget;

// The texts keep the window's translation context, so the language files
// that translate the window's messages still translate them.
#pragma push_macro("QT_TR_FUNCTIONS")
#undef QT_TR_FUNCTIONS
#define QT_TR_FUNCTIONS                                                                                      \
    static inline QString tr(const char* s, const char* c = nullptr, int n = -1)                             \
    {                                                                                                        \
        return QCoreApplication::translate("MainWindow", s, c, n);                                           \
    }

class HelpCommands : public QObject
{
    Q_OBJECT

public:
    HelpCommands(HelpCommandsWindow& window, QObject* parent);
    ~HelpCommands() override;

    // Where Inspect Project Shapes writes the device types.
    static QString InspectionFilePath();

    // Opens a documentation page by its key; whether the desktop took it.
    static bool OpenDocumentationPage(const QString& key);
    // The context help of one part of the window: opens `pageKey` when the
    // pointer is over the shown `widget`.
    static bool OpenPageUnderPointer(QWidget* widget, const QString& pageKey);
    // The pointer position the context help reads (tests set their own;
    // null gives back the real one).
    static void SetCursorPositionQuery(std::function<QPoint()> query);
    static QPoint CursorPosition();

    // The update check, its dialog open till it closes.
    void CheckForUpdates(bool automatic);
    QPointer<QDialog> updateDialog;

public slots:
    // The context-help key: the page of what is under the pointer, else
    // the help window.
    void help_action_triggered();
    void on_actionOnline_Documentation_triggered();
    void on_actionOnline_Video_Tutorials_triggered();
    void on_actionPDF_Documentation_Link_triggered();
    void on_actionSupport_Forum_triggered();
    void on_actionILaser_Help_Center_triggered();
    void on_actionCorelDraw_macro_setup_help_triggered();
    void on_actionContact_Carvessa_Support_triggered();
    void on_actionContact_Pavoline_Support_triggered();
    void on_actionVisit_the_Vellor_Labs_Help_Center_triggered();
    void on_actionVellor_Labs_Help_Center_triggered();
    void on_actionVellor_Labs_triggered();
    void on_actionMaintenance_Guides_triggered();
    void on_actionAbout_Kerfwerks_triggered();
    void on_actionEnd_User_License_Agreement_triggered();
    void on_actionHelp_and_Notes_triggered();
    void on_actionInspect_Project_Shapes_triggered();
    void on_actionEnable_Debug_Log_toggled(bool arg1);

    // The driver's ALARM:2 and a lost connection: the help page of the
    // common cause, offered a moment after the message (deferred by name).
    void ShowAlarm2Help();
    void ShowConnectionLostHelp();

    // The daily check after the start-up checks, a while after the start.
    void runUpdateCheck();
    void start_auto_update_check();
    void on_actionCheck_for_Updates_triggered();
    void update_dialog_closed(int result);

private:
    HelpCommandsWindow& window;
};

#pragma pop_macro("QT_TR_FUNCTIONS")
