// The window object: what its construction publishes and builds (docks,
// status bar, number boxes, slots bound by name), and what its destruction
// takes down and writes.

#include "app/canvas/EditWindow.h"
#include "app/jobroad/JobRoad.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/foundation/CaptureHooks.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/PrintAndCutHooks.h"
#include "CoreGui/foundation/SettingsHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/jobrun/MoveLaserWidget.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"
#include "widgets/ArtBrowser.h"
#include "widgets/QNumEntry.h"

#include "support/MainWindowFixture.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSizeGrip>
#include <QStatusBar>
#include <QtTest>

namespace
{
// A message handler is a plain function that gets no context of its own, so the texts it collects
// and the handler it replaced live at namespace scope. Whoever installs it clears the list first.
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

// Keeps warnings and critical messages and passes every message on, so the test log still shows
// them. g_previous is set only when the install call returns; a message arriving before that finds
// it null on the first use and is collected without being passed on.
void CollectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        g_warnings.append(text);
    if (g_previous)
        g_previous(type, context, text);
}

// The status bar's items in order as "objectName stretch".
QStringList StatusItems(QStatusBar* bar)
{
    QStringList items;
    // The search goes through all levels below the bar, so boxes nested in other boxes are listed
    // too.
    const QList<QBoxLayout*> layouts = bar->findChildren<QBoxLayout*>();
    for (QBoxLayout* layout : layouts)
    {
        for (int i = 0; i < layout->count(); ++i)
        {
            QWidget* widget = layout->itemAt(i)->widget();
            // Spacers and nested layouts have no widget and are skipped, as is the size grip,
            // which QStatusBar adds itself. The stretch is read at the layout's own index, so a
            // skipped item does not shift the numbers of those behind it.
            if (widget && !qobject_cast<QSizeGrip*>(widget))
                items.append(QStringLiteral("%1 %2").arg(widget->objectName()).arg(layout->stretch(i)));
        }
    }
    return items;
}
} // namespace

