/*
 * Sends the outermost outlines of the chosen shapes to a nesting web page as an SVG file and
 * applies the placements found in the file the user picks afterwards. Run drives the steps:
 * AddShape fills the list of closed contours, a PathTree finds the outermost ones, and those are
 * grown, written and handed over. ReadNestedSvg then files a matrix per path id, and
 * CollectTransforms turns it into new local transforms. Run adds to the member lists without
 * emptying them first, so one object serves one hand-off.
 */
#include "formats/svg/Nesting.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/document/ShapeOffsetter.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "formats/svg/SVGTranslator.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QWidget>

#include <cmath>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("Nesting", text);
}

// Deeper nesting of groups in a returned file is not followed.
constexpr int MaxGroupDepth = 256;

QWidget* DialogParent()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow() : nullptr;
}

// A single NaN or infinite component, the shifts dx and dy included, rejects the whole matrix
// before it can reach a shape.
bool IsFinite(const XForm& xf)
{
    for (float v : {xf.m11, xf.m12, xf.m21, xf.m22, xf.dx, xf.dy})
        if (!std::isfinite(v))
            return false;
    return true;
}

// The element's name without a namespace prefix.
QString LocalName(const QDomElement& element)
{
    const QString name = element.tagName();
    const qsizetype colon = name.lastIndexOf(u':');
    return colon >= 0 ? name.mid(colon + 1) : name;
}
} // namespace

// --- DesktopNestingUi ---

void DesktopNestingUi::CopyToClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

bool DesktopNestingUi::OpenUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void DesktopNestingUi::ShowInfo(const QString& title, const QString& text)
{
    QMessageBox::information(DialogParent(), title, text);
}

void DesktopNestingUi::ShowWarning(const QString& title, const QString& text)
{
    QMessageBox::warning(DialogParent(), title, text);
}

QString DesktopNestingUi::ChooseFile(const QString& caption, const QString& startPath, const QString& filter)
{
    return QFileDialog::getOpenFileName(DialogParent(), caption, startPath, filter);
}

// --- Nesting ---

Nesting::Nesting(NestingUi* ui) : m_ui(ui)
{
    if (!m_ui)
    {
        m_ownUi = std::make_unique<DesktopNestingUi>();
        m_ui = m_ownUi.get();
    }
}

Nesting::~Nesting()
{
    // The tree's nodes point at the contours in paths, so the tree goes first.
    m_tree.reset();
    qDeleteAll(paths);
}

bool Nesting::IsAllowedPageUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// StrictMode refuses malformed text instead of repairing it. Run parses the settings address the
// same way, so the two must change together.
bool Nesting::IsAllowedPageAddress(const QString& address)
{
    return IsAllowedPageUrl(QUrl(address.trimmed(), QUrl::StrictMode));
}

QString Nesting::PageAddressProblem()
{
    return Tr("The nesting page address must be an http or https address.") + QLatin1Char(' ') +
           Tr("Set it under Edit > Settings > Import / Export.");
}

void Nesting::AddShape(Shape* shape)
{
    if (!shape)
        return;
    // The flattened result belongs to this method: the early returns delete it, and keep hands it
    // to paths, whose contents the destructor deletes.
    Shape* flat = shape->CollectPaths(flattenTolerance);
    // Only a shape with one outline of its own can be placed; a virtual
    // array's copies or a model give none.
    if (!flat || flat->GetType() != ShapeType_Path)
    {
        delete flat;
        return;
    }
    auto* path = static_cast<PathShape*>(flat);
    if (path->PrimCount() == 0)
    {
        delete path;
        return;
    }
    auto keep = [&](PathShape* contour)
    {
        contour->CloseOpenEnds(0.0001f, false);
        paths.append(contour);
        shapeOfPath.insert(contour, shape);
        pathOfShape.insert(shape, contour);
    };
    if (!path->HasContourBreaks())
    {
        keep(path);
        return;
    }
    // Each subpath becomes a contour of its own, so the tree can tell a hole from the outline
    // around it. The pieces outlive the path deleted here.
    QList<Shape*> pieces;
    path->SplitSubpaths(pieces);
    delete path;
    for (Shape* piece : pieces)
        keep(static_cast<PathShape*>(piece));
}

