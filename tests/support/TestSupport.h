#pragma once

// Helpers shared by the CoreGui tests: Qt message capture, recorders for
// application events and clones, and a few small builders.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionBlocks.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cmath>
#include <memory>
#include <numbers>

struct CapturedMessage
{
    QtMsgType type;
    QString text;
    const char* file;
    int line;
};

// Collects every Qt message written while it lives, with the debug log
// switched as asked; puts the previous handler and log switch back.
class MessageCapture
{
public:
    explicit MessageCapture(bool debugLog = true) : wasEnabled(DebugLogEnabled.load())
    {
        Clear();
        previous = qInstallMessageHandler(Collect);
        DebugLogEnabled = debugLog;
    }
    ~MessageCapture()
    {
        DebugLogEnabled = wasEnabled;
        qInstallMessageHandler(previous);
    }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    // Only once no other thread writes messages; Texts and DebugTexts
    // take the lock.
    const QList<CapturedMessage>& Messages() const { return Store(); }
    QStringList Texts() const
    {
        QMutexLocker lock(&Lock());
        QStringList texts;
        for (const CapturedMessage& m : Store())
            texts.append(m.text);
        return texts;
    }
    QStringList DebugTexts() const
    {
        QMutexLocker lock(&Lock());
        QStringList texts;
        for (const CapturedMessage& m : Store())
            if (m.type == QtDebugMsg)
                texts.append(m.text);
        return texts;
    }
    void Clear()
    {
        QMutexLocker lock(&Lock());
        Store().clear();
    }

private:
    // A message handler is a plain function, so the list lives outside.
    static QList<CapturedMessage>& Store()
    {
        static QList<CapturedMessage> messages;
        return messages;
    }
    static QMutex& Lock()
    {
        static QMutex lock;
        return lock;
    }
    static void Collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        QMutexLocker lock(&Lock());
        Store().append({type, text, context.file, context.line});
    }

    QtMessageHandler previous = nullptr;
    bool wasEnabled;
};

// Stands in for the main window: records each application event (types
// 1001 .. 1040) and the argument of argument events (0 for the others).
class LaserEventRecorder : public QObject
{
public:
    bool event(QEvent* e) override
    {
        const int type = int(e->type());
        if (type < 1001 || type > 1040)
            return QObject::event(e);
        types.append(type);
        auto* arg = dynamic_cast<LaserEvent_Arg*>(e);
        args.append(arg ? arg->arg : 0);
        return true;
    }
    void Clear()
    {
        types.clear();
        args.clear();
    }
    QList<int> types;
    QList<quint64> args;
};

// The argument an event carries for a pointer.
inline quint64 PointerArg(const void* p)
{
    return quint64(reinterpret_cast<quintptr>(p));
}

// Records the (copy, source) pairs a clone reports, in order.
class CloneRecorder : public CloneCallback
{
public:
    void ShapeCloned(Shape* copy, const Shape* source) override { pairs.append({copy, source}); }
    // The source reported for `copy`, or null.
    const Shape* SourceOf(const Shape* copy) const
    {
        for (const auto& pair : pairs)
            if (pair.first == copy)
                return pair.second;
        return nullptr;
    }
    QList<QPair<Shape*, const Shape*>> pairs;
};

// A leaf shape of a chosen kind without an outline, for tests where only
// the base state (layer, flags, transform, tabs) matters.
class KindShape : public Shape
{
public:
    explicit KindShape(ShapeType kind = ShapeType_Rect) : m_kind(kind) {}
    ShapeType GetType() const override { return m_kind; }
    PathShape* GetPath() override { return nullptr; }
    bool IsClosed() override { return true; }
    Shape* Clone(CloneCallback* callback = nullptr) const override
    {
        auto* copy = new KindShape(m_kind);
        copy->CopyBaseFrom(*this);
        if (callback)
            callback->ShapeCloned(copy, this);
        return copy;
    }
    void UpdateBounds() override {}
    void AccumulateBounds(const XForm&, Rect2&, bool&, bool, bool) override {}
    void CollectSnapPoints(const Point2&, float, SnapList&, qint32) override {}

private:
    ShapeType m_kind;
};

