/*
 * Holds a built dialog against table rows and collects a message per mismatch, so one run can show
 * many problems at once. The checks work on a FormTree that points at the dialog's objects, so the
 * dialog has to outlive them. Tree, request, tab chain and connection checks only read, whereas
 * the retranslation and clamping checks change control values and texts and are best given a form
 * of their own. WarningCatcher works beside them through static state shared by the whole process.
 */
#pragma once

// Checks shared by the tests of the two layer settings forms: the tree against
// its table, the tab chain, the by-name connections, a second retranslation
// and the limits of the number boxes. Each returns the problems it found.

#include "FormTable.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <memory>

namespace formtable
{
// Qt's warnings while a form is built or translated, gathered by a message
// handler that passes every message on.
class WarningCatcher
{
public:
    // The handler that was active is kept in a static and put back by the destructor. One catcher
    // may live at a time: a second would save Handle itself as the previous handler, and Handle
    // would then call itself.
    WarningCatcher() { s_previous = qInstallMessageHandler(&WarningCatcher::Handle); }
    ~WarningCatcher() { qInstallMessageHandler(s_previous); }
    // A copy would put the old handler back when it dies, while the first catcher is still meant
    // to listen.
    WarningCatcher(const WarningCatcher&) = delete;
    WarningCatcher& operator=(const WarningCatcher&) = delete;

