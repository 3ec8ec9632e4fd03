#pragma once

// The Help menu: the context help's fallback window, the documentation and
// partner links, the About, licence and notes windows and the support dump
// of the device types. The window owns it and wires the form's actions to
// its slots by name. GUI thread.

#include <QCoreApplication>
#include <QObject>
#include <QString>

class HelpCommandsWindow;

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

private:
    HelpCommandsWindow& window;
};

#pragma pop_macro("QT_TR_FUNCTIONS")
