#pragma once

#include <QUrl>

#include <functional>
#include <memory>

class QObject;

// One short sound the window plays (job finished, transfer failed). A seam:
// machines without an audio sink, and tests, use players of their own.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void SetSource(const QUrl& source) = 0;
    virtual QUrl Source() const = 0;
    virtual void Play() = 0;
};

using SoundPlayerFactory = std::function<std::unique_ptr<SoundPlayer>()>;

// A new player: from the factory set for the process, else one that plays
// through Qt Multimedia.
std::unique_ptr<SoundPlayer> MakeSoundPlayer();
// Null restores the Qt Multimedia player.
void SetSoundPlayerFactory(SoundPlayerFactory factory);
