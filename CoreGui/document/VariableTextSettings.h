#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QXmlStreamReader;
class QXmlStreamWriter;

enum CsvLoadResult : qint32
{
    CsvLoaded = 0,        // or no file named
    CsvNotFound = 1,      // neither at its path nor beside the document
    CsvFieldMismatch = 2, // two non-empty records with different field counts
};

// The state behind variable text: the CSV file with the rows read from it,
// and the counter that steps from job to job. One record per process
// (GetVariableTextSettings); GUI thread only.
struct VariableTextSettings
{
    QString fileName;
    QList<QStringList> rows; // file order; an empty record is a row without fields
    qint32 passedRecords = 0;
    qint32 Current = 0;
    qint32 Start = 0;
    qint32 End = 999;
    qint32 Increment = 1;
    bool AutoAdvance = false;
    qint32 errorLine = 0; // file line (from 1) of the last CSV error

    // The field elements of "VariableText"; the caller opens and closes it.
    void WriteXml(QXmlStreamWriter& xml) const;
    // Reads the field elements of the element the reader stands on, up to
    // its end. False when a CSV file is named but cannot be loaded.
    bool ReadXml(QXmlStreamReader& xml);
    // Reloads the rows from the file. With reset the counter starts afresh
    // on the new rows; without it, End and Current are kept inside them.
    CsvLoadResult LoadCsv(bool reset);
    // A new or opened document's state: no file, no rows, Current 0,
    // Start 0, End 999, Increment 1, AutoAdvance off.
    void Reset();
    // Current grows by Increment and goes back to Start past End. Both
    // step by at least 1: a file may hold an Increment of 0.
    void Advance();
    // Current shrinks by Increment; below Start it goes to the last value
    // of the sequence that Advance would reach from Start.
    void Previous();
    // Current = Start (the counter; Reset starts the whole record afresh).
    void ResetCounter();
    // No file and no rows.
    void ClearCsv();
    // Names the file and loads it with the counter reset.
    CsvLoadResult OpenCsv(const QString& path);
    // Empty outside the table.
    QString Cell(qint32 row, qint32 column) const;

    // A CSV text into records: line breaks end a record except inside
    // quotes, runs of breaks give no empty records, quotes stay.
    static QStringList SplitRecords(const QString& text);
    // One record into fields: quoted parts may hold commas and line
    // breaks; a doubled quote is one quote; nothing is trimmed.
    static QStringList SplitFields(const QString& record);
};

// The program's settings; on a thread inside ScopedVariableTextCopy, that
// thread's copy.
VariableTextSettings& GetVariableTextSettings();

// On the thread that makes it, GetVariableTextSettings answers `copy` while
// it lives: a worker reading a document evaluates its variable text against
// settings the window thread cannot change under it.
class ScopedVariableTextCopy
{
public:
    explicit ScopedVariableTextCopy(VariableTextSettings* copy);
    ~ScopedVariableTextCopy();
    ScopedVariableTextCopy(const ScopedVariableTextCopy&) = delete;
    ScopedVariableTextCopy& operator=(const ScopedVariableTextCopy&) = delete;

private:
    VariableTextSettings* m_previous;
};

// One line of a CSV file into its fields, by the same rules as
// VariableTextSettings::SplitFields.
void SplitCsvLine(const QString& line, QStringList& fields);
