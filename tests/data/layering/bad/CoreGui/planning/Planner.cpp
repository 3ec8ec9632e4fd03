#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/laser/transport/Connection_Serial.h"
#include <QWidget>
