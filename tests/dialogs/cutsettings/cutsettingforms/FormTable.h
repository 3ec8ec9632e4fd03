#pragma once

// Tables of a Designer form, written out by hand from what the form must hold,
// and the walk that compares a built form with them. A row names one object
// (widget, layout, button group) with its class, the layout or widget that
// holds it and its place there, its text, limits, start state and tool tip;
// further properties go into a "name=value; ..." list. The walk follows the
// form's own tree: layouts, the pages of stacks and tab widgets and the
// layouts of container widgets, never into the insides of a leaf widget.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTranslator>

#include <cmath>
#include <limits>
#include <vector>

namespace formtable
{
enum Flag : unsigned
{
    Right = 1u << 0,    // label aligned right, vertically centred
    Left = 1u << 1,     // label aligned left, vertically centred
    Centre = 1u << 2,   // label centred both ways
    BoxRight = 1u << 3, // right-to-left layout direction: the box stands right of the text
    Rich = 1u << 4,     // the text is an HTML paragraph of the quoted visible text
    RichTip = 1u << 5,  // the same for the tool tip
    On = 1u << 6,       // checked after the build
    Off = 1u << 7,      // checkable and unchecked after the build
    Disabled = 1u << 8, // disabled by the form itself
    EmptyTip = 1u << 9, // the retranslation gives it an empty tool tip
    Ltr = 1u << 10,     // left-to-right set on the widget itself, not inherited
};

constexpr double None = std::numeric_limits<double>::quiet_NaN();

struct Limits
{
    double min = None;
    double max = None;
    int decimals = -1; // -1 for an integer box
    double step = None;
    bool given = false;
};
// A double box: minimum, maximum, decimals, single step.
constexpr Limits D(double min, double max, int decimals, double step) { return {min, max, decimals, step, true}; }
// An integer box: minimum, maximum, single step.
constexpr Limits I(double min, double max, double step) { return {min, max, -1, step, true}; }

struct Row
{
    const char* name;
    const char* cls;
    const char* parent;          // the holding layout, stack, tab widget, container or dialog
    const char* cell;            // "r,c", "r,c1-c2", "r1-r2,c" in a grid; "#n" in a box; "page n"; "layout"; ""
    const char* text = nullptr;  // visible text (title, tab text); nullptr: none given
    unsigned flags = 0;
    Limits lim = {};
    double start = None;         // value of a number box after the build
    const char* suffix = nullptr;
    const char* tip = "";        // tool tip; "" for none
    const char* props = "";      // "name=value; name=value"
};

// A spacer of the form: where it stands, its size hint and its policies.
struct Spacer
{
    const char* parent;
    const char* cell;
    int width;
    int height;
    const char* horizontal;
    const char* vertical;
};

struct Connection
{
    const char* object;
    const char* signal; // normalised signature, e.g. "clicked(bool)"
};

// ---- the walk ---------------------------------------------------------------

struct Placed
{
    QObject* object = nullptr;
    QString parent;
    QString cell;
};

struct FoundSpacer
{
    QString parent;
    QString cell;
    QSize size;
    QSizePolicy policy;
};

struct FormTree
{
    QHash<QString, Placed> objects;
    QStringList order;       // names in walk order
    QStringList unnamed;     // objects reached without a name (class names)
    QStringList duplicates;  // names reached twice
    QList<FoundSpacer> spacers;
    QList<QWidget*> containers;
};

inline QString Span(int first, int count)
{
    return count > 1 ? QStringLiteral("%1-%2").arg(first).arg(first + count - 1) : QString::number(first);
}

inline QString CellOf(QLayout* layout, int index)
{
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
    {
        int r = 0, c = 0, rs = 0, cs = 0;
        grid->getItemPosition(index, &r, &c, &rs, &cs);
        return Span(r, rs) + QLatin1Char(',') + Span(c, cs);
    }
    return QStringLiteral("#%1").arg(index);
}

class Walker
{
public:
    explicit Walker(FormTree& tree) : m_tree(tree) {}

    void Record(QObject* object, const QString& parent, const QString& cell)
    {
        const QString name = object->objectName();
        if (name.isEmpty())
        {
            m_tree.unnamed.append(QString::fromLatin1(object->metaObject()->className()));
            return;
        }
        if (m_tree.objects.contains(name))
        {
            m_tree.duplicates.append(name);
            return;
        }
        m_tree.objects.insert(name, {object, parent, cell});
        m_tree.order.append(name);
    }

