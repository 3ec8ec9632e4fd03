/*
 * Copies a bitmap's image properties and its layer's scan settings into the dialog's public fields
 * once, at construction. Nothing here writes them back, so the caller takes the result from the
 * fields.
 */
#include "dialogs/AdjustImageDialog.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/settings/CutSetting.h"

AdjustImageDialog::AdjustImageDialog(QWidget* parent, BitmapShape* image, Protocol* laser)
    : QDialog(parent), bitmap(image), driver(laser)
{
    setObjectName(QStringLiteral("AdjustImageDialog"));
    setWindowTitle(tr("Adjust Image"));
    // Without a bitmap the fields keep their declared defaults, such as 254 dpi and gamma 1.
    if (!bitmap)
        return;
    bitmap->GetFloatProperty(BitmapShape::PropGamma, gamma);
    bitmap->GetFloatProperty(BitmapShape::PropContrast, contrast);
    bitmap->GetFloatProperty(BitmapShape::PropBrightness, brightness);
    bitmap->GetIntProperty(BitmapShape::PropEnhanceRadius, enhanceRadius);
    bitmap->GetFloatProperty(BitmapShape::PropEnhanceAmount, enhanceAmount);
    if (const CutSetting* layer = bitmap->layer)
    {
        ditherMode = int(layer->ditherMode);
        dpi = layer->dpi;
        // A layer with no sub-layers leaves the interval at 0.1.
        if (layer->SubLayerCount() > 0)
            interval = layer->SubLayersConst().at(0).interval;
        negative = layer->negative;
        cellsPerInch = layer->cellsPerInch;
        halftoneAngle = layer->halftoneAngle;
        linkPath = layer->LinkPath;
    }
}
