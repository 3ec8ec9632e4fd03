// Shapes in and out of the design: Cut, Copy, Paste, Paste in place and
// Duplicate through the system clipboard (a shape-list document, plus SVG,
// Illustrator data, images, file lists and text from other programs) or the
// window's own copy buffer, and files and art-library graphics dropped on
// the window.

#include "app/document/DocumentController.h"
#include "app/document/DocumentControllerWindow.h"

#include "app/device/DeviceController.h"

#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/ToolEditors.h"
#include "app/shell/ShellSeams.h"
#include "dialogs/bundle/BundleImportDialog.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTextSteps.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "formats/Translator.h"
#include "formats/TranslatorRegistry.h"
#include "widgets/ArtBrowser.h"
#include "widgets/QNumEntry.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QSpinBox>
#include <QUrl>

#include <memory>

namespace
{
const QString kShapeListFormat = QStringLiteral("Kerfwerks/shapeList");
const QString kItemListFormat = QStringLiteral("application/x-qabstractitemmodeldatalist");
const QString kSvgFormat = QStringLiteral("image/svg+xml");
const QString kIllustratorFormat = QStringLiteral("ADOBE AI3");
const QString kImageFormat = QStringLiteral("application/x-qt-image");

// Without preferences the system clipboard is used. Copy and Paste both ask here, so they agree on
// the place unless the setting changes between them.
bool UsesSystemClipboard()
{
    const AppPrefs* prefs = GetAppPrefs();
    return !prefs || prefs->UseSystemClipboard;
}

// The text field of the focused number box when the focus is exactly in a
// QNumEntry, QDoubleSpinBox or QSpinBox (their own classes, no subclass):
// Cut, Copy and Paste then work on its text.
QLineEdit* FocusedNumberBoxText()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return nullptr;
    // The box's own line edit may hold the focus itself.
    if (qobject_cast<QLineEdit*>(focus) && focus->parentWidget())
    {
        QWidget* box = focus->parentWidget();
        const QMetaObject* type = box->metaObject();
        if (type == &QNumEntry::staticMetaObject || type == &QDoubleSpinBox::staticMetaObject ||
            type == &QSpinBox::staticMetaObject)
            return static_cast<QLineEdit*>(focus);
    }
    const QMetaObject* type = focus->metaObject();
    if (type != &QNumEntry::staticMetaObject && type != &QDoubleSpinBox::staticMetaObject &&
        type != &QSpinBox::staticMetaObject)
        return nullptr;
    // Null when the box has no line edit inside; the commands then act on shapes, as if no number
    // box had the focus.
    return focus->findChild<QLineEdit*>();
}

// Follows only the `next` chain and does not descend into a shape. The pointers are the document's
// own shapes, not clones, so they are good only while those live.
QList<Shape*> TopLevelShapes(const Project& document)
{
    QList<Shape*> shapes;
    for (Shape* shape = document.FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
        shapes.append(shape);
    return shapes;
}

// An XML declaration in front is fine, since the svg tag may stand anywhere after the first
// character. Markup without the namespace attribute is not taken as a drawing and goes on to the
// later formats, in the end as plain text.
bool LooksLikeSvgText(const QString& text)
{
    // The namespace attribute exactly as SVG files write it.
    return text.size() > 10 && text.startsWith(QLatin1Char('<')) && text.contains(QLatin1String("<svg ")) &&
           text.contains(QLatin1String("xmlns=\"http://www.w3.org/2000/svg\""));
}
} // namespace

// --- commands ---

void DocumentController::on_actionCut_triggered()
{
    if (QLineEdit* text = FocusedNumberBoxText())
    {
        text->cut();
        return;
    }
    // The copy is read from the selection, so it has to be made before the deletion empties it.
    CopySelection();
    // The step is named after the Cut that made it.
    window.DeleteSelected(true);
}

void DocumentController::on_actionCopy_triggered()
{
    if (QLineEdit* text = FocusedNumberBoxText())
    {
        text->copy();
        return;
    }
    CopySelection();
}

void DocumentController::on_actionPaste_triggered()
{
    if (QLineEdit* text = FocusedNumberBoxText())
    {
        text->paste();
        return;
    }
    // With the flag set, the shapes go to where the context menu was opened; the cursor has moved
    // since then to pick the menu entry.
    Paste(true, pasteAtMenuPosition);
}

void DocumentController::on_actionPaste_in_place_triggered()
{
    if (QLineEdit* text = FocusedNumberBoxText())
    {
        text->paste();
        return;
    }
    // Without the cursor the offset stays zero, so pasted shapes keep the coordinates they were
    // copied with.
    Paste(false, false);
}

