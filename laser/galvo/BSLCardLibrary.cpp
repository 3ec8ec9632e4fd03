/*
 * Loads the card library at run time and forwards each card call to the library function of the
 * same name. One macro list yields both the enum and the name table, so an enum value also indexes
 * the slots of m_entries. Load fills the slots, the members look theirs up through EntryAt, and
 * Unload empties them. A call without a loaded library, or to a function it lacks, answers a
 * fallback value or does nothing. The single instance and its lock are shared by the whole
 * process.
 */
#include "laser/galvo/BSLCardLibrary.h"

#include "laser/galvo/BslCardAbi.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace
{
// The order follows KW_BSL_FUNCTIONS, as kNames does. Fn_Count comes last and so equals the number
// of functions.
enum Function : int
{
#define KW_BSL_ENUM(name) Fn_##name,
    KW_BSL_FUNCTIONS(KW_BSL_ENUM)
#undef KW_BSL_ENUM
        Fn_Count
};
// The header gives the array size as a plain number, so a function added to the list without
// raising it stops the build here.
static_assert(Fn_Count == BSLCardLibrary::FunctionCount);

const char* const kNames[] = {
#define KW_BSL_NAME(name) #name,
    KW_BSL_FUNCTIONS(KW_BSL_NAME)
#undef KW_BSL_NAME
};

// Built on first use, so the path can be set even while other statics are being initialised. An
// empty string means none is set.
QString& ConfiguredPath()
{
    static QString path;
    return path;
}

// The codes the status reads give for a card that is gone.
constexpr qint32 kLostCodes[] = {1, 0x200001, 0x220003, 0x220004, 0x220008, 0x230004};
} // namespace

// Codes are compared whole, not as bits. The fallback -1 is not among them, so an unloaded library
// does not count as a lost card.
bool IsBslCardLost(qint32 code)
{
    for (qint32 lost : kLostCodes)
        if (code == lost)
            return true;
    return false;
}

// Built at the first call; the language guarantees a single construction even if two threads
// arrive together.
BSLCardLibrary& BSLCardLibrary::Instance()
{
    static BSLCardLibrary library;
    return library;
}

// Worked out anew on each call. A relative path in the environment is ignored, and the last case
// needs an existing QCoreApplication to know the program's folder.
QString BSLCardLibrary::LibraryPath()
{
    const QString configured = ConfiguredPath();
    if (!configured.isEmpty())
        return configured;
    const QString fromEnvironment = qEnvironmentVariable("KW_BSL_LIBRARY");
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(FileName));
}

// A relative path is not reported but clears the setting, just as an empty one does. A library
// already loaded stays in place; the new path counts from the next Load after an Unload.
void BSLCardLibrary::SetLibraryPath(const QString& path)
{
    ConfiguredPath() = path.isEmpty() || !QDir::isAbsolutePath(path) ? QString() : QDir::cleanPath(path);
}

// Returns 0 on success, -2 when a library is already loaded, and -1 when the file is absent or
// does not load. Missing functions are logged but do not make it fail.
qint32 BSLCardLibrary::Load()
{
    QMutexLocker lock(&m_lock);
    if (m_loaded)
        return -2;
    const QString path = LibraryPath();
    const QFileInfo info(path);
    // Only a file at an absolute path: a bare name would let the loader
    // search the system's folders.
    if (!info.isAbsolute() || !info.isFile())
    {
        qDebug() << "BSL card library not found:" << path;
        return -1;
    }
    // Kept local until the load has worked, so a failure leaves the members unchanged.
    auto library = std::make_unique<QLibrary>(info.absoluteFilePath());
    if (!library->load())
    {
        qDebug() << "BSL card library failed to load:" << library->errorString();
        return -1;
    }
    m_library = std::move(library);
    // Collected directly, because MissingFunctions goes through EntryAt, which would lock the
    // non-recursive m_lock a second time and hang.
    QStringList missing;
    for (int i = 0; i < FunctionCount; ++i)
    {
        m_entries[size_t(i)] = m_library->resolve(kNames[i]);
        if (!m_entries[size_t(i)])
            missing.append(QString::fromLatin1(kNames[i]));
    }
    if (!missing.isEmpty())
        qDebug() << "BSL card library lacks:" << missing.join(QLatin1Char(' '));
    m_loaded = true;
    return 0;
}

