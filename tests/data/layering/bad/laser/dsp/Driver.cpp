#include "laser/galvo/Card.h"
