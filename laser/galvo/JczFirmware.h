#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// One piece of a board's firmware image: bytes for one load address.
struct JczFirmwareRecord
{
    quint16 address = 0;
    QByteArray bytes;
};

// The firmware image a board that enumerates without its firmware needs.
// The program ships none and never fetches one: the user names the image
// file (Intel HEX) and its SHA-256 in the device settings, and the image is
// used only when its bytes match that hash.
namespace JczFirmware
{
// Reads and checks the file; on failure `error` holds the user's message
// and nothing is returned.
bool Load(const QString& path, const QString& sha256, QList<JczFirmwareRecord>& records, QString& error);
// Data records of an Intel HEX text in file order, up to its end record.
bool ParseIntelHex(const QByteArray& text, QList<JczFirmwareRecord>& records, QString& error);
// Lower-case hex without blanks or colons; empty unless 64 hex digits.
QString NormaliseSha256(const QString& text);
} // namespace JczFirmware