// The slots are emptied under the lock that EntryAt takes, so later lookups get null and use their
// fallbacks. With nothing loaded this only resets the state.
void BSLCardLibrary::Unload()
{
    QMutexLocker lock(&m_lock);
    m_entries.fill(nullptr);
    // Destroying a QLibrary does not unload its module, so that is done explicitly before the
    // reset.
    if (m_library)
        m_library->unload();
    m_library.reset();
    m_loaded = false;
}

bool BSLCardLibrary::IsLoaded() const
{
    QMutexLocker lock(&m_lock);
    return m_loaded;
}

// A name outside the bound list gives false even if the library exports it, and so does any name
// while nothing is loaded.
bool BSLCardLibrary::Has(const char* name) const
{
    for (int i = 0; i < FunctionCount; ++i)
        if (qstrcmp(kNames[i], name) == 0)
            return EntryAt(i) != nullptr;
    return false;
}

// With nothing loaded this lists all the bound functions.
QStringList BSLCardLibrary::MissingFunctions() const
{
    QStringList missing;
    for (int i = 0; i < FunctionCount; ++i)
        if (!EntryAt(i))
            missing.append(QString::fromLatin1(kNames[i]));
    return missing;
}

// The index is not checked: callers pass an Fn_ value or a counter below FunctionCount. The lock
// covers just the table read and is released before the pointer is used.
QFunctionPointer BSLCardLibrary::EntryAt(int index) const
{
    QMutexLocker lock(&m_lock);
    return m_entries[size_t(index)];
}

