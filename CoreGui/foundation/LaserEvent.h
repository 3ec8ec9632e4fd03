#pragma once

#include <QEvent>
#include <QtGlobal>

class QObject;

enum LaserEventType
{
    LaserEvent_Repaint = 1001,
    LaserEvent_ViewChanged = 1002,
    LaserEvent_DisplaySettingsChanged = 1003,
    LaserEvent_SaveStartupPrefs = 1004,
    LaserEvent_ModifierKeysChanged = 1005,
    LaserEvent_ToolRefresh = 1006,
    LaserEvent_UndoStackChanged = 1007,
    LaserEvent_UndoRedoDone = 1008,
    LaserEvent_DocumentReplaced = 1009,
    LaserEvent_ShapesChanged = 1010,
    LaserEvent_MaterialHeightChanged = 1011,
    LaserEvent_DocumentModified = 1012,
    LaserEvent_SelectionChanged = 1013,
    LaserEvent_SelectionEdited = 1014,
    LaserEvent_LayersChanged = 1015,
    LaserEvent_CurrentLayerChanged = 1016,
    LaserEvent_SelectCutSetting = 1017,
    LaserEvent_MaterialLibraryReload = 1018,
    LaserEvent_DeviceListChanged = 1019,
    LaserEvent_FocusCanvas = 1020,
    LaserEvent_Forwarded = 1021,
    LaserEvent_TabsChanged = 1023,
    LaserEvent_RotateToolDone = 1024,
    LaserEvent_JobFinished = 1025,
    LaserEvent_DisplayPrefsApplied = 1026,
    LaserEvent_LaserPositionSet = 1027,
    LaserEvent_BedSizeChanged = 1029,
    LaserEvent_WorkAreaChanged = 1030,
    LaserEvent_PrefsLoaded = 1031,
    LaserEvent_TransferFailed = 1032,
    LaserEvent_FeederSettingsChanged = 1033,
    LaserEvent_CameraCalibrationChanged = 1034,
    LaserEvent_CameraPrefsChanged = 1035,
    LaserEvent_SelectLayerShapes = 1036,
    LaserEvent_DeviceIndexChanged = 1037,
    LaserEvent_ToolSettingsChanged = 1039,
    LaserEvent_ToolStateChanged = 1040,
};

// The application-wide notification, delivered to the one EventReceiver
// (the main window). Threads other than the GUI thread only post.
class LaserEvent : public QEvent
{
public:
    explicit LaserEvent(int type) : QEvent(QEvent::Type(type)) {}
    ~LaserEvent() override;

    static void Post(int type);
    static bool Send(int type);
    static bool Dispatch(QEvent* event);

    // Nanoseconds to whole microseconds, nearest value, as the timing line shows them.
    static qint64 RoundToMicroseconds(qint64 nanoseconds) { return (nanoseconds + 500) / 1000; }
};

// A LaserEvent with one pointer-sized argument that it does not own.
class LaserEvent_Arg : public LaserEvent
{
public:
    LaserEvent_Arg(int type, quint64 argument) : LaserEvent(type), arg(argument) {}
    ~LaserEvent_Arg() override;

    static bool Send(int type, quint64 argument);
    template <typename T>
    static bool Send(int type, T* pointer)
    {
        return Send(type, quint64(reinterpret_cast<quintptr>(pointer)));
    }

    template <typename T>
    T* ArgAs() const
    {
        return reinterpret_cast<T*>(quintptr(arg));
    }

    quint64 arg;
};

// The receiver is set by the main window's constructor and cleared as the
// first step of its teardown; events raised while it is missing are dropped.
void SetEventReceiver(QObject* receiver);
QObject* GetEventReceiver();
