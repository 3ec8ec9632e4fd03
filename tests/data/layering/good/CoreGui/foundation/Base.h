#pragma once
#include "CoreGui/foundation/Point2.h"
