#pragma once

// The Corvane tools' machine side: a driver that keeps every G-code command
// and job it is handed (refusing commands while busy or not connected, as
// the partner drivers do), and a window that hands raw G-code to the current
// driver as the main window does.

#include "CoreGui/laser/Protocol.h"
#include "support/NamedMachine.h"
#include "support/camera/JobRoadSpy.h"

#include <QByteArray>
#include <QList>
#include <QString>

class FakeCorvaneDriver : public PlaysNamedMachine<Protocol>
{
public:
    explicit FakeCorvaneDriver(const QString& driverName = QStringLiteral("Corvane 2 / Core")) : name(driverName) {}

    QString name;
    bool busy = false;
    bool connected = true;
    bool gcode = true;
    // Stop ends what keeps the driver busy.
    bool stopClearsBusy = true;

    struct Command
    {
        QByteArray text;
        bool accepted = false;
    };
    QList<Command> commands; // every SendGCode, refused ones too
    QList<QByteArray> jobs;  // every SendJob
    int stops = 0;

    // The commands the driver took.
    QList<QByteArray> Accepted() const
    {
        QList<QByteArray> out;
        for (const Command& c : commands)
        {
            if (c.accepted)
                out.append(c.text);
        }
        return out;
    }

    void SetConnection(Connection* link) override { connection = link; }
    bool Init() override { return true; }
    QString GetName() override { return name; }
    bool GetPosition(float& x, float& y, std::optional<float>&, std::optional<float>&) override
    {
        x = y = 0.0f;
        return true;
    }
    bool JogXY(float, float, float, float, qint32) override { return false; }
    bool JogZ(float, float, float, qint32) override { return false; }
    QString GetMachineFileType() override { return QStringLiteral("GCode"); }
    QStringList GetMachineFileExtensions() override { return {QStringLiteral("gc")}; }
    bool Home(float) override { return false; }
    bool GenerateCuts(CutBuilder&, const JobOptions&, QByteArray&, bool) override { return false; }
    bool CanSendGCode() override { return gcode; }
    bool IsBusy() override { return busy; }
    bool IsConnected() override { return connected; }
    bool SendGCode(const QByteArray& text, bool) override
    {
        const bool ok = connected && !busy;
        commands.append({text, ok});
        return ok;
    }
    qint32 SendJob(const QByteArray& job, bool, bool) override
    {
        jobs.append(job);
        return Send_Started;
    }
    bool Stop() override
    {
        ++stops;
        if (stopClearsBusy)
            busy = false;
        return true;
    }
};

// The main window as the Corvane wizards reach it.
class CorvaneWindow : public JobRoadSpy
{
public:
    void SendRawCommand(const QByteArray& data, bool a, bool upload, bool) override
    {
        Protocol* driver = GetCurrentProtocol();
        if (!driver || data.isEmpty() || upload)
            return;
        driver->SendJob(data, a, false);
    }
};
