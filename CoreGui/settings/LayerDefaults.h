#pragma once

// The document's layer settings brought to a known state on New, on opening
// a project and at start. GUI thread.

// With LoadDefaultCutLayers on: every layer (tool layers aside) becomes the
// current device's default for its index, or the built-in setting named
// "C%02d"; image layers keep the image type. Off: RestoreLayersFromPrefs.
// Nothing without a current device; else ends with the layers-changed event.
void ResetLayersToDeviceDefaults();
// The layers a "JCZFiber" device keeps, or those "prefs.ini" remembers.
// Nothing without a current device; else ends with the layers-changed event.
void RestoreLayersFromPrefs();