void DocumentController::on_actionDuplicate_triggered()
{
    if (window.Selection().List().IsEmpty())
        return;
    // Works straight from the selection: neither the system clipboard nor the window's copy buffer
    // changes, so an earlier copy can still be pasted afterwards.
    GetUndoStack()->Push(new UndoDuplicateShapes(window.Selection().List().Shapes()));
}

void DocumentController::on_actionRemove_Backup_Path_triggered()
{
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(QStringLiteral("Convert to Text"));
    // A list of its own, so the loop does not depend on what the pushed steps do to the selection.
    const QList<Shape*> shapes = window.Selection().List().Shapes();
    for (Shape* shape : shapes)
    {
        // The type is tested first because the cast is unchecked; HasBackupPath may be read only
        // from a real text shape.
        if (shape && shape->GetType() == ShapeType_Text && static_cast<TextShape*>(shape)->HasBackupPath)
            stack->Push(new UndoRemoveBackupPath(static_cast<TextShape*>(shape)));
    }
    stack->EndGroup();
}

// --- copy and paste ---

void DocumentController::CopySelection()
{
    if (UsesSystemClipboard())
    {
        Project* project = GetCurrentProject();
        if (project)
        {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            // Written in the form that PasteShapeList reads back with ReadShapes; the two must
            // change together.
            ProjectFileIO(*project).WriteShapes(&buffer, window.Selection().List().Shapes());
            buffer.close();
            auto* data = new QMimeData();
            data->setData(kShapeListFormat, bytes);
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear(QClipboard::Clipboard);
            // The clipboard takes ownership of `data`, so it is not deleted here.
            clipboard->setMimeData(data, QClipboard::Clipboard);
        }
    }
    else
    {
        // The buffer owns its shapes and therefore gets clones: later edits of the originals, or
        // the deletion that follows in Cut, do not reach them.
        clipboardShapes.Clear();
        for (Shape* shape : window.Selection().List().Shapes())
        {
            if (shape)
                clipboardShapes.Add(shape->Clone());
        }
    }
    // Needed for the window's own buffer, which sends no signal; only changes of the system
    // clipboard arrive through FollowClipboard.
    window.UpdateActionStates();
}

void DocumentController::FollowClipboard()
{
    // With `this` as the context the connection ends with the controller. Each call adds another
    // connection, so one call is enough.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { window.UpdateActionStates(); });
}

// Works out the target point once, then pastes from the system clipboard or from the window's own
// buffer, never from both. The text tool gets the first chance.
void DocumentController::Paste(bool atCursor, bool atMenuPosition)
{
    EditWindow* canvas = ui.ewEdit;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // This offer reads the system clipboard even when shapes are kept in the window's own buffer.
    // Text the canvas does not take falls through to the normal paste.
    if (window.CurrentTool() == 11)
    {
        const QString text = clipboard->text();
        if (!text.isEmpty() && canvas->ForwardToTextTool(text))
            return;
    }

    // The shift of 5 survives only for the window's own buffer with the cursor off the canvas. In
    // the other cursor pastes of shapes a computed offset replaces it.
    Point2 offset = atCursor ? Point2(5.0f, 0.0f) : Point2();
    const QPoint at = canvas->mapFromGlobal(atMenuPosition ? menuPosition : QCursor::pos());
    // Tested in the canvas's own coordinates. When this is false `point` is only a default value,
    // so code that places something must look at pointValid first.
    const bool pointValid = QRectF(0.0, 0.0, canvas->width(), canvas->height()).contains(QPointF(at));
    const Point2 point = pointValid ? canvas->MapToWorld(at) : Point2();

    if (UsesSystemClipboard())
    {
        if (const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard))
            PasteMimeData(data, point, pointValid, atCursor, offset);
        return;
    }
    if (clipboardShapes.IsEmpty())
        return;
    const QList<Shape*> shapes = clipboardShapes.Shapes();
    if (atCursor && pointValid)
    {
        const Point2 centre = GetShapeListBounds(shapes).Center();
        // Moves the centre of the whole group onto the point and keeps the shapes' distances. With
        // the point at (100, 50) and the centre at (30, 20) the offset is (70, 30).
        offset = Point2(point.x - centre.x, point.y - centre.y);
    }
    GetUndoStack()->Push(new UndoPasteShapes(shapes, offset));
    if (Project* project = GetCurrentProject())
        project->ShareAllGeometry();
}

