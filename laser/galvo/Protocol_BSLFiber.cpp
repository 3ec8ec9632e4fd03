/*
 * Drives a galvo marking card through BslCardApi: it finds and holds the card, sets up laser and
 * scan head, switches port bits, moves external axes and shows framing outlines. Calls usually
 * pass through CheckCard, which opens library and card on demand and lets go of a lost card so
 * that a later call can search for it again. Init creates the thread that runs jobs, and calls
 * that would disturb a running job test JobActive first. Frame blocks while it sends short lists
 * over and over, whereas StartGalvoFrameLoop hands the card one looping list that stays up until
 * StopGalvoFrameLoop.
 */
#include "laser/galvo/Protocol_BSLFiber.h"

#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/galvo/BSLCardLibrary.h"
#include "laser/galvo/BslTrace.h"
#include "laser/galvo/Protocol_BSLFiber_Thread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <chrono>
#include <cmath>

namespace
{
qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Status bits of the card as the driver reads them.
constexpr quint32 kListBusy = 0x0001;   // read_status
constexpr quint32 kPaused = 0x0010;     // read_status
constexpr quint32 kListActive = 0x0100; // read_status
constexpr quint32 kListMore = 0x0200;   // read_status
constexpr quint32 kListDone = 0x0001;   // get_status
constexpr quint32 kCardReady = 0x0002;  // get_status

// The top byte of the status word counts blocks of 4096: 0x02000003 gives 2 * 4096 = 8192.
qint64 ListBaseOf(quint32 statusWord)
{
    return qint64((statusWord >> 24) & 0xFF) * 4096;
}
} // namespace

// A null card selects the shared library instance and an empty clock the steady one. The card
// object is not owned; the destructor releases what was opened through it but does not delete it.
Protocol_BSLFiber::Protocol_BSLFiber(BslCardApi* card, InputLatch::Clock clock)
    : m_card(card ? card : &BSLCardLibrary::Instance()),
      m_clock(clock ? std::move(clock) : InputLatch::Clock(SteadyMs))
{
}

// The thread is stopped first because it may still be using the card. After that the steps of
// OpenCard and Init are undone in reverse, each only if its flag says it was done.
Protocol_BSLFiber::~Protocol_BSLFiber()
{
    StopThread();
    if (m_cardHeld)
        m_card->release_card(0);
    if (m_libraryInitialised)
        m_card->free_dll();
    if (m_libraryLoaded)
        m_card->Unload();
}

void Protocol_BSLFiber::StopThread()
{
    StopGalvoJobThread(m_thread);
}

// --- Settings

void Protocol_BSLFiber::LoadSettings()
{
    QMutexLocker lock(&m_settingsLock);
    BslSettings& s = m_settings;
    // Read clears the path too, but it runs only with a device; without one, the path of the
    // previous device would remain.
    s.correctionFile.clear();
    if (device)
    {
        const DeviceRecord& d = *device;
        s.Read(d);
        ReadDeviceSetting(d, "Laser_AnalogEnabled", s.analogEnabled);
        ReadDeviceSetting(d, "FocusLightPortBit", s.focusLightBit);
        ReadDeviceSetting(d, "FocusLightBitHigh", s.focusLightHigh);
        // Depends on laser2Bit, so it has to follow Read. With the second laser unwired the key is
        // ignored.
        if (s.laser2Bit >= 0)
            ReadDeviceSetting(d, "Laser2_AnalogEnabled", s.laser2AnalogEnabled);
    }
    // The laser type overrules the stored switches: fiber always has PWM on and analog off, UV and
    // SPI have analog off, and CO2 keeps both as read.
    if (s.laserType == Galvo::Laser_Fiber)
    {
        s.pwmEnabled = true;
        s.analogEnabled = false;
    }
    else if (s.laserType >= Galvo::Laser_UV)
    {
        s.analogEnabled = false;
    }
    m_fieldSize = device && device->width > 0.0f ? device->width : 100.0f;
}

// Returns a copy so that the caller works on one consistent set and does not hold the lock during
// slow card calls or sleeps, as in FinishJobOutputs.
BslSettings Protocol_BSLFiber::SettingsSnapshot() const
{
    QMutexLocker lock(&m_settingsLock);
    return m_settings;
}

