/*
 * Gives the card library's functions their C signatures, then lists the same names in an X macro,
 * so that code can stamp out one piece per function and take its type from the declaration. A new
 * function needs both its declaration and its macro line. Lookup at run time goes by name alone:
 * neither linker nor loader notices a wrong parameter type, and the call would then pass garbage.
 * BslCardApi offers the same calls with Qt types, bool for the flags and references for the output
 * pointers.
 */
#pragma once

// The C functions the BSL card library exports, as this program calls them:
// integers are 32-bit, flags are integers (0 or 1), coordinates, distances
// and speeds doubles, port words 16-bit. BSLCardLibrary resolves these names
// at run time; nothing links against them.
extern "C"
{
    // Nonzero does not always mean failure: BslCardApi counts 0x240000 as ready besides 0, so a
    // plain test against 0 would turn a usable library away.
    int init_dll(void);
    void free_dll(void);
    int count_cards(void);
    int search_cards(void);
    void assign_card(int card, int index);
    void remove_card(int card);
    // 0 means acquired, so the result reads the opposite way to a boolean.
    int acquire_card(int card);
    void release_card(int card);
    // The calls below carry no card number. They act on the card selected last, so with several
    // cards the selection has to come before them.
    void select_card(int card);

    // Both outputs come back through pointers, and the return value is 0 or an error code. Test
    // the code before using the outputs; IsBslCardLost tells which codes mean that the card is
    // gone.
    int get_status(unsigned* status, unsigned* listPosition);
    int read_status(unsigned* status);
    // Despite the name this is a count, not an address: the number of entries written to the open
    // list.
    int get_input_pointer(void);
    // The port word is the whole result. There is no error code beside it, so a failed read cannot
    // be told from a real port state here.
    unsigned read_io_port(void);
    int get_axis_status(unsigned* status, unsigned* b, unsigned* c);

    void set_start_list(int list);
    // Takes no list number, unlike set_start_list and execute_list, so it can refer only to the
    // list opened last.
    void set_end_of_list(void);
    void execute_list(int list);
    void start_loop(void);
    void auto_change(void);
    void quit_loop(void);
    void pause_list(void);
    void restart_list(void);
    void stop_execution(void);

    // Positions are millimetres as doubles, not galvo steps, and the speeds below are millimetres
    // per second: 4000 means four metres per second.
    void jump_abs(double x, double y);
    void mark_abs(double x, double y);
    void goto_xy(double x, double y);
    void home_position(double x, double y);
    void set_jump_speed(double speed);
    void set_mark_speed(double speed);
    // The flag stays an int although BslCardApi takes a bool. The two differ in size, so declaring
    // bool here would no longer match the library's argument.
    void set_delay_mode(int on, int minJumpDelay, int maxJumpDelay, double maxJumpDistance);
    void set_scanner_delays(int end, int polygon);
    void set_laser_delays(int on, int off);
    void long_delay(unsigned n);
    // The acceleration time is 16 bits wide and a larger value wraps without an error: 70000 would
    // arrive as 4464.
    void set_axis_move(int axis, double distance, int negative, double maxSpeed, double minSpeed,
                       unsigned short accelTime);

    int set_laser_control(int on);
    int set_laser_mode(int mode, int flag);
    void enable_laser(int n);
    void disable_laser(int n);
    void laser_on_list(unsigned n);
    // Whole percent only. A fractional power loses its fraction on the way in, so 12.7 arrives as
    // 12.
    void set_laser_power(int percent);
    void set_laser_pulses(double period, double width, unsigned short value);
    void write_da_x_list(int channel, int value);

    // Value comes first, mask second. Both have the same type, so swapped arguments compile
    // without a word; the list variant below keeps the same order.
    void write_io_port_mask(unsigned short value, unsigned short mask);
    void write_io_port_mask_list(unsigned short value, unsigned short mask);

    // A zero-terminated byte string. The caller picks the encoding, as BslCardApi hands over a
    // QByteArray and not a QString, and the bytes must stay alive during the call.
    int load_correction_file(const char* path, int flag);
    int set_scanahead_params(double fieldSize, int swapXY, int invertX, int invertY, double angle,
                             double offsetX, double offsetY);
    // Eight doubles in a row, X before Y in each pair. The compiler cannot catch a swapped pair,
    // so check the order at the call.
    int set_manual_correction_params(double scaleX, double scaleY, double bulgeX, double bulgeY, double skewX,
                                     double skewY, double trapezoidX, double trapezoidY);
}

// Every name above, in that order.
#define KW_BSL_FUNCTIONS(X)                                                                                  \
    X(init_dll)                                                                                              \
    X(free_dll)                                                                                              \
    X(count_cards)                                                                                           \
    X(search_cards)                                                                                          \
    X(assign_card)                                                                                           \
    X(remove_card)                                                                                           \
    X(acquire_card)                                                                                          \
    X(release_card)                                                                                          \
    X(select_card)                                                                                           \
    X(get_status)                                                                                            \
    X(read_status)                                                                                           \
    X(get_input_pointer)                                                                                     \
    X(read_io_port)                                                                                          \
    X(get_axis_status)                                                                                       \
    X(set_start_list)                                                                                        \
    X(set_end_of_list)                                                                                       \
    X(execute_list)                                                                                          \
    X(start_loop)                                                                                            \
    X(auto_change)                                                                                           \
    X(quit_loop)                                                                                             \
    X(pause_list)                                                                                            \
    X(restart_list)                                                                                          \
    X(stop_execution)                                                                                        \
    X(jump_abs)                                                                                              \
    X(mark_abs)                                                                                              \
    X(goto_xy)                                                                                               \
    X(home_position)                                                                                         \
    X(set_jump_speed)                                                                                        \
    X(set_mark_speed)                                                                                        \
    X(set_delay_mode)                                                                                        \
    X(set_scanner_delays)                                                                                    \
    X(set_laser_delays)                                                                                      \
    X(long_delay)                                                                                            \
    X(set_axis_move)                                                                                         \
    X(set_laser_control)                                                                                     \
    X(set_laser_mode)                                                                                        \
    X(enable_laser)                                                                                          \
    X(disable_laser)                                                                                         \
    X(laser_on_list)                                                                                         \
    X(set_laser_power)                                                                                       \
    X(set_laser_pulses)                                                                                      \
    X(write_da_x_list)                                                                                       \
    X(write_io_port_mask)                                                                                    \
    X(write_io_port_mask_list)                                                                               \
    X(load_correction_file)                                                                                  \
    X(set_scanahead_params)                                                                                  \
    X(set_manual_correction_params)
