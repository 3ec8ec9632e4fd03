/*
 * Talks to the JCZ board and builds the list packets that jobs are made of. Direct commands go
 * through SendCommand, and those with a reply refresh the shared status bits; a failed transfer
 * latches linkError, after which further commands are refused. List operations append to one
 * packet under m_queueLock, and a full packet moves to the queue. ListCache holds the last written
 * values, so repeats are dropped and power, delay and corner words can be derived. DetectBoard
 * identifies the board, runs its startup sequence and sends its parameters before it reports the
 * link ready; SendShutdownSequence parks the beam and turns the outputs off.
 */
#include "laser/galvo/Protocol_JCZFiber_Thread.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/transport/Connection.h"
#include "laser/galvo/Protocol_JCZFiber.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace
{
// The lambda shares ownership of the timer, so copies of one clock agree. Separate calls give
// clocks with different starting points.
InputLatch::Clock SystemClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer]() { return timer->elapsed(); };
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("jcz_fiber_thread", text);
}

// Fiber sources that get the extra initialisation command during startup.
bool IsFiberSourceWithInit(qint32 fiberType)
{
    return fiberType == Jcz::Fiber_JPT || fiberType == Jcz::Fiber_IPG_YLP || fiberType == Jcz::Fiber_IPG_YLPM;
}
} // namespace

// With an empty clock each latch gets a system clock of its own, so their readings should not be
// compared with one another.
Protocol_JCZFiber_Thread::Protocol_JCZFiber_Thread(Protocol_JCZFiber* owner, Connection* link,
                                                   InputLatch::Clock clock)
    : frameLatch(QStringLiteral("Frame"), false, true, clock ? clock : SystemClock()),
      markLatch(QStringLiteral("Mark"), true, true, clock ? clock : SystemClock()),
      stopLatch(QStringLiteral("Stop"), false, false, clock ? clock : SystemClock()),
      doorLatch(QStringLiteral("Door"), false, false, clock ? clock : SystemClock()), m_owner(owner),
      m_link(link), m_clock(clock ? clock : SystemClock())
{
}

Protocol_JCZFiber_Thread::~Protocol_JCZFiber_Thread() = default;

void Protocol_JCZFiber_Thread::Post(const QString& text, qint32 code) const
{
    if (m_owner)
        m_owner->PostLine(text, code);
}

void Protocol_JCZFiber_Thread::Debug(const QString& line) const
{
    if (DebugLogEnabled)
        qDebug().noquote() << line;
}

void Protocol_JCZFiber_Thread::SetSettings(const JczThreadSettings& settings)
{
    {
        QMutexLocker lock(&m_settingsLock);
        m_settings = settings;
    }
    // Set outside the lock, which guards m_settings alone. Clearing the refusal below means one
    // met under earlier settings does not outlast them.
    markLatch.pulseMode = settings.startMarkPulseMode;
    m_firmwareRefused = false;
}

// Hands out a copy, so a caller works on one consistent set even if SetSettings runs meanwhile,
// and the lock is not held during board traffic.
JczThreadSettings Protocol_JCZFiber_Thread::Settings() const
{
    QMutexLocker lock(&m_settingsLock);
    return m_settings;
}

// Succeeds only when no request is pending. Otherwise the pending one stays and false is returned.
bool Protocol_JCZFiber_Thread::PostRequest(Request r)
{
    int expected = Request_None;
    return request.compare_exchange_strong(expected, r);
}

// --- Board primitives

bool Protocol_JCZFiber_Thread::SendCommand(quint16 op, quint16 p1, quint16 p2, quint16 p3, quint16 p4,
                                           quint16 p5)
{
    // Once latched, the error makes later commands fail at once without touching the link, so long
    // sequences need no check after each step.
    if (linkError)
        return false;
    // Having no link counts as a link error too, which also ends the polling loops that test the
    // flag.
    if (!m_link)
    {
        linkError = true;
        return false;
    }
    char bytes[Jcz::CommandSize];
    Jcz::EncodeCommand(bytes, op, p1, p2, p3, p4, p5);
    // One retry: a board that is busy with a packet may refuse a write once.
    if (m_link->Write(bytes, Jcz::CommandSize) == Jcz::CommandSize ||
        m_link->Write(bytes, Jcz::CommandSize) == Jcz::CommandSize)
        return true;
    linkError = true;
    return false;
}

// Follows the same rules as SendCommand: one retry, a short write is a failure, and a second
// failure latches linkError.
void Protocol_JCZFiber_Thread::WriteDirectPacket(const QByteArray& packet)
{
    if (linkError)
        return;
    const int size = int(packet.size());
    if (m_link &&
        (m_link->Write(packet.constData(), size) == size || m_link->Write(packet.constData(), size) == size))
        return;
    linkError = true;
}

bool Protocol_JCZFiber_Thread::ReadReply(QByteArray& buffer, int count)
{
    buffer.clear();
    if (linkError || !m_link)
        return false;
    // A reply may arrive in pieces, so reading goes on until enough bytes are there. A link that
    // closes ends the loop with false but does not latch linkError; a failed read does.
    while (buffer.size() < count && m_link->IsOpen())
    {
        if (!m_link->Read(buffer))
        {
            linkError = true;
            return false;
        }
    }
    return buffer.size() >= count;
}

