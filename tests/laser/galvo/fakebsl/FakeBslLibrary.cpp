// A stand-in for the BSL card library: the card's C names over one
// FakeBslCard, which the tests reach through fake_bsl_card() and renew with
// fake_bsl_reset(). Built once whole and once without home_position and
// set_manual_correction_params (KW_FAKE_BSL_PARTIAL).

#include "laser/galvo/BslCardAbi.h"

#include "support/FakeBslCard.h"

#include <memory>

namespace
{
std::unique_ptr<FakeBslCard>& Holder()
{
    static std::unique_ptr<FakeBslCard> card = std::make_unique<FakeBslCard>();
    return card;
}

FakeBslCard& Card()
{
    return *Holder();
}
} // namespace

extern "C"
{
    void* fake_bsl_card(void)
    {
        return &Card();
    }
    // A fresh card: no calls, default scripts.
    void fake_bsl_reset(void)
    {
        Holder() = std::make_unique<FakeBslCard>();
    }

    int init_dll(void)
    {
        return Card().init_dll();
    }
    void free_dll(void)
    {
        Card().free_dll();
    }
    int count_cards(void)
    {
        return Card().count_cards();
    }
    int search_cards(void)
    {
        return Card().search_cards();
    }
    void assign_card(int card, int index)
    {
        Card().assign_card(card, index);
    }
    void remove_card(int card)
    {
        Card().remove_card(card);
    }
    int acquire_card(int card)
    {
        return Card().acquire_card(card);
    }
    void release_card(int card)
    {
        Card().release_card(card);
    }
    void select_card(int card)
    {
        Card().select_card(card);
    }
    int get_status(unsigned* status, unsigned* listPosition)
    {
        quint32 s = 0, p = 0;
        const int result = Card().get_status(s, p);
        *status = s;
        *listPosition = p;
        return result;
    }
    int read_status(unsigned* status)
    {
        quint32 s = 0;
        const int result = Card().read_status(s);
        *status = s;
        return result;
    }
    int get_input_pointer(void)
    {
        return Card().get_input_pointer();
    }
    unsigned read_io_port(void)
    {
        return Card().read_io_port();
    }
    int get_axis_status(unsigned* status, unsigned* b, unsigned* c)
    {
        quint32 s = 0, x = 0, y = 0;
        const int result = Card().get_axis_status(s, x, y);
        *status = s;
        *b = x;
        *c = y;
        return result;
    }
    void set_start_list(int list)
    {
        Card().set_start_list(list);
    }
    void set_end_of_list(void)
    {
        Card().set_end_of_list();
    }
    void execute_list(int list)
    {
        Card().execute_list(list);
    }
    void start_loop(void)
    {
        Card().start_loop();
    }
    void auto_change(void)
    {
        Card().auto_change();
    }
    void quit_loop(void)
    {
        Card().quit_loop();
    }
    void pause_list(void)
    {
        Card().pause_list();
    }
    void restart_list(void)
    {
        Card().restart_list();
    }
    void stop_execution(void)
    {
        Card().stop_execution();
    }
    void jump_abs(double x, double y)
    {
        Card().jump_abs(x, y);
    }
    void mark_abs(double x, double y)
    {
        Card().mark_abs(x, y);
    }
    void goto_xy(double x, double y)
    {
        Card().goto_xy(x, y);
    }
    void set_jump_speed(double speed)
    {
        Card().set_jump_speed(speed);
    }
    void set_mark_speed(double speed)
    {
        Card().set_mark_speed(speed);
    }
    void set_delay_mode(int on, int minJumpDelay, int maxJumpDelay, double maxJumpDistance)
    {
        Card().set_delay_mode(on != 0, minJumpDelay, maxJumpDelay, maxJumpDistance);
    }
    void set_scanner_delays(int end, int polygon)
    {
        Card().set_scanner_delays(end, polygon);
    }
    void set_laser_delays(int on, int off)
    {
        Card().set_laser_delays(on, off);
    }
    void long_delay(unsigned n)
    {
        Card().long_delay(n);
    }
    void set_axis_move(int axis, double distance, int negative, double maxSpeed, double minSpeed,
                       unsigned short accelTime)
    {
        Card().set_axis_move(axis, distance, negative != 0, maxSpeed, minSpeed, accelTime);
    }
    int set_laser_control(int on)
    {
        return Card().set_laser_control(on != 0);
    }
    int set_laser_mode(int mode, int flag)
    {
        return Card().set_laser_mode(mode, flag != 0);
    }
    void enable_laser(int n)
    {
        Card().enable_laser(n);
    }
    void disable_laser(int n)
    {
        Card().disable_laser(n);
    }
    void laser_on_list(unsigned n)
    {
        Card().laser_on_list(n);
    }
    void set_laser_power(int percent)
    {
        Card().set_laser_power(percent);
    }
    void set_laser_pulses(double period, double width, unsigned short value)
    {
        Card().set_laser_pulses(period, width, value);
    }
    void write_da_x_list(int channel, int value)
    {
        Card().write_da_x_list(channel, value);
    }
    void write_io_port_mask(unsigned short value, unsigned short mask)
    {
        Card().write_io_port_mask(value, mask);
    }
    void write_io_port_mask_list(unsigned short value, unsigned short mask)
    {
        Card().write_io_port_mask_list(value, mask);
    }
    int load_correction_file(const char* path, int flag)
    {
        return Card().load_correction_file(QByteArray(path), flag != 0);
    }
    int set_scanahead_params(double fieldSize, int swapXY, int invertX, int invertY, double angle, double offsetX,
                             double offsetY)
    {
        return Card().set_scanahead_params(fieldSize, swapXY != 0, invertX != 0, invertY != 0, angle, offsetX,
                                           offsetY);
    }

#ifndef KW_FAKE_BSL_PARTIAL
    void home_position(double x, double y)
    {
        Card().home_position(x, y);
    }
    int set_manual_correction_params(double scaleX, double scaleY, double bulgeX, double bulgeY, double skewX,
                                     double skewY, double trapezoidX, double trapezoidY)
    {
        return Card().set_manual_correction_params(scaleX, scaleY, bulgeX, bulgeY, skewX, skewY, trapezoidX,
                                                   trapezoidY);
    }
#endif
}
