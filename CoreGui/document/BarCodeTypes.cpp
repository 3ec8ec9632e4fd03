/*
 * Holds the list of supported symbol types and turns it into translated settings with the options
 * each type offers. The first call of BarCodeTypes builds a map by type number from the static
 * rows, with FillOptions adding the options, and later calls return the same map. Names and labels
 * are translated during that build, so a translator has to be installed before the first call to
 * have an effect. The display order is kept in a list of its own, because the map sorts by type
 * number.
 */
#include "CoreGui/document/BarCodeTypes.h"

#include <QCoreApplication>

#include <opencv2/aruco/dictionary.hpp>

namespace
{
constexpr const char* Context = "BarCodeShape";

// The comment is part of the lookup key in Qt, so it has to match the one in the translation file;
// null means none.
QString Tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate(Context, text, comment);
}

// Literals and plain numbers only, so the rows need no translator; translation happens when the
// map is built.
struct Row
{
    const char* name;
    const char* comment;
    // Must be unique among the rows, since a later insert with the same number would replace the
    // earlier entry.
    qint32 type;
    qint32 maxLength;
    bool singleLine;
    bool gs1;
    bool text;
    // A predefined OpenCV dictionary, or -1 for a type that zint encodes. BuildSymbolSvg chooses
    // the encoder by this value.
    qint32 dictionary;
};

// The types in display order. The marker "ArUco MIP 36h11" is missing: the
// OpenCV of this platform has no such predefined dictionary.
const Row Rows[] = {
    {"2 of 5", nullptr, 2, 80, true, false, true, -1},
    {"2 of 5 IATA", nullptr, 4, 45, true, false, true, -1},
    {"2 of 5 Industrial", nullptr, 7, 45, true, false, true, -1},
    {"Plessey", nullptr, 86, 65, true, false, true, -1},
    {"Code 39", "Code as in barcode", 9, 85, true, false, true, -1},
    {"VIN", "Code as in barcode", 73, 17, true, false, true, -1},
    {"Code 93", "Code as in barcode", 25, 85, true, false, true, -1},
    {"Code 128", "Code as in barcode", 20, 512, false, false, false, -1},
    {"Code 128 GS1", "Code as in barcode", 16, 512, false, false, true, -1},
    {"EAN", "Do not translate", 13, 18, true, false, true, -1},
    {"ISBN", "Do not translate", 69, 19, true, false, true, -1},
    {"UPC A", "Do not translate", 34, 17, true, false, true, -1},
    {"UPC E", "Do not translate", 37, 17, true, false, false, -1},
    {"CodaBar", "Do not translate", 18, 60, false, false, true, -1},
    {"PDF417", "Do not translate", 55, 1850, false, false, false, -1},
    {"PDF417 Compact", nullptr, 56, 1850, false, false, false, -1},
    {"PDF417 Micro", nullptr, 84, 1850, false, false, false, -1},
    {"DataMatrix", "Do not translate", 71, 2300, false, true, false, -1},
    {"QR Code", "Code as in barcode", 58, 4000, false, true, false, -1},
    {"QR Micro", "Do not translate", 97, 17, true, false, false, -1},
    {"QR Micro Rectangular", "Do not translate QR Micro", 145, 150, false, false, false, -1},
    {"Aztec", "Do not translate", 92, 3000, false, true, false, -1},
    {"Chinese Sensible Code", "Code as in barcode", 116, 2100, false, false, false, -1},
    {"Grid Matrix", nullptr, 142, 1750, false, false, false, -1},
    {"AprilTag 16h5", "AprilTag is a barcode type", BarCodeType_AprilTag16h5, 16, true, false, false,
     cv::aruco::DICT_APRILTAG_16h5},
    {"AprilTag 25h9", "AprilTag is a barcode type", BarCodeType_AprilTag25h9, 16, true, false, false,
     cv::aruco::DICT_APRILTAG_25h9},
    {"AprilTag 36h10", "AprilTag is a barcode type", BarCodeType_AprilTag36h10, 16, true, false, false,
     cv::aruco::DICT_APRILTAG_36h10},
    {"AprilTag 36h11", "AprilTag is a barcode type", BarCodeType_AprilTag36h11, 16, true, false, false,
     cv::aruco::DICT_APRILTAG_36h11},
    {"ArUco OpenCV 7x7", "ArUco is a barcode type, OpenCV is short for Open Computer Vision",
     BarCodeType_ArUco7x7, 16, true, false, false, cv::aruco::DICT_7X7_1000},
};

// The names may be fewer than the values: EAN passes none, and PDF417 passes only "Auto" for its
// nine values 0 to 8.
BarCodeOption ScaleOption(const QString& label, QList<qint32> values, QStringList names, qint32 defaultValue)
{
    BarCodeOption o;
    o.enabled = true;
    o.kind = BarCodeOption::Kind_Scale;
    o.label = label;
    o.values = std::move(values);
    o.names = std::move(names);
    o.defaultValue = defaultValue;
    return o;
}