// A path reporting a kind that uses another shape (a text on a path, a
// masked bitmap), or any other kind; the link itself lives in the base
// fields and the document's link table.
class LinkUser : public PathShape
{
public:
    explicit LinkUser(ShapeType kind = ShapeType_Text) : m_kind(kind) {}
    ShapeType GetType() const override { return m_kind; }
    Shape* Clone(CloneCallback* callback = nullptr) const override
    {
        auto* copy = new LinkUser(m_kind);
        copy->CopyBaseFrom(*this);
        copy->verts = verts;
        copy->prims = prims;
        if (callback)
            callback->ShapeCloned(copy, this);
        return copy;
    }

private:
    ShapeType m_kind;
};

// A user and the shape it uses, joined through the base link fields and
// the document's link table, the way a text sits on its path.
inline void LinkShapes(Project& doc, Shape* user, Shape* used)
{
    user->SetFlag(Shape::UsesLink);
    used->SetFlag(Shape::UsedByLink);
    used->usedBy = user;
    doc.AddShapeLink(user, used);
}

// The box around the four corners of `box` mapped through `xf`.
inline Rect2 MappedBox(const XForm& xf, const Rect2& box)
{
    const auto corners = box.GetCorners();
    Rect2 mapped(xf.Map(corners[0]));
    for (int i = 1; i < 4; ++i)
        mapped.Include(xf.Map(corners[i]));
    return mapped;
}

// A rotation by `degrees` followed by a move by (dx, dy).
inline XForm Rotation(double degrees, float dx = 0, float dy = 0)
{
    const float c = float(std::cos(degrees * std::numbers::pi / 180.0));
    const float s = float(std::sin(degrees * std::numbers::pi / 180.0));
    return XForm(c, s, -s, c, dx, dy);
}

inline QString PointText(const Point2& p)
{
    return QString("(%1, %2)").arg(p.x, 0, 'g', 8).arg(p.y, 0, 'g', 8);
}

// The object written in `json`; a test with broken JSON stops at once.
inline QJsonObject ParseJsonObject(const char* json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad test JSON: %s", json);
    return doc.object();
}

// Default preferences installed for as long as it lives.
struct AppPrefsScope
{
    AppPrefsScope() { SetAppPrefs(&prefs); }
    ~AppPrefsScope() { SetAppPrefs(nullptr); }
    AppPrefsScope(const AppPrefsScope&) = delete;
    AppPrefsScope& operator=(const AppPrefsScope&) = delete;
    AppPrefs prefs;
};

// Writes the bytes to `relative` below the folder, making subfolders; a test
// that cannot write its fixture stops at once. Returns the file's path.
inline QString WriteTestFile(const QTemporaryDir& dir, const QString& relative, const QByteArray& bytes)
{
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A bitmap of the image (its own resolution, rows as given) placed by `xf`.
inline std::unique_ptr<BitmapShape> PlacedBitmap(const QImage& image, const XForm& xf,
                                                 CutSetting* layer = nullptr)
{
    auto bitmap = std::make_unique<BitmapShape>();
    bitmap->layer = layer;
    bitmap->SetImage(image, false, false, false);
    bitmap->SetTransform(xf);
    return bitmap;
}

// The walks over a selection go in blocks of `block` shapes from `from`
// shapes on while one of these lives.
class SpreadSelectionScope
{
public:
    SpreadSelectionScope(qsizetype from, qsizetype block) { SetSpreadSelection(from, block); }
    ~SpreadSelectionScope() { SetSpreadSelection(kSpreadSelectionFrom, kSelectionBlockShapes); }
    SpreadSelectionScope(const SpreadSelectionScope&) = delete;
    SpreadSelectionScope& operator=(const SpreadSelectionScope&) = delete;
};

// Squares of 1000 scattered about with sizes whose sums round: uniting
// their boxes in another order or grouping gives other last bits.
inline float FractionX(int i)
{
    return 0.1f * float((i * 7919) % 1000) * float(1 + i % 3) - 51.3f;
}
inline float FractionY(int i)
{
    return 0.37f * float((i * 104729) % 97) - 17.1f;
}
inline float FractionSize(int i)
{
    return 0.013f * float(i % 17) + 0.001f;
}

// A box to the last bit, for tests that compare boxes exactly (QCOMPARE
// compares floats loosely).
inline QString ExactBoxText(const Rect2& b)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(double(b.x), 0, 'g', 9)
        .arg(double(b.y), 0, 'g', 9)
        .arg(double(b.width), 0, 'g', 9)
        .arg(double(b.height), 0, 'g', 9);
}
