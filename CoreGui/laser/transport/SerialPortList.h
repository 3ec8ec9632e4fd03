#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// What the port search needs to know of one serial port.
struct SerialPortInfo
{
    QString portName;       // COM5, ttyUSB0, pts/3
    QString systemLocation; // the path that opens it; empty = the name
    QString description;
    QString manufacturer;
    QString serialNumber;
    quint16 vendorId = 0;
    quint16 productId = 0;

    // What QSerialPort::setPortName should get.
    QString OpenName() const { return systemLocation.isEmpty() ? portName : systemLocation; }
};

// True for names of real serial ports: "COM" names, and on Linux ttyUSB*,
// ttyACM*, ttyS* and pseudo-terminals (pts/N), with or without "/dev/".
bool IsSerialPortName(const QString& name);

// The path of the character device a stored port name stands for: an
// absolute path as it is, a bare name below "/dev/"; links are followed to
// test the node, the path is returned as given. Empty when no such device
// exists (and always on systems without device nodes).
QString SerialDeviceNode(const QString& name);

// Where the port list comes from; the system's serial ports unless a test
// installs its own.
class SerialPortSource
{
public:
    virtual ~SerialPortSource() = default;
    virtual QList<SerialPortInfo> Ports() const = 0;
};

class SystemSerialPortSource : public SerialPortSource
{
public:
    QList<SerialPortInfo> Ports() const override;
};

// The serial ports of the computer minus the ones the user excluded. The
// exclusion list is the preference "SerialPortExcludes": the main window
// hands it over with SetExcludes after loading the preferences and saves
// Excludes() with them. Every function is safe on any thread (the serial
// transports list ports from their own threads).
namespace SerialPortList
{
// The listed ports in the system's order, excluded ones left out unless
// show-excluded is on. The first call of a run (and the first after any
// change below) imports "PortExclude.txt" from the settings folder and
// renames it to "PortExclude.txt.old".
QList<SerialPortInfo> AvailablePorts();

QStringList Excludes();
void SetExcludes(const QStringList& ports);
// "Exclude %1": adds the port, clears show-excluded and the imported flag.
void ExcludePort(const QString& port);
// Including a port again: removes it, clears show-excluded and the imported flag.
void IncludePort(const QString& port);
// "Show Excluded" / "Hide Excluded"; clears the imported flag.
void SetShowExcluded(bool show);
bool ShowExcluded();
bool Imported();
// The next listing looks for "PortExclude.txt" again.
void ResetImported();

// Null puts the system's list back.
void SetSource(std::shared_ptr<const SerialPortSource> source);
} // namespace SerialPortList
