// The Laser and the Cuts / Layers panels as the form builds them: layouts,
// grid cells, sizes, texts, tool tips, ranges, initial states and the tab
// order; and the right clicks of the device row reaching the window.

#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/laser/transport/SerialPortList.h"
#include "CoreGui/laserstatus/LaserStatus.h"
#include "dialogs/jobrun/OriginWidget.h"
#include "dialogs/devicesetup/QDeviceComboBox.h"
#include "widgets/QDragTreeWidget.h"
#include "widgets/QDynamicComboBox.h"
#include "widgets/QNumEntry.h"

#include "support/DeviceRoadFakes.h"
#include "support/PtyPair.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace
{
// Runs setupUi on a bare QMainWindow, so a test sees the form as it is built, before any window
// class has filled lists or connected signals. Each test makes its own instance, and a change such
// as setValue in one test cannot leak into another.
struct BuiltForm
{
    // Owns the whole widget tree, while the pointers in ui only refer into it. They are valid as
    // long as this object lives, so a pointer taken from a BuiltForm must not outlast it.
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    Ui_MainWindow ui;
    BuiltForm() { ui.setupUi(window.get()); }
    template <typename T = QWidget> T* Find(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
};

// A layout's items: widget or layout object names, "spacer WxH" for spacers.
QStringList Items(QLayout* layout)
{
    // The list keeps the layout's own order, so one comparison checks both membership and order. A
    // nested layout adds just its name; its contents need a call of their own. A widget without an
    // object name shows up as an empty string.
    QStringList items;
    for (int i = 0; i < layout->count(); ++i)
    {
        // The three kinds are told apart by which accessor returns non-null. A spacer has no
        // object name, so its size hint stands in: one built as 20 by 1 reads "spacer 20x1". Its
        // size policies do not appear in that text and have to be checked separately.
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget())
            items.append(item->widget()->objectName());
        else if (item->layout())
            items.append(item->layout()->objectName());
        else if (QSpacerItem* spacer = item->spacerItem())
            items.append(QStringLiteral("spacer %1x%2")
                             .arg(spacer->sizeHint().width())
                             .arg(spacer->sizeHint().height()));
    }
    return items;
}

// Finds an item by object name and gives its place as "row,column rowsxcolumns": "2,2 3x1" starts
// at row 2, column 2, and covers three rows and one column. An unknown name gives an empty string,
// so the comparison in the test fails in the ordinary way.
QString Cell(QGridLayout* grid, const QString& name)
{
    // Only direct items of this grid are looked at. The contents of a grid nested in it have to be
    // asked of that inner grid.
    for (int i = 0; i < grid->count(); ++i)
    {
        QLayoutItem* item = grid->itemAt(i);
        const QString itemName = item->widget()   ? item->widget()->objectName()
                                 : item->layout() ? item->layout()->objectName()
                                                  : QString();
        // Spacers and unnamed widgets have an empty name here, so they are passed over as long as
        // the caller asks for a non-empty one.
        if (itemName != name)
            continue;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        return QStringLiteral("%1,%2 %3x%4").arg(row).arg(column).arg(rows).arg(columns);
    }
    return QString();
}

// Puts left, top, right and bottom, in that order, into one string, so a single comparison covers
// all four and a failure shows them together. "1 0 1 3" means 1 at the sides, none on top and 3
// below.
QString Margins(QLayout* layout)
{
    const QMargins m = layout->contentsMargins();
    return QStringLiteral("%1 %2 %3 %4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom());
}
} // namespace

// The slots ending in _data fill a table, and Qt Test runs the slot of the same name once for each
// row. All slots but the last look at a bare form; rightClicksReachTheWindow needs a working
// window with devices and a fake port.
class TestPanelForms : public QObject
{
    Q_OBJECT

private slots:
    // Goes from the outer column inwards: first the dock's contents and the order of the rows,
    // then each row's own items, sizes and stretches. A failed comparison returns from the slot,
    // so later lines may rely on what earlier ones have established.
    void laserPanelLayout()
    {
        BuiltForm form;
        Ui_MainWindow& f = form.ui;
        QCOMPARE(f.dwLaser->widget(), f.dockWidgetContents_2);
        QCOMPARE(Items(f.verticalLayout_4),
                 (QStringList{"lsLaserStatus", "horizontalLayout_5", "horizontalLayout_8", "gridLayout",
                              "horizontalLayout_7", "spacer 20x1"}));
        QCOMPARE(f.verticalLayout_4->spacing(), 1);
        QCOMPARE(Margins(f.verticalLayout_4), QStringLiteral("1 0 1 3"));
        // Index 5 is the sixth and last entry of the list compared above. That comparison has to
        // come first: it proves that the item exists and is a spacer, without which spacerItem()
        // could be null here.
        QSpacerItem* closing = f.verticalLayout_4->itemAt(5)->spacerItem();
        QCOMPARE(closing->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        // Expanding lets the spacer take height that the rows do not use, for instance once the
        // buttons have reached their maximum height.
        QCOMPARE(closing->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(f.lsLaserStatus->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        // Fixed keeps the status strip from growing or shrinking with the dock; the minimum of 16
        // is the floor for its height. The base size is a separate property and does not act as a
        // minimum.
        QCOMPARE(f.lsLaserStatus->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(f.lsLaserStatus->minimumSize(), QSize(0, 16));
        QCOMPARE(f.lsLaserStatus->baseSize(), QSize(0, 20));

        QCOMPARE(Items(f.horizontalLayout_5), (QStringList{"pbPause", "pbStop", "pbStart", "pbSendFile"}));
        QCOMPARE(Items(f.horizontalLayout_8),
                 (QStringList{"pbHomeAlternate", "pbFrame", "pbOFrame", "pbSaveToUFile", "pbRunFile"}));
        QCOMPARE(f.horizontalLayout_5->spacing(), 3);
        QCOMPARE(f.horizontalLayout_8->spacing(), 3);
        // Both button rows share one set of size rules. MinimumExpanding makes the buttons ask for
        // extra height when the dock is tall, and the maximum height of 60 puts an end to that
        // growth.
        for (QPushButton* button : {f.pbPause, f.pbStop, f.pbStart, f.pbSendFile, f.pbHomeAlternate,
                                    f.pbFrame, f.pbOFrame, f.pbSaveToUFile, f.pbRunFile})
        {
            QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
            QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
            QCOMPARE(button->minimumSize(), QSize(50, 0));
            QCOMPARE(button->maximumSize(), QSize(16777215, 60));
        }
        QCOMPARE(f.pbSendFile->iconSize(), QSize(16, 16));

        QCOMPARE(f.gridLayout->horizontalSpacing(), 6);
        QCOMPARE(f.gridLayout->verticalSpacing(), 0);
        QCOMPARE(Margins(f.gridLayout), QStringLiteral("0 0 0 0"));
        // The spans have to fit together. The job origin label and widget start in row 2 and cover
        // rows 2 to 4, beside gridLayout_2 in row 2 and the cylinder box in rows 3 and 4. Row 5 is
        // therefore free again for the next pair.
        const QList<QPair<QString, QString>> cells{{"pbHome", "0,0 1x1"},
                                                   {"pbGotoUserOrigin", "0,1 1x1"},
                                                   {"lblStartPos", "0,2 1x1"},
                                                   {"cbCutOrigin", "0,3 1x1"},
                                                   {"gridLayout_2", "2,0 1x2"},
                                                   {"lblJobOrigin", "2,2 3x1"},
                                                   {"owJobOrigin", "2,3 3x1"},
                                                   {"cbCylCorEnabled", "3,0 2x2"},
                                                   {"cbCutSelected", "5,0 1x2"},
                                                   {"pbShowLaserPos", "5,2 1x2"},
                                                   {"cbSelectionOrigin", "6,0 1x2"},
                                                   {"pbOptimizationSettings", "6,2 1x2"}};
        for (const auto& [name, cell] : cells)
            QCOMPARE(Cell(f.gridLayout, name), cell);
        // These two sit in the nested grid, so their cells count from that grid's own corner and
        // not from the outer one.
        QCOMPARE(Cell(f.gridLayout_2, QStringLiteral("cbRotaryEnabled")), QStringLiteral("0,0 1x1"));
        QCOMPARE(Cell(f.gridLayout_2, QStringLiteral("pbFocus")), QStringLiteral("0,1 1x1"));
        QCOMPARE(f.gridLayout_2->spacing(), 6);
        QCOMPARE(f.lblStartPos->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        QCOMPARE(f.owJobOrigin->minimumSize(), QSize(50, 54));
        // StrongFocus accepts focus by Tab and by click, which the widget needs to be usable at
        // its place in the tab order.
        QCOMPARE(f.owJobOrigin->focusPolicy(), Qt::StrongFocus);

        QCOMPARE(Items(f.horizontalLayout_7),
                 (QStringList{"pbDevices", "cbSerialPort", "cbDeviceList", "pbRescan"}));
        QCOMPARE(f.horizontalLayout_7->spacing(), 6);
        // The stretches follow the item order: the two boxes at 1 share spare width equally, while
        // the buttons at both ends have 0 and leave that width to them.
        QCOMPARE(f.horizontalLayout_7->stretch(0), 0);
        QCOMPARE(f.horizontalLayout_7->stretch(1), 1);
        QCOMPARE(f.horizontalLayout_7->stretch(2), 1);
        QCOMPARE(f.horizontalLayout_7->stretch(3), 0);
        QCOMPARE(f.cbSerialPort->minimumWidth(), 60);
        QCOMPARE(f.cbDeviceList->minimumWidth(), 100);
        // With this policy Qt answers a right click by emitting customContextMenuRequested.
        // rightClicksReachTheWindow emits that signal by hand, so this check is what ties a real
        // click to it. The casts give the braced list one common element type.
        for (QWidget* widget : {static_cast<QWidget*>(f.pbDevices), static_cast<QWidget*>(f.cbSerialPort),
                                static_cast<QWidget*>(f.cbDeviceList)})
            QCOMPARE(widget->contextMenuPolicy(), Qt::CustomContextMenu);
        QVERIFY(f.cbDeviceList->toolTip().isEmpty());
    }

    // One row per widget: object name, visible text and tool tip. An empty tip is a real
    // expectation, namely that the widget has none. The "\n" inside some tips is a line break that
    // must match too.
    void laserPanelTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::newRow("pause") << "pbPause"
                               << "Pause"
                               << "";
        QTest::newRow("start") << "pbStart"
                               << "Start"
                               << "Send the current design to the laser (Alt+S)";
        QTest::newRow("send") << "pbSendFile"
                              << "Send"
                              << "Send the current design to the laser as a named file (Alt+Shift+S)";
        QTest::newRow("frame")
            << "pbFrame"
            << "Frame"
            << "Trace the cut boundary with the laser head (beam disabled)\nSpeed is taken "
               "from the 'Move' panel speed setting. (Alt+R)";
        // Both frame buttons carry the same text, "Frame". The tip is what tells the user, and
        // this table, which one is which, so the two rows must not be merged.
        QTest::newRow("rubber-band frame")
            << "pbOFrame"
            << "Frame"
            << "Trace a rubber-band boundary with the laser head (beam disabled)\nSpeed is taken from the "
               "'Move' panel speed setting. (Alt+Shift+R)";
        QTest::newRow("save file") << "pbSaveToUFile"
                                   << "Save cut file"
                                   << "Save the cut data to a file you can upload later (Alt+Shift+L)";
        QTest::newRow("run file") << "pbRunFile"
                                  << "Run cut file"
                                  << "Run a cut file on the laser immediately";
        QTest::newRow("home") << "pbHome"
                              << "Home"
                              << "Home the laser in X / Y";
        QTest::newRow("origin") << "pbGotoUserOrigin"
                                << "Go to Origin"
                                << "Send the laser to the User Origin";
        QTest::newRow("start from") << "lblStartPos"
                                    << "Start From:"
                                    << "";
        QTest::newRow("job origin") << "lblJobOrigin"
                                    << "Job Origin"
                                    << "";
        QTest::newRow("rotary") << "cbRotaryEnabled"
                                << "Enable Rotary"
                                << "";
        QTest::newRow("focus") << "pbFocus"
                               << "Focus"
                               << "";
        QTest::newRow("cylinder") << "cbCylCorEnabled"
                                  << "Enable Cylinder Correction"
                                  << "";
        QTest::newRow("cut selected") << "cbCutSelected"
                                      << "Cut Selected Graphics"
                                      << "Cut only the items you currently have selected";
        QTest::newRow("laser position")
            << "pbShowLaserPos"
            << "Show Last Position"
            << "Show the last known position of the laser head.\nNote that this only updates with "
               "Click-to-Move or when Get Positions is clicked.";
        QTest::newRow("selection origin")
            << "cbSelectionOrigin"
            << "Use Selection Origin"
            << "When cutting only a selection, compute the origin for just that selection";
        QTest::newRow("optimisation") << "pbOptimizationSettings"
                                      << "Optimization Settings"
                                      << "Change the settings that control how the cut path is planned.";
        QTest::newRow("devices") << "pbDevices"
                                 << "Devices"
                                 << "Show a list of devices supported by Kerfwerks\nRight Click to reset the "
                                    "current device connection";
        // A combo box is neither a button nor a label, so the empty text in this row is not
        // compared with anything; only the tip counts.
        QTest::newRow("ports") << "cbSerialPort"
                               << ""
                               << "Choose the port to connect to here, or (Auto) to select automatically if "
                                  "supported.";
        QTest::newRow("rescan") << "pbRescan"
                                << "Re-scan"
                                << "Re-scan your network for the Kerfwerks Bridge";
    }

    // Looks the widget up by its object name, so a renamed widget fails as well as a changed text.
    // A new form is built for each row.
    void laserPanelTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        BuiltForm form;
        QWidget* widget = form.window->findChild<QWidget*>(name);
        // Has to come before the casts, since the tool tip is read through this pointer whatever
        // type the widget has.
        QVERIFY(widget);
        // QAbstractButton covers push buttons and check boxes alike. Widgets of other types fall
        // through both branches and are checked for their tool tip alone.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QCOMPARE(button->text(), text);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            QCOMPARE(label->text(), text);
        QCOMPARE(widget->toolTip(), tip);
    }

    void laserPanelStates()
    {
        BuiltForm form;
        Ui_MainWindow& f = form.ui;
        // The form creates this box without entries, which is why the current index is -1 and not
        // 0. Entries have to be added by code that runs after setupUi.
        QCOMPARE(f.cbCutOrigin->count(), 0);
        QCOMPARE(f.cbCutOrigin->currentIndex(), -1);
        // Starts disabled, so something after setupUi has to enable it before the user can tick
        // it.
        QVERIFY(!f.cbSelectionOrigin->isEnabled());
        // The button works as a toggle that starts in the off position; without the checkable flag
        // a click would leave no state behind.
        QVERIFY(f.pbShowLaserPos->isCheckable());
        QVERIFY(!f.pbShowLaserPos->isChecked());
        // Only the presence of a style sheet is checked, not its content. The message carries the
        // object name, because the loop would otherwise not show which box failed.
        for (QCheckBox* box : {f.cbRotaryEnabled, f.cbCylCorEnabled, f.cbCutSelected, f.cbSelectionOrigin})
            QVERIFY2(!box->styleSheet().isEmpty(), qPrintable(box->objectName()));
        QCOMPARE(f.cbRotaryEnabled->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(f.cbCylCorEnabled->layoutDirection(), Qt::LeftToRight);
    }

    // Covers the list with its column of buttons, then the stack of detail pages below it, and
    // last the grid of the first page and the contents of the other two.
    void cutsPanelLayout()
    {
        BuiltForm form;
        Ui_MainWindow& f = form.ui;
        QCOMPARE(f.dwCuts->widget(), f.dockWidgetContents);
        QCOMPARE(f.dockWidgetContents->minimumSize(), QSize(0, 280));
        QCOMPARE(f.dockWidgetContents->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
        QCOMPARE(Items(f.verticalLayout_2), (QStringList{"horizontalLayout_9", "stackCutInfo"}));
        // The upper row, with the list in it, has the stretch and takes spare height; the stack
        // below has 0 and leaves it to the list.
        QCOMPARE(f.verticalLayout_2->stretch(0), 1);
        QCOMPARE(f.verticalLayout_2->stretch(1), 0);
        QCOMPARE(f.verticalLayout_2->spacing(), 2);
        QCOMPARE(Margins(f.verticalLayout_2), QStringLiteral("1 0 1 2"));
        QCOMPARE(Items(f.horizontalLayout_9), (QStringList{"tvCutSettings", "verticalLayout"}));
        QCOMPARE(f.horizontalLayout_9->spacing(), 1);
        QCOMPARE(Items(f.verticalLayout),
                 (QStringList{"spacer 20x2", "pbDecPriority", "pbIncPriority", "spacer 20x2", "pbDeleteLayer",
                              "spacer 20x2", "pbCopyCut", "pbPasteCut", "spacer 20x2"}));
        // The nine items are five buttons and four spacers. Equal stretches give them equal claims
        // on the height, so the gaps between the button groups grow along with the buttons.
        for (int i = 0; i < 9; ++i)
            QCOMPARE(f.verticalLayout->stretch(i), 1);

        QDragTreeWidget* list = f.tvCutSettings;
        QCOMPARE(list->columnCount(), 5);
        // The form leaves plain numbers as headings: column 0 reads "1" and column 4 reads "5".
        for (int c = 0; c < 5; ++c)
            QCOMPARE(list->headerItem()->text(c), QString::number(c + 1));
        // InternalMove means that a drag moves rows within this list and does not copy them or
        // take them from elsewhere. Together with the two checks below, the list behaves as a flat
        // one: no branch marks at the root and nothing the user can expand.
        QCOMPARE(list->dragDropMode(), QAbstractItemView::InternalMove);
        QVERIFY(list->dragEnabled());
        QVERIFY(!list->rootIsDecorated());
        QVERIFY(!list->itemsExpandable());
        QCOMPARE(list->header()->minimumSectionSize(), 30);
        QCOMPARE(list->header()->defaultSectionSize(), 40);
        QCOMPARE(list->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(list->toolTip(), QStringLiteral("Double click an entry to open more settings"));

        // The buttons show icons only, so the tip is their sole wording. Mind the pairing:
        // pbDecPriority is the one that says "up" and pbIncPriority the one that says "down". The
        // icons are square, so one number is enough for both sides.
        const QList<std::tuple<QPushButton*, int, QString>> buttons{
            {f.pbDecPriority, 10, "Move selected layer up"},
            {f.pbIncPriority, 10, "Move selected layer down"},
            {f.pbDeleteLayer, 16, "Delete selected layer and all content"},
            {f.pbCopyCut, 16, "Copy the selected cut setting into the cache"},
            {f.pbPasteCut, 16, "Apply the cached cut setting to the selected layer"}};
        for (const auto& [button, icon, tip] : buttons)
        {
            QVERIFY(button->text().isEmpty());
            QCOMPARE(button->iconSize(), QSize(icon, icon));
            QCOMPARE(button->toolTip(), tip);
            QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
        }

        QCOMPARE(f.stackCutInfo->count(), 3);
        QCOMPARE(f.stackCutInfo->currentIndex(), 0);
        // Pages are compared by pointer at their index, which pins their order. Swapping two pages
        // would still leave a count of 3, but would fail here.
        QCOMPARE(f.stackCutInfo->widget(0), f.gbCutInfoBox);
        QCOMPARE(f.stackCutInfo->widget(1), f.pgLinkedLayerDetails);
        QCOMPARE(f.stackCutInfo->widget(2), f.pgMulti);
        QVERIFY(f.gbCutInfoBox->title().isEmpty());
        QVERIFY(!f.gbCutInfoBox->isFlat());
        QCOMPARE(f.gridLayout_4->horizontalSpacing(), 6);
        QCOMPARE(f.gridLayout_4->verticalSpacing(), 1);
        QCOMPARE(Margins(f.gridLayout_4), QStringLiteral("4 2 4 2"));
        QCOMPARE(f.gridLayout_4->columnStretch(0), 2);
        // Columns 0 and 2 mostly hold labels and columns 1 and 3 the fields that belong to them,
        // as with lblMinPower at 5,2 and sbMinPower at 5,3. The tab row spans all four columns. No
        // entry names row 3: the table goes from row 2 to row 4.
        const QList<QPair<QString, QString>> cells{
            {"layoutTabs", "0,0 1x4"},      {"rbLaser1", "1,0 1x1"},          {"rbLaser2", "1,1 1x1"},
            {"cbLaserEnabled", "1,2 1x1"},  {"lblLaser12Spacer", "1,3 1x1"},  {"lblLabelColor", "2,0 1x1"},
            {"lblCutColor", "2,1 1x1"},     {"lblSpeed", "2,2 1x1"},          {"sbSpeed", "2,3 1x1"},
            {"lblPasses", "4,0 1x1"},       {"sbNumberOfPasses", "4,1 1x1"},  {"lblMaxPower", "4,2 1x1"},
            {"sbMaxPower", "4,3 1x1"},      {"lblInterval", "5,0 1x1"},       {"sbInterval", "5,1 1x1"},
            {"lblMinPower", "5,2 1x1"},     {"sbMinPower", "5,3 1x1"},        {"lblSupportHeight", "6,0 1x1"},
            {"sbSupportHeight", "6,1 1x1"}, {"lblMaterialHeight", "6,2 1x1"}, {"sbMaterialHeight", "6,3 1x1"},
            {"lblQPulseWidth", "7,0 1x1"},  {"sbQPulseWidth", "7,1 1x1"},     {"lblFrequency", "7,2 1x1"},
            {"sbFrequency", "7,3 1x1"}};
        for (const auto& [name, cell] : cells)
            QCOMPARE(Cell(f.gridLayout_4, name), cell);
        QCOMPARE(Items(f.layoutTabs), (QStringList{"tabCuts", "spacer 40x0"}));
        QCOMPARE(f.tabCuts->baseSize(), QSize(40, 16));

        QCOMPARE(Items(f.layoutLinkedLayerDetails), (QStringList{"lblLinkPath", "horizontalLayout_4"}));
        QCOMPARE(Items(f.horizontalLayout_4), (QStringList{"spacer 40x20", "pbUnlinkLayer", "spacer 40x20"}));
        QCOMPARE(f.pbUnlinkLayer->text(), QStringLiteral("Unlink"));
        QCOMPARE(f.lblLinkPath->text(), QStringLiteral("Link path placeholder"));
        QCOMPARE(f.lblMultiSubLayers->font().pointSize(), 11);
        QCOMPARE(f.lblMultiSubLayers->alignment(), Qt::AlignCenter);
        QCOMPARE(
            f.lblMultiSubLayers->text(),
            QStringLiteral("Layer contains multiple sub-layers.\nPlease double click the entry\nabove to "
                           "edit parameters."));
    }

    // The third column is the layout direction, passed as a plain int so that it is stored,
    // fetched and compared without relying on the enum type.
    void cutsPanelLabels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("direction");
        QTest::newRow("colour") << "lblLabelColor"
                                << "Layer Color" << int(Qt::LeftToRight);
        QTest::newRow("speed, two blanks") << "lblSpeed"
                                           << "Speed  (mm/s)" << int(Qt::RightToLeft);
        QTest::newRow("passes") << "lblPasses"
                                << "Pass Count" << int(Qt::RightToLeft);
        QTest::newRow("max power") << "lblMaxPower"
                                   << "Power Max (%)" << int(Qt::RightToLeft);
        QTest::newRow("interval") << "lblInterval"
                                  << "Interval (mm)" << int(Qt::LeftToRight);
        QTest::newRow("min power") << "lblMinPower"
                                   << "Power Min (%)" << int(Qt::RightToLeft);
        QTest::newRow("support") << "lblSupportHeight"
                                 << "Support (mm)" << int(Qt::LeftToRight);
        QTest::newRow("material") << "lblMaterialHeight"
                                  << "Material (mm)" << int(Qt::LeftToRight);
        QTest::newRow("pulse") << "lblQPulseWidth"
                               << "Q-Pulse (ns)" << int(Qt::LeftToRight);
        QTest::newRow("frequency") << "lblFrequency"
                                   << "Frequency (kHz)" << int(Qt::LeftToRight);
        // On a radio button RightToLeft also moves the indicator to the right of its text, so the
        // direction here changes the look and not just the alignment.
        QTest::newRow("laser 1") << "rbLaser1"
                                 << "Laser 1" << int(Qt::RightToLeft);
        QTest::newRow("laser 2") << "rbLaser2"
                                 << "Laser 2" << int(Qt::RightToLeft);
        QTest::newRow("enabled") << "cbLaserEnabled"
                                 << "Enabled" << int(Qt::LeftToRight);
    }

    // A row must name a label or a button. There is no third case as in laserPanelTexts: whatever
    // is not a label is cast to QAbstractButton and used at once.
    void cutsPanelLabels()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, direction);
        BuiltForm form;
        QWidget* widget = form.window->findChild<QWidget*>(name);
        QVERIFY(widget);
        if (auto* label = qobject_cast<QLabel*>(widget))
            QCOMPARE(label->text(), text);
        else
            QCOMPARE(qobject_cast<QAbstractButton*>(widget)->text(), text);
        QCOMPARE(int(widget->layoutDirection()), direction);
    }

    // Each row gives a box's precision, range, step and starting value. The pass count is missing
    // because it is an integer box, which the lookup for QDoubleSpinBox would not find;
    // passCountBox deals with it.
    void cutsPanelBoxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("value");
        QTest::newRow("speed") << "sbSpeed" << 1 << 0.0 << 2000.0 << 5.0 << 0.0;
        QTest::newRow("max power") << "sbMaxPower" << 2 << 0.0 << 100.0 << 2.5 << 0.0;
        QTest::newRow("min power") << "sbMinPower" << 2 << 0.0 << 100.0 << 2.5 << 0.0;
        QTest::newRow("support") << "sbSupportHeight" << 1 << 0.0 << 50.0 << 1.0 << 10.0;
        QTest::newRow("material") << "sbMaterialHeight" << 1 << 0.0 << 300.0 << 1.0 << 0.0;
        // The only row whose minimum is not 0: the pulse width starts at 10 and cannot go below 1.
        QTest::newRow("pulse") << "sbQPulseWidth" << 1 << 1.0 << 10000.0 << 1.0 << 10.0;
        QTest::newRow("frequency") << "sbFrequency" << 1 << 0.0 << 300.0 << 1.0 << 0.0;
    }

    // The properties are read as the form set them before the last step changes the value; setting
    // it earlier would spoil the check of the starting value.
    void cutsPanelBoxes()
    {
        QFETCH(QString, name);
        QFETCH(int, decimals);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, step);
        QFETCH(double, value);
        BuiltForm form;
        auto* box = form.window->findChild<QDoubleSpinBox*>(name);
        QVERIFY(box);
        QCOMPARE(box->decimals(), decimals);
        QCOMPARE(box->minimum(), minimum);
        QCOMPARE(box->maximum(), maximum);
        QCOMPARE(box->singleStep(), step);
        QCOMPARE(box->value(), value);
        QCOMPARE(box->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        // Nothing below the minimum.
        box->setValue(minimum - 1.0);
        // The spin box clamps what it is given. The pulse row asks for 1.0 - 1.0 = 0.0 and must
        // get 1.0 back; the speed row asks for -1.0 and must get 0.0.
        QCOMPARE(box->value(), minimum);
    }

    // Tests the range by its effect, stepping just past both ends: 0 comes back as 1 and 1001 as
    // 1000. The starting value has to be read before that.
    void passCountBox()
    {
        BuiltForm form;
        QSpinBox* passes = form.ui.sbNumberOfPasses;
        QCOMPARE(passes->value(), 1);
        passes->setValue(0);
        QCOMPARE(passes->value(), 1);
        passes->setValue(1001);
        QCOMPARE(passes->value(), 1000);
        QCOMPARE(passes->toolTip(), QStringLiteral("Number of times to repeat this cut"));
        // WheelFocus adds the mouse wheel to Tab and click as a way to give this box the focus.
        QCOMPARE(form.ui.sbInterval->focusPolicy(), Qt::WheelFocus);
    }

    // The panel's tab order, then on into the Cuts / Layers panel.
    void tabOrder()
    {
        BuiltForm form;
        // The order follows the grids only roughly. In the Laser panel cbSelectionOrigin (row 6)
        // comes before pbShowLaserPos (row 5), so the left column is finished first; the fields of
        // the Cuts grid go row by row.
        const QStringList chain{"pbPause",          "pbStop",
                                "pbStart",          "pbSendFile",
                                "pbHomeAlternate",  "pbFrame",
                                "pbOFrame",         "pbSaveToUFile",
                                "pbRunFile",        "pbHome",
                                "pbGotoUserOrigin", "cbCutOrigin",
                                "owJobOrigin",      "cbRotaryEnabled",
                                "pbFocus",          "cbCylCorEnabled",
                                "cbCutSelected",    "cbSelectionOrigin",
                                "pbShowLaserPos",   "pbOptimizationSettings",
                                "pbDevices",        "cbSerialPort",
                                "cbDeviceList",     "pbRescan",
                                "tvCutSettings",    "pbDecPriority",
                                "pbIncPriority",    "pbDeleteLayer",
                                "pbCopyCut",        "pbPasteCut",
                                "rbLaser1",         "rbLaser2",
                                "cbLaserEnabled",   "sbSpeed",
                                "sbNumberOfPasses", "sbMaxPower",
                                "sbInterval",       "sbMinPower",
                                "sbSupportHeight",  "sbMaterialHeight",
                                "sbQPulseWidth",    "sbFrequency",
                                "pbUnlinkLayer"};
        QWidget* start = form.window->findChild<QWidget*>(chain.first());
        QStringList seen{chain.first()};
        QWidget* w = start->nextInFocusChain();
        // The focus chain is a ring, so the walk ends when it is back at the start or has met all
        // names. The step limit stops it if the ring never leads back to the start.
        for (int steps = 0; w != start && steps < 2000 && seen.size() < chain.size(); ++steps)
        {
            // Other widgets in the ring, such as labels, are skipped, so they may sit between two
            // names without failing the test. What counts is the relative order. A name that is
            // never met leaves the list short, and the comparison fails.
            if (chain.contains(w->objectName()) && !seen.contains(w->objectName()))
                seen.append(w->objectName());
            w = w->nextInFocusChain();
        }
        QCOMPARE(seen, chain);
    }

    // Right clicks on the device row reach the window instead of a default
    // menu.
    void rightClicksReachTheWindow()
    {
        RoadWindow w;
        SerialPortInfo port;
        port.portName = QStringLiteral("ttyUSB0");
        SerialPortList::SetSource(std::make_shared<FixedPortSource>(QList<SerialPortInfo>{port}));
        // The port source is shared beyond this slot. The guard resets it on every way out,
        // including the early return of a failed comparison, so the fake port does not stay
        // behind.
        auto restore = qScopeGuard([] { SerialPortList::SetSource(nullptr); });
        DriverSpec spec;
        spec.name = QStringLiteral("Bench");
        // Bench gets index 0 and has a serial connection. Other, at index 1, has none; it is there
        // so that the default can first point at a device that is not shown.
        w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_Serial, spec);
        w.AddDevice(QStringLiteral("Other"), DeviceRecord::Connection_None, spec);
        w.FillDeviceBox();
        w.Choose(0);
        Ui_MainWindow& f = *w.window->ui;

        // The device box: the shown device becomes the default one, once.
        GetAppPrefs()->DefaultDevice = 1;
        // The signal is emitted directly and no mouse event is involved. The first request moves
        // the default from 1 to the shown device 0 and reports it. The label is then cleared, so
        // the second request, with the default already 0, must leave it empty.
        emit f.cbDeviceList->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(GetAppPrefs()->DefaultDevice, 0);
        QCOMPARE(w.window->messageLabel->text(), QStringLiteral("Default device changed"));
        w.window->messageLabel->clear();
        emit f.cbDeviceList->customContextMenuRequested(QPoint(5, 5));
        QVERIFY(w.window->messageLabel->text().isEmpty());

        // The Devices button: the device connects again.
        const int before = RoadLog::Get().Count(QStringLiteral("Init Bench"));
        emit f.pbDevices->customContextMenuRequested(QPoint(5, 5));
        QVERIFY(RoadLog::Get().Count(QStringLiteral("Init Bench")) > before);

        // The port box: the exclusion menu.
        f.cbSerialPort->setCurrentIndex(1);
        QStringList entries;
        // The timer must be set before the signal is emitted: the menu runs its own event loop
        // inside that call, and the lambda can only fire there. It reads the entries and closes
        // the menu so that the call returns.
        QTimer::singleShot(0, this,
                           [&entries]
                           {
                               // If no menu is open at that moment, the entries stay empty and the
                               // comparison below fails.
                               if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                               {
                                   for (QAction* action : menu->actions())
                                       entries.append(action->text());
                                   // Closing the menu triggers none of its actions, so the port is
                                   // not excluded by the test.
                                   menu->close();
                               }
                           });
        emit f.cbSerialPort->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(entries, QStringList{"Exclude ttyUSB0"});
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates because the widgets module is in use. The
// moc file is included after the class because Q_OBJECT is used in a source file and not in a
// header.
QTEST_MAIN(TestPanelForms)
#include "tst_panelforms.moc"
