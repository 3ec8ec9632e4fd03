#pragma once
#ifdef __cplusplus
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include <QtTest>
#include <cmath>
#include <vector>
#endif
