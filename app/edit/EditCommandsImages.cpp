// The image commands: crop paths, reloading and replacing an
// image, turning shapes into one bitmap, tracing a batch of image files
// into SVG files, and the processed image of one bitmap.

#include "app/edit/EditCommands.h"

#include "app/edit/EditCommandsWindow.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/raster/BitmapRender.h"
#include "CoreGui/raster/RasterScanner.h"
#include "CoreGui/raster/Tracer.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoImageSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/image/ConvertToBitmapDialog.h"
#include "formats/Translator.h"
#include "formats/TranslatorRegistry.h"
#include "formats/svg/Nesting.h"
#include "widgets/FileDialog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

#include <memory>

namespace
{
// Crops, reloads, replaces, renders and traces images, and starts nesting. The crop commands find
// their image through CropImageOf, the reload and replace commands through FirstBitmap, and both
// do nothing if the selection does not fit. Crop and convert commands push undo steps, while
// reloading and replacing call the bitmap directly. Batch tracing works on temporary shapes that
// are freed after each file and writes its results to disk. RenderProcessedBitmap passes its image
// through a shared capture slot, which it empties after reading.
bool IsBitmap(const Shape* shape)
{
    return shape && shape->GetType() == ShapeType_Bitmap;
}

// The image of Remove Crop and Flatten Crop: a bitmap alone, the bitmap a
// lone mask crops, or the one bitmap of two shapes.
BitmapShape* CropImageOf(const QList<Shape*>& shapes)
{
    if (shapes.size() == 1)
    {
        Shape* shape = shapes.first();
        if (IsBitmap(shape))
            return static_cast<BitmapShape*>(shape);
        return IsBitmap(shape->usedBy) ? static_cast<BitmapShape*>(shape->usedBy) : nullptr;
    }
    if (shapes.size() == 2)
    {
        const bool first = IsBitmap(shapes.at(0));
        const bool second = IsBitmap(shapes.at(1));
        // Exactly one of the two has to be a bitmap, in either position. Two bitmaps leave the
        // choice open and two other shapes offer none, so both cases fall through to null.
        if (first != second)
            return static_cast<BitmapShape*>(first ? shapes.at(0) : shapes.at(1));
    }
    return nullptr;
}

QString ImageFilter()
{
    return QCoreApplication::translate("MainWindow", "Image files (%1)").arg(ImageFilePatterns());
}
} // namespace

// --- crop paths ---

void EditCommands::on_actionApply_Crop_Path_to_Image_triggered()
{
    if (m_window.Selection().IsEmpty())
        return;
    Shape* first = m_window.Selection().Shapes().first();
    Shape* last = m_window.Selection().Shapes().last();
    BitmapShape* image = nullptr;
    Shape* mask = nullptr;
    // Only the first and last selected shapes count, and the last is tried as the image first.
    // Path then image and image then path both work. Of two bitmaps the first becomes the mask,
    // which the type check below turns away.
    if (IsBitmap(last))
    {
        image = static_cast<BitmapShape*>(last);
        mask = first;
    }
    else if (IsBitmap(first))
    {
        image = static_cast<BitmapShape*>(first);
        mask = last;
    }
    // With a single bitmap selected, first and last are the same shape, and this test keeps it
    // from masking itself.
    if (!image || !mask || mask == image)
        return;
    if (mask->GetType() == ShapeType_Bitmap || mask->GetType() == ShapeType_BarCode)
        return;
    GetUndoStack()->Push(new UndoApplyCropToImage(image, mask));
}

void EditCommands::on_actionRemove_Crop_from_Image_triggered()
{
    BitmapShape* image = CropImageOf(m_window.Selection().Shapes());
    if (image && image->Mask)
        GetUndoStack()->Push(new UndoRemoveCropFromImage(image, image->Mask));
}

void EditCommands::on_actionFlatten_Image_Crop_triggered()
{
    BitmapShape* image = CropImageOf(m_window.Selection().Shapes());
    if (image && image->Mask)
        GetUndoStack()->Push(new UndoFlattenImageCrop(image));
}

