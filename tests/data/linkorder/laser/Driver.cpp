int SettingsSpeed();

// The drivers stand beside the rooms: they may call any of them.
int DriverSpeed()
{
    return SettingsSpeed();
}
