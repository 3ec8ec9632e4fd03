#pragma once

// The job road of the main window without a machine: a driver that records
// what the road hands it (generation, sends, uploads, frames, pause and stop)
// and answers from fields the test sets; message boxes answered by title;
// the plan made by a counting stand-in; modal dialogs answered by a script.

#include "support/MainWindowFixture.h"

#include "app/jobroad/JobRoad.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/projectfile/DeviceOptionRecords.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "widgets/QDynamicComboBox.h"

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// One call of Protocol::Frame.
struct FrameCall
{
    QList<Point2> points;
    JobOptions options;
    float speed = 0.0f;
    float power = 0.0f;
    bool firing = false;
    bool restore = false;
};

class JobDriver : public SteeredDriver
{
public:
    bool rotary = false;
    bool rotaryReadable = true;
    qint32 galvoRotaryAxis = -1; // -1: the galvo rotary settings cannot be read
    bool portAutoSelect = true;
    bool textCommands = false;
    bool relativeZ = false;
    bool pauseTakes = true;
    bool controllerChecksBounds = false;
    bool cylinderOn = false;
    qint32 cylinderAxis = 0;
    float cylinderDiameter = 50.0f;
    qint32 sendAnswer = 0;
    qint32 uploadAnswer = 0;
    QByteArray generated = "G0 X1 Y1\nG1 X2 Y2\n";
    int generateCount = 0;
    JobOptions lastOptions;
    bool lastForFile = false;
    QList<QByteArray> sent;
    QList<QByteArray> uploaded;
    QList<bool> uploadNameFlags;
    QList<FrameCall> frames;
    // The project's job name at each send or upload.
    QList<QByteArray> jobNames;
    std::function<void()> onSend;

    static inline JobDriver* current = nullptr;
    JobDriver() { current = this; }
    ~JobDriver() override
    {
        if (current == this)
            current = nullptr;
    }

    QString GetMachineFileType() override { return QStringLiteral("Test Job"); }
    QStringList GetMachineFileExtensions() override { return {QStringLiteral("tj"), QStringLiteral("tjx")}; }
    bool UsesPortAutoSelect() override { return portAutoSelect; }
    bool HasConsole() override { return textCommands; }
    bool SupportsRelativeZ() override { return relativeZ; }
    bool HasControllerBoundsCheck() override { return controllerChecksBounds; }
    bool IsDoorOpen() override { return doorOpen; }
    bool IsRotaryEnabled(bool& enabled) override
    {
        enabled = rotary;
        return rotaryReadable;
    }
    bool LoadGalvoRotarySettings(GalvoRotarySettings& settings) override
    {
        if (galvoRotaryAxis < 0)
            return false;
        settings.axis = galvoRotaryAxis;
        return true;
    }
    bool LoadCylinderCorrection(bool& on, qint32& axis, float& diameter, float& focus, bool& convex) override
    {
        on = cylinderOn;
        axis = cylinderAxis;
        diameter = cylinderDiameter;
        focus = 100.0f;
        convex = true;
        return true;
    }
    bool GenerateCuts(CutBuilder&, const JobOptions& options, QByteArray& out, bool forFile) override
    {
        ++generateCount;
        lastOptions = options;
        lastForFile = forFile;
        out = generated;
        calls.append(QStringLiteral("GenerateCuts"));
        return true;
    }
    qint32 SendJob(const QByteArray& job, bool scrambled, bool asCommand) override
    {
        sent.append(job);
        jobNames.append(GetCurrentProject() ? GetCurrentProject()->jobFileName : QByteArray());
        if (onSend)
            onSend();
        calls.append(QStringLiteral("SendJob %1 %2").arg(int(scrambled)).arg(int(asCommand)));
        return sendAnswer;
    }
    qint32 UploadFile(const QByteArray& job, bool scrambled, bool option) override
    {
        uploaded.append(job);
        jobNames.append(GetCurrentProject() ? GetCurrentProject()->jobFileName : QByteArray());
        uploadNameFlags.append(option);
        calls.append(QStringLiteral("UploadFile %1 %2").arg(int(scrambled)).arg(int(option)));
        return uploadAnswer;
    }
    bool Frame(const QList<Point2>& points, const JobOptions& options, float speed, float power, bool firing,
               bool restore) override
    {
        frames.append(FrameCall{points, options, speed, power, firing, restore});
        calls.append(QStringLiteral("Frame"));
        return true;
    }
    bool Pause() override
    {
        calls.append(QStringLiteral("Pause"));
        if (pauseTakes)
            paused = true;
        return true;
    }
    bool Resume() override
    {
        calls.append(QStringLiteral("Resume"));
        if (pauseTakes)
            paused = false;
        return true;
    }
    bool Stop() override
    {
        calls.append(QStringLiteral("Stop"));
        return true;
    }
    void SetEstimatedJobTime(float seconds) override
    {
        estimate = seconds;
        calls.append(QStringLiteral("Estimate %1").arg(seconds > 0.0f ? "positive" : "zero"));
    }
    bool GetStreamLink(qint32& baud, qint32& aheadBytes) override
    {
        if (streamBaud <= 0)
            return false;
        baud = streamBaud;
        aheadBytes = streamAhead;
        return true;
    }
    // The serial link the driver answers; 0: none.
    qint32 streamBaud = 0;
    qint32 streamAhead = 127;
    // The last job time handed to the driver.
    float estimate = -1.0f;
};

