// The program's main window started as the program starts it, for the
// real-window test of the job road. The only serial port it lists is the
// pseudo-terminal named by KW_TEST_PTY, the command port is any free one
// (or the one KW_TEST_COMMAND_PORT names), and the window answers commands
// on its standard input, one a line:
//
//   open <path>   OpenProject(path, true, true, false), then "opened <shapes>"
//   where <name>  "<name> <x> <y> <width> <height>" of the named widget in
//                 screen pixels, or "<name> none"
//   aim <name>    "aim <x> <y>": the screen point inside the named widget's
//                 click area (a check box's indicator and label), or "aim none"
//   tap <path>    every job the road hands to the driver is appended there
//   state         "state busy=<0|1> modal=<class|none> device=<name>"
//   ready         "ready 1" once the driver is connected and idle, which
//                 it must be to take a line or a job, else "ready 0"
//   startfrom <n> picks the start-from box's entry of mode n, then
//                 "startfrom <mode now>"
//   text <name>   "text <name> <text>" of the named text pane, line or label, its
//                 line breaks as " | "
//   show <name>   shows and raises the named dock, then "shown <name>"
//   item <tree> <text>  "item <x> <y>": the screen centre of the first
//                 node of the named tree with that text, or "item none"
//   combo <name>  "combo <name> <current index> <text>|<text>|..." of the
//                 named combo box
//   checked <name>  "checked <name> <0|1>" of the named check box
//   menu <menu> <entry>  "menu <x> <y>": the screen centre of the named
//                 entry (a menu or an action) in the named menu ("menubar"
//                 for the window's menu bar) while it is open, or "menu none"
//   tab <dock>    "tab <x> <y>": the screen centre of the named dock's tab
//                 where it shares a tab bar with others, or "tab none"
//   tabrect <dock>  "tabrect <x> <y> <w> <h> <current> <x> <y> <w> <h>":
//                 the named dock's tab in screen pixels, 1 when it is the
//                 bar's current tab, and the part of its bar where tabs
//                 show (the bar less its scroll buttons); or "tabrect none"
//   modal         "modal <class> <title>" of the active modal dialog, or
//                 "modal none"
//   startup       "startup running" while the window's start-up (its
//                 first-start windows among it) runs, then "startup done"
//   button <name> "button <x> <y>": the screen point inside the click area
//                 of the button of the modal dialog in front that has that
//                 object name or text (its "&" left out), or "button none"
//   shapes        "shapes <count> <x> <y> <width> <height>": how many
//                 shapes the document holds and the box around the
//                 top-level ones in mm ("shapes 0" for none)
//   bed <x> <y>   "bed <x> <y>": the screen point of that point of the bed
//                 (mm) on the canvas
//   import <path> imports the file as the window's Import does, placed
//                 where the file says, then "imported <shapes>"
//   progress      "progress <value> <maximum> <x> <y> <width> <height>
//                 <label>" of the modal progress dialog in front (a step's
//                 over the build's; its frame in
//                 screen pixels; from then on watched), or "progress none"
//   cancelled     "cancelled <at> <ended>": when the user cancelled the last
//                 watched progress dialog and when it went, milliseconds
//                 since the epoch, -1 for not yet
//   document      "document <shapes> <undo pushes> <digest>": a digest of
//                 every top-level shape's kind, box, layer and geometry
//   fits <name>   "fits <name> <1|0>": 1 when the named label, button or
//                 combo box draws its text whole (the combo box its current
//                 entry), 0 when it is cut; "fits <name> none" while hidden
//   replyport <n> the command port answers to port n from now on, then
//                 "replyport <n>"
//   quit          closes the window as the user does, then "quitting"
//
// With KW_TEST_INTERFACE_FONT set, the window uses the project's interface
// font (support/InterfaceFont.h).
//
// With KW_TEST_GALVO set, the "BSLFiber" device type makes a galvo stand-in
// with a focus light; it prints "galvo focuslight <on|off>" and
// "galvo cylinder <on|off>" when the window switches them.
//
// Everything else is the program's ("--prefsdir <folder>", "--forcenew").

#include "app/canvas/EditWindow.h"
#include "app/document/DocumentController.h"
#include "app/jobroad/JobRoad.h"
#include "app/shell/CrashHandler.h"
#include "app/shell/LocalCommandPort.h"
#include "app/shell/SingleInstance.h"
#include "app/window/MainWindow.h"
#include "app/window/RunApplication.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/laser/transport/SerialPortList.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/undo/UndoStack.h"
#include "formats/svg/SVGTranslator.h"
#include "laser/dsp/DspDrivers.h"
#include "laser/galvo/GalvoDrivers.h"
#include "laser/makers/VendorDrivers.h"