void EditCommands::on_actionCrop_Image_triggered()
{
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(tr("Crop Image"));
    // The order matters: flattening acts only on an image that has a Mask, which applying the crop
    // provides. The group lets one undo take back both.
    on_actionApply_Crop_Path_to_Image_triggered();
    on_actionFlatten_Image_Crop_triggered();
    stack->EndGroup();
}

// --- reloading and replacing ---

namespace
{
BitmapShape* FirstBitmap(const ShapeList& selection)
{
    if (selection.IsEmpty() || !IsBitmap(selection.At(0)))
        return nullptr;
    return static_cast<BitmapShape*>(selection.At(0));
}

QString AskImageFile(QWidget* parent)
{
    const QStringList files = FileDialog::GetFileNameSingleFilter(
        parent, QCoreApplication::translate("MainWindow", "Import an image"), ImageFilter(), QString(),
        FileDialog_Open);
    // When no file was chosen, value(0) of the empty list gives an empty string, which the callers
    // test for.
    return files.value(0);
}
} // namespace

void EditCommands::on_actionRefresh_Image_triggered()
{
    // Reads the bitmap's own file again, so changes made to it on disk show up in the design.
    if (BitmapShape* bitmap = FirstBitmap(m_window.Selection()))
        bitmap->ReplaceImageFromFile(bitmap->FileName, false, false);
}

void EditCommands::on_actionReplace_Image_triggered()
{
    BitmapShape* bitmap = FirstBitmap(m_window.Selection());
    if (!bitmap)
        return;
    const QString path = AskImageFile(Parent());
    if (!path.isEmpty())
        bitmap->ReplaceImageFromFile(path, true, false);
}

void EditCommands::on_actionReplace_Image_To_Fit_triggered()
{
    BitmapShape* bitmap = FirstBitmap(m_window.Selection());
    if (!bitmap)
        return;
    const QString path = AskImageFile(Parent());
    // The last argument is the sole difference from the plain replace command, which passes false.
    if (!path.isEmpty())
        bitmap->ReplaceImageFromFile(path, true, true);
}

// --- convert to bitmap ---

void EditCommands::on_actionConvert_to_Bitmap_triggered()
{
    // The list is copied, so later changes of the selection cannot alter which shapes are rendered
    // and deleted.
    const QList<Shape*> shapes = m_window.Selection().Shapes();
    const LayerRecord* layer = GetCurrentLayerColor();
    const int layerIndex = layer ? layer->index : 0;
    const AppPrefs* prefs = GetAppPrefs();
    auto settings = std::make_unique<BitmapRenderSettings>();
    // 254 dots per inch are 10 dots per millimetre. This is a starting value that the dialog
    // receives with the other settings.
    settings->dotsPerInch = 254;
    settings->useLayerColours = 0;
    settings->style = prefs && prefs->FilledView ? BitmapRenderSettings::Style_ByLayer
                                                 : BitmapRenderSettings::Style_Outlines;
    settings->colour = QColor(127, 127, 127, 255);

    m_window.StopAutoSaveTimer();
    auto* dialog = new ConvertToBitmapDialog(Parent());
    // The dialog works on the settings through a plain pointer, so they have to outlive it. It is
    // deleted before they are read for the conversion.
    dialog->Setup(settings.get(), shapes);
    const int result = m_window.RunModalDialog(dialog);
    delete dialog;
    if (result == QDialog::Accepted)
    {
        BitmapShape* bitmap = ConvertShapesToBitmap(*settings, shapes, layerIndex);
        settings.reset();
        // A failed conversion ends here with the original shapes still in place.
        if (!bitmap)
        {
            if (DebugLogEnabled)
                qDebug() << "Error generating bitmap, see log.";
        }
        else
        {
            bitmap->ShareImage();
            UndoStack* stack = GetUndoStack();
            stack->BeginGroup();
            stack->SetGroupName(tr("Convert shapes to bitmap"));
            UnlockShapes(shapes, false);
            stack->Push(new UndoAddNewShapes(bitmap, nullptr, true));
            stack->Push(new UndoDeleteShapes(shapes, false, true));
            stack->EndGroup();
        }
    }
    // With AutoSaveSeconds below 1, or without preferences, the timer stays stopped.
    if (prefs && prefs->AutoSaveSeconds >= 1)
        m_window.StartAutoSaveTimer();
}

