#pragma once

#include "laser/galvo/BslCardApi.h"

#include <QLibrary>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

// The process-wide binding of the BSL card library: the module and one
// entry per function name. The library is only ever loaded from an
// absolute path, so the system's library search order cannot bring in a
// planted file of the same name.
class BSLCardLibrary : public BslCardApi
{
public:
    static constexpr const char* FileName = "lcs2dllx64.DLL";

    static BSLCardLibrary& Instance();

    // Where the library is loaded from: the path set with SetLibraryPath,
    // else the environment variable KW_BSL_LIBRARY when it holds an
    // absolute path, else FileName in the program's folder.
    static QString LibraryPath();
    // An absolute path, or empty to go back to the rule above.
    static void SetLibraryPath(const QString& path);

    qint32 Load() override;
    void Unload() override;
    bool IsLoaded() const override;
    // Whether the loaded library exports the function.
    bool Has(const char* name) const;
    // The functions the loaded library lacks.
    QStringList MissingFunctions() const;

    qint32 init_dll() override;
    void free_dll() override;
    qint32 count_cards() override;
    qint32 search_cards() override;
    void assign_card(qint32 card, qint32 index) override;
    void remove_card(qint32 card) override;
    qint32 acquire_card(qint32 card) override;
    void release_card(qint32 card) override;
    void select_card(qint32 card) override;
    qint32 get_status(quint32& status, quint32& listPosition) override;
    qint32 read_status(quint32& status) override;
    qint32 get_input_pointer() override;
    quint32 read_io_port() override;
    qint32 get_axis_status(quint32& status, quint32& b, quint32& c) override;
    void set_start_list(qint32 list) override;
    void set_end_of_list() override;
    void execute_list(qint32 list) override;
    void start_loop() override;
    void auto_change() override;
    void quit_loop() override;
    void pause_list() override;
    void restart_list() override;
    void stop_execution() override;
    void jump_abs(double x, double y) override;
    void mark_abs(double x, double y) override;
    void goto_xy(double x, double y) override;
    void home_position(double x, double y) override;
    void set_jump_speed(double speed) override;
    void set_mark_speed(double speed) override;
    void set_delay_mode(bool on, qint32 minJumpDelay, qint32 maxJumpDelay, double maxJumpDistance) override;
    void set_scanner_delays(qint32 end, qint32 polygon) override;
    void set_laser_delays(qint32 on, qint32 off) override;
    void long_delay(quint32 n) override;
    void set_axis_move(qint32 axis, double distance, bool negative, double maxSpeed, double minSpeed,
                       quint16 accelTime) override;
    qint32 set_laser_control(bool on) override;
    qint32 set_laser_mode(qint32 mode, bool flag) override;
    void enable_laser(qint32 n) override;
    void disable_laser(qint32 n) override;
    void laser_on_list(quint32 n) override;
    void set_laser_power(qint32 percent) override;
    void set_laser_pulses(double period, double width, quint16 value) override;
    void write_da_x_list(qint32 channel, qint32 value) override;
    void write_io_port_mask(quint16 value, quint16 mask) override;
    void write_io_port_mask_list(quint16 value, quint16 mask) override;
    qint32 load_correction_file(const QByteArray& path, bool flag) override;
    qint32 set_scanahead_params(double fieldSize, bool swapXY, bool invertX, bool invertY, double angle,
                                double offsetX, double offsetY) override;
    qint32 set_manual_correction_params(double scaleX, double scaleY, double bulgeX, double bulgeY,
                                        double skewX, double skewY, double trapezoidX,
                                        double trapezoidY) override;

    // The number of functions bound (checked against the list in the .cpp).
    static constexpr int FunctionCount = 47;

private:
    BSLCardLibrary() = default;
    QFunctionPointer EntryAt(int index) const;

    mutable QMutex m_lock; // guards loading against the two threads' calls
    std::unique_ptr<QLibrary> m_library;
    bool m_loaded = false;
    std::array<QFunctionPointer, FunctionCount> m_entries{};
};

// The binding's Load and Unload.
qint32 LoadBSLLibrary();
void UnloadBSLLibrary();