#include "support/ClickAreas.h"
#include "support/DockTabs.h"
#include "support/FakeGalvoProtocol.h"
#include "support/InterfaceFont.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTreeWidget>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace
{
class PtyOnly : public SerialPortSource
{
public:
    QList<SerialPortInfo> Ports() const override
    {
        const QString device = qEnvironmentVariable("KW_TEST_PTY");
        if (device.isEmpty())
            return {};
        SerialPortInfo info;
        info.systemLocation = device;
        info.portName = device.mid(5); // after "/dev/"
        info.description = QStringLiteral("pseudo-terminal");
        return {info};
    }
};

void Reply(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// A galvo board with a focus light, for the window's galvo controls.
class LightGalvo : public FakeGalvoProtocol
{
public:
    QString GetName() override { return QStringLiteral("BSLFiber"); }
    bool SupportsFocusLight() override { return true; }
    void SetFocusLight(bool on) override { Reply(QStringLiteral("galvo focuslight ") + (on ? "on" : "off")); }
    bool SetCylinderCorrectionOn(bool on) override
    {
        Reply(QStringLiteral("galvo cylinder ") + (on ? "on" : "off"));
        return FakeGalvoProtocol::SetCylinderCorrectionOn(on);
    }
};

// The active modal widget, or the shown progress dialog of a step over it
// (its child), which is the one in front whichever of the two the
// application lists first.
QWidget* FrontModal()
{
    QWidget* front = QApplication::activeModalWidget();
    for (bool deeper = front != nullptr; deeper;)
    {
        deeper = false;
        for (QProgressDialog* child : front->findChildren<QProgressDialog*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
            {
                front = child;
                deeper = true;
                break;
            }
    }
    return front;
}

// When the user cancelled the watched progress dialog and when it went.
struct WatchedProgress
{
    QPointer<QProgressDialog> dialog;
    qint64 cancelledAt = -1;
    qint64 endedAt = -1;
};
WatchedProgress& Watched()
{
    static WatchedProgress watched;
    return watched;
}

void Watch(QProgressDialog* dialog)
{
    WatchedProgress& watched = Watched();
    if (watched.dialog == dialog)
        return;
    watched = WatchedProgress();
    watched.dialog = dialog;
    QObject::connect(dialog, &QProgressDialog::canceled,
                     [] { Watched().cancelledAt = QDateTime::currentMSecsSinceEpoch(); });
    QObject::connect(dialog, &QObject::destroyed, [] { Watched().endedAt = QDateTime::currentMSecsSinceEpoch(); });
}

QByteArray DocumentDigest(const Project* project)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (Shape* shape = project ? project->FirstShape() : nullptr; shape; shape = static_cast<Shape*>(shape->next))
    {
        const qint32 type = shape->GetType();
        const Rect2 box = shape->GetBounds();
        const qint32 layer = shape->layer && shape->layer->layer ? shape->layer->layer->index : -1;
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&type), sizeof type));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&box), sizeof box));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&layer), sizeof layer));
        if (type != ShapeType_Path)
            continue;
        const auto* path = static_cast<const PathShape*>(shape);
        for (qsizetype i = 0; i < path->VertexCount(); ++i)
        {
            const PathVertex& v = path->Vertex(i);
            const float values[6] = {v.x, v.y, v.OutHandle().x, v.OutHandle().y, v.InHandle().x, v.InHandle().y};
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(values), sizeof values));
        }
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            const PathPrim& p = path->Prim(i);
            const qint32 values[3] = {p.type, p.start, p.end};
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(values), sizeof values));
        }
    }
    return hash.result().toHex();
}

