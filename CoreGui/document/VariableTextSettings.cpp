/*
 * Keeps the CSV table and the counter behind variable text, and writes and reads them as XML
 * elements. A load goes from bytes to text, then to records, then to fields, and replaces the rows
 * only when the non-empty records agree in their number of fields. The XML holds the file's name
 * but not its rows, so reading a document loads the CSV file again. Callers reach the state
 * through GetVariableTextSettings, which answers the process-wide record unless a
 * ScopedVariableTextCopy has put another in its place on the calling thread.
 */
#include "CoreGui/document/VariableTextSettings.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/settings/CutSetting.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace
{
bool IsBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// A byte order mark decides the encoding; without one the bytes are read as UTF-8. The decoder
// drops the mark, which would otherwise become part of the first field.
QString DecodeText(const QByteArray& bytes)
{
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(bom.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}
} // namespace

QStringList VariableTextSettings::SplitRecords(const QString& text)
{
    QStringList records;
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool inQuotes = false;
    while (i < n)
    {
        const qsizetype start = i;
        while (i < n)
        {
            const QChar c = text[i];
            if (c == QLatin1Char('"'))
            {
                // A doubled quote leaves the state as it is, so a literal quote inside a quoted
                // part does not end it and expose a later line break.
                if (i + 1 < n && text[i + 1] == QLatin1Char('"'))
                    i += 2;
                else
                {
                    inQuotes = !inQuotes;
                    ++i;
                }
                continue;
            }
            if (!inQuotes && IsBreak(c))
                break;
            ++i;
        }
        records.append(text.mid(start, i - start));
        // The whole run of breaks is skipped, so "a\n\nb" gives two records. A text that begins
        // with a break still gives one empty record first, because the run is skipped only after a
        // record.
        while (i < n && IsBreak(text[i]))
            ++i;
    }
    return records;
}

// A quoted part may start anywhere in a field and joins the plain text around it: x"a,b"y is the
// single field xa,by. Inside quotes, "a ""b""" reads as a "b".
QStringList VariableTextSettings::SplitFields(const QString& record)
{
    QStringList fields;
    QString field;
    const qsizetype n = record.size();
    const QChar quote = QLatin1Char('"');
    qsizetype i = 0;
    while (i < n)
    {
        const QChar c = record[i];
        if (c == quote)
        {
            // Outside a quoted part a doubled quote is a literal quote.
            if (i + 1 < n && record[i + 1] == quote)
            {
                field += quote;
                i += 2;
                continue;
            }
            ++i;
            while (i < n)
            {
                if (record[i] == quote)
                {
                    if (i + 1 < n && record[i + 1] == quote)
                    {
                        field += quote;
                        i += 2;
                        continue;
                    }
                    ++i; // the closing quote
                    break;
                }
                field += record[i++];
            }
            continue;
        }
        if (c == QLatin1Char(','))
        {
            fields.append(field);
            field.clear();
            ++i;
            continue;
        }
        field += c;
        ++i;
    }
    // The loop stores a field only at a comma, so the last one is added here. "a,b," gives three
    // fields, the last of them empty, while an empty record gives none.
    if (!field.isEmpty() || (n > 0 && record[n - 1] == QLatin1Char(',')))
        fields.append(field);
    return fields;
}

void SplitCsvLine(const QString& line, QStringList& fields)
{
    fields = VariableTextSettings::SplitFields(line);
}

CsvLoadResult VariableTextSettings::LoadCsv(bool reset)
{
    // Naming no file is no error: the rows and the counter stay as they are.
    if (fileName.isEmpty())
        return CsvLoaded;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
    {
        qDebug().noquote() << "Unable to find " + fileName;
        const Project* doc = GetCurrentProject();
        if (!doc || doc->filePath.isEmpty())
            return CsvNotFound;
        const QString beside =
            QFileInfo(doc->filePath).absoluteDir().filePath(QFileInfo(fileName).fileName());
        qDebug().noquote() << "Atempting to open " + beside + " instead.";
        file.setFileName(beside);
        if (!file.open(QIODevice::ReadOnly))
            return CsvNotFound;
        // The path that worked is kept, so later loads and WriteXml use the file beside the
        // document.
        fileName = beside;
    }
    QString text = DecodeText(file.readAll());
    file.close();
    // Makes each Windows line end a single line feed, also inside quoted fields.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));

    const QStringList records = SplitRecords(text);
    QList<QStringList> split;
    split.reserve(records.size());
    // Counts the non-empty records accepted so far. After a mismatch it tells how many came before
    // the bad one, while `rows` still holds the previous table.
    passedRecords = 0;
    qsizetype expected = -1;
    qsizetype searchFrom = 0;
    for (const QString& record : records)
    {
        const QStringList fields = SplitFields(record);
        split.append(fields);
        if (record.isEmpty())
            continue;
        // Records are pieces of the text in order: where this one starts
        // gives its line.
        const qsizetype at = text.indexOf(record, searchFrom);
        const qsizetype start = at < 0 ? searchFrom : at;
        if (expected < 0)
            expected = fields.size();
        else if (fields.size() != expected)
        {
            errorLine = qint32(QStringView(text).left(start).count(QLatin1Char('\n'))) + 1;
            return CsvFieldMismatch;
        }
        searchFrom = start + record.size();
        ++passedRecords;
    }
    rows = split;

    const qint32 count = qint32(rows.size());
    if (reset)
    {
        Current = 0;
        Start = 0;
        End = count - 1;
        Increment = 1;
    }
    else
    {
        // With 5 rows, an End of 999 becomes 4 and a Current of 7 goes to row 0; values that still
        // fit are kept.
        if (End >= count)
            End = count - 1;
        if (Current > End)
            Current = 0;
    }
    return CsvLoaded;
}

void VariableTextSettings::Reset()
{
    *this = VariableTextSettings();
}

void VariableTextSettings::Advance()
{
    // The sum is 64-bit, so a Current near the largest qint32 cannot overflow before the
    // comparison. With Start 0, End 10 and Increment 4 the values run 0, 4, 8 and then 0 again, as
    // 12 is past End.
    const qint64 next = qint64(Current) + qMax(1, Increment);
    Current = next > End ? Start : qint32(next);
}

void VariableTextSettings::Previous()
{
    // The step is at least 1 as in Advance, and 64-bit arithmetic keeps the subtraction from
    // overflowing.
    const qint64 step = qMax(1, Increment);
    qint64 value = qint64(Current) - step;
    if (value < Start)
    {
        const qint64 n = qint64(End) - Start + 1;
        value = n > 0 ? Start + (n - (n % step)) - step : Start;
    }
    Current = qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

void VariableTextSettings::ResetCounter()
{
    Current = Start;
}

// The counter is left alone: Start, End and Current keep the values they had for the old rows.
void VariableTextSettings::ClearCsv()
{
    fileName.clear();
    rows.clear();
    passedRecords = 0;
}

CsvLoadResult VariableTextSettings::OpenCsv(const QString& path)
{
    // The name is stored before loading and stays when the load fails, so a later LoadCsv tries
    // the same file again.
    fileName = path;
    return LoadCsv(true);
}

// Both indexes count from 0. The row's own length is tested because an empty record is a row
// without fields.
QString VariableTextSettings::Cell(qint32 row, qint32 column) const
{
    if (row < 0 || row >= rows.size())
        return QString();
    const QStringList& r = rows[row];
    if (column < 0 || column >= r.size())
        return QString();
    return r[column];
}

void VariableTextSettings::WriteXml(QXmlStreamWriter& xml) const
{
    WriteStringValue(xml, QStringLiteral("Start"), QString::number(Start));
    WriteStringValue(xml, QStringLiteral("End"), QString::number(End));
    WriteStringValue(xml, QStringLiteral("Current"), QString::number(Current));
    WriteStringValue(xml, QStringLiteral("Increment"), QString::number(Increment));
    WriteStringValue(xml, QStringLiteral("AutoAdvance"),
                     AutoAdvance ? QStringLiteral("1") : QStringLiteral("0"));
    if (!fileName.isEmpty())
        WriteStringValue(xml, QStringLiteral("Filename"), fileName);
}

// An element that is absent leaves its field unchanged, so a caller that wants defaults for those
// has to call Reset first.
bool VariableTextSettings::ReadXml(QXmlStreamReader& xml)
{
    QString named;
    while (xml.readNextStartElement())
    {
        const QStringView name = xml.name();
        if (name == u"Start")
            ReadIntValue(xml, Start);
        else if (name == u"End")
            ReadIntValue(xml, End);
        else if (name == u"Current")
            ReadIntValue(xml, Current);
        else if (name == u"Increment")
            ReadIntValue(xml, Increment);
        else if (name == u"AutoAdvance")
            ReadBoolValue(xml, AutoAdvance);
        else if (name == u"Filename")
            ReadStringValue(xml, named);
        xml.skipCurrentElement();
    }
    if (named.isEmpty())
        return true;
    // Loaded only after the loop, because the reset sets Current, Start, End and Increment from
    // the new rows; loading inside it would make the result depend on the order of the elements.
    fileName = named;
    return LoadCsv(true) == CsvLoaded;
}

namespace
{
// Null on a thread without a scoped copy, which sends GetVariableTextSettings to the process-wide
// record.
thread_local VariableTextSettings* t_threadSettings = nullptr;
} // namespace

VariableTextSettings& GetVariableTextSettings()
{
    if (t_threadSettings)
        return *t_threadSettings;
    static VariableTextSettings settings;
    return settings;
}

// The pointer it replaces is kept, so nested scopes restore each other if they end in reverse
// order. The copy is not owned: it must outlive this object, which has to be destroyed on the
// thread that made it.
ScopedVariableTextCopy::ScopedVariableTextCopy(VariableTextSettings* copy)
    : m_previous(std::exchange(t_threadSettings, copy))
{
}

ScopedVariableTextCopy::~ScopedVariableTextCopy()
{
    t_threadSettings = m_previous;
}
