#pragma once

#include "CoreGui/document/BarCodeTypes.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"

#include <QByteArray>
#include <QChar>
#include <QMap>
#include <QString>

#include <memory>

// Reads SVG text into a new shape (the group of the imported shapes, in
// millimetres, y up) that the caller owns, or null when it cannot be read.
// Parse errors go to the debug log, never to a message box.
using BarCodeSvgImporter = Shape* (*)(const QByteArray& svg);
// The SVG reader lives with the file formats, above this library; the
// program installs it at start-up. Without one every outline is the cross.
void SetBarCodeSvgImporter(BarCodeSvgImporter importer);
BarCodeSvgImporter GetBarCodeSvgImporter();

// A machine-readable symbol generated from a text: a zint symbology or a
// square fiducial marker from OpenCV's dictionaries. Only the parameters
// are stored; the outline is rebuilt on demand through SVG text and the SVG
// reader, fitted into the shape's box.
class BarCodeShape : public Shape
{
public:
    BarCodeShape();
    ~BarCodeShape() override;

    // Stores the type; a type of the table resets the three options to
    // their defaults (0 for options the type does not use).
    void SetBarCodeType(qint32 type);
    void SetSize(const Point2& size);
    void SetVariableTextEval(qint32 mode);
    // Takes ownership of a logo outline and gives it a private fill layer.
    void SetLogo(PathShape* path);
    PathShape* GetLogo() const { return logo.get(); }

    // The bytes the symbol encodes: the evaluated variable text, with
    // control-character names replaced when asked.
    QByteArray GetEvaluatedContent() const;
    void BuildOutline();
    // The symbol's SVG text, empty on failure (errorText says why).
    QByteArray BuildSymbolSvg(const QByteArray& content);
    QByteArray BuildMarkerSvg(const BarCodeSettings& row, const QByteArray& content, qint32 borderBits);

    // Shape
    ShapeType GetType() const override { return ShapeType_BarCode; }
    PathShape* GetPath() override;
    bool IsClosed() override { return true; }
    Shape* Clone(CloneCallback* callback = nullptr) const override;
    void UpdateBounds() override;
    void AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                          bool includeNonFrame) override;
    void CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask) override;
    bool GetPropertyInfo(qint32 id, PropertyInfo& info) const override;
    bool GetFloatProperty(qint32 id, float& value) override;
    bool SetFloatProperty(qint32 id, float value) override;
    bool CanHaveTabs() const override { return false; }
    bool IsFillable() override { return true; }
    void PropagateChange() override;
    qint32 VariableTextMode() const override { return VariableTextEval; }

    // The longest control-character name ("<NUL>" .. "<US>").
    static constexpr int MaxControlNameLength = 5;

    // --- fields ---
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;     // follows the symbol's aspect at every rebuild
    QByteArray Content;          // UTF-8, before evaluation
    qint32 VariableTextEval = 0; // 0 normal, 1 date/time, 2 CSV, 3 serial
    qint32 VariableOffset = 0;
    qint32 BarCodeType = 58; // QR code
    qint32 Option_1 = -1;    // -1 lets the library choose
    qint32 Option_2 = 0;
    qint32 Option_3 = 0;
    bool ShowText = true;
    bool ProcessControlChars = false;
    qint32 InputMode = 0; // 0 data, 1 Unicode, 2 GS1
    QString errorText;    // the last encoding error, without its number
    std::unique_ptr<PathShape> outline;
    QMap<QString, QChar> controlNames;

private:
    void BuildControlNames();
    QString ReplaceControlNames(const QString& text) const;

    std::unique_ptr<PathShape> logo; // owns its private layer
};
