#pragma once

// What the window's device commands meet: a driver whose answers come from
// a script shared by every instance the window makes (a device switch makes
// a new one) and dialogs answered by a runner that records them.

#include "dialogs/kit/DialogRunner.h"

#include "support/MainWindowFixture.h"

#include <QDialog>
#include <QStringList>

#include <functional>

// The answers of the scripted driver and what instances of it were asked.
struct DriverScript
{
    QString name = QStringLiteral("GRBL");
    bool galvo = false;
    bool console = false;
    bool fileStorage = false;
    bool travel = false;
    float travelX = 0.0f;
    float travelY = 0.0f;
    bool rotaryAccepts = true;
    // Answers to the rotary requests in order; then `rotaryAccepts`.
    QList<bool> rotaryAnswers;
    bool controllerInfo = false;
    bool controllerInfoOk = true;
    QString controllerReport;
    bool z = false;
    bool relativeZ = false;
    bool materialHeight = false;

    int made = 0;
    int inits = 0;
    QList<bool> rotaryRequests;
    QStringList sent;
    QStringList redLight;

    static DriverScript& Get()
    {
        static DriverScript script;
        return script;
    }
    static void Reset() { Get() = DriverScript(); }
};

class ScriptedDriver : public SteeredDriver
{
public:
    ScriptedDriver()
    {
        DriverScript& s = DriverScript::Get();
        ++s.made;
        name = s.name;
        galvo = s.galvo;
        console = s.console;
    }
    bool Init() override
    {
        ++DriverScript::Get().inits;
        return true;
    }
    bool SupportsFileStorage() override { return DriverScript::Get().fileStorage; }
    bool GetReportedTravel(float& x, float& y) override
    {
        const DriverScript& s = DriverScript::Get();
        if (!s.travel)
            return false;
        x = s.travelX;
        y = s.travelY;
        return true;
    }
    bool SetRotaryEnabled(bool on) override
    {
        DriverScript& s = DriverScript::Get();
        s.rotaryRequests.append(on);
        return s.rotaryAnswers.isEmpty() ? s.rotaryAccepts : s.rotaryAnswers.takeFirst();
    }
    bool SupportsControllerInfo() override { return DriverScript::Get().controllerInfo; }
    bool GetControllerInfo(QString& report) override
    {
        report = DriverScript::Get().controllerReport;
        return DriverScript::Get().controllerInfoOk;
    }
    bool SendGCode(const QByteArray& text, bool) override
    {
        DriverScript::Get().sent.append(QString::fromLatin1(text));
        return true;
    }
    bool SupportsZ() override { return DriverScript::Get().z; }
    bool SupportsRelativeZ() override { return DriverScript::Get().relativeZ; }
    bool SupportsMaterialHeight() override { return DriverScript::Get().materialHeight; }
    void SetRedLight(bool on) override { DriverScript::Get().redLight.append(on ? "on" : "off"); }
};

inline constexpr char kScriptedTypeName[] = "ScriptedWindowDriver";

inline void RegisterScriptedType()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterWindowTestTypes();
    new ProtocolDescriptor(QString::fromLatin1(kScriptedTypeName), QString(), {DeviceRecord::Connection_None},
                           [] { return new ScriptedDriver(); });
}

// Every dialog the window ran, by class name; each answered by `answer`
// (a function of the dialog, Rejected when none).
struct DialogLog
{
    QStringList opened;
    std::function<int(QDialog&)> answer;

    DialogLog()
    {
        SetDialogRunner(
            [this](QDialog& dialog)
            {
                opened.append(QString::fromLatin1(dialog.metaObject()->className()));
                return answer ? answer(dialog) : int(QDialog::Rejected);
            });
    }
    ~DialogLog() { SetDialogRunner(nullptr); }
    DialogLog(const DialogLog&) = delete;
    DialogLog& operator=(const DialogLog&) = delete;
};
