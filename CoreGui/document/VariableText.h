#pragma once

#include "CoreGui/foundation/Units.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

class CutSetting;

// Variable text is expanded only while this is on: around job output and
// framing, and while the variable-text panel's test button is held. GUI
// thread only; every change is followed by Project::RefreshVariableText.
extern bool EvaluateVariableText;

// The expanders that turn a text's template into the text shown. Characters
// that are no codes are copied; none of them reports errors.
namespace VariableText
{
enum Mode : qint32
{
    Normal = 0,
    DateTime = 1,
    MergeCsv = 2,
    SerialNumber = 3,
    CutSettingValues = 4,
};

// Qt's date and time codes; "w" is the ISO week number, "W" the week year
// and week as "year/week"; quoted text is literal.
QString ExpandDateTime(const QString& pattern, const QDateTime& moment);
// "%n" is field n of the record (row) of the CSV rows; "%%" a percent sign.
// With ignoreEmpty an empty field takes a neighbouring line feed with it.
QString ExpandCsv(const QString& pattern, qint32 record, bool ignoreEmpty);
// Runs of d, h or H are the number in decimal, lower or upper hex, at most
// that many digits (the last ones); a 0 before asks for zero padding.
QString ExpandSerial(const QString& pattern, qint32 value);
// Values of a layer's first sub-layer; an upper-case code adds the unit.
QString ExpandCutSetting(const QString& pattern, CutSetting* layer);

// The unit records the cut-setting codes format with: lengths by the
// preferences' display units, speeds by the current device's. The main
// window keeps them up to date; both are millimetre units until then.
struct UnitRecords
{
    Units length;
    Units speed;
};
UnitRecords& GetUnitRecords();
} // namespace VariableText