void Protocol_BSLFiber::ResetGalvoSettings()
{
    QMutexLocker lock(&m_settingsLock);
    m_settings.ResetFieldAndGalvos();
    m_fieldSize = 100.0f;
}

void Protocol_BSLFiber::SetRedLightAlways(bool on)
{
    // Without a card neither the running value nor the stored one changes. The output is not
    // switched here; the flag takes effect when the card is next acquired or a frame loop stops.
    if (!CheckCard())
        return;
    {
        QMutexLocker lock(&m_settingsLock);
        m_settings.redLightAlways = on;
    }
    if (device)
        device->SetSettingBool(QLatin1StringView("RedLightAlways"), on);
}

bool Protocol_BSLFiber::SupportsQPulseWidth()
{
    // UV always takes a pulse width; a fiber source must be a MOPA type and have the option
    // enabled.
    const BslSettings& s = m_settings;
    return s.laserType == Galvo::Laser_UV ||
           (s.laserType == Galvo::Laser_Fiber && s.IsMopaSource() && s.qPulseWidthEnabled);
}

// --- Start and card handling

bool Protocol_BSLFiber::Init()
{
    qDebug() << "BSL Fiber Init";
    if (!m_libraryLoaded)
    {
        // Also refused: a library another driver still holds loaded.
        if (m_card->Load() != 0)
            return false;
        m_libraryLoaded = true;
        qDebug() << "BSL Fiber library loaded!";
    }
    // Init may be called again: library and thread are set up once, while the settings are read
    // anew each time. If no card is found, the library and the thread stay, so a later CheckCard
    // can still succeed.
    LoadSettings();
    if (!m_thread)
    {
        m_thread = new Protocol_BSLFiber_Thread(this);
        MarkThreadEnd(m_thread);
        m_thread->start(QThread::InheritPriority);
    }
    return CheckCard();
}

bool Protocol_BSLFiber::JobActive() const
{
    return m_thread && m_thread->JobActive();
}

// Brings the driver to the state "library initialised, card 0 held" and does only the steps still
// missing, so repeated calls are cheap. Each failure leaves its flag unset, and the next call
// tries that step again.
bool Protocol_BSLFiber::OpenCard()
{
    if (!m_libraryLoaded)
        return false;
    if (!m_libraryInitialised)
    {
        const qint32 result = m_card->init_dll();
        qDebug() << "lcs_init_dll: " << result;
        if (result != 0 && result != 0x240000)
            return false;
        m_libraryInitialised = true;
        // A freshly initialised library holds no card yet, so the block below has to run.
        m_cardHeld = false;
    }
    if (!m_cardHeld)
    {
        // The search runs only while the library lists no cards. Each card found is assigned under
        // its own index, and the driver then works with index 0 alone.
        if (m_card->count_cards() == 0)
        {
            const qint32 found = m_card->search_cards();
            for (qint32 i = 0; i < found; ++i)
                m_card->assign_card(i, i);
        }
        if (m_card->count_cards() == 0)
            return false;
        if (m_card->acquire_card(0) != 0)
            return false;
        m_card->select_card(0);
        m_cardHeld = true;
        ReportMessage(QCoreApplication::translate("protocol_bslfiber", "Found BSL Device"), 0);
        // Done once per acquisition, so a card that was lost and found again also goes back to the
        // rest position and gets its permanent red light back.
        const BslSettings& s = m_settings;
        m_card->goto_xy(s.redDotRestX, s.redDotRestY);
        if (s.redLightAlways && s.redLightBit >= 0)
            WriteOutputBit(true, s.redLightBit, s.redLightHigh);
    }
    return true;
}

// Gives the card up but keeps the library initialised. Removing the cards from the library's list
// matters because OpenCard searches only when that list is empty. The pause blocks the calling
// thread for 200 ms.
void Protocol_BSLFiber::ReleaseCard()
{
    m_card->release_card(0);
    const qint32 cards = m_card->count_cards();
    for (qint32 i = 0; i < cards; ++i)
        m_card->remove_card(i);
    QThread::msleep(200);
    m_cardHeld = false;
}

