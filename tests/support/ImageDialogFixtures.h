#pragma once

// The adjust image and trace dialogs' world: a document, preferences, a
// settings folder of the test's own (the user presets live there), scripted
// message boxes, a material library of one entry, and bitmaps made from
// known pictures.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/CutLibraryLink.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/DocumentFixture.h"
#include "support/LayerDialogFixtures.h"
#include "support/RasterFixtures.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

// One library entry, found under its key.
class OneEntryLibrary : public CutLibraryLookup
{
public:
    OneEntryLibrary()
    {
        entry.material = QStringLiteral("Oak");
        entry.thickness = 3.0f;
        entry.description = QStringLiteral("Photo");
        entry.setting = *MakeImageLayer(DitherMode_Jarvis, 254.0f);
        entry.setting.negative = true;
        previous = SetCutLibraryLookup(this);
    }
    ~OneEntryLibrary() override { SetCutLibraryLookup(previous); }
    OneEntryLibrary(const OneEntryLibrary&) = delete;
    OneEntryLibrary& operator=(const OneEntryLibrary&) = delete;

    CutLibraryEntry* FindEntry(const QString& linkPath) const override
    {
        return linkPath == entry.Key() ? const_cast<CutLibraryEntry*>(&entry) : nullptr;
    }
    CutSetting* EntrySetting(CutLibraryEntry* e) const override { return e ? &e->setting : nullptr; }

    CutLibraryEntry entry;
    CutLibraryLookup* previous = nullptr;
};

struct ImageDialogScope
{
    ImageDialogScope()
    {
        RegisterBuiltInResources();
        SetAppPrefs(&prefs);
        SetCurrentDevice(&device);
        settingsBefore = SettingsFolder();
        SetSettingsFolder(settings.path());
    }
    ~ImageDialogScope()
    {
        SetSettingsFolder(settingsBefore);
        SetCurrentDevice(nullptr);
        SetAppPrefs(nullptr);
    }
    ImageDialogScope(const ImageDialogScope&) = delete;
    ImageDialogScope& operator=(const ImageDialogScope&) = delete;

    QString UserPresetsPath() const
    {
        return settings.filePath(QStringLiteral("presets/image_presets.kwimg"));
    }

    DocumentFixture doc;
    AppPrefs prefs;
    DeviceRecord device;
    AnsweringBoxes boxes;
    QTemporaryDir settings;
    QString settingsBefore;
};

// 64 x 64, grey rising from 0 at the left to 252 at the right.
inline QImage GradientImage()
{
    QImage image(64, 64, QImage::Format_Grayscale8);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.scanLine(y)[x] = uchar(x * 4);
    return image;
}