bool Protocol_JCZFiber_Thread::SendCommandWithReply(QByteArray& reply, quint16 op, quint16 p1, quint16 p2,
                                                    quint16 p3, quint16 p4, quint16 p5)
{
    reply.clear();
    if (!SendCommand(op, p1, p2, p3, p4, p5))
        return false;
    ReadReply(reply, Jcz::ReplySize);
    // Byte 6 carries the status bits, so seven bytes are enough to update them even though a reply
    // that short still makes the call return false.
    if (reply.size() >= 7)
    {
        const quint8 bits = quint8(reply[6]);
        // The exchange returns the previous bits, which lets the change from busy to idle be seen
        // once, at the reply where it happens.
        const quint8 old = status.exchange(bits);
        // The axis finishing its move completes the request that started it.
        if ((old & Jcz::Status_AxisBusy) && !(bits & Jcz::Status_AxisBusy))
            requestDone = true;
    }
    return reply.size() >= Jcz::ReplySize;
}

// For commands whose reply data is not needed. The reply is still read, which keeps later replies
// in step and updates status.
bool Protocol_JCZFiber_Thread::Exchange(quint16 op, quint16 p1, quint16 p2, quint16 p3, quint16 p4,
                                        quint16 p5)
{
    QByteArray reply;
    return SendCommandWithReply(reply, op, p1, p2, p3, p4, p5);
}

void Protocol_JCZFiber_Thread::RememberGalvoWords(quint16 x, quint16 y)
{
    // Both words travel in one value, so a reader on the GUI thread cannot pair the x of one
    // position with the y of another. For example, x 0x8000 and y 0x1234 are stored as 0x12348000.
    m_galvoWords = quint32(x) | (quint32(y) << 16);
}

void Protocol_JCZFiber_Thread::LastGalvoWords(quint16& x, quint16& y) const
{
    const quint32 words = m_galvoWords.load();
    x = quint16(words & 0xFFFF);
    y = quint16(words >> 16);
}

bool Protocol_JCZFiber_Thread::GetPositionXY(quint16& x, quint16& y)
{
    QByteArray reply;
    SendCommandWithReply(reply, Jcz::Op_ReadPosition);
    // A short reply leaves the caller's x and y and the remembered position as they were.
    if (reply.size() < Jcz::ReplySize)
        return false;
    x = Jcz::GetWord(reply, 2);
    y = Jcz::GetWord(reply, 4);
    RememberGalvoWords(x, y);
    return true;
}

void Protocol_JCZFiber_Thread::GotoRest()
{
    const JczThreadSettings s = Settings();
    const quint16 x = Jcz::GalvoWord(s.restX);
    const quint16 y = Jcz::GalvoWord(s.restY);
    Exchange(Jcz::Op_MoveTo, x, y);
    // The target is remembered without asking the board, so LastGalvoWords gives the rest position
    // from now on.
    RememberGalvoWords(x, y);
}

void Protocol_JCZFiber_Thread::SetTickle(double frequencyKHz, double pulseNs, bool enable)
{
    // The pulse is in 50 ns units: 1000 ns gives 20. Clamping at 65535 * 50 before the division
    // keeps the result within 16 bits.
    const quint16 pulse = quint16(Jcz::TruncClamped(pulseNs, 0, 65535LL * 50) / 50);
    Exchange(Jcz::Op_Tickle, Jcz::PeriodWord(frequencyKHz), pulse, enable ? 1 : 0);
}

// --- List packets

void Protocol_JCZFiber_Thread::EncodeListCommand(QByteArray& packet, quint16 op, quint16 p1, quint16 p2,
                                                 quint16 p3, quint16 p4, quint16 p5)
{
    // The old end is noted before the resize, and data() is fetched after it because growing can
    // move the buffer.
    const qsizetype at = packet.size();
    packet.resize(at + Jcz::CommandSize);
    Jcz::EncodeCommand(packet.data() + at, op, p1, p2, p3, p4, p5);
}

// The caller must hold m_queueLock. After this the packet under construction is empty again and
// packetsQueued has gone up by one.
void Protocol_JCZFiber_Thread::QueuePacketLocked(bool last)
{
    m_queue.append(JczQueuedPacket{m_packet, last});
    m_packet.clear();
    ++packetsQueued;
}

void Protocol_JCZFiber_Thread::AppendListCommand(quint16 op, quint16 p1, quint16 p2, quint16 p3, quint16 p4,
                                                 quint16 p5)
{
    // Operations such as ListJumpTo call this while they hold m_queueLock, so the lock has to be
    // recursive.
    QMutexLocker lock(&m_queueLock);
    EncodeListCommand(m_packet, op, p1, p2, p3, p4, p5);
    // A packet is queued as soon as it is full. It is not marked as last, because more commands
    // may follow.
    if (m_packet.size() >= Jcz::PacketSize)
        QueuePacketLocked(false);
}

void Protocol_JCZFiber_Thread::FlushListPacket(bool last)
{
    QMutexLocker lock(&m_queueLock);
    // After a terminate request the tail is dropped, so no closing packet joins a list that is
    // being abandoned.
    if (request == Request_Terminate)
    {
        m_packet.clear();
        return;
    }
    QueuePacketLocked(last);
}

void Protocol_JCZFiber_Thread::FinishList()
{
    QMutexLocker lock(&m_queueLock);
    // Pads the packet to its full size. If the last command has just filled a packet, this one is
    // made of no-ops alone, so there is still a packet to carry the last mark.
    while (m_packet.size() < Jcz::PacketSize)
        EncodeListCommand(m_packet, Jcz::List_NoOp);
    FlushListPacket(true);
}