// True when the card is held and has just answered a status request. This is more than a query: it
// may acquire the card, which reports a message and moves the mirrors. An error that does not mean
// a lost card returns false but keeps the card.
bool Protocol_BSLFiber::CheckCard()
{
    if (!OpenCard())
        return false;
    quint32 word = 0, position = 0;
    const qint32 result = m_card->get_status(word, position);
    if (result != 0)
    {
        if (IsBslCardLost(result))
            ReleaseCard();
        return false;
    }
    // The first non-zero base is kept for the life of the object; while it is 0, each call tries
    // again.
    if (m_listBase == 0)
        m_listBase = ListBaseOf(word);
    return m_libraryInitialised && m_cardHeld;
}

// Combines the two status words of the card. On failure both results are false, so callers that go
// by the flags alone see neither a finished nor a paused list.
bool Protocol_BSLFiber::QueryListState(bool& finished, bool& paused)
{
    finished = false;
    paused = false;
    if (!CheckCard())
        return false;
    quint32 word = 0;
    qint32 result = m_card->read_status(word);
    if (result != 0)
    {
        if (IsBslCardLost(result))
            ReleaseCard();
        return false;
    }
    quint32 word2 = 0, position = 0;
    result = m_card->get_status(word2, position);
    if (IsBslCardLost(result))
    {
        // Forgotten without a release: the card is gone.
        m_libraryInitialised = false;
        m_cardHeld = false;
        return false;
    }
    if (result != 0)
        return false;
    // A card that answers without its ready bit is treated like a lost one and has to be acquired
    // again.
    if (!(word2 & kCardReady))
    {
        ReleaseCard();
        return false;
    }
    paused = (word & kPaused) != 0;
    // The list must be idle, marked done, and no job may be active; the last test keeps a gap
    // between two lists of a job from counting as its end. For example, word 0x0010 with word2
    // 0x0002 gives paused but not finished.
    finished = !(word & kListBusy) && (word2 & kListDone) && !JobActive();
    return true;
}

// An active job counts as busy without asking the card. Errors count as not busy, which lets
// WaitWhileBusy end when the card stops answering.
bool Protocol_BSLFiber::IsBusy()
{
    if (JobActive())
        return true;
    if (!OpenCard())
        return false;
    quint32 word = 0;
    qint32 result = m_card->read_status(word);
    if (result != 0)
    {
        if (IsBslCardLost(result))
            ReleaseCard();
        return false;
    }
    if (word & (kListBusy | kListActive | kListMore))
        return true;
    quint32 word2 = 0, position = 0;
    result = m_card->get_status(word2, position);
    if (result != 0)
    {
        if (IsBslCardLost(result))
            ReleaseCard();
        return false;
    }
    // With no list flag set, the done bit decides: word2 0x0002 is busy, 0x0003 is idle.
    if (word2 & kCardReady)
        return !(word2 & kListDone);
    ReleaseCard();
    return false;
}

bool Protocol_BSLFiber::IsReady()
{
    qDebug() << "canSend check";
    bool finished = false, paused = false;
    return QueryListState(finished, paused) && !finished && JobActive();
}

bool Protocol_BSLFiber::IsPaused()
{
    bool finished = false, paused = false;
    return QueryListState(finished, paused) && paused;
}

bool Protocol_BSLFiber::Pause()
{
    bool finished = false, paused = false;
    // A list that is already paused returns false, so true means that this call paused it.
    if (!JobActive() || !QueryListState(finished, paused) || paused)
        return false;
    m_card->pause_list();
    return true;
}

bool Protocol_BSLFiber::Resume()
{
    if (!CheckCard() || !JobActive())
        return false;
    m_card->restart_list();
    return true;
}

bool Protocol_BSLFiber::Stop()
{
    if (!CheckCard() || !JobActive())
        return false;
    // The result is ignored on purpose: if the query fails, paused stays false and the stop is
    // still sent. A paused list is restarted first, so stop_execution acts on a running one.
    bool finished = false, paused = false;
    QueryListState(finished, paused);
    if (paused)
        m_card->restart_list();
    m_card->stop_execution();
    return true;
}

float Protocol_BSLFiber::GetJobProgress()
{
    // A negative value means that no job is running, which keeps it apart from a progress of 0.
    if (!m_thread || m_thread->state != Protocol_BSLFiber_Thread::State_Running)
        return -1.0f;
    return m_thread->progress;
}

