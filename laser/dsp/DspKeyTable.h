#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct DeviceRecord;

enum class DspFamily
{
    Ruida,
    Trocen,
    TopWisdom,
};

// One key byte a controller family may use, with the maker variant whose
// greeting it selects ("voccell", "lightobject"; empty for none).
struct DspKeyCandidate
{
    quint8 key = 0;
    QString variant;

    bool operator==(const DspKeyCandidate& o) const { return key == o.key && variant == o.variant; }
};

// The key candidates of one family in probe order. The shipped tables are
// a compiled-in resource read on first use; tests install their own.
struct DspKeyTable
{
    QList<DspKeyCandidate> candidates;
    std::optional<quint8> defaultKey; // else the first candidate

    qsizetype Size() const { return candidates.size(); }
    bool IsEmpty() const { return candidates.isEmpty(); }
    quint8 KeyAt(qsizetype index) const { return candidates.at(index).key; }
    // -1 when the key is not listed.
    qsizetype IndexOf(quint8 key) const;
    QString VariantOf(quint8 key) const;
    // The default key, else the first candidate; empty for an empty table.
    std::optional<quint8> DefaultKey() const;

    // The table in use for a family.
    static const DspKeyTable& ForFamily(DspFamily family);
    // What the driver of a device uses: its "ControllerKey" setting (0 to
    // 255) alone when set, with the shipped variant of that key; else the
    // family's table.
    static DspKeyTable ForDevice(DspFamily family, const DeviceRecord* device);
    // Replaces a family's table until RestoreShipped.
    static void Install(DspFamily family, const DspKeyTable& table);
    static void RestoreShipped();
    // One family's entry of the table file; false with a reason when the
    // text is not a valid table.
    static bool Parse(const QByteArray& json, DspFamily family, DspKeyTable& out, QString* error = nullptr);
};

// The device setting that overrides the key byte.
inline constexpr const char* ControllerKeySetting = "ControllerKey";