void Protocol_JCZFiber_Thread::ResetListQueue()
{
    QMutexLocker lock(&m_queueLock);
    m_queue.clear();
    m_packet.clear();
    packetsQueued = 0;
    packetsSent = 0;
    // A new cache goes with the new list: values remembered from the old one must not suppress the
    // first speeds and delays written.
    m_cache = ListCache();
}

QByteArray Protocol_JCZFiber_Thread::PacketUnderConstruction() const
{
    QMutexLocker lock(&m_queueLock);
    return m_packet;
}

// Returns a snapshot; packets may be added or taken as soon as the lock is released.
QList<JczQueuedPacket> Protocol_JCZFiber_Thread::QueuedPackets() const
{
    QMutexLocker lock(&m_queueLock);
    return m_queue;
}

qint64 Protocol_JCZFiber_Thread::ListBytesWritten() const
{
    QMutexLocker lock(&m_queueLock);
    // Packets already sent still count, so comparing two readings shows whether anything was
    // written in between, even while the queue drains.
    return qint64(packetsQueued) * Jcz::PacketSize + m_packet.size();
}

// --- List operations

void Protocol_JCZFiber_Thread::ListDelay(double microseconds)
{
    // About 70 minutes at most; a longer dwell is a typing error.
    qint64 n = Jcz::TruncClamped(microseconds, 0, 4200000000LL) / 10;
    // Held across the loop so that the parts of a long delay stay next to each other in the list.
    QMutexLocker lock(&m_queueLock);
    while (n > 0)
    {
        // One command carries at most 65000 units of 10 us: one second is 100000 units, written as
        // 65000 and 35000. Less than 10 us gives no command.
        const qint64 part = qMin<qint64>(n, 65000);
        AppendListCommand(Jcz::List_Delay, quint16(part));
        n -= part;
    }
}

void Protocol_JCZFiber_Thread::ListJumpSpeed(double mmPerSecond)
{
    // Read before m_queueLock is taken, so the two locks are not held together.
    const double factor = Settings().speedFactor;
    const qint32 v = qint32(Jcz::RoundClamped(mmPerSecond * factor, 0, 65535));
    QMutexLocker lock(&m_queueLock);
    // The rounded word is compared, so speeds that differ by less than one step write nothing.
    if (m_cache.jumpSpeed == v)
        return;
    m_cache.jumpSpeed = v;
    AppendListCommand(Jcz::List_JumpSpeed, quint16(v));
}

void Protocol_JCZFiber_Thread::ListMarkSpeed(double mmPerSecond)
{
    const double factor = Settings().speedFactor;
    const qint32 v = qint32(Jcz::RoundClamped(mmPerSecond * factor, 0, 65535));
    QMutexLocker lock(&m_queueLock);
    if (m_cache.markSpeed == v)
        return;
    m_cache.markSpeed = v;
    AppendListCommand(Jcz::List_MarkSpeed, quint16(v));
}

void Protocol_JCZFiber_Thread::ListJumpDelay(qint32 tensOfMicroseconds)
{
    // Already in tens of microseconds, so a caller that has microseconds must divide by 10 first.
    const qint32 v = qBound(0, tensOfMicroseconds, 65535);
    QMutexLocker lock(&m_queueLock);
    if (m_cache.jumpDelay == v)
        return;
    m_cache.jumpDelay = v;
    AppendListCommand(Jcz::List_JumpDelay, quint16(v));
}

void Protocol_JCZFiber_Thread::ListPolygonDelay(qint32 tensOfMicroseconds)
{
    const qint32 v = qBound(0, tensOfMicroseconds, 65535);
    QMutexLocker lock(&m_queueLock);
    if (m_cache.polygonDelay == v)
        return;
    m_cache.polygonDelay = v;
    AppendListCommand(Jcz::List_PolygonDelay, quint16(v));
}

namespace
{
// The laser-on and laser-off delay words: magnitude, sign in p2.
void DelayWords(qint32 microseconds, quint16& p1, quint16& p2)
{
    // Widened to 64 bits before taking the magnitude, because the lowest qint32 has no positive
    // counterpart. A delay of -50 gives the words 50 and 0x8000; anything above 32767 is capped.
    const qint64 magnitude = std::llabs(qint64(microseconds));
    p1 = quint16(qMin<qint64>(magnitude, 32767));
    p2 = microseconds < 0 ? 0x8000 : 0;
}
} // namespace

void Protocol_JCZFiber_Thread::ListLaserOnDelay(qint32 microseconds)
{
    QMutexLocker lock(&m_queueLock);
    // The cache holds the requested microseconds, not the encoded words.
    if (m_cache.laserOnDelay == microseconds)
        return;
    m_cache.laserOnDelay = microseconds;
    quint16 p1, p2;
    DelayWords(microseconds, p1, p2);
    AppendListCommand(Jcz::List_LaserOnDelay, p1, p2);
}

void Protocol_JCZFiber_Thread::ListLaserOffDelay(qint32 microseconds)
{
    QMutexLocker lock(&m_queueLock);
    if (m_cache.laserOffDelay == microseconds)
        return;
    m_cache.laserOffDelay = microseconds;
    quint16 p1, p2;
    DelayWords(microseconds, p1, p2);
    AppendListCommand(Jcz::List_LaserOffDelay, p1, p2);
}

