#pragma once

#include "CoreGui/foundation/KWIconTheme.h"

#include <QByteArray>
#include <QColor>
#include <QPalette>
#include <QString>

// The platform's colour scheme. Unknown before a GUI application exists.
enum ColorScheme
{
    ColorScheme_Unknown = 0,
    ColorScheme_Light = 1,
    ColorScheme_Dark = 2,
};

// Qt's own answer where it has one; otherwise dark when the default
// palette's Window colour has a lightness below 128. Replaceable in tests
// (null restores the platform's).
ColorScheme PlatformColorScheme();
using ColorSchemeQuery = ColorScheme (*)();
void SetColorSchemeQuery(ColorSchemeQuery query);

// One theme: the application palette, the icon colours, the workspace
// colours that canvas, preview and message labels paint with, and the layer
// colours. Read from a JSON theme file; two are built in. GUI thread.
class Core_Theme
{
public:
    static constexpr int PaletteRoleCount = 21;
    static constexpr int PaletteGroupCount = 3;
    static constexpr int IconRoleCount = 8;
    static constexpr int IconModeCount = 4;
    static constexpr int WorkspaceRoleCount = 67;
    static constexpr int LayerCount = 32;

    static const QString BuiltInLightPath;
    static const QString BuiltInDarkPath;

    // Names as the theme files and the style-sheet templates spell them.
    static QString PaletteRoleName(int role);
    static QString PaletteGroupName(int group);
    static QString IconRoleName(int role);
    static QString IconModeName(int mode);
    static QString WorkspaceRoleName(int role);

    // Pixel height of the application font, which sizes the gantry layer
    // dialog's pages. Tests may fix it; a value not above 0 clears that.
    static float GetFontHeight();
    static void SetFontHeightOverride(float height);

    // The built-in theme that matches the platform's colour scheme (light
    // while it is unknown); then the icon theme is published.
    Core_Theme();
    // The file, or the built-in light theme when it cannot be read; then the
    // icon theme is published.
    explicit Core_Theme(const QString& path);

    bool LoadFromFile(const QString& path);
    bool LoadBuiltIn(bool dark);
    // Reads a theme document. A failure after the header fields leaves those
    // changed and every colour as it was.
    bool Deserialize(const QByteArray& document);

    // Sets the palette as the application palette, publishes the icon theme
    // and stores the hash.
    void Apply();
    bool IsApplied() const { return applied; }
    bool IsLoaded() const { return loaded; }

    QString GetName() const { return name; }
    // Keeps letters, digits and "_-.()", then strips leading and trailing
    // dots and blanks; an empty name changes nothing.
    void SetName(const QString& newName);
    QString GetDescription() const { return description; }
    int GetVersion() const { return version; }
    bool IsReadOnly() const { return readOnly; }
    bool IsFlatStyle() const { return flatStyle; }
    // 0 light, 1 dark.
    int GetColorScheme() const { return colorScheme; }

    const QPalette& GetPalette() const { return palette; }
    QColor GetPaletteColor(QPalette::ColorRole role, QPalette::ColorGroup group) const;
    const KWIconTheme& GetIconTheme() const { return iconTheme; }
    // The workspace colour of a role; invalid outside 0 to 66.
    QColor GetLayerColor(int workspaceRole) const;

    // Computes the hash of the content, stores it and marks it valid.
    quint64 GenerateHash();
    bool IsHashValid() const { return hashValid; }
    // The stored hash, computed first when stale.
    quint64 GetHash();

private:
    int version = 1;
    QString name;
    QString description;
    bool loaded = false;
    bool readOnly = false;
    bool flatStyle = false;
    bool applied = false;
    bool hashValid = false;
    quint64 hash = 0;
    QPalette palette;
    KWIconTheme iconTheme;
    int colorScheme = 0;
    QColor workspaceColors[WorkspaceRoleCount];
    QColor layerColors[LayerCount];
    QColor layerTextColors[LayerCount];
};
