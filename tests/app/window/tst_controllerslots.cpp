// A controller's on_<object>_<signal> slots reach the form's objects by
// name, object names with underscores included, and a slot whose object is
// missing connects nothing.

#include "app/window/ControllerSlots.h"

#include <QAction>
#include <QCheckBox>
#include <QMainWindow>
#include <QtTest>

class SlotHolder : public QObject
{
    Q_OBJECT
public:
    QStringList calls;
public slots:
    void on_actionOpen_triggered() { calls << "open"; }
    void on_pb_Go_Home_clicked() { calls << "home"; }
    void on_cbCylinder_toggled(bool on) { calls << (on ? "cyl on" : "cyl off"); }
    void on_actionGone_triggered() { calls << "gone"; }
    void NotByName() { calls << "plain"; }
};

class TestControllerSlots : public QObject
{
    Q_OBJECT

private slots:
    void connectsByName()
    {
        QMainWindow window;
        auto* open = new QAction(&window);
        open->setObjectName("actionOpen");
        auto* home = new QCheckBox(&window);
        home->setObjectName("pb_Go_Home");
        auto* cylinder = new QCheckBox(&window);
        cylinder->setObjectName("cbCylinder");
        SlotHolder holder;

        QCOMPARE(ConnectControllerSlots(&holder, &window), 3);
        open->trigger();
        home->click();
        cylinder->setChecked(true);
        cylinder->setChecked(false);
        QCOMPARE(holder.calls, (QStringList{"open", "home", "cyl on", "cyl off"}));
    }

    void nothingWithoutRootOrController()
    {
        SlotHolder holder;
        QCOMPARE(ConnectControllerSlots(&holder, nullptr), 0);
        QMainWindow window;
        QCOMPARE(ConnectControllerSlots(nullptr, &window), 0);
        // A form without any of the names: nothing is connected.
        QCOMPARE(ConnectControllerSlots(&holder, &window), 0);
    }
};

QTEST_MAIN(TestControllerSlots)
#include "tst_controllerslots.moc"
