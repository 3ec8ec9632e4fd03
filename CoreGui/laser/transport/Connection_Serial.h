#pragma once

#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/SerialPortList.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QSerialPort;

// The serial connection kinds: how a port is chosen and configured. The
// drivers set the public fields before Open. Lines are 8N1.
class Connection_Serial : public Connection
{
    Q_OBJECT

public:
    // Set by the threaded transport when the target port exists but will
    // not open (another program holds it); cleared when any port opens.
    std::atomic<bool> portBusy{false};
    bool hardwareFlow = false; // RTS/CTS; when off RTS is raised after opening
    bool dtrOnOpen = false;    // raise DTR after opening; when off wait 1 s instead
    bool textMode = false;     // the communication log shows text, not hex
    qint32 baudRate = 115200;
    qint32 chunkSize = 3968;       // most bytes one write cycle takes
    QList<quint32> allowedIds;     // product id low 16 bits, vendor high; 0 = any
    QString targetPort;            // e.g. COM3 or ttyUSB0
    QList<QByteArray> manufacturers; // manufacturer texts that identify a port

    // A port name becomes the target; "pid:vid,pid:vid" (decimal or 0x hex,
    // each below 65536) fills the id list and keeps the target. The id list
    // is emptied first; pairs that do not parse are skipped.
    void SetPortFilter(const QString& spec);
    // The pair's ids (0 = any) match the port's and the port is a serial one.
    static bool PortMatchesId(const SerialPortInfo& port, quint32 idPair);
    void SetTextBased(bool on) { textMode = on; }
    // A serial port is listed.
    bool IsDevicePresent() override;
    // One line within the time limit; false (bytes kept) when none came.
    virtual bool ReadLineTimed(QByteArray& line, int timeoutMs) = 0;

    // The port opened most recently; it is tried first next time.
    QString LastPort() const;
    void SetLastPort(const QString& port);

protected:
    enum class SearchEnd
    {
        Opened,
        Stopped, // asked to stop while looking: no port, no failure
        Failed,
    };
    struct SearchControl
    {
        // Null for the blocking transport, which is never stopped.
        const std::atomic<bool>* stop = nullptr;
        const std::atomic<bool>* drainThenStop = nullptr;
        bool reportBusy = false;   // set portBusy for a target that refuses to open
        bool steppedSettle = true; // the 1 s settle in 50 ms steps that notice stop
    };
    // Walks the listed ports once per allowed id pair, opens the first
    // acceptable one, settles it and discards what is waiting in it.
    SearchEnd OpenMatchingPort(const SearchControl& control, std::unique_ptr<QSerialPort>& port,
                               SerialPortInfo& opened);
    void LogIdFilter() const;

private:
    mutable QMutex m_lastPortLock;
    QString m_lastPort;
};
