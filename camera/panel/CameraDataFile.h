#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

// Camera data files (".kwcm"): one JSON object holding copies of a device's
// camera settings under their own names.

// The fifteen keys, in the order a file holds them.
const QStringList& CameraDataKeys();

// Larger files are not camera data and are not read.
constexpr qint64 kCameraDataFileLimit = 1024 * 1024;

// The keys of `settings` that a file carries, as indented JSON in file
// order; `present` gets how many of the first three (the lens) were there.
QByteArray CameraDataJson(const QJsonObject& settings, int* lensKeys = nullptr);

// Copies the usable keys of a file's object into `settings` and gives the
// keys it left out because their values are not of their kind (a boolean;
// a finite number, above 0 for sizes and scales; matrices of 9 finite
// numbers, a distortion of 4 to 14, "backgroundAdjust" of 4).
QStringList MergeCameraData(const QJsonObject& file, QJsonObject& settings);