// Tries the formats in a fixed order and uses the first that fits, shape lists first and plain
// text last, because one copy often offers several. `offset` is used as given unless `place` is
// set; translated shapes then write the computed one back to the caller.
void DocumentController::PasteMimeData(const QMimeData* data, const Point2& point, bool pointValid,
                                       bool place, Point2& offset)
{
    if (!data)
        return;
    // 1, 2: shape lists, from the art library's list or another instance.
    QByteArray graphic;
    ArtBrowser* artBrowser = window.ArtLibraryPanel();
    // Qt's item views all share this format, so the panel has to recognise the data as its own;
    // otherwise the later formats are tried.
    if (data->hasFormat(kItemListFormat) && artBrowser && artBrowser->DraggedGraphicData(data, graphic))
    {
        PasteShapeList(graphic, place, pointValid, offset, point);
        return;
    }
    if (data->hasFormat(kShapeListFormat))
    {
        PasteShapeList(data->data(kShapeListFormat), place, pointValid, offset, point);
        return;
    }

    // Shapes a translator made, placed and pushed as one step.
    auto placeAndPush = [&](Shape* shape, const QString& name)
    {
        if (place)
        {
            const Point2 target = pointValid ? point : ViewCenter();
            const Point2 centre = shape->GetBounds().Center();
            offset = Point2(target.x - centre.x, target.y - centre.y);
        }
        // Moved before the push, so the step receives the shape already in its final place and a
        // single undo removes it.
        shape->Translate(offset);
        GetUndoStack()->Push(new UndoImportShape(shape, name, nullptr));
        if (Project* project = GetCurrentProject())
            project->ShareAllGeometry();
    };
    auto importWith = [&](const char* format, const QByteArray& bytes, const QString& name)
    {
        // True means that a translator exists, not that a shape came out. Data it cannot turn into
        // a shape thus ends the paste instead of being pasted as its raw text.
        std::unique_ptr<Translator> translator(TranslatorRegistry::Create(QLatin1String(format), true));
        if (!translator)
            return false;
        if (Shape* shape = translator->Import(bytes.constData(), bytes.size()))
            placeAndPush(shape, name);
        return true;
    };

    // 3 to 5: drawings and pictures.
    QByteArray svg;
    if (data->hasFormat(kSvgFormat))
        svg = data->data(kSvgFormat);
    else if (data->hasText())
    {
        // Some programs offer a drawing only as text. The trimming serves this test and the
        // drawing; a plain text paste further down takes the text untrimmed.
        const QString text = data->text().trimmed();
        if (LooksLikeSvgText(text))
            svg = text.toUtf8();
    }
    bool handled = false;
    if (!svg.isEmpty())
        handled = importWith("svg", svg, QStringLiteral("Paste SVG"));
    else if (data->hasFormat(kIllustratorFormat))
        handled = importWith("ai", data->data(kIllustratorFormat), QStringLiteral("Paste AI"));
    else if (data->hasFormat(kImageFormat))
    {
        auto* bitmap = new BitmapShape();
        bitmap->layer = GetCurrentCutSetting(true);
        if (!bitmap->SetImage(qvariant_cast<QImage>(data->imageData()), true, false, false))
        {
            // No undo step has taken the bitmap yet, so it is still freed here.
            delete bitmap;
            return;
        }
        placeAndPush(bitmap, QStringLiteral("Paste Bitmap"));
        return;
    }
    // Still false when no translator could be made, so SVG source then ends up as a text shape if
    // no files come with it.
    if (handled)
        return;

    // 6: files.
    if (data->hasUrls())
    {
        ImportUrls(data, point);
        return;
    }
    // 7: text.
    if (data->hasText())
    {
        TextShape* text = CreateToolBarTextShape();
        text->SetText(data->text());
        text->layer = GetCurrentCutSetting(false);
        // Text is put with its origin on the point, not centred on it. `place` and `offset` play
        // no part, so Paste in place also follows the cursor.
        text->SetTransform(XForm::FromTranslation(pointValid ? point : ViewCenter()));
        GetUndoStack()->Push(new UndoImportShape(text, QStringLiteral("Paste Text"), nullptr));
    }
}

void DocumentController::PasteShapeList(const QByteArray& bytes, bool place, bool pointValid, Point2 offset,
                                        const Point2& point)
{
    Project* project = GetCurrentProject();
    if (!project)
        return;
    // QBuffer wants a modifiable array; the copy shares its data with `bytes`, so it costs little.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return;
    // The list is read into a document of its own, so bytes that cannot be read or that hold no
    // shape leave the current document alone and push no step.
    Project scratch;
    if (!ProjectFileIO(scratch).ReadShapes(&buffer, false) || !scratch.FirstShape())
        return;
    const QList<Shape*> shapes = TopLevelShapes(scratch);
    // Measured before the flip below and still good after it for placing: mirroring about the
    // centre does not move the centre.
    const Rect2 bounds = GetShapeListBounds(shapes);

    // Copied under other mirror settings: flipped about the shapes' centre
    // before they are taken, so the paste stays one step.
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    // Lists that carry no mirror state are taken as they are.
    if (scratch.hasMirrorState && (scratch.mirrorX != mirrorX || scratch.mirrorY != mirrorY))
    {
        // Only an axis whose setting differs is flipped. Copied with X mirrored and pasted with
        // neither mirrored gives (-1, 1); a difference in both gives (-1, -1), a half turn.
        const Point2 scale(scratch.mirrorX != mirrorX ? -1.0f : 1.0f,
                           scratch.mirrorY != mirrorY ? -1.0f : 1.0f);
        // Making the step is what scales the shapes. It is deleted without being pushed, so the
        // flip never shows up in the undo list.
        delete new UndoScaleShapes(shapes, scale, bounds.Center());
    }
    if (place)
    {
        const Point2 target = pointValid ? point : ViewCenter();
        const Point2 centre = bounds.Center();
        offset = Point2(target.x - centre.x, target.y - centre.y);
    }
    GetUndoStack()->Push(new UndoPasteShapes(shapes, offset));
    // The copies may still use the scratch document's geometry lists.
    project->ShareAllGeometry();
}

