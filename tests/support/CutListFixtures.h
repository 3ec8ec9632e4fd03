#pragma once

// The main window's cut-layer list with shapes of the test's own on chosen
// layers: a driver whose name and capabilities the test picks (made current
// through the device road), questions answered from a queue, the Shift key
// held or not, a count of the window's events by type, and readers of the
// list's rows and cells.

#include "app/canvas/EditWindow.h"
#include "app/layers/CutSettingTreeItem.h"
#include "app/layers/LayerList.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoNode.h"
#include "CoreGui/undo/UndoStack.h"
#include "widgets/QDragTreeWidget.h"

#include "support/EditCommandFixtures.h"
#include "support/RecordingProtocol.h"

#include <QHash>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

// A driver whose name and capability answers are fields.
class ListDriver : public RecordingProtocol
{
public:
    bool galvo = false;
    int lasers = 1;
    int mask = 1;
    int model = -1;
    bool minPower = true;
    bool maxPower = true;
    bool defaultSpeed = false;
    bool defaultPower = false;
    bool qPulse = false;

    bool IsGalvo() override { return galvo; }
    qint32 GetLaserCount() override { return lasers; }
    qint32 GetLaserMask() override { return mask; }
    qint32 GetControllerModel() override { return model; }
    bool SupportsMinPower() override { return minPower; }
    bool SupportsMaxPower() override { return maxPower; }
    bool SupportsDefaultSpeed() override { return defaultSpeed; }
    bool SupportsDefaultPower() override { return defaultPower; }
    bool SupportsQPulseWidth() override { return qPulse; }
};

inline constexpr char kListDriverType[] = "CutListTestDriver";

// How the next list driver is set up.
inline std::function<void(ListDriver&)>& NextListDriver()
{
    static std::function<void(ListDriver&)> setup;
    return setup;
}

inline void RegisterListDriver()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    new ProtocolDescriptor(QString::fromLatin1(kListDriverType), QString(), {DeviceRecord::Connection_None},
                           []
                           {
                               auto* driver = new ListDriver();
                               if (NextListDriver())
                                   NextListDriver()(*driver);
                               return driver;
                           });
}

// Questions answered from a queue (No once it is empty), recorded by title.
class QueuedAnswers : public MessageBoxSink
{
public:
    QueuedAnswers() { SetMessageBoxSink(this); }
    ~QueuedAnswers() override { SetMessageBoxSink(nullptr); }
    QueuedAnswers(const QueuedAnswers&) = delete;
    QueuedAnswers& operator=(const QueuedAnswers&) = delete;

    bool Message(const QString& title, const QString&, AlertPicture, bool question, bool, QWidget*) override
    {
        titles.append(title);
        return question ? (answers.isEmpty() ? false : answers.takeFirst()) : true;
    }
    bool Action(const QString& title, const QString&, const QString&, AlertPicture, bool, QWidget*) override
    {
        titles.append(title);
        return true;
    }
    int Choice(const QString& title, const QString&, const QString&, const QString&, const QString&, int,
               AlertPicture, QWidget*) override
    {
        titles.append(title);
        return 0;
    }

    QList<bool> answers;
    QStringList titles;
};

// Counts the events the window receives, by type.
class EventCounter : public QObject
{
public:
    explicit EventCounter(QObject* target) { target->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        ++counts[int(e->type())];
        return false;
    }
    int Count(int type) const { return counts.value(type, 0); }
    QHash<int, int> counts;
};

// Holds Shift (or not) for the window's "held at this moment" questions.
struct HeldKeys
{
    Qt::KeyboardModifiers held = Qt::NoModifier;
    HeldKeys()
    {
        SetKeyboardModifierQuery([this] { return held; });
    }
    ~HeldKeys() { SetKeyboardModifierQuery(nullptr); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;
};

struct ListRig : EditRig
{
    QueuedAnswers answers;
    HeldKeys keys;

    ListRig() { RegisterListDriver(); }
    ~ListRig()
    {
        NextListDriver() = nullptr;
        window->layerList().SetLayerMenuRunner(nullptr);
    }

    QTreeWidget* List() const { return window->ui->tvCutSettings; }
    QDragTreeWidget* DragList() const { return window->ui->tvCutSettings; }

    // Makes a list driver current through a device of the preferences.
    ListDriver* UseDriver(const QString& name, std::function<void(ListDriver&)> setup = nullptr,
                          std::function<void(DeviceRecord&)> device = nullptr)
    {
        NextListDriver() = [name, setup](ListDriver& d)
        {
            d.name = name;
            if (setup)
                setup(d);
        };
        DeviceRecord* record = AddTestDevice(QString::fromLatin1(kListDriverType));
        if (device)
            device(*record);
        window->m_deviceSwitch->SetDevice(record, QString(), false);
        return dynamic_cast<ListDriver*>(GetCurrentProtocol());
    }

    // A square on vector layer `index` (or a bitmap on its image layer).
    PathShape* On(int index, float x = 0.0f)
    {
        PathShape* square = MakeSquare(x, 0.0f, 10.0f, Layer(index));
        project->AppendShape(square, true);
        return square;
    }
    BitmapShape* BitmapOn(int index)
    {
        auto* bitmap = new BitmapShape();
        QImage pixels(8, 8, QImage::Format_Grayscale8);
        pixels.fill(0);
        bitmap->SetImage(pixels, false, false, false);
        bitmap->layer = GetCutSetting(index, true);
        project->AppendShape(bitmap, true);
        return bitmap;
    }

    void Rebuild() { LaserEvent::Send(LaserEvent_LayersChanged); }
    // Shown offscreen, so that rows have places on the screen.
    bool Show()
    {
        window->resize(1000, 700);
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }

    int Rows() const { return List()->topLevelItemCount(); }
    QTreeWidgetItem* Row(int r) const { return List()->topLevelItem(r); }
    CutSetting* RowLayer(int r) const { return CutSettingOfRow(Row(r)); }
    QStringList RowNames() const
    {
        QStringList names;
        for (int r = 0; r < Rows(); ++r)
            names.append(Row(r)->text(0));
        return names;
    }
    void SelectRow(int r) const { List()->setCurrentItem(Row(r)); }
    CutCheckBox* Box(int r, int column) const
    {
        QWidget* cell = List()->itemWidget(Row(r), column);
        return cell ? cell->findChild<CutCheckBox*>() : nullptr;
    }
    CutComboBox* Combo(int r) const { return qobject_cast<CutComboBox*>(List()->itemWidget(Row(r), 2)); }

    // The palette actions that are checked, by object name.
    QStringList CheckedPalette() const
    {
        QStringList names;
        for (QAction* action : window->layerList().paletteActions)
            if (action->isChecked())
                names.append(action->objectName());
        return names;
    }
    QStringList CurrentPalette() const
    {
        const int current = GetCurrentLayerIndex();
        if (current < 0 || current >= window->layerList().paletteActions.size())
            return {};
        return {window->layerList().paletteActions.at(current)->objectName()};
    }

    static UndoNode* Newest() { return static_cast<UndoNode*>(GetUndoStack()->UndoList().head); }
};
