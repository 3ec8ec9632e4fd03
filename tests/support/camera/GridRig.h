#pragma once

// The head camera's grid capture without a machine: a driver whose head
// reaches each jog target after a scripted number of position queries (or
// never), a clock that only the capture's sleeps move, and the panel on a
// scripted head camera whose frames come as the capture processes events.

#include "support/RecordingProtocol.h"
#include "support/camera/PanelRig.h"

#include <QProgressBar>
#include <QProgressDialog>

#include <functional>

class HeadDriver : public RecordingProtocol
{
public:
    // --- script
    bool connected = true;
    bool supportsZ = false;
    bool materialHeight = false;
    bool supportHeight = false;
    // Position queries that still find the head on its way; -1: it never
    // gets anywhere.
    int travelQueries = 0;
    // Reported position = target + this (mm).
    Point2 error;
    // A target the head never reaches (-1: none), by jog number from 0.
    int stuckAtJog = -1;
    const qint64* clock = nullptr;

    // --- account
    struct Query
    {
        int jog;
        qint64 at;
    };
    QList<Query> queries;
    QList<Point2> targets;
    int QueriesFor(int jog) const
    {
        int n = 0;
        for (const Query& q : queries)
            n += q.jog == jog ? 1 : 0;
        return n;
    }

    bool IsConnected() override { return connected; }
    bool SupportsZ() override { return supportsZ; }
    bool SupportsMaterialHeight() override { return materialHeight; }
    bool SupportsSupportHeight() override { return supportHeight; }
    bool IsBusy() override { return busy; }
    bool GetPositionXY(float& x, float& y) override
    {
        const int jog = int(targets.size()) - 1;
        queries.append({jog, clock ? *clock : 0});
        ++m_queriesSinceJog;
        if (jog < 0)
            return false;
        const Point2 at = Arrived() ? targets.last() + error : Point2(-1000.0f, -1000.0f);
        x = at.x;
        y = at.y;
        return true;
    }
    bool JogXY(float x, float y, float speed, float power, qint32 originType) override
    {
        RecordingProtocol::JogXY(x, y, speed, power, originType);
        Target(x, y);
        return jogResult;
    }
    bool JogXYZ(float x, float y, float z, float xySpeed, float zSpeed, float power,
                qint32 originType) override
    {
        calls.append(QStringLiteral("JogXYZ %1 %2 %3 %4 %5 %6 %7")
                         .arg(N(x), N(y), N(z), N(xySpeed), N(zSpeed), N(power))
                         .arg(originType));
        Target(x, y);
        return jogResult;
    }

private:
    void Target(float x, float y)
    {
        targets.append(Point2(x, y));
        m_queriesSinceJog = 0;
    }
    bool Arrived() const
    {
        const int jog = int(targets.size()) - 1;
        return jog != stuckAtJog && travelQueries >= 0 && m_queriesSinceJog > travelQueries;
    }
    int m_queriesSinceJog = 0;
};

struct GridRig
{
    GridRig()
    {
        SetCurrentProtocol(&driver);
        driver.clock = &now;
        GetAppGlobals().workspace.workAreaSize = Point2(180, 90);
        GetAppGlobals().toolModel.GetSettings().SetJogSpeed(50.0f, nullptr);
        GetAppGlobals().toolModel.GetSettings().SetJogZSpeed(5.0f, nullptr);
        // A head camera of 640 x 480 at 8 pixels per mm, its view centred
        // on the laser, aligned by an identity.
        rig.device.settings.insert("isHeadCamera", true);
        rig.device.settings.insert("cameraScale", 8);
        rig.device.settings.insert("cameraResolutionX", 640);
        rig.device.settings.insert("cameraResolutionY", 480);
        rig.device.settings.insert("cameraOffsetX", 0);
        rig.device.settings.insert("cameraOffsetY", 0);
        rig.SetCalibration(QSize(64, 48), false, true);
        rig.AddCamera("head", {{0, QSize(64, 48), QStringLiteral("MJPG"), 30.0f, true}});
        rig.Connect("head");
        rig.panel->LoadCameraSettings();
        rig.window.widget.resize(800, 600);

        auto& waits = rig.panel->gridWaits;
        waits.clockMs = [this] { return now; };
        waits.sleep = [this](int ms) { now += ms; };
        waits.processEvents = [this]
        {
            ++pumps;
            if (QProgressDialog* dialog = rig.panel->progress)
                Watch(dialog);
            if (onPump)
                onPump();
            // Frames come as the window processes its events.
            if (FileVisionWorker* worker = rig.Worker("head"))
                worker->PushFrame();
            SettleEvents();
        };
    }
    ~GridRig() { SetCurrentProtocol(nullptr); }

    void Watch(QProgressDialog* dialog)
    {
        if (dialog == watched)
            return;
        watched = dialog;
        dialogParent = dialog->parentWidget();
        dialogText = dialog->labelText();
        dialogMinimumWidth = dialog->minimumWidth();
        dialogMinimumDuration = dialog->minimumDuration();
        dialogMaximum = dialog->maximum();
        dialogValues.append(dialog->value());
        if (auto* bar = dialog->findChild<QProgressBar*>())
            QObject::connect(bar, &QProgressBar::valueChanged, [this](int v) { dialogValues.append(v); });
    }

    // The composite's alpha where the centre of the tile seen from the
    // head position (x, y) lands.
    int AlphaAt(float x, float y) const
    {
        const OverlayComposite& c = rig.panel->overlay;
        const double s = c.pixelsPerMm;
        const int px = int(s * (double(x) - c.area.x() - double(c.cameraOffset.x)));
        const int py = int(s * (c.area.height() + c.area.y() - double(y) + double(c.cameraOffset.y)));
        return qAlpha(c.composite.pixel(px, py));
    }

    PanelRig rig;
    HeadDriver driver;
    qint64 now = 1000000;
    int pumps = 0;
    std::function<void()> onPump;
    QProgressDialog* watched = nullptr;
    QWidget* dialogParent = nullptr;
    QString dialogText;
    int dialogMinimumWidth = 0;
    int dialogMinimumDuration = 0;
    int dialogMaximum = 0;
    QList<int> dialogValues;
};
