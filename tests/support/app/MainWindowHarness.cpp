// The program's main window alone, for real-window tests: the built-in
// device types and connection kinds, the light theme, the settings folder
// given, no splash and no start-up checks.
//
//   kw_main_window_harness <settings folder> [--hotkeys] [--screens]
//
// Once shown it prints "window <x> <y> <width> <height>" and "ready"; with
// "--hotkeys" it then opens the hot-key editor and, once that shows, prints
// the screen rectangles of its first command row, key entry and search box
// ("row", "keyentry", "search") and "editor"; with "--settings" it opens
// the preferences dialog on its "Display" page and prints the slider
// handle of the tool-bar icon size and where the handle stands at 4
// ("handle", "handle4"), "dialog <its X window id>" and "settings", and
// whenever it moves, the main tool bar's settings button ("button"). Every
// command run prints "triggered <object name>". With "--nesting" it puts a
// square in the design, opens the preferences dialog on its "Import /
// Export" page and prints the nesting address field, its group and the OK
// button ("field", "group", "ok", again whenever the group changes),
// "dialog <its X window id>" and "nesting", and "okstate <0|1>" whenever OK
// changes state; once OK closes the dialog it prints "stored <address>",
// runs Nest Selected and prints "opened <address>" for the page it opens.
// With "--screens" it first prints "screen <name> <x> <y> <width> <height>
// <ratio>" for every screen.
// Closing the window, or the test closing the standard input, ends it.

#include "app/edit/EditCommands.h"
#include "app/shell/HotKeyEditor.h"
#include "dialogs/devicesetup/SettingsDialog.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"
#include "app/shell/ShellSeams.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/svg/Nesting.h"
#include "laser/dsp/DspDrivers.h"
#include "laser/galvo/GalvoDrivers.h"
#include "laser/makers/VendorDrivers.h"
#include "widgets/QKeySequenceEditCustom.h"

#include "support/WindowTesting.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QToolBar>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

namespace
{
void PrintRect(const char* name, QWidget* widget, const QRect& local)
{
    const QRect r(widget->mapToGlobal(local.topLeft()), local.size());
    std::printf("%s %d %d %d %d\n", name, r.x(), r.y(), r.width(), r.height());
}

// Once the editor is shown and laid out: where the test clicks.
void ReportEditor(QTimer* poll)
{
    auto* editor = qobject_cast<HotKeyEditor*>(QApplication::activeModalWidget());
    if (!editor || !editor->isVisible() || editor->twCommands->topLevelItemCount() == 0)
        return;
    poll->stop();
    QTreeWidget* tree = editor->twCommands;
    PrintRect("row", tree->viewport(), tree->visualItemRect(tree->topLevelItem(0)));
    PrintRect("keyentry", editor->ksEditKey, editor->ksEditKey->rect());
    PrintRect("search", editor->leSearch, editor->leSearch->rect());
    std::printf("editor\n");
    std::fflush(stdout);
}
// The handle where it would stand at `value` (the option QSlider builds for
// itself, which it keeps protected).
QRect HandleAt(QSlider* slider, int value)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = slider->orientation();
    option.maximum = slider->maximum();
    option.minimum = slider->minimum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.upsideDown = slider->invertedAppearance() != (option.direction == Qt::RightToLeft);
    option.sliderPosition = value;
    option.sliderValue = value;
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    if (slider->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

void ReportSettings(QTimer* poll, MainWindow* window, bool& reported, QRect& lastButton)
{
    if (QWidget* button = window->ui->tbMain->widgetForAction(window->ui->actionSettingsTool))
    {
        const QRect r(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (r != lastButton)
        {
            lastButton = r;
            PrintRect("button", button, button->rect());
            std::fflush(stdout);
        }
    }
    if (reported)
        return;
    auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    auto* tabs = dialog->Control<QTabWidget>("tabWidget");
    tabs->setCurrentWidget(dialog->Control<QWidget>("tab3_Display"));
    auto* slider = dialog->Control<QSlider>("hsIconSize");
    if (!slider->isVisible())
        return;
    reported = true;
    Q_UNUSED(poll);
    PrintRect("handle", slider, HandleAt(slider, slider->value()));
    PrintRect("handle4", slider, HandleAt(slider, 4));
    std::printf("dialog %llu\nsettings\n", static_cast<unsigned long long>(dialog->winId()));
    std::fflush(stdout);
}

// The desktop of the nesting hand-off: the page it opens is printed, its
// boxes pass, and no nested file is chosen.
class PrintingNestingUi : public NestingUi
{
public:
    void CopyToClipboard(const QString&) override {}
    bool OpenUrl(const QUrl& url) override
    {
        std::printf("opened %s\n", qPrintable(url.toString()));
        std::fflush(stdout);
        return true;
    }
    void ShowInfo(const QString&, const QString&) override {}
    void ShowWarning(const QString&, const QString& text) override
    {
        std::printf("warning %s\n", qPrintable(text));
        std::fflush(stdout);
    }
    QString ChooseFile(const QString&, const QString&, const QString&) override { return QString(); }
};

// Prints the OK button's state and the nesting group's place as they change.
class NestingWatch : public QObject
{
public:
    QGroupBox* group = nullptr;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::EnabledChange && watched != group)
        {
            std::printf("okstate %d\n", static_cast<QWidget*>(watched)->isEnabled() ? 1 : 0);
            std::fflush(stdout);
        }
        else if (watched == group && (e->type() == QEvent::Resize || e->type() == QEvent::Move))
        {
            PrintRect("group", group, group->rect());
            std::fflush(stdout);
        }
        return false;
    }
};

void ReportNesting(QTimer* poll, MainWindow* window, NestingWatch* watch)
{
    auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    auto* tabs = dialog->Control<QTabWidget>("tabWidget");
    tabs->setCurrentWidget(dialog->Control<QWidget>("tab4_ImportExport"));
    auto* field = dialog->Control<QLineEdit>("leNestingPageUrl");
    if (!field->isVisible())
        return;
    poll->stop();
    QPushButton* ok = dialog->Control<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok);
    watch->group = dialog->Control<QGroupBox>("grpNesting");
    ok->installEventFilter(watch);
    watch->group->installEventFilter(watch);
    QObject::connect(dialog, &QDialog::accepted, window,
                     [window]
                     {
                         // Once the dialog has stored its values.
                         QTimer::singleShot(0, window,
                                            [window]
                                            {
                                                const AppPrefs* prefs = GetAppPrefs();
                                                std::printf("stored %s\n",
                                                            prefs ? qPrintable(prefs->NestingPageUrl) : "");
                                                std::fflush(stdout);
                                                window->ui->actionNest_Selected->trigger();
                                            });
                     });
    PrintRect("field", field, field->rect());
    PrintRect("group", watch->group, watch->group->rect());
    PrintRect("ok", ok, ok->rect());
    std::printf("dialog %llu\nnesting\n", static_cast<unsigned long long>(dialog->winId()));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    RegisterBuiltInResources();
    SetSettingsFolder(args.at(1));
    ProtocolDescriptor::RegisterDeviceTypes();
    RegisterDspDrivers();
    RegisterGalvoDrivers();
    RegisterVendorDrivers();
    ConnectionRegistry::RegisterKinds();
    // The program's style with the built-in light theme ("Classic Light")
    // and the style sheets made from it.
    QApplication::setStyle(QStringLiteral("fusion"));
    CoreServices& services = GetCoreServices();
    if (!services.theme.LoadBuiltIn(false))
        return 3;
    services.theme.Apply();
    services.styles.SetTheme(&services.theme);

