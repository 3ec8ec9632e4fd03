#include "CoreGui/laser/transport/SerialPortList.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/SettingsFolder.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

bool IsSerialPortName(const QString& name)
{
    if (name.startsWith(QLatin1String("COM")))
        return true;
    QStringView rest(name);
    if (rest.startsWith(QLatin1String("/dev/")))
        rest = rest.mid(5);
    for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS", "pts/"})
    {
        if (rest.startsWith(QLatin1String(prefix)) && rest.size() > qsizetype(qstrlen(prefix)))
            return true;
    }
    return false;
}

QString SerialDeviceNode(const QString& name)
{
#ifdef Q_OS_UNIX
    if (name.isEmpty())
        return QString();
    const QString path = name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode))
        return path;
#else
    Q_UNUSED(name);
#endif
    return QString();
}

QList<SerialPortInfo> SystemSerialPortSource::Ports() const
{
    QList<SerialPortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    {
        SerialPortInfo port;
        port.portName = info.portName();
        port.systemLocation = info.systemLocation();
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        port.serialNumber = info.serialNumber();
        port.vendorId = info.hasVendorIdentifier() ? info.vendorIdentifier() : 0;
        port.productId = info.hasProductIdentifier() ? info.productIdentifier() : 0;
        ports.append(port);
    }
    return ports;
}

namespace
{
struct ListState
{
    QMutex lock;
    bool imported = false;
    bool showExcluded = false;
    QStringList excludes;
    std::shared_ptr<const SerialPortSource> source;
};

ListState& State()
{
    static ListState state;
    return state;
}

// Adds the lines of the old exclusion file once, then moves the file aside
// so that it is read only once. Caller holds the lock.
void ImportExcludeFile(ListState& state)
{
    const QString path = SettingsFolder() + QStringLiteral("/PortExclude.txt");
    QFile file(path);
    if (file.exists())
    {
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        {
            while (!file.atEnd())
            {
                const QString port = QString::fromLocal8Bit(file.readLine()).trimmed();
                if (!port.isEmpty() && !state.excludes.contains(port))
                    state.excludes.append(port);
            }
            file.close();
        }
        // A leftover from an earlier import would make the rename fail and
        // the file be read again on every run.
        const QString old = path + QStringLiteral(".old");
        QFile::remove(old);
        if (!QFile::rename(path, old))
            qWarning() << "Could not rename" << path << "to" << old;
    }
    state.imported = true;
}
} // namespace

namespace SerialPortList
{
QList<SerialPortInfo> AvailablePorts()
{
    ListState& state = State();
    std::shared_ptr<const SerialPortSource> source;
    {
        QMutexLocker lock(&state.lock);
        source = state.source;
    }
    const QList<SerialPortInfo> ports = source ? source->Ports() : SystemSerialPortSource().Ports();

    QStringList excludes;
    {
        QMutexLocker lock(&state.lock);
        if (!state.imported)
            ImportExcludeFile(state);
        if (state.showExcluded || state.excludes.isEmpty())
            return ports;
        excludes = state.excludes;
    }
    if (DebugLogEnabled)
        qDebug() << "Excluded ports: " << excludes;
    QList<SerialPortInfo> kept;
    for (const SerialPortInfo& port : ports)
    {
        if (!excludes.contains(port.portName))
            kept.append(port);
    }
    return kept;
}

QStringList Excludes()
{
    QMutexLocker lock(&State().lock);
    return State().excludes;
}

void SetExcludes(const QStringList& ports)
{
    QMutexLocker lock(&State().lock);
    State().excludes = ports;
}

void ExcludePort(const QString& port)
{
    ListState& state = State();
    QMutexLocker lock(&state.lock);
    if (!state.excludes.contains(port))
        state.excludes.append(port);
    state.showExcluded = false;
    state.imported = false;
}

void IncludePort(const QString& port)
{
    ListState& state = State();
    QMutexLocker lock(&state.lock);
    state.excludes.removeAll(port);
    state.showExcluded = false;
    state.imported = false;
}

void SetShowExcluded(bool show)
{
    ListState& state = State();
    QMutexLocker lock(&state.lock);
    state.showExcluded = show;
    state.imported = false;
}

bool ShowExcluded()
{
    QMutexLocker lock(&State().lock);
    return State().showExcluded;
}

bool Imported()
{
    QMutexLocker lock(&State().lock);
    return State().imported;
}

void ResetImported()
{
    QMutexLocker lock(&State().lock);
    State().imported = false;
}

void SetSource(std::shared_ptr<const SerialPortSource> source)
{
    QMutexLocker lock(&State().lock);
    State().source = std::move(source);
}
} // namespace SerialPortList
