#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

// Type ids of the fiducial markers; every other id is a zint symbology.
enum BarCodeMarkerType : qint32
{
    BarCodeType_AprilTag16h5 = 256,
    BarCodeType_AprilTag25h9 = 257,
    BarCodeType_AprilTag36h10 = 258,
    BarCodeType_AprilTag36h11 = 259,
    BarCodeType_ArUco7x7 = 262,
};

// One symbology option as the bar-code dialog shows it.
struct BarCodeOption
{
    enum Kind : qint32
    {
        Kind_None = 0,
        Kind_Scale = 1,  // a value chosen from `values`
        Kind_Switch = 2, // on means defaultValue, off means 0
    };

    bool enabled = false; // the type uses it; only then is it saved
    qint32 kind = Kind_None;
    QString label;
    QList<qint32> values;
    QStringList names; // display names of the first values, by index
    qint32 defaultValue = 0;
};

// One row of the type table.
struct BarCodeSettings
{
    qint32 type = 0;
    QString name;
    qint32 maxLength = 0;
    bool singleLine = false;
    std::array<BarCodeOption, 3> options; // Option_1 .. Option_3
    bool gs1Capable = false;
    bool textOption = false;
    qint32 markerDictionary = -1; // OpenCV predefined dictionary, -1 for zint
};

// Every integer from first to last, with `extra` in front when prepend.
QList<qint32> MakeIntRange(qint32 first, qint32 last, bool prepend = false, qint32 extra = 0);

// Fills the type table in its display order, one row per type.
void BuildBarCodeTypes(QMap<qint32, BarCodeSettings>& table);

// The process-wide table, built on first use and never changed after.
const QMap<qint32, BarCodeSettings>& BarCodeTypes();
// The row of a type, or a default row (options off, no marker dictionary).
BarCodeSettings FindBarCodeType(qint32 type);
// The types in the order the dialog lists them.
const QList<qint32>& BarCodeTypeOrder();