// Records the period but writes no command; that is left to the caller, whose opcode and unit
// depend on the laser type. If the word is unchanged, the earlier nanoseconds stay as well: 30000
// and 30001 Hz both give 667 units of 50 ns, and the first one's 33333 ns remain.
bool Protocol_JCZFiber_Thread::ListPeriodChanged(qint32 unit, double ns)
{
    QMutexLocker lock(&m_queueLock);
    if (m_cache.period == unit)
        return false;
    m_cache.period = unit;
    m_cache.periodNs = ns;
    return true;
}

double Protocol_JCZFiber_Thread::CachedPeriodNs() const
{
    QMutexLocker lock(&m_queueLock);
    return m_cache.periodNs;
}

// The two delays are in microseconds and the limit is a distance in galvo units, as ListJumpTo
// uses them.
void Protocol_JCZFiber_Thread::SetJumpDelayParams(double minimum, double maximum, double limit)
{
    QMutexLocker lock(&m_queueLock);
    m_jumpDelayMin = minimum;
    m_jumpDelayMax = maximum;
    m_jumpDelayLimit = limit;
}

void Protocol_JCZFiber_Thread::SetListPosition(double x, double y)
{
    QMutexLocker lock(&m_queueLock);
    // Making the previous point equal to the current one says that there is no incoming segment,
    // so a mark that follows directly gets no corner value.
    m_cache.curX = m_cache.prevX = x;
    m_cache.curY = m_cache.prevY = y;
}

void Protocol_JCZFiber_Thread::ListPosition(double& x, double& y) const
{
    QMutexLocker lock(&m_queueLock);
    x = m_cache.curX;
    y = m_cache.curY;
}

void Protocol_JCZFiber_Thread::ListJumpTo(double x, double y, bool updateDelay)
{
    // Clamped and rounded first, so distances are measured between the positions the board is
    // really sent to.
    const double xi = double(Jcz::RoundClamped(x, -32767, 32767));
    const double yi = double(Jcz::RoundClamped(y, -32767, 32767));
    const quint16 wx = Jcz::GalvoWord(xi);
    const quint16 wy = Jcz::GalvoWord(yi);
    const quint32 key = quint32(wx) | (quint32(wy) << 16);

    QMutexLocker lock(&m_queueLock);
    // A jump to the remembered target is left out together with its delay. Marks update the target
    // too, so jumping to the end of a mark writes nothing.
    if (m_cache.lastTarget == key)
        return;
    const double d = std::hypot(xi - m_cache.curX, yi - m_cache.curY);
    if (updateDelay)
    {
        // The delay grows linearly with the distance up to the limit. With 100 and 500 us and a
        // limit of 1000, a jump of 250 gives 200 us, written as 20. At or beyond the limit, or
        // with a limit of 0 or less, the maximum applies.
        const double span = m_jumpDelayMax - m_jumpDelayMin;
        const double delay =
            (m_jumpDelayLimit > 0.0 && d < m_jumpDelayLimit)
                ? double(Jcz::RoundClamped(d * span / m_jumpDelayLimit + m_jumpDelayMin, -1e9, 1e9))
                : m_jumpDelayMax;
        // Must precede the jump, since the delay word has to be in force when the jump is carried
        // out.
        ListJumpDelay(qint32(Jcz::TruncClamped(delay, -1e9, 1e9) / 10));
    }
    // The fourth word is the distance, capped because a full diagonal of about 92679 units does
    // not fit 16 bits.
    AppendListCommand(Jcz::List_Jump, wx, wy, 0, quint16(Jcz::TruncClamped(d, 0, 65535)), 0);
    // A jump breaks the line: with previous and current equal, the next mark sees no corner.
    m_cache.curX = m_cache.prevX = xi;
    m_cache.curY = m_cache.prevY = yi;
    m_cache.lastDirection = 0.0;
    m_cache.lastTarget = key;
}

void Protocol_JCZFiber_Thread::ListMarkTo(double x, double y)
{
    const double xi = double(Jcz::RoundClamped(x, -32767, 32767));
    const double yi = double(Jcz::RoundClamped(y, -32767, 32767));
    const quint16 wx = Jcz::GalvoWord(xi);
    const quint16 wy = Jcz::GalvoWord(yi);

    QMutexLocker lock(&m_queueLock);
    // Measured from the target back to the current point. That turns the direction by half a
    // circle, but equally for each segment, so a comparison of two directions is not affected.
    const double dx = m_cache.curX - xi;
    const double dy = m_cache.curY - yi;
    const double d = std::hypot(dx, dy);
    double direction = 0.0;
    double corner = 0.0;
    // Positions are whole units, so this filters out marks of zero length, which are still written
    // but with direction and corner 0.
    if (std::trunc(d) >= 1.0)
    {
        direction = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
        // A corner needs a segment before this one that has a length; after a jump or at the start
        // of a list there is none.
        if (m_cache.prevX != m_cache.curX || m_cache.prevY != m_cache.curY)
            corner = qMin(std::fabs(direction - m_cache.lastDirection), 90.0);
    }
    // Scales 0 to 90 degrees onto 0 to 32768: a 45 degree turn gives 16384, and sharper turns than
    // 90 count as 90.
    const quint16 cornerValue = quint16(Jcz::TruncClamped(corner * 32768.0 / 90.0, 0, 32768));
    AppendListCommand(Jcz::List_Mark, wx, wy, cornerValue, quint16(Jcz::TruncClamped(d, 0, 65535)), 0);
    m_cache.lastTarget = quint32(wx) | (quint32(wy) << 16);
    m_cache.lastDirection = direction;
    // The current point has to be moved to the previous one before it is overwritten.
    m_cache.prevX = m_cache.curX;
    m_cache.prevY = m_cache.curY;
    m_cache.curX = xi;
    m_cache.curY = yi;
}

