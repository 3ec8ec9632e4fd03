#include "CoreGui/foundation/AppGlobals.h"
#include "widgets/ClickableLabel.h"
#include "widgets/ControlWidgetBase.h"
#include "widgets/CornerWidget.h"
#include "widgets/FlowLayout.h"
#include "widgets/HoverPushButton.h"
#include "widgets/ModelessDialog.h"
#include "widgets/QDragTreeWidget.h"
#include "widgets/StatusWidget.h"

#include "support/TestSupport.h"

#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

namespace
{
// A widget of a fixed size hint.
class Block : public QWidget
{
public:
    Block(int w, int h) : hint(w, h) {}
    QSize sizeHint() const override { return hint; }
    QSize minimumSizeHint() const override { return hint; }
    QSize hint;
};

class RecordingPanel : public ControlWidgetBase
{
public:
    void OnToolSettingsChanged(void* sender) override { senders.append(sender); }
    void ShowPosition(const AxisPosition&) override {}
    void ConnectMachineControl() override {}
    QList<void*> senders;
};

void SendDrop(QDragTreeWidget& tree, QTreeWidgetItem* onto)
{
    QMimeData data;
    data.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
    const QPoint at = tree.visualItemRect(onto).center();
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &drop);
}

QStringList TopLevelTexts(const QTreeWidget& tree)
{
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        texts.append(tree.topLevelItem(i)->text(0));
    return texts;
}
} // namespace

class TestPanelWidgets : public QObject
{
    Q_OBJECT

private slots:
    void hoverButton();
    void clickableLabel();
    void flowLayoutWraps();
    void flowLayoutItems();
    void cornerWidget();
    void dragTreeMovesTopLevelRows();
    void statusWidget();
    void modelessDialogLog();
    void controlPanelsListen();
};

void TestPanelWidgets::hoverButton()
{
    // Not shown: the platform's own pointer must not enter it.
    HoverPushButton button;
    QSignalSpy entered(&button, &HoverPushButton::HoverEnter);
    QSignalSpy left(&button, &HoverPushButton::HoverLeave);
    QSignalSpy triggered(&button, &HoverPushButton::HoverTrigger);

    // Left within 200 ms: no trigger.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    QTest::qWait(350);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(left.count(), 1);
    QCOMPARE(triggered.count(), 0);

    // Staying fires once.
    QEnterEvent again(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &again);
    QTRY_COMPARE(triggered.count(), 1);
    QTest::qWait(300);
    QCOMPARE(triggered.count(), 1);
}