float Protocol_BSLFiber::GetJobElapsed()
{
    if (!JobActive())
        return -1.0f;
    // The start time must come from the same clock as m_clock. A difference of 2500 ms gives 2.5.
    return float(double(m_clock() - m_thread->jobStartMs) / 1000.0);
}

// --- Laser and head set-up

void Protocol_BSLFiber::SetupLaser(bool laserControl, bool modeFlag)
{
    // Correction, laser mode and speeds are left alone while a job is active, as changing them
    // would alter a mark in progress.
    if (JobActive() || !CheckCard())
        return;
    const BslSettings& s = m_settings;
    const double field = device && device->width > 0.0f ? double(device->width) : double(m_fieldSize);
    qint32 result =
        m_card->set_scanahead_params(field, !s.galvo1IsX, s.galvo1Sign == -1.0f, s.galvo2Sign == -1.0f,
                                     s.fieldAngle, s.fieldOffsetX, s.fieldOffsetY);
    BslTrace("lcs_set_scanahead_params(", field, ",", !s.galvo1IsX, ",", s.galvo1Sign, ",", s.galvo2Sign, ",",
             s.fieldAngle, ",", s.fieldOffsetX, ",", s.fieldOffsetY, ");");
    BslTrace("// set_scanahead_params::ret: ", result);

    // Settings are stored per galvo, but the correction call takes them per axis, so they are
    // swapped when galvo 1 drives Y. With galvo1IsX false and a galvo2Scale of 0.98, scaleX is
    // 0.98 and is passed as 98 percent.
    const bool xIs1 = s.galvo1IsX;
    const float scaleX = xIs1 ? s.galvo1Scale : s.galvo2Scale;
    const float scaleY = xIs1 ? s.galvo2Scale : s.galvo1Scale;
    const float bulgeX = xIs1 ? s.galvo1Bulge : s.galvo2Bulge;
    const float bulgeY = xIs1 ? s.galvo2Bulge : s.galvo1Bulge;
    const float skewX = xIs1 ? s.galvo1Skew : s.galvo2Skew;
    const float skewY = xIs1 ? s.galvo2Skew : s.galvo1Skew;
    const float trapX = xIs1 ? s.galvo1Trapezoid : s.galvo2Trapezoid;
    const float trapY = xIs1 ? s.galvo2Trapezoid : s.galvo1Trapezoid;

    m_correctionLoaded = false;
    if (!s.correctionFile.isEmpty())
    {
        m_correctionLoaded = m_card->load_correction_file(s.correctionFile.toLocal8Bit(), true) == 0;
        BslTrace("lcs_load_correction_file(", s.correctionFile, ", true );");
    }
    // The manual factors are the fallback, used when no correction file is named or when it fails
    // to load.
    if (!m_correctionLoaded)
    {
        result = m_card->set_manual_correction_params(double(scaleX) * 100.0, double(scaleY) * 100.0, bulgeX,
                                                      bulgeY, skewX, skewY, trapX, trapY);
        BslTrace("lcs_set_manual_correction_params(", double(scaleX) * 100.0, ",", double(scaleY) * 100.0,
                 ",", bulgeX, ",", bulgeY, ",", skewX, ",", skewY, ",", trapX, ",", trapY, ");");
        BslTrace("// set_manual_correction_params::ret: ", result);
    }

    result = m_card->set_laser_control(laserControl);
    BslTrace("lcs_set_laser_control(", laserControl, ");");
    BslTrace("// set_laser_control::ret: ", result);

    // Read from the device again so that a type changed since LoadSettings counts; a missing key
    // keeps the loaded value.
    qint32 type = s.laserType;
    qint32 fiber = s.fiberType;
    if (device)
    {
        ReadDeviceSetting(*device, "Laser_Type", type);
        ReadDeviceSetting(*device, "Laser_FiberType", fiber);
    }
    // Mode 2 covers plain fiber, SPI and any unknown type. Only CO2, the two MOPA sources and UV
    // replace it.
    qint32 mode = 2;
    const char* opening = "lcs_set_laser_mode(LCS_FIBER,";
    if (type == Galvo::Laser_CO2)
    {
        mode = 0;
        opening = "lcs_set_laser_mode(LCS_CO2,";
    }
    else if (type == Galvo::Laser_Fiber && (fiber == Galvo::Fiber_JPT || fiber == Galvo::Fiber_IPG_YLPM))
    {
        mode = 3;
        opening = "lcs_set_laser_mode(LCS_MOPA,";
    }
    else if (type == Galvo::Laser_UV)
    {
        mode = 4;
        opening = "lcs_set_laser_mode(LCS_UV,";
    }
    m_card->set_laser_mode(mode, modeFlag);
    BslTrace(opening, modeFlag, ");");

    // Both speeds start at the default jump speed; StartGalvoFrameLoop sets its own in the list it
    // sends.
    m_card->set_jump_speed(s.defaultJumpSpeed);
    BslTrace("lcs_set_jump_speed(", s.defaultJumpSpeed, ");");
    m_card->set_mark_speed(s.defaultJumpSpeed);
    BslTrace("lcs_set_mark_speed(", s.defaultJumpSpeed, ");");
    m_card->home_position(0.0, 0.0);
    BslTrace("lcs_home_position(0.f, 0.f);");
}