// Tests of the construction or destruction itself build a MainWindow inside a WindowSandbox; the
// others take the ready pair, SandboxedWindow. A WindowSandbox is declared before its window, so
// it goes last and its paths still hold while the window's destructor writes.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt reports an on_object_signal slot without a matching object only as a logged warning, so
    // the test has to read the log. The window dies inside the block, so what its destruction logs
    // is collected too.
    void constructionBindsEverySlotByName()
    {
        WindowSandbox sandbox;
        g_warnings.clear();
        g_previous = qInstallMessageHandler(CollectWarnings);
        {
            MainWindow window;
        }
        // Put back before the checks: a failing QVERIFY2 returns from the function at once and
        // would leave the collector installed for the tests after it.
        qInstallMessageHandler(g_previous);
        for (const QString& warning : g_warnings)
            QVERIFY2(!warning.contains(QLatin1String("connectSlotsByName")), qPrintable(warning));
        // And a bound slot works: the rectangle action selects tool 3.
        MainWindow window;
        // One trigger has to reach both the window's own tool number and the canvas's.
        window.ui->actionRectangle->trigger();
        QCOMPARE(window.currentTool, 3);
        QCOMPARE(window.ui->ewEdit->ToolNumber(), 3);
    }

    void publishesAndTakesDownItsPointers()
    {
        // The sandbox outlives the inner block, so the getters can be asked again once the window
        // is gone.
        WindowSandbox sandbox;
        {
            MainWindow window;
            QCOMPARE(GetMainWindow(), &window);
            // QCOMPARE wants both sides of one type. The cast also adjusts the address: a base
            // class part of an object need not start where the object does.
            QCOMPARE(GetMainWindowHooks(), static_cast<MainWindowHooks*>(&window));
            QCOMPARE(GetCaptureHooks(), static_cast<CaptureHooks*>(&window));
            // These hooks belong to the window's job road, not to the window itself.
            QCOMPARE(GetPrintAndCutHooks(), static_cast<PrintAndCutHooks*>(&window.jobRoad()));
            QCOMPARE(GetSettingsHooks(), static_cast<SettingsHooks*>(&window));
            QCOMPARE(MainWindowWidget(), &window);
            QCOMPARE(GetEventReceiver(), &window);
            QCOMPARE(GetSelectionHolder(), &window.selectionHolder);
            QVERIFY(GetAppPrefs());
            QVERIFY(LayerTablesReady());
            QVERIFY(GetCurrentProject());
            QVERIFY(GetCurrentProject()->shareGeometry);
            QVERIFY(window.machineControl);
            QCOMPARE(GetMachineControl(), window.machineControl);
            // As a child of the window it is deleted with it at the latest, and its getter has to
            // be null after the block.
            QCOMPARE(window.machineControl->parent(), &window);
            QVERIFY(window.moveDock->GetWidget());
            // One window registers exactly once; the matching count of one removal is checked
            // after the block.
            QCOMPARE(PowerLog::Get().registered, 1);
            // Old backups were moved while the window was built.
            QVERIFY(QFileInfo(sandbox.Path(QStringLiteral("backup/legacy"))).isDir());
        }
        // From here on the window no longer exists, so a getter that still returned its pointer
        // would hand out a dangling one.
        QVERIFY(!GetMainWindow());
        QVERIFY(!GetMainWindowHooks());
        QVERIFY(!GetCaptureHooks());
        QVERIFY(!GetPrintAndCutHooks());
        QVERIFY(!GetSettingsHooks());
        QVERIFY(!GetEventReceiver());
        QVERIFY(!GetSelectionHolder());
        QVERIFY(!GetAppPrefs());
        QVERIFY(!LayerTablesReady());
        QVERIFY(!GetCurrentProject());
        QVERIFY(!GetMachineControl());
        QVERIFY(!GetCurrentDevice());
        QVERIFY(!GetCurrentProtocol());
        QCOMPARE(PowerLog::Get().unregistered, 1);
    }

    // The value is set in memory only and the test calls no save, so 77 has to reach the file
    // through the destructor.
    void destructionWritesThePreferences()
    {
        WindowSandbox sandbox;
        {
            MainWindow window;
            GetAppPrefs()->AutoSaveSeconds = 77;
        }
        QFile file(sandbox.Path(QStringLiteral("prefs.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The content is JSON in spite of the file's ending. Text that does not parse gives an
        // empty object, whose value reads as 0 and fails the comparison with 77.
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(root.value(QStringLiteral("AutoSaveSeconds")).toInt(), 77);
        // Written while the layer lists still existed.
        QVERIFY(root.value(QStringLiteral("CutList")).toArray().size() >= LayerCount);
    }

    void dockRegistry()
    {
        SandboxedWindow w;
        const DockRegistry& registry = GetDockRegistry();
        // The comparison minds the order: the names stand alphabetically, and a new dock's name
        // belongs in its sorted place.
        QCOMPARE(registry.docks.keys(),
                 (QStringList{"DockState_ArtBrowser", "DockState_Camera", "DockState_Console",
                              "DockState_CutLibrary", "DockState_LaserFiles", "DockState_Macros",
                              "DockState_Move", "DockState_ShapeProperties", "DockState_VariableText"}));
        QStringList visible;
        // Only names whose default is true are gathered, so the list below also fails when a
        // further dock starts out visible.
        for (auto it = registry.defaults.cbegin(); it != registry.defaults.cend(); ++it)
        {
            if (it.value())
                visible.append(it.key());
        }
        QCOMPARE(visible, (QStringList{"DockState_Camera", "DockState_CutLibrary", "DockState_Move",
                                       "DockState_VariableText"}));
        QCOMPARE(registry.docks.value("DockState_Move"), static_cast<QDockWidget*>(w.window->moveDock));
        QCOMPARE(registry.docks.value("DockState_CutLibrary"),
                 static_cast<QDockWidget*>(w.window->cutLibrary));
        // Tabbed beside the two form docks.
        const QList<QDockWidget*> withCuts = w.window->tabifiedDockWidgets(w.window->ui->dwCuts);
        // tabifiedDockWidgets lists the other docks of the group and leaves out the one it is
        // asked about.
        QVERIFY(withCuts.contains(w.window->moveDock));
        QVERIFY(w.window->tabifiedDockWidgets(w.window->ui->dwLaser).contains(w.window->cutLibrary));
        QCOMPARE(w.window->dockWidgetArea(w.window->artBrowser), Qt::LeftDockWidgetArea);
    }

    void statusBar()
    {
        SandboxedWindow w;
        MainWindow* m = w.window.get();
        // The number is the item's stretch, its share of the spare width: of 23 parts in all,
        // messageLabel gets 6 and modeLabel 2.
        QCOMPARE(StatusItems(m->ui->statusBar),
                 (QStringList{"showMoveBox 1", "showScaleBox 2", "showRotateBox 3", "showShearBox 4",
                              "coordinatesLabel 5", "messageLabel 6", "modeLabel 2"}));
        // The trailing blanks belong to the text: two after Move, five after Shear.
        QCOMPARE(m->showMoveBox->text(), QStringLiteral("Move  "));
        QCOMPARE(m->showShearBox->text(), QStringLiteral("Shear     "));
        QVERIFY(m->showRotateBox->isChecked());
        QCOMPARE(m->coordinatesLabel->minimumWidth(), 300);
    }

    void intervalBox()
    {
        SandboxedWindow w;
        QNumEntry* box = w.window->ui->sbInterval;
        // Limits, decimals and step depend on the unit, so it is set before they are read.
        box->setUnits(QNumEntry::Millimetres);
        // The box returns floats, hence the f suffixes; QCOMPARE then allows for rounding in the
        // last digits.
        QCOMPARE(box->minimum(), 0.01f);
        QCOMPARE(box->maximum(), 100.0f);
        QCOMPARE(box->decimals(), 3);
        QCOMPARE(box->singleStep(), 0.01f);
        QCOMPARE(box->value(), 0.1f);
        QCOMPARE(box->text(), QStringLiteral("0.100"));
        // The inch limits are round numbers of their own, not conversions: 100 mm would be 3.937
        // inches, but the maximum is 4. The step, 0.004, is ten times the minimum here, while in
        // millimetres the two are equal.
        box->setUnits(QNumEntry::Inches);
        QCOMPARE(box->minimum(), 0.0004f);
        QCOMPARE(box->maximum(), 4.0f);
        QCOMPARE(box->decimals(), 4);
        QCOMPARE(box->singleStep(), 0.004f);
        QCOMPARE(box->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    }

    void highlightMessages()
    {
        SandboxedWindow w;
        MainWindow* m = w.window.get();
        // A driver's line is no highlight: clearing leaves it.
        m->messageLabel->setText(QStringLiteral("from the driver"));
        m->ClearHighlitMessage_Slot();
        QCOMPARE(m->messageLabel->text(), QStringLiteral("from the driver"));
        // This sets highlightActive, which the text written straight into the label above did not.
        // Clearing then empties the label; the driver's earlier line does not come back.
        m->ShowHighlightMessage(QStringLiteral("note"), true);
        QVERIFY(m->highlightActive);
        QCOMPARE(m->messageLabel->text(), QStringLiteral("note"));
        m->ClearHighlitMessage_Slot();
        QVERIFY(m->messageLabel->text().isEmpty());
        QVERIFY(!m->highlightActive);
    }

    void jobButtonsNeedAShape()
    {
        SandboxedWindow w;
        Ui_MainWindow* ui = w.window->ui;
        const QList<QWidget*> buttons{ui->pbStart, ui->pbSendFile, ui->pbSaveToUFile, ui->pbFrame,
                                      ui->pbOFrame};
        // The update is called by hand before both rounds of checks, so the test does not depend
        // on which event would refresh the buttons.
        w.window->UpdateJobButtons();
        for (QWidget* button : buttons)
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        QVERIFY(!ui->actionSave_cut_file->isEnabled());
        GetCurrentProject()->AppendShape(new RectShape(), false);
        w.window->UpdateJobButtons();
        for (QWidget* button : buttons)
            QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
        QVERIFY(ui->actionSave_cut_file->isEnabled());
        // No layer row is selected.
        QVERIFY(!ui->actionSelect_layer_vectors->isEnabled());
    }

    void languageChangeKeepsTheWindowsOwnKeys()
    {
        SandboxedWindow w;
        Ui_MainWindow* ui = w.window->ui;
        // A wrong text first, so that only a real retranslation can bring "&Select" back.
        ui->actionSelect->setText(QStringLiteral("changed"));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w.window.get(), &change);
        QCOMPARE(ui->actionSelect->text(), QStringLiteral("&Select"));
        // Retranslating must not cost the window its own changes to the form: the comma and period
        // keys, the emptied dock key and the F1 hint. In a menu, text behind a tab is drawn in the
        // shortcut column.
        QCOMPARE(ui->actionRotate_90_Counter_Clockwise->shortcut(), QKeySequence(Qt::Key_Comma));
        QCOMPARE(ui->actionRotate_90_Clockwise->shortcut(), QKeySequence(Qt::Key_Period));
        QVERIFY(ui->actionDock_Up->shortcut().isEmpty());
        QCOMPARE(ui->actionHelp_and_Notes->text(), QStringLiteral("Quick &Help and Notes\tF1"));
    }

    void displaySleepIsRecorded()
    {
        SandboxedWindow w;
        QVERIFY(PowerLog::Get().listener);
        QVERIFY(!w.window->monitorAsleep);
        // The test plays the system's part by calling the listener kept in PowerLog, which the
        // check above has shown to be set.
        PowerLog::Get().listener(true);
        QVERIFY(w.window->monitorAsleep);
        PowerLog::Get().listener(false);
        QVERIFY(!w.window->monitorAsleep);
    }

    void constructionHidesAndAddsActions()
    {
        SandboxedWindow w;
        Ui_MainWindow* ui = w.window->ui;
        for (QAction* hidden :
             {ui->actionDelete_Overlapping_Lines, ui->actionTest_QNumEntry, ui->actionPathTree_Debug,
              ui->actionInspect_Project_Shapes, ui->actionLens_Correction_Test, ui->actionShape_Maker,
              ui->actionDebug_BezierPoints})
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
        // isHidden asks whether the widget itself was hidden; isVisible would also be false merely
        // because its window is not on the screen.
        QVERIFY(ui->tbArrangeLong->isHidden());
        // actions() holds what was added to the window itself, not what merely sits in its menus
        // or tool bars.
        QVERIFY(w.window->actions().contains(ui->actionStartLaser));
        QVERIFY(w.window->actions().contains(ui->actionMove_Selected_Layer_Down));
        QCOMPARE(ui->actionRotate_90_Clockwise->parent(), ui->ewEdit);
        QCOMPARE(ui->actionRotate_90_Clockwise->shortcut(), QKeySequence(Qt::Key_Period));
        QVERIFY(ui->actionDock_Left->shortcut().isEmpty());
        QVERIFY(ui->actionHelp_and_Notes->text().endsWith(QLatin1String("\tF1")));
        QVERIFY(ui->actionSelect->isChecked());
        QVERIFY(!ui->actionView_Style->isEnabled());
        // The Window menu ends with the panels' switches.
        const QList<QAction*> window = ui->menuWindow->actions();
        QCOMPARE(window.last(), w.window->variableTextDock->toggleViewAction());
    }
};

// The .moc include below has to stay: a Q_OBJECT class declared in a .cpp file needs its generated
// code compiled into that same file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
