#pragma once

// What the camera panel asks of the window's canvas: the background
// capture the canvas paints behind the design, its opacity and the
// window's capture actions; the canvas reports here whether there is a
// capture to save. The window registers itself; null before and after.
// The defaults stand for a window without a canvas: nothing is shown and
// nothing is kept. GUI thread.

class BitmapShape;

class CaptureHooks
{
public:
    virtual ~CaptureHooks() = default;

    // Enables or disables the window's "Capture Camera Image" action.
    virtual void SetCameraCaptureEnabled(bool enabled) { (void)enabled; }
    // Enables or disables the "Save Background Capture" action.
    virtual void SetSaveBackgroundCaptureEnabled(bool enabled) { (void)enabled; }
    // The camera picture the canvas paints behind the design; null for none.
    virtual BitmapShape* BackgroundCapture() { return nullptr; }
    // Makes `shape` the background capture (called only while there is
    // none) and enables the window's "Save Background Capture" action. True:
    // the canvas owns the shape now; false: the caller keeps it.
    virtual bool SetBackgroundCapture(BitmapShape* shape)
    {
        (void)shape;
        return false;
    }
    // Deletes the background capture and disables "Save Background Capture".
    virtual void ClearBackgroundCapture() {}
    // 1.0 full, 0.5 faded, 0 hidden.
    virtual float BackgroundCaptureOpacity() { return 0.5f; }
    virtual void SetBackgroundCaptureOpacity(float opacity) { (void)opacity; }
    virtual void RepaintCanvas() {}
    // Opens the trace-image dialog on a bitmap of the canvas.
    virtual void TraceBitmap(BitmapShape* shape) { (void)shape; }
};

void SetCaptureHooks(CaptureHooks* hooks);
CaptureHooks* GetCaptureHooks();