// --- Outputs and inputs

void Protocol_BSLFiber::TraceOutput(const char* call, quint16 value, quint16 mask) const
{
    if (!DebugLogEnabled)
        return;
    qDebug().noquote() << QStringLiteral("%1( 0x%2, 0x%3 );")
                              .arg(QLatin1StringView(call))
                              .arg(value, 0, 16)
                              .arg(mask, 0, 16);
}

namespace
{
// Value and mask of one output bit; false for an unwired bit (negative, or
// beyond the 16-bit port word).
bool OutputBitWord(bool on, qint32 bit, bool activeHigh, quint16& value, quint16& mask)
{
    if (bit < 0 || bit > 15)
        return false;
    // The mask names the one bit to change and the value gives its level. Bit 3 active low gives
    // mask 0x0008 with value 0 to switch on, and value 0x0008 to switch off.
    mask = quint16(1u << bit);
    const bool level = activeHigh ? on : !on;
    value = level ? mask : 0;
    return true;
}
} // namespace

void Protocol_BSLFiber::WriteOutputBit(bool on, qint32 bit, bool activeHigh)
{
    quint16 value = 0, mask = 0;
    if (!OutputBitWord(on, bit, activeHigh, value, mask))
        return;
    m_card->write_io_port_mask(value, mask);
    TraceOutput("lcs_write_io_port_mask", value, mask);
}

// Queues the change in the open list, so it happens in order with the moves around it, unlike
// WriteOutputBit, which acts at once.
void Protocol_BSLFiber::ListWriteOutputBit(bool on, qint32 bit, bool activeHigh)
{
    quint16 value = 0, mask = 0;
    if (!OutputBitWord(on, bit, activeHigh, value, mask))
        return;
    m_card->write_io_port_mask_list(value, mask);
    TraceOutput("lcs_write_io_port_mask_list", value, mask);
}

bool Protocol_BSLFiber::ReadInputBit(qint32 bit, bool activeHigh)
{
    // An unwired bit reads as inactive whatever its polarity; without this test an active-low
    // input left at -1 could appear active. The card is not opened here, so without one the result
    // is also false.
    if (!m_libraryInitialised || !m_cardHeld || bit < 0 || bit > 127)
        return false;
    // Bit numbers wrap at 32: 35 reads bit 3 of the port word.
    const bool value = (m_card->read_io_port() >> (bit % 32)) & 1u;
    return activeHigh ? value : !value;
}

quint16 Protocol_BSLFiber::GetInputWord()
{
    if (!m_libraryInitialised || !m_cardHeld)
        return 0;
    return quint16(m_card->read_io_port() & 0xFFFF);
}

// This and the three calls below return the live level. Nothing is latched or cleared, so an input
// that is held reports true on each call.
bool Protocol_BSLFiber::TakeExternalFrame()
{
    return ReadInputBit(m_settings.startFrameBit, m_settings.startFrameHigh);
}

bool Protocol_BSLFiber::TakeExternalStart()
{
    return ReadInputBit(m_settings.startMarkBit, m_settings.startMarkHigh);
}

bool Protocol_BSLFiber::TakeExternalStop()
{
    return ReadInputBit(m_settings.stopMarkBit, m_settings.stopMarkHigh);
}