// --- tracing image files ---

bool EditCommands::MultiTraceFiles(const QStringList& files, ProgressSink& progress)
{
    // Outputs that exist already: one question for the whole batch.
    auto outputOf = [](const QString& file)
    {
        // Only the last suffix is replaced and the folder is kept: /a/cat.v2.png gives
        // /a/cat.v2.svg.
        const QFileInfo info(file);
        return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".svg");
    };
    QStringList existing;
    for (const QString& file : files)
    {
        if (QFileInfo::exists(outputOf(file)))
            existing.append(outputOf(file));
    }
    bool skipExisting = false;
    if (!existing.isEmpty())
    {
        const int choice = ShowWarningChoice(
            tr("Files exist"),
            tr("%n of the SVG files to write already exist, the first is '%1'.\nOverwrite them?", nullptr,
               int(existing.size()))
                .arg(QDir::toNativeSeparators(existing.first())),
            tr("Overwrite"), tr("Skip"), tr("Cancel"), 2, Parent());
        // The choices count in the order of the buttons: 0 overwrites, 1 skips and 2 cancels.
        // Cancelling ends the batch before any file is written.
        if (choice == 2)
            return false;
        skipExisting = choice == 1;
    }

    std::unique_ptr<Translator> svg(TranslatorRegistry::Create(QStringLiteral("svg"), false));
    if (!svg)
        return false;
    const Point2 centre = m_window.ViewCenter();
    // Each file takes two ticks, one at its start and one before its export. Three files give a
    // range of 0 to 6, and the second shows 3 and then 4. Skipped files advance by two as well, so
    // the count stays in step.
    const int total = int(files.size()) * 2;
    progress.SetRange(0, total);
    progress.SetLabel(tr("Tracing and exporting..."));
    progress.SetValue(0);
    int counter = 1;
    bool ok = true;
    for (const QString& file : files)
    {
        progress.SetValue(counter);
        const QString output = outputOf(file);
        auto bitmap = std::make_unique<BitmapShape>();
        bitmap->layer = GetCurrentCutSetting(true);
        // A file that cannot be loaded is passed over like one the user chose to skip, and does
        // not make the batch fail.
        if ((skipExisting && existing.contains(output)) || !bitmap->LoadFromFile(file, nullptr, true))
        {
            counter += 2;
            continue;
        }
        bitmap->Translate(centre - bitmap->GetBounds().Center());

        Tracer tracer;
        tracer.threshold = 128;
        tracer.turdSize = 2;
        tracer.cornerSmoothing = 1.0f;
        tracer.curveTolerance = 0.2f;
        tracer.sketchTrace = false;
        tracer.traceTransparency = false;
        tracer.resultLayer = GetCurrentCutSetting(false);
        const QImage processed = bitmap->GetAdjustedImage();
        if (!processed.isNull())
            tracer.SetImage(processed);
        else if (const QImage* source = bitmap->GetSourceImage())
            tracer.SetImage(*source);
        tracer.Trace();
        std::vector<std::unique_ptr<Shape>> traced;
        QList<Shape*> paths;
        for (PathShape* path : std::as_const(tracer.results))
        {
            // The unique_ptr frees the path when this file is done, also when the loop is left by
            // a break. The plain list beside it is only for Export, and the tracer's list is
            // cleared next so that it no longer holds the same pointers.
            traced.emplace_back(path);
            paths.append(path);
        }
        tracer.results.clear();

        ReplacingFile out(output);
        auto failed = [&]()
        {
            ShowCriticalMessage(tr("Save failed"),
                                TextWithReason(tr("%1 was unable to create '%2'").arg(QStringLiteral("Kerfwerks"), output),
                                               out.reason()));
        };
        if (!out.open(QIODevice::WriteOnly))
        {
            failed();
            ok = false;
            break;
        }
        progress.SetValue(counter + 1);
        // A failed export is never committed, because the second call is then not reached. Either
        // failure ends the batch, but files finished earlier stay.
        if (!svg->Export(paths, &out) || !out.commit())
        {
            out.cancelWriting();
            failed();
            ok = false;
            break;
        }
        counter += 2;
    }
    if (ok)
        progress.SetValue(total);
    progress.Close();
    return ok;
}

