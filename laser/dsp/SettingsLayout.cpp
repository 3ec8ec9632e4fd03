/*
 * Keeps a controller's settings table and converts between raw 32-bit words and the editor's value
 * map. The row builders append a display row and, where the row has a value, record how it
 * converts in one of three maps keyed by address: plain scale, high-bit shift, or a word's fields.
 * Convert and Encode read only those maps, so the table must be built before either is called.
 * Convert stores a word whole as well as split into fields, and Encode needs that whole word back
 * beside any changed field.
 */
#include "laser/dsp/SettingsLayout.h"

#include "laser/dsp/DspJobEncoding.h"

namespace
{
// Smaller non-negative keys are plain addresses. From here on a key holds a field: its word in the
// upper 16 bits and its selector in the lower 16, so 0x00204000 is selector 0x4000 of word 0x0020.
// Word 0 therefore cannot carry fields, since their ids would read as addresses.
constexpr qint32 kFirstFieldId = 0x10000;

// Shifts as unsigned so that negative values, and bits moved into the sign position, are well
// defined. The shift must be from 0 to 31.
qint32 ShiftLeft(qint32 value, int shift)
{
    return qint32(quint32(value) << shift);
}
} // namespace

void SettingsLayout::Group(qint32 id, const QString& label)
{
    m_rows.append(MachineSetting(id, label, MachineSetting_Group));
}

// The scale must not be zero, because Convert divides by it and Encode multiplies. With scale 1000
// a raw 2500 is shown as 2.5 and written back from 2.5 * 1000.
void SettingsLayout::Real(quint16 address, const QString& label, double minimum, double maximum,
                          qint32 decimals, double scale)
{
    m_rows.append(MachineSetting(address, label, MachineSetting_Real, minimum, maximum, decimals));
    m_plain.insert(address, Plain{scale});
}

// Converts just as Real does; only the row's type differs.
void SettingsLayout::Integer(quint16 address, const QString& label, double minimum, double maximum,
                             double scale, qint32 decimals)
{
    m_rows.append(MachineSetting(address, label, MachineSetting_Integer, minimum, maximum, decimals));
    m_plain.insert(address, Plain{scale});
}

void SettingsLayout::Bit(quint16 word, quint16 selector, quint32 mask, const QString& label,
                         const MachineSettingOptions* options)
{
    const qint32 id = MachineSettingFieldId(word, selector);
    // The options change only how the row is shown. Convert stores a boolean for the field either
    // way.
    if (options)
        m_rows.append(MachineSetting(id, label, *options));
    else
        m_rows.append(MachineSetting(id, label, MachineSetting_Bool));
    AddField(word, Field{selector, mask, 0, FieldKind::Bit});
}

// The bases array must hold at least one entry per letter, as its length is not checked. The
// callback runs within this call, so it may capture the caller's locals by reference.
void SettingsLayout::AxisGroups(QLatin1StringView letters, const quint16* bases,
                                const std::function<void(quint16 base, const QString& axis)>& rows)
{
    for (qsizetype a = 0; a < letters.size(); ++a)
    {
        const QString axis(letters[a]);
        Group(-1, axis + QStringLiteral(" Axis Settings"));
        rows(bases[a], axis);
    }
}

// Built on the first call and kept for the rest of the program, so callers may hold the reference
// or pass its address to Bit.
const MachineSettingOptions& SettingsLayout::EdgeChoices()
{
    static const MachineSettingOptions edge =
        MachineSettingOptions().Add(0, QStringLiteral("Falling Edge")).Add(1, QStringLiteral("Rising Edge"));
    return edge;
}

const MachineSettingOptions& SettingsLayout::SignChoices()
{
    static const MachineSettingOptions sign =
        MachineSettingOptions().Add(0, QStringLiteral("Negative")).Add(1, QStringLiteral("Positive"));
    return sign;
}

// The selector is the mask's low 16 bits, so the mask has to lie in the lower half of the word to
// give each field its own id. Bit takes a separate selector for other cases.
void SettingsLayout::InvertedBit(quint16 word, quint32 mask, const QString& label)
{
    m_rows.append(MachineSetting(MachineSettingFieldId(word, quint16(mask)), label, MachineSetting_Bool));
    AddField(word, Field{quint16(mask), mask, 0, FieldKind::InvertedBit});
}

void SettingsLayout::Bits(quint16 word, quint32 mask, int shift, const QString& label,
                          const MachineSettingOptions& options)
{
    m_rows.append(MachineSetting(MachineSettingFieldId(word, quint16(mask)), label, options));
    AddField(word, Field{quint16(mask), mask, shift, FieldKind::Bits});
}

void SettingsLayout::HighBits(quint16 address, int shift, const QString& label,
                              const MachineSettingOptions& options)
{
    m_rows.append(MachineSetting(address, label, options));
    m_highBits.insert(address, shift);
}

void SettingsLayout::HiddenBit(quint16 word, quint16 selector, quint32 mask)
{
    AddField(word, Field{selector, mask, 0, FieldKind::Bit});
}

// Selectors are unique within a word: registering one again replaces the old field in place. The
// first field of a word also creates its entry, which is what makes Convert and Encode recognise
// the address.
void SettingsLayout::AddField(quint16 word, const Field& field)
{
    QList<Field>& fields = m_words[word];
    for (Field& f : fields)
    {
        if (f.selector == field.selector)
        {
            f = field;
            return;
        }
    }
    fields.append(field);
}

// The pointer leads into the list held by m_words and may dangle once AddField changes that list.
SettingsLayout::Field* SettingsLayout::FindField(quint16 word, quint16 selector)
{
    auto it = m_words.find(word);
    if (it == m_words.end())
        return nullptr;
    for (Field& f : *it)
        if (f.selector == selector)
            return &f;
    return nullptr;
}

