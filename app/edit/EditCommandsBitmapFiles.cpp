// The bitmaps saved as files: the camera's background capture and the
// processed image of the selected bitmap.

#include "app/edit/EditCommands.h"

#include "app/canvas/EditWindow.h"
#include "app/edit/EditCommandsWindow.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/raster/RasterScanner.h"
#include "widgets/FileCommands.h"

#include <QDebug>
#include <QImage>

// Saves an image held by a bitmap shape through the shared file helper, either the canvas's
// background capture or the selected bitmap as processed for the laser. Each handler settles on a
// non-null image before SaveBitmapFile is called.
void EditCommands::on_actionSave_Background_Capture_triggered()
{
    BitmapShape* capture = ui.ewEdit ? ui.ewEdit->BackgroundCapture() : nullptr;
    if (!capture)
        return;
    QImage image = capture->GetAdjustedImage();
    // The unadjusted source image stands in when the adjusted one is null; with neither, nothing
    // is saved.
    if (image.isNull() && capture->GetSourceImage())
        image = *capture->GetSourceImage();
    if (image.isNull())
        return;
    QString fileName;
    SaveBitmapFile(Parent(), image, fileName);
}

void EditCommands::on_actionSave_Processed_Bitmap_triggered()
{
    const QList<Shape*> shapes = m_window.Selection().Shapes();
    // The action is enabled only with one image selected.
    if (shapes.isEmpty() || !shapes.first() || shapes.first()->GetType() != ShapeType_Bitmap)
        return;
    RasterScanner scanner;
    QImage image;
    // The cast relies on the type check above; only the first selected shape is rendered.
    RenderProcessedBitmap(scanner, static_cast<BitmapShape*>(shapes.first()), image);
    // A null result is reported in the status line, so the command does not end silently.
    if (image.isNull())
    {
        qDebug() << "Save Processed Bitmap: the image gave no processed bitmap";
        m_window.QueueMessage(tr("The selected image gave no processed bitmap."),
                              ProtocolMsgCallback::Code_StatusLabel);
        return;
    }
    QString fileName;
    SaveBitmapFile(Parent(), image, fileName);
}