    void Layout(QLayout* layout, const QString& parent, const QString& cell)
    {
        Record(layout, parent, cell);
        for (int i = 0; i < layout->count(); ++i)
        {
            QLayoutItem* item = layout->itemAt(i);
            const QString at = CellOf(layout, i);
            if (QSpacerItem* spacer = item->spacerItem())
                m_tree.spacers.append({layout->objectName(), at, spacer->sizeHint(), spacer->sizePolicy()});
            else if (item->layout())
                Layout(item->layout(), layout->objectName(), at);
            else if (item->widget())
                Widget(item->widget(), layout->objectName(), at);
        }
    }

    void Widget(QWidget* widget, const QString& parent, const QString& cell)
    {
        Record(widget, parent, cell);
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
        {
            for (int i = 0; i < tabs->count(); ++i)
                Widget(tabs->widget(i), tabs->objectName(), QStringLiteral("page %1").arg(i));
        }
        else if (auto* stack = qobject_cast<QStackedWidget*>(widget))
        {
            for (int i = 0; i < stack->count(); ++i)
                Widget(stack->widget(i), stack->objectName(), QStringLiteral("page %1").arg(i));
        }
        else if (qstrcmp(widget->metaObject()->className(), "QWidget") == 0 || qobject_cast<QGroupBox*>(widget))
        {
            m_tree.containers.append(widget);
            if (widget->layout())
                Layout(widget->layout(), widget->objectName(), QStringLiteral("layout"));
        }
    }

private:
    FormTree& m_tree;
};

// The form's tree under `dialog`: its layout, everything below it, and the
// button groups the dialog owns.
inline FormTree Walk(QDialog* dialog)
{
    FormTree tree;
    Walker walker(tree);
    tree.containers.append(dialog);
    if (dialog->layout())
        walker.Layout(dialog->layout(), dialog->objectName(), QStringLiteral("layout"));
    for (QButtonGroup* group : dialog->findChildren<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly))
        walker.Record(group, dialog->objectName(), QString());
    return tree;
}

// Named objects that sit directly in a container of the form but were not
// reached through its layouts (a widget placed outside every layout).
inline QStringList Strays(const FormTree& tree)
{
    QStringList strays;
    for (QWidget* container : tree.containers)
        for (QObject* child : container->children())
        {
            const QString name = child->objectName();
            if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow() &&
                (name.isEmpty() || !tree.objects.contains(name)))
                strays.append(name.isEmpty() ? QString::fromLatin1(child->metaObject()->className()) : name);
        }
    return strays;
}

// ---- comparing one row --------------------------------------------------------