// What power means depends on the laser: a percentage for fiber, SPI and CO2, a pulse width for
// UV. Other laser types write nothing. With force the command is written even if the word is
// unchanged, as grayscale ramps need.
void Protocol_JCZFiber_Thread::ListSetPower(double power, bool force)
{
    const JczThreadSettings s = Settings();
    QMutexLocker lock(&m_queueLock);
    switch (s.laserType)
    {
    case Jcz::Laser_Fiber:
    case Jcz::Laser_SPI:
    {
        // 100 percent gives 4095.
        const qint32 v = qint32(Jcz::RoundClamped(power * 40.95, 0, 65535));
        if (m_cache.laserCurrent != v || force)
        {
            m_cache.laserCurrent = v;
            AppendListCommand(Jcz::List_LaserCurrent, quint16(v));
        }
        break;
    }
    case Jcz::Laser_CO2:
    {
        // The power is a share of the cached period in 50 ns units: 50 percent of 50000 ns gives
        // 500. A new period therefore changes the word at equal power, so the power has to be set
        // again after it.
        const qint32 v = qint32(Jcz::RoundClamped(m_cache.periodNs * power / 100.0 / 50.0, 0, 65535));
        if (m_cache.powerWord != v || force)
        {
            m_cache.powerWord = v;
            AppendListCommand(Jcz::List_PulseWidth, quint16(v));
        }
        break;
    }
    case Jcz::Laser_UV:
    {
        // The lower bound is applied first and the upper one second, so the upper wins if they
        // cross. The period then caps the result.
        double w = qMin(qMax(power, double(s.uvMinPulse)), double(s.uvMaxPulse));
        w = qMin(w, m_cache.periodNs / 1000.0);
        // A width of 5 gives 100; the word does not drop below 1.
        const qint32 v = qint32(Jcz::RoundClamped(w * 20.0, 1, 65535));
        if (m_cache.powerWord != v || force)
        {
            m_cache.powerWord = v;
            AppendListCommand(Jcz::List_PulseWidth, quint16(v));
        }
        break;
    }
    default:
        break;
    }
}

// --- Detection and start-up

bool Protocol_JCZFiber_Thread::DetectBoard()
{
    Debug(QStringLiteral("Running startup sequence"));
    QByteArray info, version;
    SendCommandWithReply(info, Jcz::Op_BoardInfo);
    SendCommandWithReply(version, Jcz::Op_Status, 1);

    struct Signature
    {
        quint8 low, high;
        int type;
    };
    // Bytes 2 and 3 of the version reply, in that order. Several signatures lead to the same board
    // type.
    static constexpr Signature kSignatures[] = {
        {0x08, 0x84, Jcz::Board_LMC2Lite},    {0x20, 0x8C, Jcz::Board_LMC2LiteDigital},
        {0x21, 0x84, Jcz::Board_USBLite},     {0x20, 0x94, Jcz::Board_USBLite},
        {0x02, 0x84, Jcz::Board_USBLite},     {0x01, 0x23, Jcz::Board_LMCDynamic},
        {0x02, 0x4C, Jcz::Board_LMC4},        {0x02, 0x23, Jcz::Board_LMC4},
        {0x23, 0xA4, Jcz::Board_USBLiteDual},
    };
    int type = Jcz::Board_None;
    bool announce = true;
    if (version.size() >= Jcz::ReplySize)
    {
        const quint8 low = quint8(version[2]);
        const quint8 high = quint8(version[3]);
        for (const Signature& sig : kSignatures)
        {
            if (sig.low == low && sig.high == high)
            {
                type = sig.type;
                break;
            }
        }
        // The digital LMC4 shares its signature with one of the plain ones; byte 4 of the board
        // info tells them apart.
        if (type == Jcz::Board_LMC4 && low == 0x02 && high == 0x4C && info.size() > 4 &&
            quint8(info[4]) == 0x0C)
            type = Jcz::Board_LMC4Digital;
        // An unknown signature is run as a USB-Lite, but only if a message callback exists to
        // carry the warning. The warning then replaces the "Found" line.
        if (type == Jcz::Board_None && m_owner && m_owner->messageCallback)
        {
            Post(Tr("Unrecognized board signature: ") + QString::fromLatin1(version.toHex()),
                 ProtocolMsgCallback::Code_Warning);
            type = Jcz::Board_USBLite;
            announce = false;
        }
    }
    // Reached with a short reply, or with an unknown signature and no callback. Board type and
    // link state are left unchanged.
    if (type == Jcz::Board_None)
        return false;

    Exchange(Jcz::Op_BoardInfo);
    // Stored before the startup runs, because the startup and parameter routines read boardType to
    // choose their branches.
    boardType = type;
    const JczThreadSettings s = Settings();
    switch (type)
    {
    case Jcz::Board_LMC2Lite:
    case Jcz::Board_LMC2LiteDigital:
        RunStartupLMC2(s);
        break;
    case Jcz::Board_LMC4:
    case Jcz::Board_LMC4Digital:
        RunStartupLMC4(s);
        break;
    // Takes the USB-Lite, the LMC-Dynamic and the dual-source board.
    default:
        RunStartupUSBLite(s);
        break;
    }
    // Set after the whole startup, so whoever waits for Link_Ready finds the parameters already
    // sent.
    linkState = Link_Ready;
    if (!announce)
        return true;
    switch (type)
    {
    case Jcz::Board_LMC2Lite:
        Post(Tr("Found LMC2-Lite"), ProtocolMsgCallback::Code_Info);
        break;
    case Jcz::Board_LMC2LiteDigital:
        Post(Tr("Found LMC2-Lite-Digital"), ProtocolMsgCallback::Code_Info);
        break;
    case Jcz::Board_USBLite:
        Post(Tr("Found USB-Lite"), ProtocolMsgCallback::Code_Info);
        break;
    case Jcz::Board_LMCDynamic:
        Post(Tr("Found LMC-Dynamic"), ProtocolMsgCallback::Code_Info);
        break;
    case Jcz::Board_LMC4:
        Post(Tr("Found LMC4"), ProtocolMsgCallback::Code_Info);
        break;
    case Jcz::Board_LMC4Digital:
        // The mismatch is only reported; detection still succeeds and the startup has already run.
        if (s.laserType == Jcz::Laser_Fiber)
            Post(Tr("Found LMC4 Digital - Wrong laser type chosen"), ProtocolMsgCallback::Code_Warning);
        else
            Post(Tr("Found LMC4 Digital"), ProtocolMsgCallback::Code_Info);
        break;
    case Jcz::Board_USBLiteDual:
        Post(Tr("Found USB-Lite dual-source"), ProtocolMsgCallback::Code_Info);
        break;
    default:
        break;
    }
    return true;
}

