#pragma once

#include "CoreGui/laser/MachineSetting.h"
#include "CoreGui/laser/Protocol.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

// One raw controller value: its memory address and the signed 32-bit word.
struct SettingWord
{
    quint32 address = 0;
    qint32 value = 0;

    bool operator==(const SettingWord&) const = default;
};
using SettingWordList = QList<SettingWord>;

// A DSP controller's settings table together with the conversion of every
// address it shows: the display rows, and how raw words become the values
// of the editor's map and back. Built row by row in display order; each
// value row names the address or the field it shows.
class SettingsLayout
{
public:
    // `scaleOneIsInteger`: unscaled addresses read as integers (else as
    // doubles like every scaled one).
    explicit SettingsLayout(bool scaleOneIsInteger) : m_scaleOneIsInteger(scaleOneIsInteger) {}

    // --- rows
    void Group(qint32 id, const QString& label);
    // A plain address shown as integer / scale.
    void Real(quint16 address, const QString& label, double minimum, double maximum, qint32 decimals,
              double scale);
    void Integer(quint16 address, const QString& label, double minimum, double maximum, double scale = 1.0,
                 qint32 decimals = 0);
    // One bit of a word, a boolean value, shown as a Bool row or (with
    // options) as a Choice row. `selector` names the field in its id (the
    // mask unless the controller numbers its fields otherwise).
    void Bit(quint16 word, quint16 selector, quint32 mask, const QString& label,
             const MachineSettingOptions* options = nullptr);
    // A bit whose value is true when it is clear.
    void InvertedBit(quint16 word, quint32 mask, const QString& label);
    // Bits of a word as an integer: (word & mask) >> shift.
    void Bits(quint16 word, quint32 mask, int shift, const QString& label,
              const MachineSettingOptions& options);
    // The high bits of a plain address (from `shift` on) as a choice; the
    // low bits are the controller's own and are kept on writing.
    void HighBits(quint16 address, int shift, const QString& label, const MachineSettingOptions& options);
    // A bit read and written with its word but shown by no row.
    void HiddenBit(quint16 word, quint16 selector, quint32 mask);
    // One group "<letter> Axis Settings" per letter, its rows added by
    // `rows` with the axis's base address (from `bases`, in order) and
    // its letter.
    void AxisGroups(QLatin1StringView letters, const quint16* bases,
                    const std::function<void(quint16 base, const QString& axis)>& rows);
    // The choices of an axis's pulse edge and of its directions.
    static const MachineSettingOptions& EdgeChoices();
    static const MachineSettingOptions& SignChoices();
    // A row whose address the driver neither reads nor writes: without a
    // value it stays hidden.
    void Unmapped(const MachineSetting& row) { m_rows.append(row); }

    const MachineSettingList& Rows() const { return m_rows; }
    // Addresses whose fields HighBits keeps: a write needs their current
    // word.
    QList<quint16> KeptWords() const { return m_highBits.keys(); }

    // --- values
    // Fills `values` from raw words: plain addresses by their scale, words
    // whole under their address and each field under its id. Addresses
    // the layout does not know are dropped.
    void Convert(const SettingWordList& items, MachineSettingValues& values) const;
    // The raw writes for the changed values, in three passes: plain
    // addresses in ascending order, then the fields folded into their
    // words (the change map carries the current word under its address),
    // then the words in `wordOrder`. `current` holds the controller's word
    // of each KeptWords address that changed. False when a field arrives
    // without its word or a kept word is missing: nothing is written then.
    bool Encode(const MachineSettingValues& changes, const QMap<quint16, qint32>& current,
                const QList<quint16>& wordOrder, SettingWordList& items) const;

private:
    enum class FieldKind
    {
        Bit,
        InvertedBit,
        Bits,
    };
    struct Field
    {
        quint16 selector = 0;
        quint32 mask = 0;
        int shift = 0;
        FieldKind kind = FieldKind::Bit;
    };
    struct Plain
    {
        double scale = 1.0;
    };

    Field* FindField(quint16 word, quint16 selector);
    const Field* FindField(quint16 word, quint16 selector) const;
    void AddField(quint16 word, const Field& field);

    bool m_scaleOneIsInteger;
    MachineSettingList m_rows;
    QMap<quint16, Plain> m_plain;
    QMap<quint16, int> m_highBits; // address -> shift
    QMap<quint16, QList<Field>> m_words;
};