// Multiplies each element's transform onto its parent's, the innermost first: a path shifted by 2
// in a group shifted by 10 is stored with a shift of 12. Only g elements are entered and only
// paths with an id are recorded; if an id comes twice, the later placement replaces the earlier.
void Nesting::ReadNestedSvg(const QDomElement& element, const XForm& parent, int depth)
{
    if (depth > MaxGroupDepth)
        return;
    const XForm own = SVGTranslator::ParseTransform(element.attribute(QStringLiteral("transform")));
    const XForm combined = own * parent;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
    {
        const QString name = LocalName(child);
        if (name == u"g")
        {
            ReadNestedSvg(child, combined, depth + 1);
        }
        else if (name == u"path" && child.hasAttribute(QStringLiteral("id")))
        {
            const XForm placement =
                SVGTranslator::ParseTransform(child.attribute(QStringLiteral("transform"))) * combined;
            // An id that is no number is filed under 0, which matches no outline.
            if (IsFinite(placement))
                placementOfId.insert(child.attribute(QStringLiteral("id")).toInt(), placement);
        }
    }
}

// Contours inside the outline take the same placement, so holes and enclosed parts move along with
// it. A node without an entry in shapeOfPath adds nothing, but its children are still visited.
// Equal indices in the two lists belong together.
void Nesting::CollectTransforms(const PathTreeNode* node, const XForm& placement, QList<Shape*>& shapes,
                                QList<XForm>& transforms)
{
    if (!node)
        return;
    if (Shape* shape = shapeOfPath.value(node->path))
    {
        const XForm world = shape->GetWorldTransform();
        const XForm parentWorld = shape->parent ? shape->parent->GetWorldTransform() : XForm();
        // The placement already starts with importTransform, so exportTransform leads back to
        // document coordinates, and the parent's inverse makes the result relative to the parent.
        // Along an unmirrored x axis, a world shift of 10, a page shift of 5 and a parent shift of
        // 3 give 10 + 5 - 3 = 12.
        const XForm local = world * placement * exportTransform * parentWorld.Inverted();
        if (IsFinite(local))
        {
            shapes.append(shape);
            transforms.append(local);
        }
    }
    for (const PathTreeNode* child : node->children)
        CollectTransforms(child, placement, shapes, transforms);
}

