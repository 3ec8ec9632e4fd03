#pragma once

#include <QByteArray>
#include <QtGlobal>

// The calls the BSL driver makes into the card maker's library, one member
// per library function of the same name. The program's binding loads the
// library at run time (BSLCardLibrary); tests put a fake card in its place.
// Plain variants only: they act on the selected card. A function the
// library lacks is never called; its member then answers as a failure
// (-1, 0 or nothing).
class BslCardApi
{
public:
    virtual ~BslCardApi() = default;

    // 0 loaded, -1 the load failed, -2 already loaded (nothing done).
    virtual qint32 Load() = 0;
    virtual void Unload() = 0;
    virtual bool IsLoaded() const = 0;

    // --- Card
    // 0 or 0x240000: ready.
    virtual qint32 init_dll() = 0;
    virtual void free_dll() = 0;
    virtual qint32 count_cards() = 0;
    virtual qint32 search_cards() = 0;
    virtual void assign_card(qint32 card, qint32 index) = 0;
    virtual void remove_card(qint32 card) = 0;
    // 0: acquired.
    virtual qint32 acquire_card(qint32 card) = 0;
    virtual void release_card(qint32 card) = 0;
    virtual void select_card(qint32 card) = 0;

    // --- Status (0 or an error code)
    virtual qint32 get_status(quint32& status, quint32& listPosition) = 0;
    virtual qint32 read_status(quint32& status) = 0;
    // Entries written to the open list.
    virtual qint32 get_input_pointer() = 0;
    virtual quint32 read_io_port() = 0;
    virtual qint32 get_axis_status(quint32& status, quint32& b, quint32& c) = 0;

    // --- List control
    virtual void set_start_list(qint32 list) = 0;
    virtual void set_end_of_list() = 0;
    virtual void execute_list(qint32 list) = 0;
    virtual void start_loop() = 0;
    virtual void auto_change() = 0;
    virtual void quit_loop() = 0;
    virtual void pause_list() = 0;
    virtual void restart_list() = 0;
    virtual void stop_execution() = 0;

    // --- Motion (millimetres and millimetres per second)
    virtual void jump_abs(double x, double y) = 0;
    virtual void mark_abs(double x, double y) = 0;
    virtual void goto_xy(double x, double y) = 0;
    virtual void home_position(double x, double y) = 0;
    virtual void set_jump_speed(double speed) = 0;
    virtual void set_mark_speed(double speed) = 0;
    virtual void set_delay_mode(bool on, qint32 minJumpDelay, qint32 maxJumpDelay,
                                double maxJumpDistance) = 0;
    virtual void set_scanner_delays(qint32 end, qint32 polygon) = 0;
    virtual void set_laser_delays(qint32 on, qint32 off) = 0;
    virtual void long_delay(quint32 n) = 0;
    virtual void set_axis_move(qint32 axis, double distance, bool negative, double maxSpeed, double minSpeed,
                               quint16 accelTime) = 0;

    // --- Laser
    virtual qint32 set_laser_control(bool on) = 0;
    virtual qint32 set_laser_mode(qint32 mode, bool flag) = 0;
    virtual void enable_laser(qint32 n) = 0;
    virtual void disable_laser(qint32 n) = 0;
    virtual void laser_on_list(quint32 n) = 0;
    virtual void set_laser_power(qint32 percent) = 0;
    virtual void set_laser_pulses(double period, double width, quint16 value) = 0;
    virtual void write_da_x_list(qint32 channel, qint32 value) = 0;

    // --- Outputs
    virtual void write_io_port_mask(quint16 value, quint16 mask) = 0;
    virtual void write_io_port_mask_list(quint16 value, quint16 mask) = 0;

    // --- Correction (0: done)
    virtual qint32 load_correction_file(const QByteArray& path, bool flag) = 0;
    virtual qint32 set_scanahead_params(double fieldSize, bool swapXY, bool invertX, bool invertY,
                                        double angle, double offsetX, double offsetY) = 0;
    virtual qint32 set_manual_correction_params(double scaleX, double scaleY, double bulgeX, double bulgeY,
                                                double skewX, double skewY, double trapezoidX,
                                                double trapezoidY) = 0;
};

// Results of the status reads that mean the card is gone.
bool IsBslCardLost(qint32 code);