void TestPanelWidgets::clickableLabel()
{
    ClickableLabel label;
    label.resize(50, 20);
    label.show();
    QSignalSpy clicked(&label, &ClickableLabel::clicked);
    QTest::mousePress(&label, Qt::RightButton);
    QCOMPARE(clicked.count(), 0);
    QTest::mousePress(&label, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void TestPanelWidgets::flowLayoutWraps()
{
    QWidget host;
    auto* layout = new FlowLayout(0, 5, 7);
    host.setLayout(layout);
    auto* wide = new Block(300, 20);
    auto* small = new Block(40, 30);
    auto* next = new Block(40, 10);
    layout->addWidget(wide);
    layout->addWidget(small);
    layout->addWidget(next);
    host.resize(100, 200);
    layout->setGeometry(QRect(0, 0, 100, 200));
    // The first item is wider than the line and still takes the first line.
    QCOMPARE(wide->geometry(), QRect(0, 0, 300, 20));
    QCOMPARE(small->geometry(), QRect(0, 27, 40, 30));
    QCOMPARE(next->geometry(), QRect(45, 27, 40, 10));
    QCOMPARE(layout->heightForWidth(100), 57);
    // Wide enough for everything on one line.
    QCOMPARE(layout->heightForWidth(400), 30);
    QVERIFY(layout->hasHeightForWidth());
    QCOMPARE(layout->expandingDirections(), Qt::Orientations());
}

void TestPanelWidgets::flowLayoutItems()
{
    QWidget host;
    auto* flow = new FlowLayout(3, 2, 2);
    host.setLayout(flow);
    FlowLayout& layout = *flow;
    QCOMPARE(layout.itemAt(0), nullptr);
    QCOMPARE(layout.takeAt(-1), nullptr);
    layout.addWidget(new Block(30, 10));
    layout.addWidget(new Block(20, 25));
    host.show();
    QCOMPARE(layout.count(), 2);
    QCOMPARE(layout.itemAt(2), nullptr);
    // The largest minimum of the items plus the margins.
    QCOMPARE(layout.minimumSize(), QSize(36, 31));
    QCOMPARE(layout.sizeHint(), layout.minimumSize());
    // Without a parent the style's spacing is asked of the items.
    FlowLayout loose;
    QCOMPARE(loose.horizontalSpacing(), -1);
    QLayoutItem* taken = layout.takeAt(0);
    delete taken->widget();
    delete taken;
    QCOMPARE(layout.count(), 1);
}

void TestPanelWidgets::cornerWidget()
{
    CornerWidget corner;
    corner.show();
    auto* ul = corner.findChild<QRadioButton*>(QStringLiteral("rb_UL"));
    auto* ur = corner.findChild<QRadioButton*>(QStringLiteral("rb_UR"));
    auto* bl = corner.findChild<QRadioButton*>(QStringLiteral("rb_BL"));
    auto* br = corner.findChild<QRadioButton*>(QStringLiteral("rb_BR"));
    auto* box = corner.findChild<QGroupBox*>(QStringLiteral("grpCorner"));
    QVERIFY(ul && ur && bl && br && box);
    QCOMPARE(corner.GetCorner(), QPoint(0, 2));
    QVERIFY(bl->isChecked());
    QCOMPARE(box->title(), QStringLiteral("Corner"));

    ur->click();
    QCOMPARE(corner.GetCorner(), QPoint(2, 0));
    br->click();
    QCOMPARE(corner.GetOrigin(), QPoint(2, 2));
    ul->click();
    QCOMPARE(corner.GetCorner(), QPoint(0, 0));
    bl->click();
    QCOMPARE(corner.GetCorner(), QPoint(0, 2));

    corner.SetOrigin(2, 0);
    QVERIFY(ur->isChecked());
    QCOMPARE(corner.GetOrigin(), QPoint(2, 0));
    // No corner: stored, nothing checked anew.
    corner.SetOrigin(1, 1);
    QCOMPARE(corner.GetOrigin(), QPoint(1, 1));
    QVERIFY(ur->isChecked());

    corner.SetTitle(QStringLiteral("Origin"));
    QCOMPARE(box->title(), QStringLiteral("Origin"));
    QVERIFY(ur->isChecked());
}

void TestPanelWidgets::dragTreeMovesTopLevelRows()
{
    QDragTreeWidget tree;
    tree.setDragDropMode(QAbstractItemView::DragDrop);
    tree.setColumnCount(1);
    for (const char* name : {"A", "B", "C"})
        tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(name)}));
    auto* child = new QTreeWidgetItem(QStringList{QStringLiteral("B1")});
    tree.topLevelItem(1)->addChild(child);
    tree.resize(200, 200);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy moved(&tree, &QDragTreeWidget::itemMoved);

    tree.setCurrentItem(tree.topLevelItem(0));
    SendDrop(tree, tree.topLevelItem(2));
    QCOMPARE(TopLevelTexts(tree), (QStringList{"B", "C", "A"}));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0), (QList<QVariant>{0, 2}));
    QCOMPARE(tree.topLevelItem(0)->childCount(), 1);

    // Onto its own row: nothing.
    tree.setCurrentItem(tree.topLevelItem(1));
    SendDrop(tree, tree.topLevelItem(1));
    QCOMPARE(TopLevelTexts(tree), (QStringList{"B", "C", "A"}));
    QCOMPARE(moved.count(), 1);

    // A child row does not move.
    tree.topLevelItem(0)->setExpanded(true);
    tree.setCurrentItem(child);
    SendDrop(tree, tree.topLevelItem(2));
    QCOMPARE(TopLevelTexts(tree), (QStringList{"B", "C", "A"}));
    QCOMPARE(child->parent(), tree.topLevelItem(0));
    QCOMPARE(moved.count(), 1);
}

void TestPanelWidgets::statusWidget()
{
    StatusWidget status;
    status.SetStatus(QStringLiteral("Careful"), 2);
    QCOMPARE(status.TextLabel()->text(), QStringLiteral("Careful"));
    const QPixmap warning = status.IconLabel()->pixmap();
    QCOMPARE(warning.size(), QSize(20, 20));
    // The warning picture's own colour (an orange triangle) survives the scaling.
    const QColor centre = warning.toImage().pixelColor(5, 17);
    QVERIFY2(centre.red() > 200 && centre.blue() < 100, qPrintable(centre.name()));

    status.SetStatus(QStringLiteral("Unknown level"), 7);
    QCOMPARE(status.TextLabel()->text(), QStringLiteral("Unknown level"));
    QCOMPARE(status.IconLabel()->pixmap().cacheKey(), warning.cacheKey());
    status.SetStatus(QStringLiteral("Done"), 4);
    QVERIFY(status.IconLabel()->pixmap().cacheKey() != warning.cacheKey());
    QCOMPARE(status.TextLabel()->styleSheet(), QStringLiteral("font-weight: bold; padding: 2px;"));
}

void TestPanelWidgets::modelessDialogLog()
{
    MessageCapture capture(true);
    auto* dialog = new ModelessDialog;
    dialog->show();
    delete dialog;
    QCOMPARE(capture.DebugTexts(), (QStringList{"ModelessDialog Show", "ModelessDialog Destroy"}));

    MessageCapture quiet(false);
    ModelessDialog other;
    other.show();
    QVERIFY(quiet.DebugTexts().isEmpty());
}

void TestPanelWidgets::controlPanelsListen()
{
    ToolModel& model = GetAppGlobals().toolModel;
    int origin = 0;
    auto* panel = new RecordingPanel;
    RecordingPanel other;
    model.NotifyListeners(&origin);
    QCOMPARE(panel->senders, (QList<void*>{&origin}));
    QCOMPARE(other.senders, (QList<void*>{&origin}));
    delete panel;
    model.NotifyListeners(nullptr);
    QCOMPARE(other.senders, (QList<void*>{&origin, nullptr}));
}

QTEST_MAIN(TestPanelWidgets)
#include "tst_panelwidgets.moc"