void Protocol_JCZFiber_Thread::FiberStart(const JczThreadSettings& s)
{
    if (s.laserType == Jcz::Laser_Fiber && IsFiberSourceWithInit(s.fiberType))
        Exchange(Jcz::Op_FiberInit);
}

void Protocol_JCZFiber_Thread::RunStartupLMC2(const JczThreadSettings& s)
{
    Debug(QStringLiteral("Running startup sequence (LMC2_Lite)"));
    // The board words are only logged.
    for (int round = 0; round < 4; ++round)
    {
        QByteArray words;
        // Two rounds read 56 words and two read 8.
        const int count = round < 2 ? 56 : 8;
        for (int i = 0; i < count; ++i)
        {
            QByteArray reply;
            SendCommandWithReply(reply, Jcz::Op_ReadBoardWord, quint16(i));
            if (reply.size() >= 4)
            {
                // The high byte goes first, so the logged hex reads as the word's value.
                words.append(reply[3]);
                words.append(reply[2]);
            }
        }
        Debug(QString::fromLatin1(words.toHex(' ')));
    }
    if (boardType == Jcz::Board_LMC2Lite)
    {
        Exchange(Jcz::Op_BoardInfo);
        QueryStatus();
        Exchange(Jcz::Op_BoardInfo);
        FiberStart(s);
        Exchange(Jcz::Op_Reinitialise);
        Exchange(Jcz::Op_Startup40, 1);
    }
    else
    {
        Exchange(Jcz::Op_Reinitialise);
        QueryStatus();
        Exchange(Jcz::Op_BoardInfo);
        FiberStart(s);
        Exchange(Jcz::Op_Startup66);
        Exchange(Jcz::Op_Startup66);
        for (int i = 0; i < 8; ++i)
            Exchange(Jcz::Op_ReadBoardWord, quint16(i));
        Exchange(Jcz::Op_Reinitialise);
        Exchange(Jcz::Op_Startup40, 1);
    }
    SendStartupParamsLMC2(s);
}

void Protocol_JCZFiber_Thread::RunStartupLMC4(const JczThreadSettings& s)
{
    const bool digital = boardType == Jcz::Board_LMC4Digital;
    Debug(digital ? QStringLiteral("Running startup sequence (LMC4_Digi)")
                  : QStringLiteral("Running startup sequence (LMC4)"));
    for (int i = 0; i < 2; ++i)
    {
        Exchange(Jcz::Op_BoardInfo);
        QueryStatus();
        Exchange(Jcz::Op_BoardInfo);
        // The digital board is not sent the fiber initialisation, whatever laser type is set.
        if (!digital)
            FiberStart(s);
    }
    Exchange(Jcz::Op_Reinitialise);
    SendStartupParamsLMC4(s);
}

void Protocol_JCZFiber_Thread::RunStartupUSBLite(const JczThreadSettings& s)
{
    Debug(QStringLiteral("Running startup sequence (USB_Lite)"));
    for (int i = 0; i < 2; ++i)
    {
        Exchange(Jcz::Op_BoardInfo);
        QueryStatus();
        Exchange(Jcz::Op_BoardInfo);
        FiberStart(s);
    }
    Exchange(Jcz::Op_Reinitialise);
    SendStartupParamsUSBLite(s);
}