void Run(const QString& line)
{
    MainWindow* window = GetMainWindow();
    if (!window)
    {
        Reply(QStringLiteral("no window"));
        return;
    }
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString argument = line.section(QLatin1Char(' '), 1);
    if (command == QLatin1String("open"))
    {
        window->documentController().OpenProject(argument, true, true, false);
        const Project* project = GetCurrentProject();
        Reply(QStringLiteral("opened %1").arg(project ? project->CountShapes() : -1));
    }
    else if (command == QLatin1String("where"))
    {
        auto* widget = window->findChild<QWidget*>(argument);
        if (!widget || !widget->isVisible())
        {
            Reply(argument + QStringLiteral(" none"));
            return;
        }
        const QPoint at = widget->mapToGlobal(QPoint(0, 0));
        Reply(QStringLiteral("%1 %2 %3 %4 %5")
                  .arg(argument)
                  .arg(at.x())
                  .arg(at.y())
                  .arg(widget->width())
                  .arg(widget->height()));
    }
    else if (command == QLatin1String("aim"))
    {
        auto* widget = window->findChild<QWidget*>(argument);
        if (!widget || !widget->isVisible())
        {
            Reply(QStringLiteral("aim none"));
            return;
        }
        const QPoint at = ScreenClickPoint(widget);
        Reply(QStringLiteral("aim %1 %2").arg(at.x()).arg(at.y()));
    }
    else if (command == QLatin1String("tap"))
    {
        window->jobRoad().jobSendTap = [argument](const QByteArray& job)
        {
            QFile file(argument);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write(job);
        };
        Reply(QStringLiteral("tapped"));
    }
    else if (command == QLatin1String("startfrom"))
    {
        if (auto* box = window->findChild<QComboBox*>(QStringLiteral("cbCutOrigin")))
        {
            const int index = box->findData(argument.toInt());
            if (index >= 0)
                box->setCurrentIndex(index);
        }
        Reply(QStringLiteral("startfrom %1").arg(window->jobRoad().GetStartFromMode()));
    }
    else if (command == QLatin1String("state"))
    {
        Protocol* driver = GetCurrentProtocol();
        QWidget* modal = QApplication::activeModalWidget();
        const DeviceRecord* device = GetCurrentDevice();
        Reply(QStringLiteral("state busy=%1 modal=%2 device=%3")
                  .arg(driver && driver->IsBusy() ? 1 : 0)
                  .arg(modal ? QString::fromLatin1(modal->metaObject()->className()) : QStringLiteral("none"))
                  .arg(device ? device->displayName : QStringLiteral("none")));
    }
    else if (command == QLatin1String("ready"))
    {
        Protocol* driver = GetCurrentProtocol();
        Reply(QStringLiteral("ready %1").arg(driver && driver->IsConnected() && !driver->IsBusy() ? 1 : 0));
    }
    else if (command == QLatin1String("text"))
    {
        QString text;
        if (auto* pane = window->findChild<QPlainTextEdit*>(argument))
            text = pane->toPlainText();
        else if (auto* edit = window->findChild<QLineEdit*>(argument))
            text = edit->text();
        else if (auto* label = window->findChild<QLabel*>(argument))
            text = label->text();
        Reply(QStringLiteral("text %1 %2")
                  .arg(argument, text.replace(QLatin1Char('\n'), QStringLiteral(" | "))));
    }
    else if (command == QLatin1String("show"))
    {
        if (auto* dock = window->findChild<QDockWidget*>(argument))
        {
            dock->show();
            dock->raise();
        }
        Reply(QStringLiteral("shown ") + argument);
    }
    else if (command == QLatin1String("item"))
    {
        auto* tree = window->findChild<QTreeWidget*>(argument.section(QLatin1Char(' '), 0, 0));
        const QString wanted = argument.section(QLatin1Char(' '), 1);
        QTreeWidgetItem* found = nullptr;
        if (tree)
        {
            tree->expandAll();
            for (QTreeWidgetItemIterator it(tree); *it && !found; ++it)
                if ((*it)->text(0) == wanted)
                    found = *it;
        }
        if (!found)
        {
            Reply(QStringLiteral("item none"));
            return;
        }
        tree->scrollToItem(found);
        const QPoint centre = tree->viewport()->mapToGlobal(tree->visualItemRect(found).center());
        Reply(QStringLiteral("item %1 %2").arg(centre.x()).arg(centre.y()));
    }
    else if (command == QLatin1String("combo"))
    {
        auto* box = window->findChild<QComboBox*>(argument);
        QStringList items;
        for (int i = 0; box && i < box->count(); ++i)
            items.append(box->itemText(i));
        Reply(QStringLiteral("combo %1 %2 %3")
                  .arg(argument)
                  .arg(box ? box->currentIndex() : -2)
                  .arg(items.join('|')));
    }
    else if (command == QLatin1String("checked"))
    {
        auto* box = window->findChild<QCheckBox*>(argument);
        Reply(QStringLiteral("checked %1 %2").arg(argument, box ? (box->isChecked() ? "1" : "0") : "none"));
    }
    else if (command == QLatin1String("menu"))
    {
        const QString menuName = argument.section(QLatin1Char(' '), 0, 0);
        const QString entry = argument.section(QLatin1Char(' '), 1);
        QWidget* holder = nullptr;
        QList<QAction*> actions;
        if (menuName == QLatin1String("menubar"))
            holder = window->menuBar();
        else
            holder = window->findChild<QMenu*>(menuName);
        QRect place;
        if (holder && holder->isVisible())
        {
            for (QAction* action : holder->actions())
            {
                const bool named = action->objectName() == entry ||
                                   (action->menu() && action->menu()->objectName() == entry);
                if (!named)
                    continue;
                if (auto* bar = qobject_cast<QMenuBar*>(holder))
                    place = bar->actionGeometry(action);
                else if (auto* menu = qobject_cast<QMenu*>(holder))
                    place = menu->actionGeometry(action);
                break;
            }
        }
        if (place.isEmpty())
            Reply(QStringLiteral("menu none"));
        else
        {
            const QPoint centre = holder->mapToGlobal(place.center());
            Reply(QStringLiteral("menu %1 %2").arg(centre.x()).arg(centre.y()));
        }
    }
    else if (command == QLatin1String("tab"))
    {
        const DockTab tab = FindDockTab(window, window->findChild<QDockWidget*>(argument));
        if (!tab.bar)
            Reply(QStringLiteral("tab none"));
        else
        {
            const QPoint centre = tab.bar->mapToGlobal(tab.bar->tabRect(tab.index).center());
            Reply(QStringLiteral("tab %1 %2").arg(centre.x()).arg(centre.y()));
        }
    }
    else if (command == QLatin1String("tabrect"))
    {
        const DockTab found = FindDockTab(window, window->findChild<QDockWidget*>(argument));
        if (!found.bar)
            Reply(QStringLiteral("tabrect none"));
        else
        {
            const QRect inBar = found.bar->tabRect(found.index);
            const QRect tab(found.bar->mapToGlobal(inBar.topLeft()), inBar.size());
            const QRect shown = TabsShown(found.bar);
            const QRect part(found.bar->mapToGlobal(shown.topLeft()), shown.size());
            Reply(QStringLiteral("tabrect %1 %2 %3 %4 %5 %6 %7 %8 %9")
                      .arg(tab.x())
                      .arg(tab.y())
                      .arg(tab.width())
                      .arg(tab.height())
                      .arg(found.bar->currentIndex() == found.index ? 1 : 0)
                      .arg(part.x())
                      .arg(part.y())
                      .arg(part.width())
                      .arg(part.height()));
        }
    }
    else if (command == QLatin1String("modal"))
    {
        QWidget* modal = QApplication::activeModalWidget();
        Reply(modal ? QStringLiteral("modal %1 %2")
                          .arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle())
                    : QStringLiteral("modal none"));
    }
    else if (command == QLatin1String("startup"))
    {
        Reply(window->m_commandPort->StartupRunning() ? QStringLiteral("startup running")
                                                      : QStringLiteral("startup done"));
    }
    else if (command == QLatin1String("button"))
    {
        QAbstractButton* found = nullptr;
        if (QWidget* modal = FrontModal())
        {
            for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
            {
                QString text = b->text();
                text.remove(QLatin1Char('&'));
                if (b->isVisible() && b->isEnabled() && (b->objectName() == argument || text == argument))
                {
                    found = b;
                    break;
                }
            }
        }
        if (!found)
        {
            Reply(QStringLiteral("button none"));
            return;
        }
        const QPoint at = ScreenClickPoint(found);
        Reply(QStringLiteral("button %1 %2").arg(at.x()).arg(at.y()));
    }
    else if (command == QLatin1String("shapes"))
    {
        const Project* project = GetCurrentProject();
        Rect2 box;
        bool any = false;
        for (Shape* shape = project ? project->FirstShape() : nullptr; shape;
             shape = static_cast<Shape*>(shape->next))
        {
            if (!any)
                box = shape->GetBounds();
            else
                box.Unite(shape->GetBounds());
            any = true;
        }
        if (!any)
            Reply(QStringLiteral("shapes 0"));
        else
            Reply(QStringLiteral("shapes %1 %2 %3 %4 %5")
                      .arg(project->CountShapes())
                      .arg(double(box.x))
                      .arg(double(box.y))
                      .arg(double(box.width))
                      .arg(double(box.height)));
    }
    else if (command == QLatin1String("bed"))
    {
        const QStringList xy = argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The canvas class has no meta object of its own to look it up by.
        auto* canvas = dynamic_cast<EditWindow*>(window->findChild<QWidget*>(QStringLiteral("ewEdit")));
        if (xy.size() != 2 || !canvas)
        {
            Reply(QStringLiteral("bed none"));
            return;
        }
        const Point2 at = canvas->MapToScreen(Point2(xy[0].toFloat(), xy[1].toFloat()));
        const QPoint screen = canvas->mapToGlobal(QPointF(double(at.x), double(at.y))).toPoint();
        Reply(QStringLiteral("bed %1 %2").arg(screen.x()).arg(screen.y()));
    }
    else if (command == QLatin1String("import"))
    {
        window->documentController().ImportFile(argument, Point2(0.0f, 0.0f), true, true);
        const Project* project = GetCurrentProject();
        Reply(QStringLiteral("imported %1").arg(project ? project->CountShapes() : -1));
    }
    else if (command == QLatin1String("progress"))
    {
        auto* dialog = qobject_cast<QProgressDialog*>(FrontModal());
        if (!dialog)
        {
            Reply(QStringLiteral("progress none"));
            return;
        }
        Watch(dialog);
        const QRect frame = dialog->frameGeometry();
        Reply(QStringLiteral("progress %1 %2 %3 %4 %5 %6 %7")
                  .arg(dialog->value())
                  .arg(dialog->maximum())
                  .arg(frame.x())
                  .arg(frame.y())
                  .arg(frame.width())
                  .arg(frame.height())
                  .arg(dialog->labelText()));
    }
    else if (command == QLatin1String("cancelled"))
    {
        Reply(QStringLiteral("cancelled %1 %2").arg(Watched().cancelledAt).arg(Watched().endedAt));
    }
    else if (command == QLatin1String("document"))
    {
        const Project* project = GetCurrentProject();
        UndoStack* undo = GetUndoStack();
        Reply(QStringLiteral("document %1 %2 %3")
                  .arg(project ? project->CountShapes() : -1)
                  .arg(undo ? undo->PushCount() : 0)
                  .arg(QString::fromLatin1(DocumentDigest(project))));
    }
    else if (command == QLatin1String("fits"))
    {
        auto* widget = window->findChild<QWidget*>(argument);
        if (!widget || !widget->isVisible())
        {
            Reply(QStringLiteral("fits %1 none").arg(argument));
            return;
        }
        bool whole = widget->width() >= widget->sizeHint().width();
        if (auto* box = qobject_cast<QComboBox*>(widget))
        {
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.editable = box->isEditable();
            const QRect field =
                box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            const int icon = box->itemIcon(box->currentIndex()).isNull() ? 0 : box->iconSize().width() + 4;
            whole = box->fontMetrics().horizontalAdvance(box->currentText()) + icon <= field.width();
        }
        Reply(QStringLiteral("fits %1 %2").arg(argument).arg(whole ? 1 : 0));
    }
    else if (command == QLatin1String("replyport"))
    {
        window->m_commandPort->replyPort = quint16(argument.toUInt());
        Reply(QStringLiteral("replyport %1").arg(window->m_commandPort->replyPort));
    }
    else if (command == QLatin1String("quit"))
    {
        Reply(QStringLiteral("quitting"));
        QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
    }
    else
    {
        Reply(QStringLiteral("unknown ") + command);
    }
}

