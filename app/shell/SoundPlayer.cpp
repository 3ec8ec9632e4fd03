/*
 * Creates sound players, by default one that forwards to its own QSoundEffect, unless a factory
 * has been set.
 */
#include "app/shell/SoundPlayer.h"

#include <QSoundEffect>

namespace
{
class EffectPlayer : public SoundPlayer
{
public:
    void SetSource(const QUrl& source) override { effect.setSource(source); }
    QUrl Source() const override { return effect.source(); }
    void Play() override { effect.play(); }

private:
    QSoundEffect effect;
};

// A local static is constructed on first use, so setting a factory during static initialisation
// works too.
SoundPlayerFactory& Factory()
{
    static SoundPlayerFactory factory;
    return factory;
}
} // namespace

std::unique_ptr<SoundPlayer> MakeSoundPlayer()
{
    if (Factory())
        return Factory()();
    return std::make_unique<EffectPlayer>();
}

void SetSoundPlayerFactory(SoundPlayerFactory factory)
{
    Factory() = std::move(factory);
}