// Sends the parameters again to a board that is already known, without its startup sequence.
// Before detection boardType is Board_None and nothing is sent.
void Protocol_JCZFiber_Thread::SendStartupParams()
{
    const JczThreadSettings s = Settings();
    switch (boardType.load())
    {
    case Jcz::Board_LMC2Lite:
    case Jcz::Board_LMC2LiteDigital:
        SendStartupParamsLMC2(s);
        break;
    case Jcz::Board_LMC4:
    case Jcz::Board_LMC4Digital:
        SendStartupParamsLMC4(s);
        break;
    case Jcz::Board_None:
        break;
    default:
        SendStartupParamsUSBLite(s);
        break;
    }
}

void Protocol_JCZFiber_Thread::SendStartupParamsShared()
{
    Debug(QStringLiteral("Sending startup params (Shared)"));
    SendCorrectionTable();
    // Read after the table went out so that the rest matches it.
    const JczThreadSettings s = Settings();
    const int board = boardType.load();
    Exchange(Jcz::Op_ListEnd, 0);
    // A range test, so it relies on CO2 and SPI enclosing the accepted laser types in the enum.
    if (s.laserType >= Jcz::Laser_CO2 && s.laserType <= Jcz::Laser_SPI)
        Exchange(Jcz::Op_LaserMode, s.laserType == Jcz::Laser_CO2 ? 0 : 1);
    Exchange(Jcz::Op_Startup17, 1);
    Exchange(Jcz::Op_Startup1C, 1);
    SetTickle(s.tickleFrequency, s.ticklePulseNs, s.tickleEnable);
    Exchange(Jcz::Op_Startup1A, 200);
    // The maximum-frequency period goes to fiber and UV in any case, and to CO2 only with PWM
    // enabled.
    if ((s.pwmEnabled && s.laserType == Jcz::Laser_CO2) || s.laserType == Jcz::Laser_Fiber ||
        s.laserType == Jcz::Laser_UV)
    {
        const quint16 p = Jcz::PeriodWord(s.maxFrequency);
        Exchange(Jcz::Op_MaxFreqPeriod, p);
        Exchange(Jcz::Op_MaxFreqPeriod2, p);
    }
    if (s.laserType == Jcz::Laser_SPI)
    {
        // The simmer setting is a fraction: 1.0 gives the full 4095, and larger values are capped
        // there.
        Exchange(Jcz::Op_SpiSimmer, quint16(Jcz::RoundClamped(s.spiSimmer * 4095.0, 0, 4095)),
                 s.spiSimmerOn ? 1 : 0);
        Exchange(Jcz::Op_SourceSetting, 0);
    }
    const bool jptOrYlpm = s.fiberType == Jcz::Fiber_JPT || s.fiberType == Jcz::Fiber_IPG_YLPM;
    if ((board == Jcz::Board_LMC2Lite || board == Jcz::Board_USBLite || board == Jcz::Board_LMC4 ||
         board == Jcz::Board_LMCDynamic || board == Jcz::Board_USBLiteDual) &&
        s.laserType == Jcz::Laser_Fiber)
    {
        if (jptOrYlpm)
        {
            Exchange(Jcz::Op_FiberSetting2F, 1);
            Exchange(Jcz::Op_FiberSetting30, 0);
            masterOscillatorOpen = true;
        }
        // Opens the oscillator at startup only for JPT and YLPM sources that do not use it on
        // demand; other fiber sources get 0.
        Exchange(Jcz::Op_MasterOscillator, jptOrYlpm && !s.oscillatorOnDemand ? 1 : 0);
    }
    if (s.laserType == Jcz::Laser_UV)
        Exchange(Jcz::Op_SourceSetting, 0);
    if (board == Jcz::Board_LMC2LiteDigital || board == Jcz::Board_LMC4 || board == Jcz::Board_LMC4Digital ||
        board == Jcz::Board_LMCDynamic)
        Exchange(Jcz::Op_Startup2E, 4091, 1, 409, 100, 0);
    // A missing field size counts as 100, which also avoids dividing by zero; 16384 / 100 is sent
    // as 164.
    const double field = s.fieldSize > 0.0 ? s.fieldSize : 100.0;
    Exchange(Jcz::Op_Startup32, 0, quint16(Jcz::RoundClamped(16384.0 / field, 0, 65535)), 1000, 24, 0);
}

// The common tail of the board variants: announce ready, clear busy and red light, then move to
// rest. It runs last, after the output and analog commands of the variant.
void Protocol_JCZFiber_Thread::FinishStartupParams(const JczThreadSettings& s)
{
    QueryStatus();
    WriteOutputWord();
    SetReadyOutput(true);
    SetBusyOutput(false);
    SetRedLightOutput(false);
    QueryStatus();
    GotoRest();
    m_lastRedLightAlways = s.redLightAlways;
}

void Protocol_JCZFiber_Thread::SendStartupParamsLMC2(const JczThreadSettings& s)
{
    SendStartupParamsShared();
    Debug(QStringLiteral("Sending startup params (LMC2_Lite)"));
    Exchange(Jcz::Op_WriteOutput, 0);
    Exchange(Jcz::Op_Startup3A);
    // Both LMC2 boards share this routine; these two commands are for the plain one alone.
    if (boardType == Jcz::Board_LMC2Lite)
    {
        Exchange(Jcz::Op_Startup31, 4);
        Exchange(Jcz::Op_Startup31, 1);
    }
    Exchange(Jcz::Op_Startup3A);
    QueryStatus();
    ReadInputs();
    FinishStartupParams(s);
}