bool Protocol_BSLFiber::TakeDoorOpen()
{
    return ReadInputBit(m_settings.doorBit, m_settings.doorHigh);
}

bool Protocol_BSLFiber::IsDoorOpen()
{
    return m_settings.doorBit >= 0 && ReadInputBit(m_settings.doorBit, m_settings.doorHigh);
}

void Protocol_BSLFiber::SetFocusLight(bool on)
{
    if (CheckCard())
        WriteOutputBit(on, m_settings.focusLightBit, m_settings.focusLightHigh);
}

void Protocol_BSLFiber::FinishJobOutputs()
{
    const BslSettings s = SettingsSnapshot();
    // Busy goes off before ready comes on, so outside equipment does not see both active together.
    WriteOutputBit(false, s.busyBit, s.busyHigh);
    WriteOutputBit(true, s.readyBit, s.readyHigh);
    if (s.doneBit >= 0)
    {
        WriteOutputBit(true, s.doneBit, s.doneHigh);
        // The done pulse blocks the caller for its whole length, 50 ms by default. With a duration
        // of 0 the output goes on and straight off again.
        if (s.doneMarkDuration > 0)
            QThread::msleep(ulong(s.doneMarkDuration));
        WriteOutputBit(false, s.doneBit, s.doneHigh);
    }
}

// --- External axes

bool Protocol_BSLFiber::MoveExternalAxis(qint32 axis, float minSpeed, float maxSpeed, float accelTime,
                                         qint32 targetSteps, bool relative)
{
    // Positions are kept for axes 0 and 1 only.
    if (axis != 0 && axis != 1)
        return false;
    if (!CheckCard() || !m_thread || JobActive())
        return false;
    // The driver keeps its own step count, since the card is not asked for a position. From 500,
    // an absolute target of 200 gives a move of -300, sent as distance 300 with the reverse flag
    // set; a relative 200 would end at 700.
    double& position = m_axisPosition[axis];
    double move = 0.0;
    if (relative)
    {
        move = targetSteps;
        position += targetSteps;
    }
    else
    {
        move = double(targetSteps) - position;
        position = targetSteps;
    }
    // A NaN or infinite time becomes 0 and the rest is limited to the 16-bit range, because
    // converting an out-of-range float is undefined.
    const quint16 accel =
        quint16(std::isfinite(accelTime) ? qBound(0.0f, std::round(accelTime), 65535.0f) : 0.0f);
    m_card->set_start_list(1);
    m_card->set_axis_move(axis, std::fabs(move), move < 0.0, maxSpeed, minSpeed, accel);
    BslTrace("lcs_set_axis_move(", axis, ",", std::fabs(move), ",", move < 0.0, ",", maxSpeed, ",", minSpeed,
             ",", accel, ");");
    m_card->set_end_of_list();
    m_card->execute_list(1);
    return true;
}

bool Protocol_BSLFiber::ReadExternalAxisPosition(qint32 axis, qint32 /*waitMs*/, qint32& position)
{
    if ((axis != 0 && axis != 1) || !CheckCard())
        return false;
    // Reports the step count kept by MoveExternalAxis. It is clamped before the conversion, as
    // relative moves can add up beyond 32 bits.
    position = qint32(std::trunc(qBound(-2147483648.0, m_axisPosition[axis], 2147483647.0)));
    return true;
}

bool Protocol_BSLFiber::IsAxisBusy()
{
    if (!OpenCard())
        return false;
    quint32 a = 0, b = 0, c = 0;
    const qint32 result = m_card->get_axis_status(a, b, c);
    // Bit 0 of the first word is set when the axis is at rest, so the answer is its inverse.
    if (result == 0)
        return !(a & 1u);
    if (IsBslCardLost(result))
        ReleaseCard();
    return false;
}

// --- Framing

void Protocol_BSLFiber::WaitWhileBusy(qint32 pollMs)
{
    // The wait is bounded: once frameWaitTimeoutMs has passed, the list is stopped and the caller
    // goes on instead of hanging.
    QElapsedTimer timer;
    timer.start();
    while (IsBusy())
    {
        if (timer.elapsed() >= frameWaitTimeoutMs)
        {
            qDebug() << "BSL card still busy after framing; list stopped";
            m_card->stop_execution();
            return;
        }
        QThread::msleep(ulong(pollMs));
    }
}