inline bool Same(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

inline QString SizeText(const QSize& size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

inline QString PolicyName(QSizePolicy::Policy policy)
{
    const QMetaEnum e = QMetaEnum::fromType<QSizePolicy::Policy>();
    return QString::fromLatin1(e.valueToKey(policy));
}

inline QString PolicyText(const QSizePolicy& policy)
{
    QString text = PolicyName(policy.horizontalPolicy()) + QLatin1Char('/') + PolicyName(policy.verticalPolicy());
    if (policy.horizontalStretch() || policy.verticalStretch())
        text += QStringLiteral("/%1/%2").arg(policy.horizontalStretch()).arg(policy.verticalStretch());
    return text;
}

inline QStringList SortedKeys(const QString& keys)
{
    QStringList list = keys.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    list.sort();
    return list;
}

// One property of an object as text, in the notation of the tables.
inline QString PropertyText(QObject* object, const QString& key, bool* known)
{
    *known = true;
    auto* layout = qobject_cast<QLayout*>(object);
    auto* grid = qobject_cast<QGridLayout*>(object);
    auto* box = qobject_cast<QBoxLayout*>(object);
    if (layout && key == QLatin1String("margins"))
    {
        const QMargins m = layout->contentsMargins();
        return QStringLiteral("%1,%2,%3,%4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom());
    }
    if (grid && key == QLatin1String("hspacing"))
        return QString::number(grid->horizontalSpacing());
    if (grid && key == QLatin1String("vspacing"))
        return QString::number(grid->verticalSpacing());
    if (grid && key == QLatin1String("colstretch"))
    {
        QStringList values;
        for (int c = 0; c < grid->columnCount(); ++c)
            values.append(QString::number(grid->columnStretch(c)));
        return values.join(QLatin1Char(','));
    }
    if (grid && key == QLatin1String("rowstretch"))
    {
        QStringList values;
        for (int r = 0; r < grid->rowCount(); ++r)
            values.append(QString::number(grid->rowStretch(r)));
        return values.join(QLatin1Char(','));
    }
    if (box && key == QLatin1String("stretch"))
    {
        QStringList values;
        for (int i = 0; i < box->count(); ++i)
            values.append(QString::number(box->stretch(i)));
        return values.join(QLatin1Char(','));
    }
    if (key == QLatin1String("font.pointSize"))
        return QString::number(static_cast<QWidget*>(object)->font().pointSize());
    if (key == QLatin1String("font.bold"))
        return static_cast<QWidget*>(object)->font().bold() ? QStringLiteral("true") : QStringLiteral("false");
    if (auto* group = qobject_cast<QButtonGroup*>(object); group && key == QLatin1String("buttons"))
    {
        QStringList names;
        for (QAbstractButton* button : group->buttons())
            names.append(button->objectName());
        return names.join(QLatin1Char(','));
    }
    if (auto* group = qobject_cast<QButtonGroup*>(object); group && key == QLatin1String("ids"))
    {
        QStringList ids;
        for (QAbstractButton* button : group->buttons())
            ids.append(QString::number(group->id(button)));
        return ids.join(QLatin1Char(','));
    }

    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(qPrintable(key));
    if (index < 0)
    {
        *known = false;
        return QString();
    }
    const QMetaProperty property = meta->property(index);
    const QVariant value = property.read(object);
    if (property.isEnumType())
    {
        const QMetaEnum e = property.enumerator();
        const int raw = value.toInt();
        return e.isFlag() ? QString::fromLatin1(e.valueToKeys(raw)) : QString::fromLatin1(e.valueToKey(raw));
    }
    switch (value.metaType().id())
    {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QSize:
        return SizeText(value.toSize());
    case QMetaType::QSizePolicy:
        return PolicyText(value.value<QSizePolicy>());
    default:
        return value.toString();
    }
}

// Compared premultiplied: pixmaps keep their pixels that way, and the way
// back would round the edges of a picture.
inline bool SamePixels(const QImage& a, const QImage& b)
{
    return !a.isNull() && a.size() == b.size() &&
           a.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
               b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The pictures named by "icon=" and "pixmap=", read from the resources.
inline QString CheckPicture(QObject* object, const QString& key, const QString& path)
{
    const QImage expected(path);
    if (expected.isNull())
        return QStringLiteral("%1: %2 does not load").arg(key, path);
    if (key == QLatin1String("icon"))
    {
        const QIcon icon = object->property("icon").value<QIcon>();
        if (!icon.availableSizes().contains(expected.size()))
            return QStringLiteral("icon has no %1 picture").arg(SizeText(expected.size()));
        if (!SamePixels(icon.pixmap(expected.size()).toImage(), expected))
            return QStringLiteral("icon is not %1").arg(path);
        return QString();
    }
    auto* label = qobject_cast<QLabel*>(object);
    if (!label || !SamePixels(label->pixmap().toImage(), expected))
        return QStringLiteral("pixmap is not %1").arg(path);
    return QString();
}

// The shown text of a rich or plain text, to compare with the table.
inline QString Shown(const QString& text, bool rich)
{
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

inline QString TextOf(QObject* object, const Placed& placed, const FormTree& tree)
{
    if (placed.cell.startsWith(QLatin1String("page ")))
    {
        const Placed holder = tree.objects.value(placed.parent);
        if (auto* tabs = qobject_cast<QTabWidget*>(holder.object))
            return tabs->tabText(tabs->indexOf(static_cast<QWidget*>(object)));
    }
    if (auto* label = qobject_cast<QLabel*>(object))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(object))
        return group->title();
    return QString();
}

// `expect` maps a text of the table to the text the form should show (the
// identity, or what the installed translator makes of it).
template <typename Expect>
QStringList CheckRow(const Row& row, const FormTree& tree, Expect expect)
{
    QStringList errors;
    auto fail = [&](const QString& what) { errors.append(what); };
    const auto found = tree.objects.constFind(QString::fromLatin1(row.name));
    if (found == tree.objects.constEnd())
    {
        fail(QStringLiteral("missing"));
        return errors;
    }
    QObject* object = found->object;
    const QString cls = QString::fromLatin1(object->metaObject()->className());
    if (cls != QLatin1String(row.cls))
        fail(QStringLiteral("class %1, not %2").arg(cls, QLatin1String(row.cls)));
    if (found->parent != QLatin1String(row.parent) || found->cell != QLatin1String(row.cell))
        fail(QStringLiteral("placed in %1 at \"%2\", not in %3 at \"%4\"")
                 .arg(found->parent, found->cell, QLatin1String(row.parent), QLatin1String(row.cell)));

    auto* widget = qobject_cast<QWidget*>(object);
    if (row.text)
    {
        const QString actual = TextOf(object, *found, tree);
        const bool rich = row.flags & Rich;
        if (rich && !Qt::mightBeRichText(actual))
            fail(QStringLiteral("text \"%1\" is not rich text").arg(actual));
        else if (!rich && Qt::mightBeRichText(actual))
            fail(QStringLiteral("text \"%1\" is rich text").arg(actual));
        const QString wanted = expect(QString::fromUtf8(row.text));
        if (Shown(actual, rich) != wanted)
            fail(QStringLiteral("text \"%1\", not \"%2\"").arg(Shown(actual, rich), wanted));
    }
    if (widget)
    {
        const QString tip = widget->toolTip();
        const bool rich = row.flags & RichTip;
        if (rich != Qt::mightBeRichText(tip))
            fail(QStringLiteral("tool tip \"%1\" %2 rich text").arg(tip, rich ? "is not" : "is"));
        const QString wanted = expect(QString::fromUtf8(row.tip));
        if (Shown(tip, rich) != wanted)
            fail(QStringLiteral("tool tip \"%1\", not \"%2\"").arg(Shown(tip, rich), wanted));

        if (widget->testAttribute(Qt::WA_ForceDisabled) != bool(row.flags & Disabled))
            fail(widget->testAttribute(Qt::WA_ForceDisabled) ? QStringLiteral("disabled by the form")
                                                             : QStringLiteral("not disabled by the form"));
        // Pages of stacks and tab widgets are shown by their holder; every
        // other control is left visible.
        if (!found->cell.startsWith(QLatin1String("page ")) && widget->isHidden())
            fail(QStringLiteral("hidden"));
        const Qt::LayoutDirection direction = (row.flags & BoxRight) ? Qt::RightToLeft : Qt::LeftToRight;
        if (widget->layoutDirection() != direction)
            fail(QStringLiteral("layout direction %1").arg(int(widget->layoutDirection())));
        // A direction the form sets stays with the widget whatever its parent
        // or the application uses; every other widget follows its parent.
        const bool ownDirection = row.flags & (BoxRight | Ltr);
        if (widget->testAttribute(Qt::WA_SetLayoutDirection) != ownDirection)
            fail(ownDirection ? QStringLiteral("layout direction only inherited")
                              : QStringLiteral("layout direction set by the form"));
    }
    if (auto* label = qobject_cast<QLabel*>(object))
    {
        Qt::Alignment wanted = Qt::AlignLeft | Qt::AlignVCenter; // QLabel's own default
        if (row.flags & Right)
            wanted = Qt::AlignRight | Qt::AlignVCenter;
        if (row.flags & Centre)
            wanted = Qt::AlignCenter;
        if (label->alignment() != wanted)
            fail(QStringLiteral("alignment 0x%1, not 0x%2")
                     .arg(int(label->alignment()), 0, 16)
                     .arg(int(wanted), 0, 16));
    }
    if (auto* button = qobject_cast<QAbstractButton*>(object))
    {
        if ((row.flags & (On | Off)) && !button->isCheckable())
            fail(QStringLiteral("not checkable"));
        if ((row.flags & On) && !button->isChecked())
            fail(QStringLiteral("unchecked"));
        if (!(row.flags & On) && button->isChecked())
            fail(QStringLiteral("checked"));
    }
    if (auto* group = qobject_cast<QGroupBox*>(object))
    {
        if (group->isCheckable() != bool(row.flags & (On | Off)))
            fail(QStringLiteral("checkable %1").arg(group->isCheckable()));
        if (group->isChecked() != bool(row.flags & On) && group->isCheckable())
            fail(QStringLiteral("checked %1").arg(group->isChecked()));
    }

    auto* dbox = qobject_cast<QDoubleSpinBox*>(object);
    auto* ibox = qobject_cast<QSpinBox*>(object);
    if (row.lim.given != (dbox || ibox))
        fail(QStringLiteral("limits given for a widget without them, or missing"));
    if (dbox && row.lim.given)
    {
        if (!Same(dbox->minimum(), row.lim.min) || !Same(dbox->maximum(), row.lim.max))
            fail(QStringLiteral("range %1 to %2").arg(dbox->minimum()).arg(dbox->maximum()));
        if (dbox->decimals() != row.lim.decimals)
            fail(QStringLiteral("%1 decimals").arg(dbox->decimals()));
        if (!Same(dbox->singleStep(), row.lim.step))
            fail(QStringLiteral("step %1").arg(dbox->singleStep()));
        if (std::isnan(row.start) || !Same(dbox->value(), row.start))
            fail(QStringLiteral("value %1, not %2").arg(dbox->value()).arg(row.start));
        const QString suffix = expect(QString::fromUtf8(row.suffix ? row.suffix : ""));
        if (dbox->suffix() != suffix)
            fail(QStringLiteral("suffix \"%1\"").arg(dbox->suffix()));
        // What the box shows: the start value with the table's decimals.
        const QString shown = dbox->locale().toString(row.start, 'f', row.lim.decimals) + suffix;
        if (dbox->text() != shown)
            fail(QStringLiteral("shows \"%1\", not \"%2\"").arg(dbox->text(), shown));
    }
    if (ibox && row.lim.given)
    {
        if (ibox->minimum() != int(row.lim.min) || ibox->maximum() != int(row.lim.max))
            fail(QStringLiteral("range %1 to %2").arg(ibox->minimum()).arg(ibox->maximum()));
        if (row.lim.decimals != -1)
            fail(QStringLiteral("decimals given for an integer box"));
        if (ibox->singleStep() != int(row.lim.step))
            fail(QStringLiteral("step %1").arg(ibox->singleStep()));
        if (std::isnan(row.start) || ibox->value() != int(row.start))
            fail(QStringLiteral("value %1, not %2").arg(ibox->value()).arg(row.start));
        const QString suffix = expect(QString::fromUtf8(row.suffix ? row.suffix : ""));
        if (ibox->suffix() != suffix)
            fail(QStringLiteral("suffix \"%1\"").arg(ibox->suffix()));
        const QString shown = ibox->locale().toString(int(row.start)) + suffix;
        if (ibox->text() != shown)
            fail(QStringLiteral("shows \"%1\", not \"%2\"").arg(ibox->text(), shown));
    }

    const QStringList props = QString::fromUtf8(row.props).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& entry : props)
    {
        const int eq = entry.indexOf(QLatin1Char('='));
        const QString key = entry.left(eq).trimmed();
        const QString wanted = entry.mid(eq + 1).trimmed();
        if (key == QLatin1String("icon") || key == QLatin1String("pixmap"))
        {
            const QString problem = CheckPicture(object, key, wanted);
            if (!problem.isEmpty())
                fail(problem);
            continue;
        }
        bool known = false;
        QString actual = PropertyText(object, key, &known);
        if (!known)
        {
            fail(QStringLiteral("no property %1").arg(key));
            continue;
        }
        if (key == QLatin1String("margins"))
        {
            // "-" leaves that side to the style.
            const QStringList a = actual.split(QLatin1Char(','));
            const QStringList w = wanted.split(QLatin1Char(','));
            for (int i = 0; i < 4 && i < w.size(); ++i)
                if (w[i] != QLatin1String("-") && w[i] != a.value(i))
                    fail(QStringLiteral("margins %1, not %2").arg(actual, wanted));
            continue;
        }
        const bool flags = wanted.contains(QLatin1Char('|'));
        if (flags ? SortedKeys(actual) != SortedKeys(wanted) : actual != wanted)
            fail(QStringLiteral("%1 is \"%2\", not \"%3\"").arg(key, actual, wanted));
    }
    return errors;
}

// ---- reaching past the walk ------------------------------------------------

// How many connections a signal of `object` has. receivers() is protected;
// a pointer to it through a derived class may be applied to any QObject.
struct ReceiverCount : QObject
{
    static int Of(const QObject* object, const QMetaMethod& signal)
    {
        const QByteArray code = QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
        return (object->*(&ReceiverCount::receivers))(code.constData());
    }
};

// A translator that shows every text of one context in capitals and notes
// every request it gets.
class CapitalsTranslator : public QTranslator
{
public:
    struct Request
    {
        QByteArray context;
        QString source;
        bool disambiguation = false;
        int n = -1;
    };

    explicit CapitalsTranslator(const char* context) : m_context(context) {}

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override
    {
        m_requests.append({QByteArray(context), QString::fromUtf8(sourceText), disambiguation != nullptr, n});
        if (m_context != context)
            return QString();
        return QString::fromUtf8(sourceText).toUpper();
    }

    QList<Request> Requests() const { return m_requests; }
    void Clear() { m_requests.clear(); }

private:
    QByteArray m_context;
    mutable QList<Request> m_requests;
};
} // namespace formtable