    if (args.contains(QStringLiteral("--screens")))
    {
        for (QScreen* screen : QGuiApplication::screens())
        {
            const QRect g = screen->geometry();
            std::printf("screen %s %d %d %d %d %g\n", qPrintable(screen->name()), g.x(), g.y(), g.width(),
                        g.height(), screen->devicePixelRatio());
        }
    }

    QuitWhenInputCloses(app, &app);
    // Any free port: the tests of the real command port run beside this.
    LocalCommandPort::SetDefaultPort(0);
    // The harness's own words are no file for the window to open.
    GetShellSeams().arguments = [] { return QStringList{QCoreApplication::applicationFilePath()}; };
    auto window = std::make_unique<MainWindow>();
    // Which keys X delivers as which commands.
    for (QAction* action : window->findChildren<QAction*>())
    {
        if (action->objectName().isEmpty())
            continue;
        QObject::connect(action, &QAction::triggered, action,
                         [action]
                         {
                             std::printf("triggered %s\n", qPrintable(action->objectName()));
                             std::fflush(stdout);
                         });
    }
    window->show();
    QTimer::singleShot(
        300, window.get(),
        [&window, &args]
        {
            const QRect g = window->geometry();
            std::printf("window %d %d %d %d\nready\n", g.x(), g.y(), g.width(), g.height());
            std::fflush(stdout);
            if (args.contains(QStringLiteral("--hotkeys")))
            {
                QTimer::singleShot(0, window.get(),
                                   [&window]
                                   {
                                       auto* poll = new QTimer(window.get());
                                       QObject::connect(poll, &QTimer::timeout, poll,
                                                        [poll] { ReportEditor(poll); });
                                       poll->start(100);
                                       window->ui->actionEdit_Hotkeys->trigger();
                                   });
            }
            if (args.contains(QStringLiteral("--nesting")))
            {
                QTimer::singleShot(0, window.get(),
                                   [&window]
                                   {
                                       static PrintingNestingUi desk;
                                       static NestingWatch watch;
                                       EditCommands::SetNestingUi(&desk);
                                       if (Project* project = GetCurrentProject())
                                       {
                                           auto* square = new PathShape;
                                           for (const Point2& c : {Point2(10, 10), Point2(30, 10),
                                                                   Point2(30, 30), Point2(10, 30)})
                                               square->verts.Append(PathVertex(c));
                                           for (qint32 i = 0; i < 4; ++i)
                                               square->prims.Append(PathPrim(PrimType_Line, i, (i + 1) % 4));
                                           square->layer = GetCutSetting(0);
                                           project->AppendShape(square, true);
                                       }
                                       auto* poll = new QTimer(window.get());
                                       QObject::connect(poll, &QTimer::timeout, poll,
                                                        [poll, &window]
                                                        { ReportNesting(poll, window.get(), &watch); });
                                       poll->start(100);
                                       window->ui->actionSettingsTool->trigger();
                                   });
            }
            if (args.contains(QStringLiteral("--settings")))
            {
                QTimer::singleShot(0, window.get(),
                                   [&window]
                                   {
                                       auto* poll = new QTimer(window.get());
                                       auto reported = std::make_shared<bool>(false);
                                       auto last = std::make_shared<QRect>();
                                       QObject::connect(
                                           poll, &QTimer::timeout, poll,
                                           [poll, &window, reported, last]
                                           { ReportSettings(poll, window.get(), *reported, *last); });
                                       poll->start(100);
                                       window->ui->actionSettingsTool->trigger();
                                   });
            }
        });
    const int result = app.exec();
    window.reset();
    return result;
}