void RegisterBuiltIns()
{
    UseProjectInterfaceFontWhenAsked();
    SVGTranslator::InstallBarCodeImporter();
    ProtocolDescriptor::RegisterDeviceTypes();
    RegisterDspDrivers();
    RegisterGalvoDrivers();
    RegisterVendorDrivers();
    ConnectionRegistry::RegisterKinds();
    SerialPortList::SetSource(std::make_shared<PtyOnly>());
    if (!qEnvironmentVariableIsEmpty("KW_TEST_GALVO"))
        ProtocolDescriptor::SetFactory(QStringLiteral("BSLFiber"),
                                       []() -> Protocol* { return new LightGalvo; });
    // Any free port, unless the test names the one its second start sends to.
    if (CommandPort() == 0 || !qEnvironmentVariableIsSet("KW_TEST_COMMAND_PORT"))
        LocalCommandPort::SetDefaultPort(0);
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, qApp,
                     [input]() mutable
                     {
                         static QByteArray pending;
                         char buffer[512] = {};
                         const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                         if (n <= 0)
                         {
                             input->setEnabled(false);
                             return;
                         }
                         pending.append(buffer, int(n));
                         qsizetype end = 0;
                         while ((end = pending.indexOf('\n')) >= 0)
                         {
                             const QString line = QString::fromUtf8(pending.left(end)).trimmed();
                             pending.remove(0, end + 1);
                             if (!line.isEmpty())
                                 Run(line);
                         }
                     });
}
} // namespace

int main(int argc, char* argv[])
{
    InstallCrashHandler();
    return RunApplication(argc, argv, RegisterBuiltIns);
}