bool Protocol_BSLFiber::Frame(const QList<Point2>& points, const JobOptions& /*options*/, float /*speed*/,
                              float /*power*/, bool /*fire*/, bool /*restore*/)
{
    // Speed, power and the other options are ignored; the outline is drawn at a fixed 4000 with
    // the red light on. The call blocks for at least two seconds.
    if (!CheckCard() || JobActive())
        return false;
    const BslSettings& s = m_settings;
    qint32 result = m_card->set_laser_control(true);
    qDebug() << "setlasercontrol::ret: " << result;
    result = m_card->set_laser_mode(2, true);
    qDebug() << "setlasermode::ret: " << result;

    m_card->set_start_list(1);
    ListWriteOutputBit(true, s.redLightBit, s.redLightHigh);
    m_card->set_delay_mode(false, 0, 0, 10.0);
    m_card->set_scanner_delays(0, 0);
    m_card->set_laser_delays(0, 0);
    m_card->set_jump_speed(4000.0);
    m_card->set_mark_speed(4000.0);

    // Points are measured from the field corner and the card counts from the centre: in a field
    // 100 wide, x = 10 becomes -40.
    const double halfW = (device ? device->width : m_fieldSize) / 2.0;
    const double halfH = (device ? device->height : m_fieldSize) / 2.0;
    const qint64 start = m_clock();
    do
    {
        for (qsizetype i = 0; i < points.size(); ++i)
        {
            const double x = points[i].x - halfW;
            const double y = points[i].y - halfH;
            if (i == 0)
            {
                m_card->jump_abs(x, y);
                BslTrace("lcs_jump_abs(", x, ",", y, ");");
            }
            else
            {
                m_card->mark_abs(x, y);
                BslTrace("lcs_mark_abs(", x, ",", y, ");");
            }
        }
        // Each pass closes and runs the list it filled and then opens the next. One list is
        // therefore always open after the loop, and the lines below use it to switch the red light
        // off.
        m_card->set_end_of_list();
        m_card->execute_list(1);
        m_card->set_start_list(1);
    } while (m_clock() - start < 2000);

    ListWriteOutputBit(false, s.redLightBit, s.redLightHigh);
    m_card->set_end_of_list();
    m_card->execute_list(1);
    // Laser control is withdrawn only after the queued lists have ended.
    WaitWhileBusy(20);
    result = m_card->set_laser_control(false);
    qDebug() << "setlasercontrol::ret: " << result;
    return true;
}

void Protocol_BSLFiber::SetFramePoints(const QList<Point2>& points, const Point2& offset)
{
    // Must come before the assignment, because StopGalvoFrameLoop clears the stored points and
    // would discard the new ones.
    if (m_frameLoopOn)
        StopGalvoFrameLoop();
    m_framePoints = points;
    const float w = device ? device->width : m_fieldSize;
    const float h = device ? device->height : m_fieldSize;
    // Moves the corner origin to the field centre and adds both offsets: with width 100, red dot
    // offset 1 and offset.x 5, the origin is 1 - 50 + 5 = -44.
    m_frameOrigin = Point2(m_settings.redDotOffsetX - w / 2.0f + offset.x,
                           m_settings.redDotOffsetY - h / 2.0f + offset.y);
}

void Protocol_BSLFiber::ClearFramePoints()
{
    if (!CheckCard() || JobActive())
        return;
    const float w = device ? device->width : m_fieldSize;
    const float h = device ? device->height : m_fieldSize;
    // The origin falls back to the red dot offset alone, without the offset given to
    // SetFramePoints.
    m_frameOrigin = Point2(m_settings.redDotOffsetX - w / 2.0f, m_settings.redDotOffsetY - h / 2.0f);
    m_framePoints.clear();
    m_frameLoopOn = false;
}

