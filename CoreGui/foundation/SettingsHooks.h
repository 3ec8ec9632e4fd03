#pragma once

// What the preferences dialog's live previews ask of the window. The
// window registers itself; null before and after. A window without them
// does nothing. GUI thread.

class SettingsHooks
{
public:
    virtual ~SettingsHooks() = default;

    // Restyles the window for a UI font size (an offset in high-DPI runs).
    virtual void ApplyUIFontSize(float value) { (void)value; }
    // Rescans the SHX fonts of the SHX font folder.
    virtual void ReloadSHXFonts() {}
};

void SetSettingsHooks(SettingsHooks* hooks);
SettingsHooks* GetSettingsHooks();
