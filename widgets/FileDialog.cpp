#include "widgets/FileDialog.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/TranslatorRegistry.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaEnum>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

namespace
{
QtFileDialogRunner& Runner()
{
    static QtFileDialogRunner runner;
    return runner;
}

bool RunQtDialog(const FileDialogRequest& request, QStringList& files, int& selectedFilter)
{
    QFileDialog dialog(request.parent, request.caption);
    dialog.setNameFilters(request.filters);
    if (request.mode == FileDialog_Save)
    {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDirectory(request.folder);
        if (!request.defaultName.isEmpty())
            dialog.selectFile(request.defaultName);
    }
    else
    {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.mode == FileDialog_OpenMany ? QFileDialog::ExistingFiles
                                                               : QFileDialog::ExistingFile);
        dialog.setDirectory(request.folder);
    }
    if (request.selectedFilter >= 0 && request.selectedFilter < request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.selectedFilter));
    if (!request.nativeDialog)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    selectedFilter = int(request.filters.indexOf(dialog.selectedNameFilter()));
    files = dialog.selectedFiles();
    return true;
}

void Log(const QString& text)
{
    if (DebugLogEnabled)
        qDebug().noquote() << text;
}

QString ProcessErrorName(QProcess::ProcessError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QProcess::ProcessError>().valueToKey(error));
}

// The request lines of the exchange file, in their order.
QByteArray RequestText(QWidget* parent, const QString& caption, const QStringList& filters,
                       int selectedFilter, const QString& folder, int mode, const QString& defaultName,
                       const QString& defaultSuffix)
{
    QStringList lines;
    lines.append(QStringLiteral("KWDLG"));
    // The handle of a window that has one; asking for it would make a child
    // widget native.
    const qint64 handle = parent ? qint64(parent->effectiveWinId()) : 0;
    lines.append(QStringLiteral("H:") + QString::number(handle));
    if (mode == FileDialog_Save)
    {
        lines.append(QStringLiteral("M:S"));
    }
    else
    {
        lines.append(QStringLiteral("M:O"));
        lines.append(mode == FileDialog_OpenMany ? QStringLiteral("O:M") : QStringLiteral("O:S"));
    }
    lines.append(QStringLiteral("T:") + caption);
    if (!defaultSuffix.isEmpty())
        lines.append(QStringLiteral("E:") + defaultSuffix);
    QStringList entries;
    for (const QString& filter : filters)
        entries.append(filter + QLatin1Char('|') + FilterPatternField(filter));
    lines.append(QStringLiteral("F:") + entries.join(QLatin1Char('|')));
    lines.append(QStringLiteral("I:") + QString::number(selectedFilter));
    lines.append(QStringLiteral("P:") + QString(folder).replace(QLatin1Char('/'), QLatin1Char('\\')));
    if (!defaultName.isEmpty())
        lines.append(QStringLiteral("N:") + defaultName);
    QByteArray text;
    for (const QString& line : lines)
        text += line.toUtf8() + '\n';
    return text;
}

