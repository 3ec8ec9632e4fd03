/*
 * Keeps a controller's settings and files in plain fields, so a test sets the answers beforehand
 * and checks afterwards what was asked. Reads, writes and file operations append to `calls` before
 * their outcome is decided, so failed attempts show up too; the capability queries, the settings
 * table and the axis lookup leave no entry. Successful writes and deletions by row change the
 * stored state, which later reads and listings then return. The link half keeps only an open flag
 * and a log of how it was opened and closed.
 */
#pragma once

// A controller for the controller tools: a settings table with its values,
// calibration axes, stored files addressed by row or by name. Every call is
// recorded as one line; answers come from fields the test sets.

#include "CoreGui/laser/ControllerFile.h"
#include "CoreGui/laser/MachineSetting.h"
#include "CoreGui/laser/transport/Connection.h"
#include "support/RecordingProtocol.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>

class ToolController : public RecordingProtocol
{
public:
    ToolController() { name = QStringLiteral("GRBL"); }

    // Settings.
    MachineSettingList table;
    // What a read returns; a successful write merges its changes in here.
    MachineSettingValues values;
    bool readResult = true;
    bool writeResult = true;
    QList<MachineSettingValues> writes;
    QMap<QString, qint32> axes;
    bool inverseScale = false;
    bool calibration = true;

    bool HasMachineSettings() override { return true; }
    void GetMachineSettingsTable(MachineSettingList& rows) override { rows = table; }
    bool ReadMachineSettings(MachineSettingValues& out) override
    {
        calls.append(QStringLiteral("read"));
        // On failure `out` keeps whatever the caller had in it.
        if (!readResult)
            return false;
        out = values;
        return true;
    }
    bool WriteMachineSettings(const MachineSettingValues& changes) override
    {
        calls.append(QStringLiteral("write"));
        // Recorded even when the write is set to fail, so a test can see what was attempted while
        // `values` stays unchanged.
        writes.append(changes);
        if (writeResult)
            for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
                values.insert(it.key(), it.value());
        return writeResult;
    }
    bool SupportsAxisCalibration() override { return calibration; }
    void GetCalibrationAxes(QMap<QString, qint32>& out, const MachineSettingValues& settings) override
    {
        out.clear();
        // An axis is offered only if the given settings hold its key: with axes X to 100 and Y to
        // 101 and settings holding just 100, only X comes out.
        for (auto it = axes.constBegin(); it != axes.constEnd(); ++it)
            if (settings.contains(it.value()))
                out.insert(it.key(), it.value());
    }
    bool AxisScaleIsInverse() override { return inverseScale; }

    // Files.
    bool byIndex = true;
    bool timeCalc = false;
    bool listResult = true;
    QList<ControllerFile> files;
    // Row index (by-index) or name whose deletion fails.
    int failDeleteAt = -1;
    QList<int> deletedAt;
    QList<QByteArray> deletedNamed;

    bool SupportsFileStorage() override { return true; }
    bool SupportsFileTimeCalc() override { return timeCalc; }
    bool FilesByIndex() override { return byIndex; }
    bool ListFiles(QList<ControllerFile>& out, bool withInfo) override
    {
        // The flag prints as a digit: "list 1" with info, "list 0" without.
        calls.append(QStringLiteral("list %1").arg(withInfo));
        if (!listResult)
            return false;
        out = files;
        return true;
    }
    bool RunFileAt(qint32 index) override
    {
        calls.append(QStringLiteral("run %1").arg(index));
        return true;
    }
    bool RunFileNamed(const QByteArray& file) override
    {
        // Names are raw bytes; hex keeps each one exact in the log, so "A.nc" reads "412e6e63".
        calls.append(QStringLiteral("run ") + QString::fromLatin1(file.toHex()));
        return true;
    }
    bool CalcFileTime(qint32 index) override
    {
        calls.append(QStringLiteral("time %1").arg(index));
        return true;
    }
    bool CalcFileTimeByName(const QByteArray& file) override
    {
        calls.append(QStringLiteral("time ") + QString::fromLatin1(file.toHex()));
        return true;
    }
    bool DeleteFileAt(qint32 index) override
    {
        calls.append(QStringLiteral("delete %1").arg(index));
        deletedAt.append(index);
        if (index == failDeleteAt)
            return false;
        // Later rows move up by one: after row 1 goes, the former row 2 answers to 1, so several
        // rows have to be deleted from the highest down. The index must be an existing row.
        files.removeAt(index);
        return true;
    }
    bool DeleteFileNamed(const QByteArray& file) override
    {
        calls.append(QStringLiteral("delete ") + QString::fromLatin1(file.toHex()));
        deletedNamed.append(file);
        return true;
    }
    bool DeleteAllFiles() override
    {
        calls.append(QStringLiteral("delete all"));
        files.clear();
        return true;
    }

    QStringList calls;
};

// The current connection as the settings editor closes and reopens it.
class RecordingLink : public Connection
{
public:
    int GetType() const override { return 0; }
    bool IsOpen() override { return open; }
    bool OpenAndWait(int) override
    {
        // Goes through Open(), so the log shows "Open" here too; the timeout is ignored.
        Open();
        return open;
    }
    void Open() override
    {
        log.append(QStringLiteral("Open"));
        open = true;
    }
    void Close() override
    {
        log.append(QStringLiteral("Close"));
        open = false;
    }
    void DrainAndClose() override
    {
        // Ends in the same state as Close(); only the log entry tells the two apart.
        log.append(QStringLiteral("DrainAndClose"));
        open = false;
    }
    // Claims all bytes as written and drops them, without logging.
    int Write(const char*, int length) override { return length; }
    bool Read(QByteArray&) override { return false; }
    bool ReadLine(QByteArray&) override { return false; }

    // Starts open, so the first entry can be a close.
    bool open = true;
    QStringList log;
};