// Each member calls its entry when the library has it; else it answers
// `fallback` (or does nothing).
#define KW_BSL_CALL(name, fallback, ...)                                                                     \
    do                                                                                                       \
    {                                                                                                        \
        auto* entry = reinterpret_cast<decltype(&::name)>(EntryAt(Fn_##name));                               \
        if (!entry)                                                                                          \
            return fallback;                                                                                 \
        return entry(__VA_ARGS__);                                                                           \
    } while (false)

// The macro casts to the type of the global declaration, hence its `::`; inside this class the
// bare name would find the member instead.
qint32 BSLCardLibrary::init_dll()
{
    KW_BSL_CALL(init_dll, -1);
}
void BSLCardLibrary::free_dll()
{
    // The empty fallback turns the macro's early exit into a plain return, as a void member needs.
    KW_BSL_CALL(free_dll, );
}
// Falls back to 0 rather than -1, so a missing library reads as having no cards.
qint32 BSLCardLibrary::count_cards()
{
    KW_BSL_CALL(count_cards, 0);
}
qint32 BSLCardLibrary::search_cards()
{
    KW_BSL_CALL(search_cards, 0);
}
// Nothing tells the caller that the entry was missing; Has can answer that beforehand. The same
// holds for the other void members.
void BSLCardLibrary::assign_card(qint32 card, qint32 index)
{
    KW_BSL_CALL(assign_card, , card, index);
}
void BSLCardLibrary::remove_card(qint32 card)
{
    KW_BSL_CALL(remove_card, , card);
}
qint32 BSLCardLibrary::acquire_card(qint32 card)
{
    KW_BSL_CALL(acquire_card, -1, card);
}
void BSLCardLibrary::release_card(qint32 card)
{
    KW_BSL_CALL(release_card, , card);
}
void BSLCardLibrary::select_card(qint32 card)
{
    KW_BSL_CALL(select_card, , card);
}

// Written out because the values pass through locals. Without an entry both references keep their
// old values; with one they are overwritten whatever the result, so check it before using them.
qint32 BSLCardLibrary::get_status(quint32& status, quint32& listPosition)
{
    unsigned s = 0, p = 0;
    auto* entry = reinterpret_cast<decltype(&::get_status)>(EntryAt(Fn_get_status));
    if (!entry)
        return -1;
    const qint32 result = entry(&s, &p);
    status = s;
    listPosition = p;
    return result;
}
// The local starts at 0, so `status` becomes 0 if the library returns without writing it.
qint32 BSLCardLibrary::read_status(quint32& status)
{
    unsigned s = 0;
    auto* entry = reinterpret_cast<decltype(&::read_status)>(EntryAt(Fn_read_status));
    if (!entry)
        return -1;
    const qint32 result = entry(&s);
    status = s;
    return result;
}
qint32 BSLCardLibrary::get_input_pointer()
{
    KW_BSL_CALL(get_input_pointer, 0);
}
// The fallback 0 cannot be told from a port that reads 0.
quint32 BSLCardLibrary::read_io_port()
{
    KW_BSL_CALL(read_io_port, 0u);
}
// As in get_status, the three references are written whenever the entry exists.
qint32 BSLCardLibrary::get_axis_status(quint32& status, quint32& b, quint32& c)
{
    unsigned s = 0, x = 0, y = 0;
    auto* entry = reinterpret_cast<decltype(&::get_axis_status)>(EntryAt(Fn_get_axis_status));
    if (!entry)
        return -1;
    const qint32 result = entry(&s, &x, &y);
    status = s;
    b = x;
    c = y;
    return result;
}

void BSLCardLibrary::set_start_list(qint32 list)
{
    KW_BSL_CALL(set_start_list, , list);
}
void BSLCardLibrary::set_end_of_list()
{
    KW_BSL_CALL(set_end_of_list, );
}
void BSLCardLibrary::execute_list(qint32 list)
{
    KW_BSL_CALL(execute_list, , list);
}
void BSLCardLibrary::start_loop()
{
    KW_BSL_CALL(start_loop, );
}
void BSLCardLibrary::auto_change()
{
    KW_BSL_CALL(auto_change, );
}
void BSLCardLibrary::quit_loop()
{
    KW_BSL_CALL(quit_loop, );
}
void BSLCardLibrary::pause_list()
{
    KW_BSL_CALL(pause_list, );
}
void BSLCardLibrary::restart_list()
{
    KW_BSL_CALL(restart_list, );
}
void BSLCardLibrary::stop_execution()
{
    KW_BSL_CALL(stop_execution, );
}

void BSLCardLibrary::jump_abs(double x, double y)
{
    KW_BSL_CALL(jump_abs, , x, y);
}
void BSLCardLibrary::mark_abs(double x, double y)
{
    KW_BSL_CALL(mark_abs, , x, y);
}
void BSLCardLibrary::goto_xy(double x, double y)
{
    KW_BSL_CALL(goto_xy, , x, y);
}
void BSLCardLibrary::home_position(double x, double y)
{
    KW_BSL_CALL(home_position, , x, y);
}
void BSLCardLibrary::set_jump_speed(double speed)
{
    KW_BSL_CALL(set_jump_speed, , speed);
}
void BSLCardLibrary::set_mark_speed(double speed)
{
    KW_BSL_CALL(set_mark_speed, , speed);
}
// The flag crosses as 1 or 0, like the bool arguments of the members below.
void BSLCardLibrary::set_delay_mode(bool on, qint32 minJumpDelay, qint32 maxJumpDelay, double maxJumpDistance)
{
    KW_BSL_CALL(set_delay_mode, , on ? 1 : 0, minJumpDelay, maxJumpDelay, maxJumpDistance);
}
void BSLCardLibrary::set_scanner_delays(qint32 end, qint32 polygon)
{
    KW_BSL_CALL(set_scanner_delays, , end, polygon);
}
void BSLCardLibrary::set_laser_delays(qint32 on, qint32 off)
{
    KW_BSL_CALL(set_laser_delays, , on, off);
}
void BSLCardLibrary::long_delay(quint32 n)
{
    KW_BSL_CALL(long_delay, , n);
}
// `distance` is forwarded as given; its sign is not adjusted to `negative`.
void BSLCardLibrary::set_axis_move(qint32 axis, double distance, bool negative, double maxSpeed,
                                   double minSpeed, quint16 accelTime)
{
    KW_BSL_CALL(set_axis_move, , axis, distance, negative ? 1 : 0, maxSpeed, minSpeed, accelTime);
}

qint32 BSLCardLibrary::set_laser_control(bool on)
{
    KW_BSL_CALL(set_laser_control, -1, on ? 1 : 0);
}
qint32 BSLCardLibrary::set_laser_mode(qint32 mode, bool flag)
{
    KW_BSL_CALL(set_laser_mode, -1, mode, flag ? 1 : 0);
}
void BSLCardLibrary::enable_laser(qint32 n)
{
    KW_BSL_CALL(enable_laser, , n);
}
void BSLCardLibrary::disable_laser(qint32 n)
{
    KW_BSL_CALL(disable_laser, , n);
}
void BSLCardLibrary::laser_on_list(quint32 n)
{
    KW_BSL_CALL(laser_on_list, , n);
}
// No range check here: the percentage goes to the library as it is.
void BSLCardLibrary::set_laser_power(qint32 percent)
{
    KW_BSL_CALL(set_laser_power, , percent);
}
void BSLCardLibrary::set_laser_pulses(double period, double width, quint16 value)
{
    KW_BSL_CALL(set_laser_pulses, , period, width, value);
}
void BSLCardLibrary::write_da_x_list(qint32 channel, qint32 value)
{
    KW_BSL_CALL(write_da_x_list, , channel, value);
}
void BSLCardLibrary::write_io_port_mask(quint16 value, quint16 mask)
{
    KW_BSL_CALL(write_io_port_mask, , value, mask);
}
void BSLCardLibrary::write_io_port_mask_list(quint16 value, quint16 mask)
{
    KW_BSL_CALL(write_io_port_mask_list, , value, mask);
}

// The path is bytes, so the caller chooses the encoding. The pointer stays valid for the length of
// the call, and an empty array gives an empty string, not null.
qint32 BSLCardLibrary::load_correction_file(const QByteArray& path, bool flag)
{
    KW_BSL_CALL(load_correction_file, -1, path.constData(), flag ? 1 : 0);
}
qint32 BSLCardLibrary::set_scanahead_params(double fieldSize, bool swapXY, bool invertX, bool invertY,
                                            double angle, double offsetX, double offsetY)
{
    KW_BSL_CALL(set_scanahead_params, -1, fieldSize, swapXY ? 1 : 0, invertX ? 1 : 0, invertY ? 1 : 0, angle,
                offsetX, offsetY);
}
// With eight doubles in a row the compiler cannot notice a swapped pair, so keep the order in step
// with the library's declaration.
qint32 BSLCardLibrary::set_manual_correction_params(double scaleX, double scaleY, double bulgeX,
                                                    double bulgeY, double skewX, double skewY,
                                                    double trapezoidX, double trapezoidY)
{
    KW_BSL_CALL(set_manual_correction_params, -1, scaleX, scaleY, bulgeX, bulgeY, skewX, skewY, trapezoidX,
                trapezoidY);
}

#undef KW_BSL_CALL

// Passes on Load's codes; after -2 the earlier library is still the one in use.
qint32 LoadBSLLibrary()
{
    return BSLCardLibrary::Instance().Load();
}

// Card calls made after this answer their fallbacks until the next successful load.
void UnloadBSLLibrary()
{
    BSLCardLibrary::Instance().Unload();
}