// Runs the dialog program. True when the Qt dialog is to follow; false when
// the program answered (`result` holds its paths, possibly none).
bool RunDialogProgram(const QString& program, QWidget* parent, const QString& caption,
                      const QStringList& filters, int& selectedFilter, const QString& folder, int mode,
                      const QString& defaultName, const QString& defaultSuffix, QStringList& result)
{
    if (!QFileInfo::exists(program))
    {
        Log(QStringLiteral("KWFileDialog not found at ") + program);
        return true;
    }

    // A folder of this call's own (made 0700), so no other user can put a
    // file or a link where the request goes; the file is made new, 0600.
    QTemporaryDir folderForCall(QDir::tempPath() + QStringLiteral("/KerfwerksFileDialog-XXXXXX"));
    const QString exchange =
        folderForCall.path() + QStringLiteral("/KerfwerksFileDialog_%1.txt")
                                   .arg(qulonglong(QCoreApplication::applicationPid()), 0, 16);
    QFile request(exchange);
    if (!folderForCall.isValid() ||
        !QFile::setPermissions(folderForCall.path(),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
        !request.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    {
        Log(QStringLiteral("KWFileDlg temporary file open failed"));
        return true;
    }
    const QByteArray text =
        RequestText(parent, caption, filters, selectedFilter, folder, mode, defaultName, defaultSuffix);
    const bool written = request.write(text) == text.size() && request.flush();
    request.close();
    if (!written)
    {
        Log(QStringLiteral("KWFileDlg temporary file open failed"));
        return true;
    }

    QProcess process;
    const QStringList arguments{exchange};
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return true;
    bool failed = false;
    for (;;)
    {
        // The program may end while events are processed below: the wait
        // then answers false at once and the error stays "timed out".
        if (process.waitForFinished(20) || process.state() == QProcess::NotRunning)
            break;
        if (process.error() != QProcess::Timedout)
        {
            failed = true;
            break;
        }
        QCoreApplication::processEvents();
    }
    if (failed || process.exitStatus() == QProcess::CrashExit)
    {
        Log(QStringLiteral("KWFileDlg process launch error ") + ProcessErrorName(process.error()) +
            QLatin1Char(' ') + process.errorString());
        Log(QStringLiteral("Args: ") + arguments.join(QLatin1Char(' ')));
        return true;
    }

    // The program's negative answers arrive as exit statuses of 128 and above.
    int code = process.exitCode();
    if (code > 127)
        code -= 256;
    if (code < 0)
        return false;

    QFile answer(exchange);
    if (!answer.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool unanswered = false;
    while (!answer.atEnd())
    {
        const QString line = QString::fromUtf8(answer.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        if (line == QLatin1String("KWDLG"))
        {
            unanswered = true;
            result.clear();
            break;
        }
        result.append(QString(line).replace(QLatin1Char('\\'), QLatin1Char('/')));
    }
    selectedFilter = code;
    return unanswered;
}
} // namespace

void SetQtFileDialogRunner(QtFileDialogRunner runner)
{
    Runner() = std::move(runner);
}

QString DefaultFileDialogProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/KWFileDialog.exe");
}

QString FilterPatternField(const QString& filter)
{
    const qsizetype open = filter.indexOf(QLatin1Char('('));
    QString field = filter.mid(open + 1);
    field.replace(QLatin1Char(' '), QLatin1Char(';'));
    field.chop(1);
    return field;
}

QStringList FilterExtensions(const QString& filter)
{
    return FilterPatternField(filter).remove(QLatin1String("*.")).split(QLatin1Char(';'));
}

QString RepairSaveName(const QString& name, const QStringList& filters, int selectedFilter,
                       const QString& defaultSuffix)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    // An empty suffix never counts as listed, even where a filter has an
    // empty part.
    bool listed = false;
    if (!suffix.isEmpty())
    {
        for (const QString& filter : filters)
        {
            if (FilterExtensions(filter).contains(suffix, Qt::CaseInsensitive))
            {
                listed = true;
                break;
            }
        }
    }

    QString repaired = name;
    if (!defaultSuffix.isEmpty())
    {
        if (suffix.compare(defaultSuffix, Qt::CaseInsensitive) == 0 || listed)
            return name;
        if (suffix.isEmpty())
            repaired =
                info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + defaultSuffix;
        else
            repaired = name + QLatin1Char('.') + defaultSuffix;
    }
    else
    {
        QString fallback;
        if (selectedFilter >= 0 && selectedFilter < filters.size())
            fallback = FilterExtensions(filters.at(selectedFilter)).value(0);
        if (listed || fallback.isEmpty())
            return name;
        repaired = name + QLatin1Char('.') + fallback;
    }
    return QFileInfo(repaired).absoluteFilePath();
}

QStringList RunFileDialog(QWidget* parent, const QString& caption, const QStringList& filters,
                          int& selectedFilter, const QString& folder, int mode, const QString& defaultName,
                          const QString& defaultSuffix, const QString& dialogProgram)
{
    QStringList result;
    const AppPrefs* prefs = GetAppPrefs();
    bool useQt = true;
    if (!prefs || (!prefs->BypassSystemDialogs && prefs->UseExternalFileDialog))
        useQt = RunDialogProgram(dialogProgram, parent, caption, filters, selectedFilter, folder, mode,
                                 defaultName, defaultSuffix, result);
    if (useQt)
    {
        FileDialogRequest request;
        request.parent = parent;
        request.caption = caption;
        request.filters = filters;
        request.selectedFilter = selectedFilter;
        request.folder = folder;
        request.mode = mode;
        request.defaultName = defaultName;
        request.nativeDialog = !(prefs && prefs->BypassSystemDialogs);
        QStringList files;
        int chosen = selectedFilter;
        const bool accepted =
            Runner() ? Runner()(request, files, chosen) : RunQtDialog(request, files, chosen);
        if (accepted)
        {
            selectedFilter = chosen;
            result = files;
        }
    }
    if (mode == FileDialog_Save && !result.isEmpty())
        result[0] = RepairSaveName(result.at(0), filters, selectedFilter, defaultSuffix);
    return result;
}

namespace FileDialog
{
QStringList GetFileNameSingleFilter(QWidget* parent, const QString& caption, const QString& filter,
                                    const QString& folder, int mode, const QString& defaultName,
                                    const QString& defaultSuffix)
{
    int selected = 0;
    return RunFileDialog(parent, caption, QStringList{filter}, selected, folder, mode, defaultName,
                         defaultSuffix);
}
} // namespace FileDialog

QString ImageFilePatterns()
{
    QStringList patterns;
    for (const QString& e : TranslatorRegistry::ImageFormats())
        patterns.append(QStringLiteral("*.") + e);
    return patterns.join(QLatin1Char(' '));
}

QString ImportFilePatterns()
{
    return TranslatorRegistry::ImportPatterns();
}

QStringList BuildImportFileFilters()
{
    const QString images = ImageFilePatterns();
    const QString vectors = ImportFilePatterns();
    return {
        QCoreApplication::translate("FileDialog", "All supported (%1)")
            .arg(vectors + QLatin1Char(' ') + images),
        QCoreApplication::translate("FileDialog", "Image files (%1)").arg(images),
        QCoreApplication::translate("FileDialog", "Vector files (%1)").arg(vectors),
    };
}

void AppendFilterExtension(QString& fileName, QString& extension, const QString& filter)
{
    if (!extension.isEmpty())
        return;
    const qsizetype start = filter.indexOf(QLatin1String("(*."));
    if (start < 0)
        return;
    const qsizetype close = filter.indexOf(QLatin1Char(')'), start + 3);
    if (close < 0)
        return;
    // The first extension of a filter that lists several.
    const qsizetype space = filter.indexOf(QLatin1Char(' '), start + 3);
    const qsizetype end = space >= 0 && space < close ? space : close;
    const QString found = filter.mid(start + 3, end - start - 3);
    if (!fileName.endsWith(QLatin1Char('.')))
        fileName += QLatin1Char('.');
    fileName += found;
    extension = found;
}
