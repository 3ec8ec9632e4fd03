// Help on the shown window: the context-help key with the pointer over
// buttons, panels and tool bars (the pointer position injected, the opened
// addresses captured from the desktop), the machine-error help boxes and
// their "Don't ask again" across a restart, and the Help menu's links.

#include "app/canvas/EditWindow.h"
#include "app/jobroad/JobRoad.h"
#include "app/shell/HelpCommands.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "widgets/MultiActionButton.h"

#include "support/DeviceCommandFakes.h"
#include "support/WidgetFakes.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QToolBar>
#include <QtTest>

#include <functional>

namespace
{
// Checks which help page or message box each help command leads to, by running the commands on a
// real main window and recording what they try to open. A test builds a sandboxed window, writes a
// small page index, then puts recorders for addresses, dialogs or message boxes in place before it
// triggers the command. The recorders reduce an address to its page key, so expected values are
// the plain keys listed here. Address handlers and the pointer query are process-wide, so they are
// taken down again after use.
const char* const kPages[] = {"SelectionTool",
                              "LineTool",
                              "RectTool",
                              "EllipseTool",
                              "PolygonTool",
                              "EditNodes",
                              "TextTool",
                              "MeasureTool",
                              "ModifierOffset",
                              "ModifierWeld",
                              "ModifierBooleanUnion",
                              "ModifierBooleanSubtract",
                              "ModifierBooleanIntersection",
                              "GridArray",
                              "CircularArray",
                              "StartPoints",
                              "RoundCorners",
                              "CutsAndLayers",
                              "LaserWindow",
                              "MoveWindow",
                              "ConsoleWindow",
                              "ShapeProperties",
                              "MaterialLibrary",
                              "Camera",
                              "FileListWindow",
                              "VariableText",
                              "ColorPalette",
                              "GroupUngroup",
                              "NumericEdits",
                              "Preview",
                              "DeviceSettings",
                              "ArrangementToolbar",
                              "ClickMoveTool",
                              "StarTool",
                              "DualStarTool",
                              "CoordinatesOrigin",
                              "ConnLost",
                              "Home",
                              "Tutorials",
                              "OfflineDocs",
                              "Forum",
                              "Vendor_ILaser",
                              "Vendor_Carva",
                              "Vendor_Pavo",
                              "MachineSizeMismatch"};

// An index whose address for each page ends in the page's key.
void WriteIndex()
{
    QJsonObject index;
    for (const char* page : kPages)
        index.insert(QString::fromLatin1(page),
                     QStringLiteral("https://docs.test/") + QString::fromLatin1(page));
    QFile file(Core_Docs::IndexPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(index).toJson());
    // Closing flushes the text to disk, so it has to come before LoadIndex, which would otherwise
    // risk reading an incomplete file.
    file.close();
    GetCoreDocs().LoadIndex();
}

// The result is in screen coordinates, because it stands in for the position of the mouse pointer
// and not for a point inside the widget.
QPoint Centre(QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}
} // namespace

// Stands in for the desktop while it lives: Qt hands it the addresses the program asks to open, so
// no browser or viewer starts. Create it before the command under test and keep it in scope until
// the results are compared.
class UrlLog : public QObject
{
    Q_OBJECT

public:
    QStringList pages;
    QList<QUrl> urls;
    // With web false, http and https keep the platform's own handling and only file addresses are
    // caught.
    explicit UrlLog(bool web = true)
    {
        if (web)
        {
            // Qt calls the handler by its name through the meta-object system, so Open must stay a
            // slot with a single QUrl parameter. A renamed slot would still compile but no longer
            // be called.
            QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
            QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
        }
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open");
    }
    // Qt keeps the handlers in a global table that refers to this object, so they must go before
    // it does. Unsetting a scheme that was not registered, as after UrlLog(false), does no harm.
    ~UrlLog() override
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

public slots:
    void Open(const QUrl& url)
    {
        urls.append(url);
        // An address on the test host came from the index and is logged by key: the path "/Home"
        // without its slash is "Home". Other addresses are logged whole, so a link that bypasses
        // the index is told apart from an indexed page.
        if (url.host() == QLatin1String("docs.test"))
            pages.append(url.path().mid(1));
        else
            pages.append(url.toString());
    }
};

