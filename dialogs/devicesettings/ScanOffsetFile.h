#pragma once

#include "CoreGui/settings/DeviceRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Scanning-offset tables as "*.kwso" files and as read from controllers.
// Both come from outside and reach every raster job, so each row is checked
// before it is taken.
namespace ScanOffsetFile
{
constexpr qint64 kMaxFileBytes = 1024 * 1024;
constexpr int kMaxEntries = 1000;

enum ReadResult
{
    Read_Ok = 0,
    Read_Empty,       // nothing to read: the import ends silently
    Read_TooLarge,    // above kMaxFileBytes
    Read_ParseError,  // not JSON; `error` holds the parser's text and offset
    Read_NoOffsets,   // the root object has no "ScanOffsets"
    Read_NotArray,    // "ScanOffsets" is not an array
};

// Speed finite in 0..5000 mm/s, line shift and start adjust finite in
// -50..50 mm.
bool IsAcceptable(const ScanOffset& entry);

// Checks a table as it arrived: rows beyond kMaxEntries and rows that fail
// IsAcceptable are dropped (`skipped` says whether any was); equal speeds
// merge into the first row's place with the later row's values; the order
// is kept.
QList<ScanOffset> Sanitize(const QList<ScanOffset>& rows, bool& skipped);

// Parses the file's text. On Read_Ok `rows` holds the checked table. An
// element that is not an object is skipped; a missing "StartAdjust" is 0,
// a missing or non-numeric "Speed" or "LineShift" makes the element
// out of range.
ReadResult Parse(const QByteArray& data, QList<ScanOffset>& rows, bool& skipped, QString& error);

// The indented JSON document of the table (numbers are the rows' floats
// widened to double).
QByteArray ToJson(const QList<ScanOffset>& rows);
} // namespace ScanOffsetFile