// A count of 3 gives three levels and any other count gives four. Values start at 1, so the
// default 1 is "Low".
BarCodeOption ErrorLevels(qint32 count)
{
    const QString label = Tr("Error Correction Level");
    if (count == 3)
        return ScaleOption(label, MakeIntRange(1, 3), {Tr("Low"), Tr("Medium"), Tr("High")}, 1);
    return ScaleOption(label, MakeIntRange(1, 4), {Tr("Low"), Tr("Medium"), Tr("High"), Tr("Very High")}, 1);
}

// Index i here feeds Option_1 to Option_3 of the shape: options[0] is Option_1 and options[2] is
// Option_3. Types without a case keep the options of a new record. The type must be set before the
// call.
void FillOptions(BarCodeSettings& row)
{
    switch (row.type)
    {
    case 13: // EAN
    case 69: // ISBN
        row.options[1] = ScaleOption(Tr("Extra Data Spacing"), MakeIntRange(7, 12), {}, 7);
        break;
    case 34: // UPC A
    case 37: // UPC E
        row.options[1] = ScaleOption(Tr("Extra Data Spacing"), MakeIntRange(9, 12), {}, 9);
        break;
    case 55: // PDF417 and its variants
    case 56:
    case 84:
        row.options[0] =
            ScaleOption(Tr("Error Correction Level"), MakeIntRange(0, 8), {QStringLiteral("Auto")}, 0);
        break;
    case 71: // DataMatrix: the library's value that forces a square symbol
    {
        BarCodeOption o;
        o.enabled = true;
        o.kind = BarCodeOption::Kind_Switch;
        o.label = Tr("Force Square");
        o.values = {0, 100};
        // A new DataMatrix therefore starts out square; the other value, 0, leaves the shape to
        // the library.
        o.defaultValue = 100;
        row.options[2] = o;
        break;
    }
    case 58:  // QR Code
    case 92:  // Aztec
    case 116: // Chinese Sensible Code
        row.options[0] = ErrorLevels(4);
        break;
    case 97:  // QR Micro
    case 145: // QR Micro Rectangular
        row.options[0] = ErrorLevels(3);
        break;
    case 142: // Grid Matrix
        row.options[0] = ScaleOption(Tr("Error Correction Level"), MakeIntRange(1, 5),
                                     {Tr("10%"), Tr("20%"), Tr("30%"), Tr("40%"), Tr("50%")}, 1);
        break;
    default:
        break;
    }
}
} // namespace

// Both ends are included, and first > last adds nothing. The extra value goes in front whatever
// its size: 1 to 3 with extra 0 gives 0, 1, 2, 3.
QList<qint32> MakeIntRange(qint32 first, qint32 last, bool prepend, qint32 extra)
{
    QList<qint32> values;
    if (prepend)
        values.append(extra);
    // The counter has 64 bits because a 32-bit one could not pass a last value of 2147483647, and
    // the loop would not end properly.
    for (qint64 v = first; v <= last; ++v)
        values.append(qint32(v));
    return values;
}

// Adds to the given table without clearing it; entries with the same type number are replaced.
void BuildBarCodeTypes(QMap<qint32, BarCodeSettings>& table)
{
    for (const Row& r : Rows)
    {
        BarCodeSettings row;
        row.type = r.type;
        row.name = Tr(r.name, r.comment);
        row.maxLength = r.maxLength;
        row.singleLine = r.singleLine;
        row.gs1Capable = r.gs1;
        row.textOption = r.text;
        row.markerDictionary = r.dictionary;
        FillOptions(row);
        table.insert(row.type, row);
    }
}

// The local static is initialised once, even with several threads calling, and the reference stays
// valid until the program's static objects are destroyed.
const QMap<qint32, BarCodeSettings>& BarCodeTypes()
{
    static const QMap<qint32, BarCodeSettings> table = []
    {
        QMap<qint32, BarCodeSettings> t;
        BuildBarCodeTypes(t);
        return t;
    }();
    return table;
}

// Returns a copy, and a default record for an unknown type, so the caller has no missing entry to
// handle.
BarCodeSettings FindBarCodeType(qint32 type)
{
    return BarCodeTypes().value(type, BarCodeSettings());
}

// Lists the same type numbers as the map but in the order of the rows: it begins 2, 4, 7, 86,
// where the map would place 9 after 7.
const QList<qint32>& BarCodeTypeOrder()
{
    static const QList<qint32> order = []
    {
        QList<qint32> o;
        for (const Row& r : Rows)
            o.append(r.type);
        return o;
    }();
    return order;
}
