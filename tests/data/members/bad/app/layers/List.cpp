/*
 * Defaults List's constructor out of line, so this source file holds its definition.
 */
#include "app/layers/List.h"

List::List() = default;
