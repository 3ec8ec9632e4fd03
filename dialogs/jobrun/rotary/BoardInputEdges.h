#pragma once

#include "CoreGui/laser/Protocol.h"

// The board's stop, frame and start inputs as the galvo run dialogs poll
// them: one input per tick, stop first; frame and start act on their rising
// edge, so a held input acts once.
class BoardInputEdges
{
public:
    enum class Input
    {
        None,
        Stop,
        Frame,
        Start,
    };

    Input Take(Protocol& protocol)
    {
        if (protocol.TakeExternalStop())
            return Input::Stop;
        const bool frame = protocol.TakeExternalFrame();
        const bool frameRising = frame && !lastFrame;
        lastFrame = frame;
        if (frame)
            return frameRising ? Input::Frame : Input::None;
        const bool start = protocol.TakeExternalStart();
        const bool startRising = start && !lastStart;
        lastStart = start;
        return startRising ? Input::Start : Input::None;
    }

private:
    bool lastStart = false;
    bool lastFrame = false;
};
