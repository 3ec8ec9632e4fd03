#pragma once
#include "CoreGui/laser/Protocol.h"