void EditCommands::on_actionMulti_Trace_triggered()
{
    {
        // Made only to learn whether SVG can be written before the user is asked for files. The
        // block frees it at once, and MultiTraceFiles creates its own.
        std::unique_ptr<Translator> svg(TranslatorRegistry::Create(QStringLiteral("svg"), false));
        if (!svg)
            return;
    }
    AppPrefs* prefs = GetAppPrefs();
    int filter = 0;
    const QStringList files = RunFileDialog(Parent(), tr("Import a file"), {ImageFilter()}, filter,
                                            prefs ? prefs->LastImportPath : QString(), FileDialog_OpenMany);
    if (files.isEmpty())
        return;
    if (prefs)
        prefs->LastImportPath = QFileInfo(files.first()).path();
    auto* dialog = new QProgressDialog(Parent());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumWidth(300);
    dialog->setMinimumDuration(30);
    // The tracing loop has no test for a cancelled run, so no cancel button is offered.
    dialog->setCancelButton(nullptr);
    DialogProgress progress(dialog);
    MultiTraceFiles(files, progress);
    delete dialog;
}

// --- the processed image of one bitmap ---

void EditCommands::RenderProcessedBitmap(RasterScanner& scanner, BitmapShape* bitmap, QImage& out)
{
    // Cleared first, so that a null bitmap yields a null image and not the caller's old content.
    out = QImage();
    if (!bitmap)
        return;
    scanner.captureOnly = true;
    // This interval applies when the bitmap has no layer or the layer has no sub-layer.
    float interval = 0.1f;
    if (bitmap->layer && bitmap->layer->SubLayerCount() > 0)
        interval = bitmap->layer->SubLayersConst().at(0).interval;
    scanner.Run({bitmap}, 0.0f, interval, 0.0f, true, false, 0.0f);
    out = ProcessedImageCapture();
    // The slot is shared between calls and is emptied so that a later run cannot pick up this
    // image. The pixels stay alive in out, since QImage shares its data by reference count.
    ProcessedImageCapture() = QImage();
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    // The arguments are horizontal, then vertical. The image is flipped top to bottom unless the
    // device mirrors Y, and left to right only if it mirrors X.
    out = out.mirrored(mirrorX, !mirrorY);
}

// --- nesting ---

namespace
{
// Returns a reference to the static pointer, so the setter can assign through it. It is null until
// SetNestingUi is called.
NestingUi*& NestingUiOverride()
{
    static NestingUi* ui = nullptr;
    return ui;
}
} // namespace

void EditCommands::SetNestingUi(NestingUi* nestingUi)
{
    // Only the pointer is kept, so the object has to live for as long as nesting may use it.
    NestingUiOverride() = nestingUi;
}

void EditCommands::on_actionNest_Selected_triggered()
{
    QList<Shape*> shapes = m_window.Selection().Shapes();
    if (shapes.isEmpty())
    {
        if (Project* project = GetCurrentProject())
        {
            // An empty selection stands for the whole design. The walk follows the top-level list,
            // so a group goes in as one shape.
            for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
                shapes.append(shape);
        }
    }
    if (shapes.isEmpty())
    {
        m_window.QueueMessage(tr("Nothing to nest: the design holds no shapes."),
                              ProtocolMsgCallback::Code_StatusLabel);
        return;
    }
    m_window.StopAutoSaveTimer();
    Nesting nesting(NestingUiOverride());
    // The hand-off file lies in the Documents folder, where the user finds
    // it from the nesting page; a fresh home gets the folder. One that
    // cannot be made is told as a file that cannot be written.
    nesting.exportFolder = DocumentsFolder();
    MakeFolder(nesting.exportFolder);
    nesting.Run(shapes);
    m_window.StartAutoSaveTimer();
}
