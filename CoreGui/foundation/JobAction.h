#pragma once

// What the job road does with the job at its end.
enum class JobAction
{
    Build = 0,        // plan into the caller's builder only
    Start = 1,        // generate and run on the machine
    SendToMemory = 2, // generate and store in the controller's memory
    SaveFile = 3,     // generate and save as a machine file
    Preview = 4,      // plan and show in the preview dialog
};
