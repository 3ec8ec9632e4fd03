#pragma once
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/document/Shape.h"