class TestContextHelp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterScriptedType(); }
    // Runs after each test function and each data row, even one that stopped at a failed check, so
    // an injected pointer position can't leak into the next one.
    void cleanup() { HelpCommands::SetCursorPositionQuery(nullptr); }

    // An empty page means that no help is known for the place; the test then expects the help
    // dialog instead of an address. The tool number matters for the canvas rows, where the page
    // follows the current tool: 3 gives RectTool, 12 gives ClickMoveTool and 15 gives nothing.
    void underThePointer_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("page");
        QTest::newRow("Union button") << "union" << 1 << "ModifierBooleanUnion";
        QTest::newRow("Boolean Tools button") << "boolean" << 1 << "ModifierBooleanUnion";
        QTest::newRow("Weld button") << "weld" << 1 << "ModifierWeld";
        QTest::newRow("Ellipse on the shape button") << "ellipse" << 1 << "EllipseTool";
        QTest::newRow("Group on the long arrange bar") << "long group" << 1 << "GroupUngroup";
        QTest::newRow("Ungroup on the short arrange bar") << "short ungroup" << 1 << "GroupUngroup";
        QTest::newRow("elsewhere on the long arrange bar") << "long other" << 1 << "ArrangementToolbar";
        QTest::newRow("Cuts panel") << "cuts" << 1 << "CutsAndLayers";
        QTest::newRow("palette") << "palette" << 1 << "ColorPalette";
        QTest::newRow("canvas, rectangle tool") << "canvas" << 3 << "RectTool";
        QTest::newRow("canvas, position laser") << "canvas" << 12 << "ClickMoveTool";
        QTest::newRow("canvas, pan tool") << "canvas" << 15 << "";
        QTest::newRow("nothing known") << "nowhere" << 1 << "";
    }
    void underThePointer()
    {
        QFETCH(QString, place);
        QFETCH(int, tool);
        QFETCH(QString, page);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        WriteIndex();
        // The long arrange bar is shown explicitly because three rows point at its area, and a
        // hidden target would fail the visibility check below.
        window.ui->tbArrangeLong->show();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The first show fits the window into the small offscreen screen,
        // folding tool bars; the places asked about want the whole form.
        window.resize(1722, 883);
        // A resize may take effect only after some events, so the size is polled. The extra
        // processEvents lets pending layout work finish before widget positions are read.
        QTRY_COMPARE(window.size(), QSize(1722, 883));
        QCoreApplication::processEvents();
        window.currentTool = tool;

        QWidget* target = nullptr;
        if (place == QLatin1String("union") || place == QLatin1String("boolean"))
        {
            // Union and Boolean Tools share one button that shows one action at a time. The action
            // has to be made current first, since the help depends on it and not on the button
            // alone.
            window.booleanToolButton->SetCurrentAction(
                place == QLatin1String("union") ? window.ui->actionUnion : window.ui->actionBoolean_Tools);
            target = window.booleanToolButton;
        }
        else if (place == QLatin1String("weld"))
            target = window.ui->tbBoolTools->widgetForAction(window.ui->actionWeld_Shapes);
        else if (place == QLatin1String("ellipse"))
        {
            // The shape button works the same way: without this step the help would be for
            // whichever shape happened to be current.
            window.shapeToolButton->SetCurrentAction(window.ui->actionEllipse);
            target = window.shapeToolButton;
        }
        else if (place == QLatin1String("long group"))
            target = window.ui->tbArrangeLong->widgetForAction(window.ui->actionGroup);
        else if (place == QLatin1String("short ungroup"))
            target = window.ui->tbArrangement->widgetForAction(window.ui->actionUngroup);
        else if (place == QLatin1String("long other"))
            target = window.ui->tbArrangeLong->widgetForAction(window.ui->actionAlign_Left);
        else if (place == QLatin1String("cuts"))
            target = window.ui->dwCuts;
        else if (place == QLatin1String("palette"))
            target = window.ui->tbCutPalette;
        else if (place == QLatin1String("canvas"))
            target = window.ui->ewEdit;
        // A place that matches no branch, such as "nowhere", leaves target null and puts the
        // pointer far off the window.
        const QPoint at = target ? Centre(target) : QPoint(-5000, -5000);
        QVERIFY(!target || target->isVisible());
        // The point is captured by value, so the query stays valid however late it is called.
        HelpCommands::SetCursorPositionQuery([at] { return at; });

        UrlLog urls;
        DialogLog dialogs;
        window.helpCommands().help_action_triggered();
        // The two outcomes exclude each other: either exactly one page opens and no dialog, or no
        // page opens and exactly one HelpDialog does.
        QCOMPARE(urls.pages, page.isEmpty() ? QStringList() : QStringList{page});
        QCOMPARE(dialogs.opened, page.isEmpty() ? QStringList{"HelpDialog"} : QStringList());
    }

    // Each row gives the start-from mode, the index of the button to press, whether a box is
    // expected, the pages opened and the helper preference afterwards. In the first row no box
    // appears, so its choice is never used.
    void alarm2_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("box");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<bool>("helperAfter");
        QTest::newRow("absolute coordinates") << 2 << 0 << false << QStringList{} << true;
        QTest::newRow("yes") << 0 << 0 << true << QStringList{"CoordinatesOrigin"} << true;
        QTest::newRow("no") << 0 << 1 << true << QStringList{} << true;
        QTest::newRow("don't ask again") << 1 << 2 << true << QStringList{} << false;
    }
    void alarm2()
    {
        QFETCH(int, mode);
        QFETCH(int, choice);
        QFETCH(bool, box);
        QFETCH(QStringList, pages);
        QFETCH(bool, helperAfter);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        WriteIndex();
        window.m_deviceSwitch->SetDevice(AddTestDevice(QString::fromLatin1(kScriptedTypeName)), QString(),
                                         false);
        // The row is looked up by its data, so the test doesn't depend on the order of the combo
        // box entries.
        window.ui->cbCutOrigin->setCurrentIndex(window.ui->cbCutOrigin->findData(mode));
        // Makes sure the mode reached the job settings. Otherwise a wrong mode could show or
        // suppress the box for reasons the row doesn't describe.
        QCOMPARE(window.jobRoad().GetStartFromMode(), mode);
        RecordingBoxes boxes;
        // Choices are button indexes in the order checked below: 0 is Yes, 1 is No and 2 is "Don't
        // ask again".
        boxes.choices = {choice};
        UrlLog urls;
        window.helpCommands().ShowAlarm2Help();
        QCOMPARE(!boxes.boxes.isEmpty(), box);
        if (box)
        {
            QCOMPARE(boxes.boxes.first().title, QStringLiteral("ALARM:2 - Common user error"));
            QCOMPARE(boxes.boxes.first().buttons, (QStringList{"Yes", "No", "Don't ask again"}));
        }
        QCOMPARE(urls.pages, pages);
        QCOMPARE(GetAppPrefs()->ShowAlarm2Helper, helperAfter);
    }

    void connectionLostAcrossARestart()
    {
        // The sandbox outlives both windows, so what the first one saves is there for the second
        // to read.
        WindowSandbox sandbox;
        {
            MainWindow window;
            WriteIndex();
            RecordingBoxes boxes;
            // One answer per box, in order: the first box gets Yes and opens the page, the second
            // gets "Don't ask again" and clears the preference.
            boxes.choices = {0, 2};
            UrlLog urls;
            window.helpCommands().ShowConnectionLostHelp();
            QCOMPARE(urls.pages, QStringList{"ConnLost"});
            QVERIFY(GetAppPrefs()->ShowConnectionLostHelper);
            window.helpCommands().ShowConnectionLostHelp();
            // Both calls must have shown a box, so the expected list holds the same title twice.
            QCOMPARE(boxes.Titles(),
                     QStringList(2, QStringLiteral("Connection Lost - Common hardware issue")));
            QVERIFY(!GetAppPrefs()->ShowConnectionLostHelper);
        }
        // The next run reads the saved preferences: a lost connection shows
        // no box.
        MainWindow window;
        QVERIFY(!GetAppPrefs()->ShowConnectionLostHelper);
        // The driver script is shared state, so it is reset and set up before the device that uses
        // it is selected.
        DriverScript::Reset();
        DriverScript::Get().console = true;
        window.m_deviceSwitch->SetDevice(AddTestDevice(QString::fromLatin1(kScriptedTypeName)), QString(),
                                         false);
        RecordingBoxes boxes;
        // Sends the loss through the window's message path instead of calling the help method
        // directly, so the preference is tested where a real loss would arrive.
        window.OnProtocolMessage(window.connectionLostText, 0);
        window.DrainDriverMessages();
        // An empty list proves something only once a delayed box has had time to appear, hence the
        // wait after draining the messages.
        QTest::qWait(150);
        QVERIFY(boxes.boxes.isEmpty());
    }

    // Rows that expect a key go through the page index. The two that expect a full address open a
    // site outside it, which UrlLog records unchanged.
    void links_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("opened");
        QTest::newRow("documentation") << "docs"
                                       << "Home";
        QTest::newRow("video tutorials") << "tutorials"
                                         << "Tutorials";
        QTest::newRow("PDF documentation") << "pdf"
                                           << "OfflineDocs";
        QTest::newRow("support forum") << "forum"
                                       << "Forum";
        QTest::newRow("iLaser help center") << "ilaser"
                                            << "Vendor_ILaser";
        QTest::newRow("partner support") << "carvessa"
                                         << "Vendor_Carva";
        QTest::newRow("partner site") << "vellor"
                                      << "https://www.vellorlabs.com";
        QTest::newRow("maintenance guides") << "maintenance"
                                            << "https://www.vellorlabs.com/cpro-care";
    }
    void links()
    {
        QFETCH(QString, command);
        QFETCH(QString, opened);
        SandboxedWindow sandbox;
        MainWindow& w = *sandbox.window;
        WriteIndex();
        RecordingBoxes boxes;
        UrlLog urls;
        // Every command named in the data rows needs an entry here: value() returns an empty
        // function for an unknown key, and calling that throws std::bad_function_call.
        const QMap<QString, std::function<void()>> commands{
            {"docs", [&] { w.helpCommands().on_actionOnline_Documentation_triggered(); }},
            {"tutorials", [&] { w.helpCommands().on_actionOnline_Video_Tutorials_triggered(); }},
            {"pdf", [&] { w.helpCommands().on_actionPDF_Documentation_Link_triggered(); }},
            {"forum", [&] { w.helpCommands().on_actionSupport_Forum_triggered(); }},
            {"ilaser", [&] { w.helpCommands().on_actionILaser_Help_Center_triggered(); }},
            {"carvessa", [&] { w.helpCommands().on_actionContact_Carvessa_Support_triggered(); }},
            {"vellor", [&] { w.helpCommands().on_actionVellor_Labs_triggered(); }},
            {"maintenance", [&] { w.helpCommands().on_actionMaintenance_Guides_triggered(); }},
        };
        commands.value(command)();
        QCOMPARE(urls.pages, QStringList{opened});
        QVERIFY(boxes.boxes.isEmpty());
    }

    // The CorelDraw macro's guide comes with the Windows installer only:
    // without it beside the program the user is told, and nothing opens.
    void corelDrawGuideMissing()
    {
        const QString guide =
            QCoreApplication::applicationDirPath() + "/Installing the Kerfwerks macro for CorelDraw.pdf";
        // A precondition: with the guide beside the test program, the command would take the other
        // path.
        QVERIFY(!QFile::exists(guide));
        SandboxedWindow sandbox;
        RecordingBoxes boxes;
        UrlLog urls;
        // Must be registered before the command runs and match the debug text exactly. Qt Test
        // fails the function if the expected message never comes.
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(
                QStringLiteral("CorelDraw macro setup help: not installed on this system: %1").arg(guide)));
        sandbox.window->helpCommands().on_actionCorelDraw_macro_setup_help_triggered();
        QVERIFY(urls.pages.isEmpty());
        QCOMPARE(boxes.Titles(), QStringList{QStringLiteral("CorelDraw macro setup help")});
    }

    // When the page can't be opened, the command falls back to a box that gives a support address
    // as text.
    void partnerContactWhenThePageCannotOpen()
    {
        SandboxedWindow sandbox;
        WriteIndex();
        RecordingBoxes boxes;
        // No browser: the desktop refuses web addresses.
        UrlLog urls(false);
        sandbox.window->helpCommands().on_actionContact_Carvessa_Support_triggered();
        QCOMPARE(boxes.Titles(), QStringList{"Contact Carvessa Support"});
        QVERIFY(boxes.boxes.first().text.contains(QLatin1String("support@")));
    }
};

// The moc file is included because the Q_OBJECT classes are declared in this source file and not
// in a header.
QTEST_MAIN(TestContextHelp)
#include "tst_contexthelp.moc"