void Protocol_JCZFiber_Thread::SendStartupParamsLMC4(const JczThreadSettings& s)
{
    SendStartupParamsShared();
    Debug(QStringLiteral("Sending startup params (LMC4)"));
    Exchange(Jcz::Op_Startup3A);
    // The analog level is one of the differences between the variants: the USB-Lite routine sends
    // 3275, and the LMC2 routine sends none.
    Exchange(Jcz::Op_AnalogOutput, 2047);
    Exchange(Jcz::Op_Startup3A);
    FinishStartupParams(s);
}

void Protocol_JCZFiber_Thread::SendStartupParamsUSBLite(const JczThreadSettings& s)
{
    SendStartupParamsShared();
    Debug(QStringLiteral("Sending startup params (USB_Lite)"));
    Exchange(Jcz::Op_Startup3A);
    Exchange(Jcz::Op_WriteOutput, 0);
    Exchange(Jcz::Op_Startup3A);
    Exchange(Jcz::Op_AnalogOutput, 3275);
    FinishStartupParams(s);
}

void Protocol_JCZFiber_Thread::SendCorrectionTable()
{
    // Requests made during the upload stay pending for the next one.
    int served = startupPending.load();
    // Must come after served is read. A request that arrives in between is then at worst served
    // twice, not missed.
    const JczThreadSettings s = Settings();
    // Both tables must be complete; with one missing or of another size, the board is told to work
    // without a table.
    if (s.tableX.size() == Jcz::TableEntries && s.tableY.size() == Jcz::TableEntries)
    {
        Debug(QStringLiteral("Sending correction table"));
        Exchange(Jcz::Op_CorrectionOpen, 1);
        // The first entry is sent with 0 in the third word and the rest with 1. No reply is read
        // for entries, unlike the open and close commands around them.
        for (int k = 0; k < Jcz::TableEntries; ++k)
            SendCommand(Jcz::Op_CorrectionEntry, s.tableX[k], s.tableY[k], k != 0 ? 1 : 0);
    }
    else
    {
        Debug(QStringLiteral("Sending null correction table"));
        Exchange(Jcz::Op_CorrectionOpen, 0);
    }
    Exchange(Jcz::Op_CorrectionClose);
    // The pending mark is cleared only if the counter still has the value read at the start;
    // otherwise a newer request keeps it set.
    if (startupPending.compare_exchange_strong(served, 0) && m_owner)
        m_owner->correctionPending = false;
}

// Polls about once a millisecond. It also returns on a link error or a stop, so returning does not
// prove that the board is idle.
void Protocol_JCZFiber_Thread::WaitWhileBusy()
{
    while (!linkError && !stopFlag)
    {
        QueryStatus();
        if (!(status & Jcz::Status_Busy))
            break;
        msleep(1);
    }
}

void Protocol_JCZFiber_Thread::SendShutdownSequence()
{
    Debug(QStringLiteral("Sending shutdown sequence"));
    while (!linkError)
    {
        Exchange(Jcz::Op_ReadInput);
        QueryStatus();
        if (!(status & Jcz::Status_Busy))
            break;
        msleep(1);
    }
    // Built in a local buffer, so the job queue and the packet under construction are not touched.
    QByteArray packet;
    EncodeListCommand(packet, Jcz::List_Start);
    // In units of 10 us, so 800 is 8 ms.
    EncodeListCommand(packet, Jcz::List_Delay, 800);
    EncodeListCommand(packet, Jcz::List_JumpSpeed, 664);
    EncodeListCommand(packet, Jcz::List_JumpDelay, 15);
    // Ends at the centre, 0x8000. The direct move below goes to 0x8001 on both axes, so the list
    // has a jump of about one unit to make.
    EncodeListCommand(packet, Jcz::List_Jump, 0x8000, 0x8000, 0, 1, 0);
    while (packet.size() < Jcz::PacketSize)
        EncodeListCommand(packet, Jcz::List_NoOp);

    Exchange(Jcz::Op_ResetList);
    Exchange(Jcz::Op_ReadPosition);
    Exchange(Jcz::Op_MoveTo, 0x8001, 0x8001);
    QueryStatus();
    WriteDirectPacket(packet);
    // The packet has to be written before it is committed, and committed before the list is
    // executed.
    Exchange(Jcz::Op_PacketCommitted, 1);
    Exchange(Jcz::Op_ExecuteList);
    Exchange(Jcz::Op_ListEnd, 1);
    // The stop flag is set by now, so wait on the link alone.
    while (!linkError)
    {
        QueryStatus();
        if (!(status & Jcz::Status_Busy))
            break;
        msleep(1);
    }

    // Outputs are switched off after the final list has run. Tickle is sent with its usual values
    // but disabled, and the oscillator is closed.
    const JczThreadSettings s = Settings();
    const int board = boardType.load();
    if (board == Jcz::Board_LMC2Lite)
    {
        Exchange(Jcz::Op_WriteOutput, 0x0020);
        SetTickle(s.tickleFrequency, s.ticklePulseNs, false);
        Exchange(Jcz::Op_MasterOscillator, 0);
        Exchange(Jcz::Op_WriteOutput, 0);
    }
    else if (board >= Jcz::Board_USBLite && board <= Jcz::Board_USBLiteDual)
    {
        Exchange(Jcz::Op_WriteOutput, 0);
        SetTickle(s.tickleFrequency, s.ticklePulseNs, false);
        Exchange(Jcz::Op_MasterOscillator, 0);
        Exchange(Jcz::Op_AnalogOutput, 409);
    }
}
