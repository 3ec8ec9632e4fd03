#pragma once

// Registers the program's compiled-in resource bundle (themes, pictures,
// fonts, configuration files) with Qt's resource system. The bundle lives in
// a static library, so it exists only once someone registers it. Safe to
// call any number of times, from any thread.
void RegisterBuiltInResources();