inline constexpr char kJobDriverTypeName[] = "JobRoadDriver";

inline void RegisterJobDriverType()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    new ProtocolDescriptor(QString::fromLatin1(kJobDriverTypeName), QString(),
                           {DeviceRecord::Connection_None}, [] { return new JobDriver(); });
}

// Every box as "<kind> | <title> | <text>", answered by title: for a
// question 1 is Yes and 0 No, for an action box 1 is OK and 0 the action,
// for a choice the button index. Without an answer a box takes its default
// (Yes only when it is the default; OK; the default button).
class ScriptedBoxes : public MessageBoxSink
{
public:
    ScriptedBoxes() { SetMessageBoxSink(this); }
    ~ScriptedBoxes() override { SetMessageBoxSink(nullptr); }
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

    static QString Kind(AlertPicture picture)
    {
        switch (picture)
        {
        case AlertPicture_Information:
            return QStringLiteral("information");
        case AlertPicture_Question:
            return QStringLiteral("question");
        case AlertPicture_Warning:
            return QStringLiteral("warning");
        case AlertPicture_Critical:
            return QStringLiteral("critical");
        default:
            return QStringLiteral("other");
        }
    }
    bool Message(const QString& title, const QString& text, AlertPicture picture, bool question,
                 bool defaultYes, QWidget*) override
    {
        boxes.append(QStringLiteral("%1 | %2 | %3").arg(Kind(picture), title, text));
        defaults.append(question ? (defaultYes ? QStringLiteral("Yes") : QStringLiteral("No"))
                                 : QStringLiteral("OK"));
        if (!question)
            return true;
        return answers.contains(title) ? answers.value(title) == 1 : defaultYes;
    }
    bool Action(const QString& title, const QString& text, const QString& actionText, AlertPicture picture,
                bool defaultOk, QWidget*) override
    {
        boxes.append(QStringLiteral("%1 | %2 | %3").arg(Kind(picture), title, text));
        defaults.append(defaultOk ? QStringLiteral("OK") : actionText);
        buttons.append(QStringList{QStringLiteral("&Ok"), actionText});
        return answers.contains(title) ? answers.value(title) == 1 : true;
    }
    int Choice(const QString& title, const QString& text, const QString& first, const QString& second,
               const QString& third, int defaultIndex, AlertPicture picture, QWidget*) override
    {
        boxes.append(QStringLiteral("%1 | %2 | %3").arg(Kind(picture), title, text));
        buttons.append(QStringList{first, second, third});
        defaults.append(QStringList{first, second, third}.value(defaultIndex));
        return answers.contains(title) ? answers.value(title) : defaultIndex;
    }
    QStringList Titles() const
    {
        QStringList titles;
        for (const QString& box : boxes)
            titles.append(box.section(QStringLiteral(" | "), 1, 1));
        return titles;
    }

    QMap<QString, int> answers;
    QStringList boxes;
    QStringList defaults;
    QList<QStringList> buttons;
};

// A window with the recording driver current on a device of its own, the
// plan made by a stand-in that counts its calls, and modal dialogs handed
// to `dialogScript` (rejected when it is empty).
struct JobWindow
{
    SandboxedWindow w;
    DeviceRecord* device = nullptr;
    JobDriver* driver = nullptr;
    int builds = 0;
    QList<QList<Shape*>> builtShapes;
    quint32 builtOptions = 0;
    float builtFastPause = 0.0f;
    std::function<void(CutBuilder&)> planStep;
    std::function<int(QDialog*)> dialogScript;
    QStringList dialogsSeen;

    explicit JobWindow(const QString& name = QStringLiteral("Bench"))
    {
        RegisterJobDriverType();
        device = AddTestDevice(QString::fromLatin1(kJobDriverTypeName), name);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        driver = dynamic_cast<JobDriver*>(GetCurrentProtocol());
        MainWindow* window = w.window.get();
        window->jobRoad().jobBuildRunner = [this](CutBuilder& builder, const QList<Shape*>& shapes,
                                                  const Point2& origin, Protocol*, const XForm&)
        {
            ++builds;
            builtShapes.append(shapes);
            builtOptions = builder.options;
            builtFastPause = builder.fastPauseSeconds;
            builder.jobStart = origin;
            if (planStep)
                planStep(builder);
        };
        window->SetDialogRunner(
            [this](QDialog* dialog)
            {
                dialogsSeen.append(QString::fromLatin1(dialog->metaObject()->className()));
                return dialogScript ? dialogScript(dialog) : int(QDialog::Rejected);
            });
        GetAppGlobals().workspace.SetWorkAreaSize(Point2(400.0f, 300.0f));
    }
    MainWindow* operator->() const { return w.window.get(); }
    MainWindow& Window() const { return *w.window; }

    // A rectangle of the given corner and size on the first cut layer.
    RectShape* AddRect(float x, float y, float width, float height)
    {
        auto* rect = new RectShape();
        rect->HalfWidth = width * 0.5f;
        rect->HalfHeight = height * 0.5f;
        XForm xf;
        xf.SetTranslation(Point2(x + width * 0.5f, y + height * 0.5f));
        rect->SetTransform(xf);
        rect->layer = GetCutSetting(0, false);
        rect->InvalidateContent();
        GetCurrentProject()->AppendShape(rect, true);
        return rect;
    }
};