void Protocol_BSLFiber::StartGalvoFrameLoop()
{
    if (!CheckCard() || m_framePoints.isEmpty() || m_frameLoopOn)
        return;
    const BslSettings& s = m_settings;
    // The busy and ready levels set here are reversed by StopGalvoFrameLoop, so each start needs
    // its stop.
    WriteOutputBit(true, s.busyBit, s.busyHigh);
    WriteOutputBit(false, s.readyBit, s.readyHigh);
    SetupLaser(true, true);
    WriteOutputBit(true, s.redLightBit, s.redLightHigh);

    m_card->set_start_list(1);
    BslTrace("lcs_set_start_list(1);");
    // The list is sent once as a loop, so the outline is repeated without further calls until
    // quit_loop.
    m_card->start_loop();
    BslTrace("lcs_start_loop();");
    m_card->auto_change();
    BslTrace("lcs_auto_change();");
    m_card->set_jump_speed(s.frameSpeed);
    BslTrace("lcs_set_jump_speed(", s.frameSpeed, ");");
    m_card->set_mark_speed(s.frameSpeed);
    BslTrace("lcs_set_mark_speed(", s.frameSpeed, ");");

    const bool blanking = s.redLightBlanking && s.redLightBit >= 0;
    const double ox = m_frameOrigin.x;
    const double oy = m_frameOrigin.y;
    for (const Point2& p : m_framePoints)
    {
        // A negative x marks a point to jump to without drawing; both of its coordinates are
        // stored negated, and subtracting them restores the place. With an origin of -50 and scale
        // 1, x = -30 jumps to -20, the same place that x = 30 is drawn to.
        if (p.x < 0.0f)
        {
            const double x = (ox - p.x) * s.redDotScaleX;
            const double y = (oy - p.y) * s.redDotScaleY;
            // The first delay lets the previous stroke finish before the light goes off, the
            // second lets the mirrors settle before it returns. qMax keeps a negative setting from
            // wrapping to a huge unsigned delay.
            if (blanking)
            {
                m_card->long_delay(quint32(qMax(0, s.redLightJumpDelay)));
                ListWriteOutputBit(false, s.redLightBit, s.redLightHigh);
            }
            m_card->jump_abs(x, y);
            BslTrace("lcs_jump_abs(", x, ",", y, ");");
            if (blanking)
            {
                m_card->long_delay(quint32(qMax(0, s.redLightJumpDelay)));
                ListWriteOutputBit(true, s.redLightBit, s.redLightHigh);
            }
        }
        else
        {
            const double x = (p.x + ox) * s.redDotScaleX;
            const double y = (p.y + oy) * s.redDotScaleY;
            m_card->mark_abs(x, y);
            BslTrace("lcs_mark_abs(", x, ",", y, ");");
        }
    }
    m_card->set_end_of_list();
    BslTrace("lcs_set_end_of_list();");
    m_card->execute_list(1);
    BslTrace("lcs_execute_list(1);");
    m_frameLoopOn = true;
}

void Protocol_BSLFiber::StopGalvoFrameLoop()
{
    // Reset before the card check, so that the loop also counts as ended when the card is gone and
    // a new one can be started later.
    m_frameLoopOn = false;
    m_framePoints.clear();
    if (!CheckCard())
        return;
    const BslSettings& s = m_settings;
    // The order matters: the loop is ended and the list stopped, and only when the card is idle
    // does the mirror go to its rest position and laser control get switched off.
    m_card->quit_loop();
    BslTrace("lcs_quit_loop();");
    m_card->stop_execution();
    BslTrace("lcs_stop_execution();");
    QThread::msleep(10);
    WaitWhileBusy(10);
    m_card->goto_xy(s.redDotRestX, s.redDotRestY);
    BslTrace("lcs_goto_xy(", s.redDotRestX, ",", s.redDotRestY, ");");
    QThread::msleep(10);
    m_card->set_laser_control(false);
    BslTrace("lcs_set_laser_control(false);");
    // With the permanent red light enabled the output stays on after framing; otherwise it is
    // switched off here.
    WriteOutputBit(s.redLightAlways, s.redLightBit, s.redLightHigh);
    WriteOutputBit(false, s.busyBit, s.busyHigh);
    WriteOutputBit(true, s.readyBit, s.readyHigh);
}

// --- Registration

Protocol* BSLDescriptor::Create()
{
    return new Protocol_BSLFiber;
}

bool BSLDescriptor::Register()
{
    // The name is the key under which the factory is looked up. Creating a driver does not yet
    // load the card library; Init does that.
    return ProtocolDescriptor::SetFactory(QStringLiteral("BSLFiber"), &BSLDescriptor::Create);
}