const SettingsLayout::Field* SettingsLayout::FindField(quint16 word, quint16 selector) const
{
    return const_cast<SettingsLayout*>(this)->FindField(word, selector);
}

void SettingsLayout::Convert(const SettingWordList& items, MachineSettingValues& values) const
{
    for (const SettingWord& item : items)
    {
        // Tested before narrowing, otherwise 0x10020 would be taken for address 0x0020.
        if (item.address > 0xFFFF)
            continue;
        const quint16 address = quint16(item.address);
        const qint32 v = item.value;
        // An address registered in more than one map is treated as plain first, then as high bits,
        // then as a word. Encode tests in the same order.
        if (auto plain = m_plain.constFind(address); plain != m_plain.constEnd())
        {
            if (plain->scale == 1.0 && m_scaleOneIsInteger)
                values.insert(address, v);
            else
                values.insert(address, double(v) / plain->scale);
            continue;
        }
        if (auto high = m_highBits.constFind(address); high != m_highBits.constEnd())
        {
            values.insert(address, v >> *high); // arithmetic: the sign stays
            continue;
        }
        auto word = m_words.constFind(address);
        if (word == m_words.constEnd())
            continue;
        // The whole word goes in beside its fields so that a later change can carry it back to
        // Encode.
        values.insert(address, v);
        const quint32 u = quint32(v);
        for (const Field& f : *word)
        {
            const qint32 id = MachineSettingFieldId(address, f.selector);
            switch (f.kind)
            {
            case FieldKind::Bit:
                values.insert(id, (u & f.mask) != 0);
                break;
            case FieldKind::InvertedBit:
                values.insert(id, (u & f.mask) == 0);
                break;
            case FieldKind::Bits:
                // With mask 0x0070 and shift 0, the word 0x0035 gives 0x30, that is 48.
                values.insert(id, qint32((u & f.mask) >> f.shift));
                break;
            }
        }
    }
}

bool SettingsLayout::Encode(const MachineSettingValues& changes, const QMap<quint16, qint32>& current,
                            const QList<quint16>& wordOrder, SettingWordList& items) const
{
    // Cleared before the checks, so a refused call leaves the list empty.
    items.clear();
    // A field folded into a word assembled from nothing would clear every
    // other bit the controller keeps there.
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
    {
        const qint32 key = it.key();
        // Fields of words the layout does not know pass this check and are skipped in the second
        // pass.
        if (key >= kFirstFieldId && m_words.contains(quint16(quint32(key) >> 16)) &&
            !changes.contains(qint32(quint32(key) >> 16)))
            return false;
        if (key >= 0 && key < kFirstFieldId && m_highBits.contains(quint16(key)) &&
            !current.contains(quint16(key)))
            return false;
    }

    QMap<quint16, qint32> words;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
    {
        const qint32 key = it.key();
        // Negative keys are neither addresses nor fields. An address found in none of the three
        // maps is likewise dropped without an error.
        if (key < 0 || key >= kFirstFieldId)
            continue;
        const quint16 address = quint16(key);
        if (auto plain = m_plain.constFind(address); plain != m_plain.constEnd())
            items.append({address, DspJob::TruncClamped(it.value().toDouble() * plain->scale)});
        else if (auto high = m_highBits.constFind(address); high != m_highBits.constEnd())
        {
            // Masks the bits below the shift. For shift 8 the mask is 0xFF, so choice 3 over a
            // current word of 0x01A5 is written as 0x03A5.
            const qint32 low = qint32((quint32(1) << *high) - 1);
            items.append({address, ShiftLeft(DspJob::TruncClamped(it.value().toDouble()), *high) |
                                       (current.value(address) & low)});
        }
        else if (m_words.contains(address))
            words.insert(address, DspJob::TruncClamped(it.value().toDouble()));
    }

    // Runs after the first pass because that pass seeds each word with its current value; folding
    // earlier would be overwritten by it.
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
    {
        const qint32 key = it.key();
        if (key < kFirstFieldId)
            continue;
        const quint16 address = quint16(quint32(key) >> 16);
        if (!m_words.contains(address))
            continue;
        quint32 w = quint32(words.value(address));
        if (const Field* f = FindField(address, quint16(key & 0xFFFF)))
        {
            switch (f->kind)
            {
            case FieldKind::Bit:
                w = it.value().toBool() ? (w | f->mask) : (w & ~f->mask);
                break;
            case FieldKind::InvertedBit:
                w = it.value().toBool() ? (w & ~f->mask) : (w | f->mask);
                break;
            case FieldKind::Bits:
                // Masking after the shift stops an oversized value from reaching neighbouring
                // bits. With mask 0x0070 and shift 0, value 16 folded into 0x0035 gives 0x0015.
                w = (quint32(ShiftLeft(DspJob::TruncClamped(it.value().toDouble()), f->shift)) & f->mask) |
                    (w & ~f->mask);
                break;
            }
        }
        // Stored back at once, so the next field of the same word builds on this result and the
        // word goes out once with all its changes.
        words.insert(address, qint32(w));
    }

    for (quint16 address : wordOrder)
    {
        // Taking the word out of the map keeps it from being sent again by the loop below, or by a
        // repeated entry in the order.
        if (words.contains(address))
            items.append({address, words.take(address)});
    }
    // Words the order does not name still go out, after the rest.
    for (auto it = words.constBegin(); it != words.constEnd(); ++it)
        items.append({it.key(), it.value()});
    return true;
}