void DocumentController::PasteShapeDocument(const QByteArray& document, bool centre, bool useGivenPoint,
                                            const Point2& point)
{
    // With `centre` false the zero offset keeps the stored coordinates and `point` is ignored.
    // With it true, `useGivenPoint` chooses between `point` and the view centre.
    PasteShapeList(document, centre, useGivenPoint, Point2(), point);
}

// --- files and drops ---

void DocumentController::ImportUrls(const QMimeData* data, const Point2& point)
{
    // Device files and bundles as well: what a drop starts waits for the read.
    if (RefusedDuringRead())
        return;
    AppPrefs* prefs = GetAppPrefs();
    ShellSeams& seams = GetShellSeams();
    // Drawings and pictures are imported one after another, but a project, device file or bundle
    // ends the loop: of a project followed by a picture, only the project is opened. A file that
    // fails without being cancelled does not stop the rest.
    for (const QUrl& url : data->urls())
    {
        // Empty for a URL that is not a local file, such as a web address; it is skipped.
        const QString local = url.toLocalFile();
        if (local.isEmpty())
            continue;
        // Lower case only for the comparison, so "PART.KWRK2" is known as a project; `local` keeps
        // its spelling for file systems that tell case apart.
        const QString ext = QFileInfo(local.toLower()).suffix();
        if (ext == QLatin1String("kwrk") || ext == QLatin1String("kwrk2"))
        {
            OpenProject(local, true, true, false);
            return;
        }
        if (ext == QLatin1String("kwdev"))
        {
            if (prefs && seams.importDeviceFile)
            {
                if (DeviceRecord* device = seams.importDeviceFile(*prefs, local))
                {
                    // Set before the two events go out, so that it is in place for whatever they
                    // set off.
                    window.SetPendingDeviceImport(device);
                    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
                    LaserEvent::Send(LaserEvent_DeviceListChanged);
                }
            }
            return;
        }
        if (ext == QLatin1String("kwzip") || ext == QLatin1String("kwvendor"))
        {
            if (prefs)
                BundleImportDialog::ExecImport(local, window.Widget(), false);
            return;
        }
        // A cancelled read stops the files dropped with it.
        if (TranslatorRegistry::CanImport(ext) && !ImportFile(local, point, true, false) && importCancelled)
            return;
    }
}

void DocumentController::DragEnter(QDragEnterEvent* e)
{
    const QMimeData* data = e->mimeData();
    ArtBrowser* artBrowser = window.ArtLibraryPanel();
    if (DebugLogEnabled)
    {
        for (const QString& format : data->formats())
            qDebug() << format;
    }
    // The format alone does not do, since any Qt item view may start such a drag; the source must
    // be the panel's own list.
    if (data->hasFormat(kItemListFormat) && artBrowser && artBrowser->IsGraphicsListSource(e->source()))
    {
        e->acceptProposedAction();
        return;
    }
    // Accepted whatever the files are; ImportUrls sorts them by extension on the drop and passes
    // over those it has no use for.
    if (data->hasUrls())
    {
        e->acceptProposedAction();
        return;
    }
    e->ignore();
}

void DocumentController::Drop(QDropEvent* e)
{
    const QMimeData* data = e->mimeData();
    ArtBrowser* artBrowser = window.ArtLibraryPanel();
    EditWindow* canvas = ui.ewEdit;
    // The event's position is relative to the window, so it is first mapped into the canvas and
    // then to design coordinates.
    const Point2 point = canvas->MapToWorld(canvas->mapFrom(window.Widget(), e->position().toPoint()));
    if (data->hasFormat(kItemListFormat) && artBrowser && artBrowser->IsGraphicsListSource(e->source()))
    {
        Point2 offset;
        // The point counts as valid and placing is on, so the graphic is centred on the drop
        // point; the offset that comes back is not needed.
        PasteMimeData(data, point, true, true, offset);
        e->acceptProposedAction();
        return;
    }
    if (data->hasUrls())
    {
        // Taken before the files are read, which can last.
        e->acceptProposedAction();
        ImportUrls(data, point);
    }
}
