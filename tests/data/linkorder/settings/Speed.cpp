// Supplies a fixed speed of 7, with no input or state.
int SettingsSpeed()
{
    return 7;
}