void Nesting::Run(const QList<Shape*>& shapes)
{
    const AppPrefs* prefs = GetAppPrefs();
    // A pageUrl set on the object wins over the settings. With neither, the address is empty and
    // the check below refuses it.
    const QUrl page =
        pageUrl.isEmpty() && prefs ? QUrl(prefs->NestingPageUrl.trimmed(), QUrl::StrictMode) : pageUrl;
    // The address comes from the settings: only a web page is opened, never
    // a local file or another program's scheme.
    if (!IsAllowedPageUrl(page))
    {
        m_ui->ShowWarning(Tr("Nesting"), PageAddressProblem());
        return;
    }

    // 1, 2: the outlines of the shapes and of the group members.
    for (Shape* shape : shapes)
    {
        if (!shape)
            continue;
        if (shape->GetType() != ShapeType_Group)
        {
            AddShape(shape);
            continue;
        }
        // Putting the children before the remaining entries keeps their order without recursion: a
        // group of A, an inner group of B and C, and D yields A, B, C, D.
        QList<Shape*> pending{shape};
        while (!pending.isEmpty())
        {
            Shape* next = pending.takeFirst();
            if (next->GetType() == ShapeType_Group)
            {
                QList<Shape*> children;
                for (Shape* child : static_cast<GroupShape*>(next)->Children())
                    children.append(child);
                pending = children + pending;
            }
            else if (next->GetType() != ShapeType_Bitmap)
            {
                AddShape(next);
            }
        }
    }

    // 3: the outermost outlines.
    m_tree = std::make_unique<PathTree>();
    m_tree->logTiming = false;
    m_tree->markInnerFlags = false;
    QList<Shape*> list;
    for (PathShape* path : std::as_const(paths))
        list.append(path);
    // The tree is built before the outlines grow, so the added spacing can't change which contour
    // lies inside another.
    m_tree->Build(list, false, false, true);
    for (const PathTreeNode* node : std::as_const(m_tree->nodes))
        if (node->path && !node->parent && node->depth == 0)
            outerPaths.append(node->path);

    // 4: room between the parts.
    if (partSpacing > 0.0f)
    {
        // Each outline grows by half the spacing, so grown outlines that touch leave all of it
        // between the parts: 0.5 + 0.5 for a spacing of 1.0.
        for (PathShape* outer : std::as_const(outerPaths))
        {
            ShapeOffsetter offsetter;
            offsetter.inputs = {outer};
            offsetter.distance = partSpacing * 0.5f;
            offsetter.cornerStyle = ShapeOffsetter::CornerRound;
            offsetter.Compute(false, false);
            std::unique_ptr<Shape> grown(offsetter.result);
            offsetter.result = nullptr;
            if (grown && grown->GetType() == ShapeType_Path)
            {
                auto* path = static_cast<PathShape*>(grown.get());
                // If the offset is empty or falls into several contours, the outline keeps its own
                // size.
                if (!path->HasContourBreaks() && path->PrimCount() > 0)
                {
                    path->BakeTransform(0);
                    // Only the geometry is replaced; the PathShape object must stay, because
                    // shapeOfPath, the tree and outerPaths refer to it by address.
                    outer->verts = path->verts;
                    outer->prims = path->prims;
                    outer->InvalidateContent();
                    outer->InvalidateGeometry();
                }
            }
        }
    }

    // 5: the hand-off file.
    if (outerPaths.isEmpty())
        return;
    const QString folder = exportFolder.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                               : exportFolder;
    const QString fileName = folder + QStringLiteral("/KerfwerksNest.svg");
    // Without its file the page has nothing to nest: the user is told.
    auto cannotWrite = [this, &fileName]
    {
        m_ui->ShowWarning(Tr("Nesting"), Tr("The file for the nesting page could not be written:\n%1")
                                             .arg(QDir::toNativeSeparators(fileName)));
    };
    if (folder.isEmpty())
    {
        cannotWrite();
        return;
    }
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        {
            cannotWrite();
            return;
        }
        exportedFile = fileName;
        SVGTranslator writer;
        writer.writeIds = true;
        writer.noFillMerge = true;
        QList<Shape*> outlines;
        for (PathShape* outer : std::as_const(outerPaths))
            outlines.append(outer);
        const bool written = writer.Export(outlines, &file);
        // Buffered data may reach the disk only on closing, so the file's error is checked after
        // close.
        file.close();
        if (!written || file.error() != QFileDevice::NoError)
        {
            QFile::remove(exportedFile);
            exportedFile.clear();
            cannotWrite();
            return;
        }
    }
    // Only the file written here is removed at the end, never one that was
    // there before and could not be replaced.
    struct RemoveExported
    {
        Nesting* self;
        // Runs at every return below, so the file stays in place while the user works with the
        // page.
        ~RemoveExported()
        {
            if (!self->exportedFile.isEmpty())
                QFile::remove(self->exportedFile);
            self->exportedFile.clear();
        }
    } removeExported{this};

    // 6, 7: the page, and the wait for it.
    m_ui->CopyToClipboard(QDir::toNativeSeparators(fileName));
    // Without a browser nothing shows the page: waiting for it would wait
    // for nothing.
    if (!m_ui->OpenUrl(page))
    {
        m_ui->ShowWarning(
            Tr("Nesting"),
            Tr("The nesting page could not be opened in a web browser:\n%1").arg(page.toDisplayString()));
        return;
    }
    m_ui->ShowInfo(
        Tr("Waiting for nesting..."),
        Tr("The filename to import has been copied to the Clipboard.  Click OK when nesting is complete."));

    // 8: between the document and the page's coordinates.
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    // With neither axis mirrored only y is flipped: (10, 20) becomes (10, -20), while
    // DeviceMirrorY leaves it at (10, 20). The scales are 1 or -1, so the matrix can be inverted.
    exportTransform = XForm(mirrorX ? -1.0f : 1.0f, 0.0f, 0.0f, mirrorY ? 1.0f : -1.0f, 0.0f, 0.0f);
    importTransform = exportTransform.Inverted();

    // 9, 10: the nested file, read as outside input.
    const QString chosen =
        m_ui->ChooseFile(Tr("Import Nested SVG"), fileName, QStringLiteral("SVG files (*.svg)"));
    if (chosen.isEmpty())
        return;
    QFile nested(chosen);
    // The reported size is tested first, then the bytes really read. Asking for one byte beyond
    // the limit reveals a file that grew in between without loading all of it.
    if (!nested.open(QIODevice::ReadOnly) || nested.size() > maxNestedFileSize)
        return;
    const QByteArray bytes = nested.read(maxNestedFileSize + 1);
    nested.close();
    if (bytes.size() > maxNestedFileSize)
        return;
    QDomDocument document;
    if (!document.setContent(bytes))
        return;
    const QDomElement root = document.documentElement();
    if (root.isNull())
        return;
    ReadNestedSvg(root, XForm());

    // 11, 12: the placements, as one step.
    QList<Shape*> moved;
    QList<XForm> transforms;
    for (PathShape* outer : std::as_const(outerPaths))
    {
        // Ids in the returned file are matched with the outline's shapeId. An outline that is
        // missing there gets no transform, so what it contains stays where it is.
        const qint32 id = outer->shapeId;
        const auto it = placementOfId.constFind(id);
        if (id <= 0 || it == placementOfId.constEnd())
            continue;
        const XForm placement = importTransform * it.value();
        CollectTransforms(m_tree->NodeOf(outer), placement, moved, transforms);
    }
    GetUndoStack()->Push(new UndoSetShapeTransforms(moved, transforms, QStringLiteral("Nest Shapes")));
}
