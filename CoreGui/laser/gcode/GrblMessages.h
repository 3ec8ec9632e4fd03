#pragma once

#include <QString>

// The user's explanation of a GRBL "error:N" and "ALARM:N" reply,
// translated; empty for a code without one.
QString GrblErrorText(int code);
QString GrblAlarmText(int code);