    // The list outlives each catcher and is not emptied by the constructor, so a caller clears it
    // before the stretch it wants to watch.
    static QStringList& Caught()
    {
        static QStringList caught;
        return caught;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Debug and info messages are passed on but not kept, so chatter does not fail a test that
        // expects an empty list.
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            Caught().append(message);
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

// Names are compared in both directions through a set, so a row listed twice in the table goes
// unnoticed here and needs a comparison of counts. Spacers are matched by parent and cell instead
// of by name, then compared in size and policies.
inline QStringList CheckTree(const FormTree& tree, const std::vector<Row>& rows, const std::vector<Spacer>& spacers)
{
    QStringList errors;
    QSet<QString> wanted;
    for (const Row& row : rows)
        wanted.insert(QString::fromLatin1(row.name));
    for (const QString& name : tree.order)
        if (!wanted.contains(name))
            errors.append(QStringLiteral("not in the table: %1").arg(name));
    for (const QString& name : wanted)
        if (!tree.objects.contains(name))
            errors.append(QStringLiteral("not in the form: %1").arg(name));
    if (!tree.unnamed.isEmpty())
        errors.append(QStringLiteral("objects without a name: %1").arg(tree.unnamed.join(QLatin1Char(' '))));
    if (!tree.duplicates.isEmpty())
        errors.append(QStringLiteral("names used twice: %1").arg(tree.duplicates.join(QLatin1Char(' '))));
    const QStringList strays = Strays(tree);
    if (!strays.isEmpty())
        errors.append(QStringLiteral("widgets outside the layouts: %1").arg(strays.join(QLatin1Char(' '))));

    // A working copy from which each matched spacer is struck off. With one table row and two
    // spacers in the same cell, the first is matched and the second stays over to be reported as
    // extra.
    QList<FoundSpacer> left = tree.spacers;
    for (const Spacer& spacer : spacers)
    {
        const auto match = std::find_if(left.begin(), left.end(),
                                        [&](const FoundSpacer& f)
                                        {
                                            return f.parent == QLatin1String(spacer.parent) &&
                                                   f.cell == QLatin1String(spacer.cell);
                                        });
        if (match == left.end())
        {
            errors.append(QStringLiteral("no spacer in %1 at %2").arg(QLatin1String(spacer.parent), QLatin1String(spacer.cell)));
            // Nothing was found, so match is the end iterator; the comparisons and the erase below
            // must not touch it.
            continue;
        }
        if (match->size != QSize(spacer.width, spacer.height))
            errors.append(QStringLiteral("spacer in %1 at %2 is %3").arg(match->parent, match->cell, SizeText(match->size)));
        if (PolicyName(match->policy.horizontalPolicy()) != QLatin1String(spacer.horizontal) ||
            PolicyName(match->policy.verticalPolicy()) != QLatin1String(spacer.vertical))
            errors.append(QStringLiteral("spacer in %1 at %2 has policies %3")
                              .arg(match->parent, match->cell, PolicyText(match->policy)));
        // Done even when size or policies differ, so a wrong spacer is not reported a second time
        // as one the table lacks.
        left.erase(match);
    }
    for (const FoundSpacer& extra : left)
        errors.append(QStringLiteral("spacer not in the table: %1 at %2").arg(extra.parent, extra.cell));
    return errors;
}

// Every text of the table was asked for in `context`, without disambiguation
// or plural number, and nothing else was asked in another context than Qt's
// own widgets' ("QTabBar", "QPlatformTheme", ...).
inline QStringList CheckRequests(const CapitalsTranslator& translator, const char* context,
                                 const std::vector<Row>& rows, const QStringList& extraTexts)
{
    QStringList errors;
    QSet<QString> asked;
    // A capital has to follow the Q: "QTabBar" matches, "Query" does not.
    static const QRegularExpression qtContext(QStringLiteral("^Q[A-Z]"));
    for (const CapitalsTranslator::Request& request : translator.Requests())
    {
        // The form's own context is compared first, so its requests are checked even if its name
        // looks like a Qt class. Skipped requests do not count as asked.
        if (request.context != context && qtContext.match(QString::fromLatin1(request.context)).hasMatch())
            continue;
        // There is no continue here: the text still goes into asked, so a wrong context gives this
        // message without a "never translated" one on top.
        if (request.context != context)
            errors.append(QStringLiteral("\"%1\" asked in context %2").arg(request.source, QLatin1String(request.context)));
        if (request.disambiguation)
            errors.append(QStringLiteral("\"%1\" asked with a disambiguation").arg(request.source));
        // -1 is the value Qt passes when no plural number was given.
        if (request.n != -1)
            errors.append(QStringLiteral("\"%1\" asked with a number").arg(request.source));
        // Markup is brought to the form in which the table holds its texts; otherwise a rich text
        // could not be found in the set below.
        asked.insert(Shown(request.source, Qt::mightBeRichText(request.source)));
    }
    QStringList texts = extraTexts;
    for (const Row& row : rows)
    {
        // A null or empty text needs no request. The tip is read without a null check, so a row
        // without a tool tip has to hold an empty string there, while text and suffix may be null.
        if (row.text && *row.text)
            texts.append(QString::fromUtf8(row.text));
        if (*row.tip)
            texts.append(QString::fromUtf8(row.tip));
        if (row.suffix && *row.suffix)
            texts.append(QString::fromUtf8(row.suffix));
    }
    // asked is a set, so two rows with the same text are both satisfied by a single request.
    for (const QString& text : texts)
        if (!asked.contains(text))
            errors.append(QStringLiteral("never translated: \"%1\"").arg(text));
    return errors;
}

// The chain goes from each control to the next of `chain`. On the way it
// passes only widgets that take no focus (labels, frames) and the insides of
// the control it leaves: a spin box's line edit, a tab widget's tab bar and
// the controls of its pages that the chain does not name, which Qt keeps
// behind their tab widget.
inline QStringList CheckTabChain(const FormTree& tree, const QStringList& chain)
{
    QStringList errors;
    QSet<QWidget*> members;
    // Every name is resolved before the walk starts, because the walk casts without checking and
    // needs the complete member set to know where to stop.
    for (const QString& name : chain)
        if (auto* w = qobject_cast<QWidget*>(tree.objects.value(name).object))
            members.insert(w);
        else
            errors.append(QStringLiteral("%1 is not a widget of the form").arg(name));
    if (!errors.isEmpty())
        return errors;
    // Looks at neighbouring pairs only: the step from the last control back to the first is not
    // compared, nor is the last control's focus policy. A chain of one or no names passes.
    for (int i = 0; i + 1 < chain.size(); ++i)
    {
        auto* from = static_cast<QWidget*>(tree.objects.value(chain[i]).object);
        auto* to = static_cast<QWidget*>(tree.objects.value(chain[i + 1]).object);
        QWidget* next = from->nextInFocusChain();
        // The focus chain is a ring, so coming back to from ends a search that would otherwise not
        // stop. The walk also ends at a chain member out of turn or at a focusable stranger
        // outside from. From A over a label to B passes; from A to a line edit the chain does not
        // name stops there and is reported.
        while (next != to && next != from && !members.contains(next) &&
               (from->isAncestorOf(next) || next->focusPolicy() == Qt::NoFocus))
            next = next->nextInFocusChain();
        if (next != to)
            errors.append(QStringLiteral("after %1 comes %2 (%3), not %4")
                              .arg(chain[i], next->objectName(), QLatin1String(next->metaObject()->className()),
                                   chain[i + 1]));
        if (from->focusPolicy() == Qt::NoFocus)
            errors.append(QStringLiteral("%1 takes no focus").arg(chain[i]));
    }
    return errors;
}

// Emits `signal` of `object` with default arguments.
inline bool EmitSignal(QObject* object, const char* signal)
{
    const QMetaObject* meta = object->metaObject();
    // indexOfSignal compares normalized signatures, so spacing in the caller's text must not
    // matter.
    const int index = meta->indexOfSignal(QMetaObject::normalizedSignature(signal).constData());
    if (index < 0)
        return false;
    const QMetaMethod method = meta->method(index);
    // A direct call emits the signal before invoke returns, so the caller can look at the effects
    // at once.
    if (method.parameterCount() == 0)
        return method.invoke(object, Qt::DirectConnection);
    switch (method.parameterType(0))
    {
    case QMetaType::Bool:
        return method.invoke(object, Qt::DirectConnection, Q_ARG(bool, false));
    case QMetaType::Int:
        return method.invoke(object, Qt::DirectConnection, Q_ARG(int, 0));
    case QMetaType::Double:
        return method.invoke(object, Qt::DirectConnection, Q_ARG(double, 0.0));
    case QMetaType::QString:
        return method.invoke(object, Qt::DirectConnection, Q_ARG(QString, QString()));
    // An argument type not handled above counts as failure, so a new kind of signal in a table
    // fails its test instead of passing without being emitted.
    default:
        return false;
    }
}

// The connections of every signal of every named object, by "name.signal".
inline QHash<QString, int> ConnectionCounts(const FormTree& tree)
{
    QHash<QString, int> counts;
    for (auto it = tree.objects.cbegin(); it != tree.objects.cend(); ++it)
    {
        const QMetaObject* meta = it->object->metaObject();
        // Starts at 0, not at methodOffset, so signals inherited from base classes are counted
        // too.
        for (int i = 0; i < meta->methodCount(); ++i)
        {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            const int n = ReceiverCount::Of(it->object, method);
            // Zeros are left out; a reader of the hash gets 0 for a missing key from value()
            // anyway.
            if (n)
                counts.insert(it.key() + QLatin1Char('.') + QString::fromLatin1(method.methodSignature()), n);
        }
    }
    return counts;
}

// The connections a dialog with by-name slots has beyond those of a plain
// dialog built from the same form: exactly one for each pair of the table.
// A signal with a defaulted argument has two signatures sharing their
// connections, so the pair is looked up under either.
inline QStringList CheckByNameCounts(const FormTree& withSlots, const FormTree& plain,
                                     const std::vector<Connection>& connections)
{
    // Both dialogs come from the same form, so connections made inside Qt or by the form itself
    // cancel out in the difference. If accepted() has 2 receivers with slots and 1 without, the
    // extra is 1, the by-name slot.
    QStringList errors;
    const QHash<QString, int> a = ConnectionCounts(withSlots);
    const QHash<QString, int> b = ConnectionCounts(plain);
    QHash<QString, int> extra;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (it.value() != b.value(it.key()))
            extra.insert(it.key(), it.value() - b.value(it.key()));
    // Catches keys the first loop cannot see, those with connections in the plain dialog alone;
    // they enter with a negative count and end up as errors.
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            extra.insert(it.key(), -it.value());

    for (const Connection& c : connections)
    {
        const QString key = QLatin1String(c.object) + QLatin1Char('.') + QLatin1String(c.signal);
        QString twin;
        // "x.clicked(bool)" loses its 6 last characters and becomes "x.clicked()"; the other way
        // round 2 are cut. A signal with other arguments has no twin.
        if (key.endsWith(QLatin1String("(bool)")))
            twin = key.left(key.size() - 6) + QStringLiteral("()");
        else if (key.endsWith(QLatin1String("()")))
            twin = key.left(key.size() - 2) + QStringLiteral("(bool)");
        // 0 means the slot was never connected, 2 that it would run twice for each emission.
        if (extra.value(key) != 1)
            errors.append(QStringLiteral("%1 has %2 by-name connections").arg(key).arg(extra.value(key)));
        // Taken out whatever the count was, so the leftover loop does not report it again. The
        // twin goes only if it shows exactly the one shared connection; any other number stays and
        // is reported.
        extra.remove(key);
        if (!twin.isEmpty() && extra.value(twin) == 1)
            extra.remove(twin);
    }
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        errors.append(QStringLiteral("%1 has %2 connections the table does not name").arg(it.key()).arg(it.value()));
    return errors;
}

// Changes every value, check state, page and text the table knows, runs the
// retranslation again and compares: values, states and pages stay as
// changed, texts and tool tips are the table's again. `buildTexts` are rows
// whose text the build sets outside the retranslation; they keep the change.
template <typename Retranslate>
QStringList CheckSecondRetranslation(QDialog* dialog, const FormTree& tree, const std::vector<Row>& rows,
                                     const QSet<QString>& buildTexts, const QString& title, Retranslate retranslate)
{
    // Works in a fixed order: change states and texts, record the states, retranslate, compare.
    // The form is left changed, so a later check should not expect its initial values.
    QStringList errors;
    const QString changed = QStringLiteral("changed");
    QHash<QString, QVariant> state;
    for (const Row& row : rows)
    {
        QObject* object = tree.objects.value(QString::fromLatin1(row.name)).object;
        if (!object)
            continue;
        const QString name = QString::fromLatin1(row.name);
        // Steps up once, or goes to the minimum when the step would pass the end: a box at 100 of
        // 0 to 100 with step 1 becomes 0, not a clamped 100 that would be no change. Stacks and
        // tab widgets need at least one page, as their count is the divisor.
        if (auto* box = qobject_cast<QDoubleSpinBox*>(object))
            box->setValue(box->value() + box->singleStep() <= box->maximum() ? box->value() + box->singleStep()
                                                                             : box->minimum());
        else if (auto* box = qobject_cast<QSpinBox*>(object))
            box->setValue(box->value() + box->singleStep() <= box->maximum() ? box->value() + box->singleStep()
                                                                             : box->minimum());
        else if (auto* button = qobject_cast<QAbstractButton*>(object); button && button->isCheckable())
            button->setChecked(!button->isChecked());
        else if (auto* group = qobject_cast<QGroupBox*>(object); group && group->isCheckable())
            group->setChecked(!group->isChecked());
        else if (auto* stack = qobject_cast<QStackedWidget*>(object))
            stack->setCurrentIndex((stack->currentIndex() + 1) % stack->count());
        else if (auto* tabs = qobject_cast<QTabWidget*>(object))
            tabs->setCurrentIndex((tabs->currentIndex() + 1) % tabs->count());
        else if (auto* combo = qobject_cast<QComboBox*>(object); combo && combo->count() > 1)
            combo->setCurrentIndex(combo->count() - 1);

        // Only what the retranslation sets: tool tips and suffixes the table
        // gives, empty ones included.
        if (auto* widget = qobject_cast<QWidget*>(object); widget && (*row.tip || (row.flags & EmptyTip)))
            widget->setToolTip(changed);
        // The suffix is set by property name because QAbstractSpinBox has no setter for it, while
        // both number box classes offer the property.
        if (auto* box = qobject_cast<QAbstractSpinBox*>(object); box && row.suffix)
            box->setProperty("suffix", changed);
        // A label's picture goes with its text; leave the one that has a picture.
        if (auto* label = qobject_cast<QLabel*>(object); label && label->pixmap().isNull())
            label->setText(changed);
        else if (auto* button = qobject_cast<QAbstractButton*>(object))
            button->setText(changed);
        else if (auto* group = qobject_cast<QGroupBox*>(object))
            group->setTitle(changed);
        if (auto* combo = qobject_cast<QComboBox*>(object))
            for (int i = 0; i < combo->count(); ++i)
                combo->setItemText(i, changed);
        if (auto* tabs = qobject_cast<QTabWidget*>(object))
            for (int i = 0; i < tabs->count(); ++i)
                tabs->setTabText(i, changed);
        // Only a placeholder: changing a later row can still alter this one, for instance when
        // radio buttons switch each other off.
        state.insert(name, QVariant());
    }
    dialog->setWindowTitle(changed);

    // What the changes left, to be kept by the retranslation.
    auto snapshot = [&](QObject* object) -> QVariant
    {
        // Objects of other kinds give an invalid QVariant both before and after, so they compare
        // as unchanged.
        if (auto* box = qobject_cast<QDoubleSpinBox*>(object))
            return box->value();
        if (auto* box = qobject_cast<QSpinBox*>(object))
            return box->value();
        if (auto* button = qobject_cast<QAbstractButton*>(object))
            return button->isChecked();
        if (auto* group = qobject_cast<QGroupBox*>(object))
            return group->isChecked();
        if (auto* stack = qobject_cast<QStackedWidget*>(object))
            return stack->currentIndex();
        if (auto* tabs = qobject_cast<QTabWidget*>(object))
            return tabs->currentIndex();
        if (auto* combo = qobject_cast<QComboBox*>(object))
            return combo->currentIndex();
        return QVariant();
    };
    // Runs after all rows are changed, when no further change can disturb a recorded state.
    for (auto it = state.begin(); it != state.end(); ++it)
        it.value() = snapshot(tree.objects.value(it.key()).object);

    retranslate();

    if (dialog->windowTitle() != title)
        errors.append(QStringLiteral("window title \"%1\"").arg(dialog->windowTitle()));
    for (const Row& row : rows)
    {
        const QString name = QString::fromLatin1(row.name);
        QObject* object = tree.objects.value(name).object;
        if (!object)
            continue;
        // A retranslation that also sets values, or that rebuilds a combo box and so loses its
        // current index, shows up here.
        if (snapshot(object) != state.value(name))
            errors.append(QStringLiteral("%1: state %2 became %3")
                              .arg(name, state.value(name).toString(), snapshot(object).toString()));
        // The same condition as when the tip was changed; a tip the table does not claim was left
        // alone and is not compared.
        if (auto* widget = qobject_cast<QWidget*>(object); widget && (*row.tip || (row.flags & EmptyTip)))
        {
            if (Shown(widget->toolTip(), row.flags & RichTip) != QString::fromUtf8(row.tip))
                errors.append(QStringLiteral("%1: tool tip \"%2\"").arg(name, widget->toolTip()));
        }
        if (auto* box = qobject_cast<QAbstractSpinBox*>(object); box && row.suffix)
        {
            const QString suffix = box->property("suffix").toString();
            if (suffix != QString::fromUtf8(row.suffix ? row.suffix : ""))
                errors.append(QStringLiteral("%1: suffix \"%2\"").arg(name, suffix));
        }
        if (row.text)
        {
            const QString text = TextOf(object, tree.objects.value(name), tree);
            auto* label = qobject_cast<QLabel*>(object);
            // A label with a picture was not given the changed text, so it has no text to compare.
            if (label && !label->pixmap().isNull())
                continue;
            // For rows in buildTexts the expected text is the changed one, which proves that the
            // retranslation leaves them alone.
            const QString wanted = buildTexts.contains(name) ? changed : QString::fromUtf8(row.text);
            if (Shown(text, row.flags & Rich) != wanted)
                errors.append(QStringLiteral("%1: text \"%2\", not \"%3\"").arg(name, text, wanted));
        }
        // Only shows that each tab text was written again; what it says is not compared in this
        // loop.
        if (auto* tabs = qobject_cast<QTabWidget*>(object))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == changed)
                    errors.append(QStringLiteral("%1: tab %2 text not set again").arg(name).arg(i));
    }
    return errors;
}

// A number box keeps a value within its range: set beyond either end, it
// stands at that end.
inline QStringList CheckClamping(const FormTree& tree, const std::vector<Row>& rows)
{
    QStringList errors;
    for (const Row& row : rows)
    {
        // Rows without limits are skipped. A row with limits whose object is missing falls through
        // both casts below and is reported as no number box.
        if (!row.lim.given)
            continue;
        QObject* object = tree.objects.value(QString::fromLatin1(row.name)).object;
        // Going a whole span past each end is far outside the range: for 0 to 100 the box is given
        // 200 and then -100, and has to stand at 100 and then 0.
        const double span = row.lim.max - row.lim.min;
        if (auto* box = qobject_cast<QDoubleSpinBox*>(object))
        {
            box->setValue(row.lim.max + span);
            if (!Same(box->value(), row.lim.max))
                errors.append(QStringLiteral("%1 above its range: %2").arg(QLatin1String(row.name)).arg(box->value()));
            box->setValue(row.lim.min - span);
            if (!Same(box->value(), row.lim.min))
                errors.append(QStringLiteral("%1 below its range: %2").arg(QLatin1String(row.name)).arg(box->value()));
            // Puts the box back to the table's starting value, so the check leaves no limit value
            // behind.
            box->setValue(row.start);
        }
        else if (auto* box = qobject_cast<QSpinBox*>(object))
        {
            // max + span is 2 * max - min and has to fit in an int: with a minimum of 0 the
            // maximum may be at most 1073741823.
            box->setValue(int(row.lim.max + span));
            if (box->value() != int(row.lim.max))
                errors.append(QStringLiteral("%1 above its range: %2").arg(QLatin1String(row.name)).arg(box->value()));
            box->setValue(int(row.lim.min - span));
            if (box->value() != int(row.lim.min))
                errors.append(QStringLiteral("%1 below its range: %2").arg(QLatin1String(row.name)).arg(box->value()));
            box->setValue(int(row.start));
        }
        else
            errors.append(QStringLiteral("%1 is no number box").arg(QLatin1String(row.name)));
    }
    return errors;
}

// The palette of the colour swatch: window role orange everywhere, base role
// white but orange when disabled.
inline QStringList CheckSwatchPalette(QWidget* swatch)
{
    // The swatch is used without a null check, so the caller has to pass a widget it has found.
    QStringList errors;
    const QColor orange(170, 85, 0);
    const QPalette p = swatch->palette();
    // Qt keeps separate colours for each group, so a colour set for the active window alone would
    // change when the window loses focus; hence all three are read.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    {
        if (p.color(group, QPalette::Window) != orange)
            errors.append(QStringLiteral("window colour of group %1 is %2").arg(int(group)).arg(p.color(group, QPalette::Window).name()));
        const QColor base = group == QPalette::Disabled ? orange : QColor(255, 255, 255);
        if (p.color(group, QPalette::Base) != base)
            errors.append(QStringLiteral("base colour of group %1 is %2").arg(int(group)).arg(p.color(group, QPalette::Base).name()));
    }
    return errors;
}
} // namespace formtable
