#pragma once

#include "CoreGui/foundation/XForm.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <memory>

class PathShape;
class PathTree;
struct PathTreeNode;
class QDomElement;
class Shape;

// What the nesting hand-off needs of the desktop; the program passes the
// real one, tests a script.
class NestingUi
{
public:
    virtual ~NestingUi() = default;
    virtual void CopyToClipboard(const QString& text) = 0;
    virtual bool OpenUrl(const QUrl& url) = 0;
    // A modal information box; returns once the user clicked OK.
    virtual void ShowInfo(const QString& title, const QString& text) = 0;
    virtual void ShowWarning(const QString& title, const QString& text) = 0;
    // The chosen file, empty when the user cancelled.
    virtual QString ChooseFile(const QString& caption, const QString& startPath, const QString& filter) = 0;
};

// The clipboard, the default browser, message boxes and the file dialog.
class DesktopNestingUi : public NestingUi
{
public:
    void CopyToClipboard(const QString& text) override;
    bool OpenUrl(const QUrl& url) override;
    void ShowInfo(const QString& title, const QString& text) override;
    void ShowWarning(const QString& title, const QString& text) override;
    QString ChooseFile(const QString& caption, const QString& startPath, const QString& filter) override;
};

// Hands the outermost outlines of a selection to an outside nesting web page
// as an SVG file and, once the user saved the nested result, moves every
// shape by the placement the page gave its outline, as one undo step "Nest
// Shapes". Nothing in the document changes before that step.
class Nesting
{
public:
    // Without a ui the desktop's is used.
    explicit Nesting(NestingUi* ui = nullptr);
    ~Nesting();
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

    // The whole hand-off; every way out ends the operation quietly, and the
    // exported file is removed in every case.
    void Run(const QList<Shape*>& shapes);
    // Flattens one shape into closed contours of the paths list.
    void AddShape(Shape* shape);
    // Collects the placements of the path elements below `element`.
    void ReadNestedSvg(const QDomElement& element, const XForm& parent, int depth = 0);
    // The new transforms of the outline's shape and of everything inside it.
    void CollectTransforms(const PathTreeNode* node, const XForm& placement, QList<Shape*>& shapes,
                           QList<XForm>& transforms);

    // An address the hand-off may open: http or https with a host.
    static bool IsAllowedPageUrl(const QUrl& url);
    // The same for an address as the preferences hold it, blanks around it
    // ignored.
    static bool IsAllowedPageAddress(const QString& address);
    // What the hand-off says of an address it may not open, and where the
    // address is set.
    static QString PageAddressProblem();

    float flattenTolerance = 0.2f;
    float partSpacing = 1.0f;
    QHash<PathShape*, Shape*> shapeOfPath;
    QHash<Shape*, PathShape*> pathOfShape;
    QList<PathShape*> paths; // owned
    QList<PathShape*> outerPaths;
    QMap<qint32, XForm> placementOfId;
    XForm exportTransform;
    XForm importTransform;
    // The folder of the hand-off file: the user's download folder unless set.
    QString exportFolder;
    // The nesting page; empty takes the preferences' address.
    QUrl pageUrl;
    // The largest nested file read, in bytes.
    qint64 maxNestedFileSize = 64 * 1024 * 1024;
    // The exported file, while it exists.
    QString exportedFile;

private:
    NestingUi* m_ui;
    std::unique_ptr<NestingUi> m_ownUi;
    std::unique_ptr<PathTree> m_tree;
};
