// Precompiled header for the larger libraries: Qt headers that nearly every file pulls in.
#pragma once
#ifdef __cplusplus
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include <cmath>
#include <algorithm>
#include <vector>
#endif
