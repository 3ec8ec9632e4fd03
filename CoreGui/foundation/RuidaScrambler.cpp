/*
 * Applies and undoes the byte scramble; the one key byte is its only state, so bytes can be
 * handled in any order.
 */
#include "CoreGui/foundation/RuidaScrambler.h"

namespace
{
quint8 SwapEndBits(quint8 b)
{
    return quint8((b & 0x7E) | ((b >> 7) & 0x01) | ((b & 0x01) << 7));
}
} // namespace

quint8 RuidaScrambler::Scramble(quint8 plain, quint8 key)
{
    // With key 88 the byte D8 becomes 59, then D1, then D2.
    return quint8((SwapEndBits(plain) ^ key) + 1);
}

quint8 RuidaScrambler::Unscramble(quint8 scrambled, quint8 key)
{
    return SwapEndBits(quint8(quint8(scrambled - 1) ^ key));
}

void RuidaScrambler::ScrambleBytes(char* data, qsizetype length) const
{
    const quint8 key = Key();
    for (qsizetype i = 0; i < length; ++i)
        data[i] = char(Scramble(quint8(data[i]), key));
}

void RuidaScrambler::UnscrambleBytes(char* data, qsizetype length) const
{
    const quint8 key = Key();
    for (qsizetype i = 0; i < length; ++i)
        data[i] = char(Unscramble(quint8(data[i]), key));
}

quint8 RuidaScrambler::FindKey(quint8 scrambled, quint8 plain)
{
    for (int k = 0; k < 256; ++k)
    {
        // The search sets the object's own key, so the earlier key is lost; D2 for D8 stops at 88.
        SetKey(quint8(k));
        if (Unscramble(scrambled) == plain)
            break;
    }
    return Key();
}
