/*
 * Builds the form anew in each procedure that needs one and runs the table checks on it inside
 * QtTest macros. Built makes the dialog, fills it through setupUi and walks it into the tree that
 * Find and the checks read; SlotRecorder notes the calls in the order they happen. A failing
 * QVERIFY or QCOMPARE returns from the Suite procedure alone, so the test slot that called it goes
 * on with its next line. The data procedures only add rows, whose values the test slot has to
 * fetch and pass on.
 */
#pragma once

// The test procedures both layer settings forms go through. A test file
// gives a traits type: the generated form class, a dialog that declares every
// by-name slot of the form and records its calls, the translation context and
// the form's tables.

#include "FormChecks.h"
#include "support/TestData.h"

#include "CoreGui/foundation/BuiltInResources.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QtTest>

#include <memory>

namespace formtable
{
// A dialog that records which of its slots ran, and its accept and reject.
class SlotRecorder : public QDialog
{
public:
    // Kept in order and not cleared by the class, so a test that wants a fresh list builds another
    // dialog.
    QStringList calls;

    // accept is virtual, so a form connected to QDialog's accept still lands here. The call is
    // noted before the base class runs, which puts it ahead of anything that closing the dialog
    // sets off.
    void accept() override
    {
        calls.append(QStringLiteral("accept"));
        QDialog::accept();
    }
    void reject() override
    {
        calls.append(QStringLiteral("reject"));
        QDialog::reject();
    }

protected:
    // For the by-name slots of derived recorders. They have to pass their own full name, such as
    // "on_buttonBox_accepted", because the tests compare these strings.
    void Hit(const char* slot) { calls.append(QString::fromLatin1(slot)); }
};

// With Dialog set to QDialog the same form is built without by-name slots, as a baseline for
// counting connections. The dialog is the first member and so is destroyed last, after the tree
// that points at its objects.
template <typename Traits, typename Dialog = typename Traits::Recorder>
struct Built
{
    std::unique_ptr<Dialog> dialog = std::make_unique<Dialog>();
    typename Traits::Form ui;
    FormTree tree;

    // The order matters: resources are registered before setupUi loads pictures from them, a
    // preset name is given before setupUi decides whether to set its own, and the walk comes last,
    // when all objects exist.
    explicit Built(const QString& presetName = QString())
    {
        RegisterBuiltInResources();
        if (!presetName.isEmpty())
            dialog->setObjectName(presetName);
        ui.setupUi(dialog.get());
        tree = Walk(dialog.get());
    }

    // Gives null for an unknown name and also for an object of another type, so a changed widget
    // class looks like a missing widget.
    template <typename T = QObject>
    T* Find(const char* name) const
    {
        return qobject_cast<T*>(tree.objects.value(QString::fromLatin1(name)).object);
    }
};

// Has no state of its own; what varies between the two forms comes from Traits, and expected
// counts, names and sizes come in as arguments from the test.
template <typename Traits>
struct Suite
{
    // Building and translating again raise no warning.
    static void BuildIsSilent()
    {
        WarningCatcher catcher;
        // The list may still hold warnings from an earlier catcher.
        WarningCatcher::Caught().clear();
        {
            // The inner scope destroys both dialogs before the list is looked at, so warnings from
            // their destruction count too.
            Built<Traits> form;
            form.ui.retranslateUi(form.dialog.get());
            Built<Traits, QDialog> plain;
        }
        QVERIFY2(WarningCatcher::Caught().isEmpty(), qPrintable(WarningCatcher::Caught().join(QLatin1Char('\n'))));
    }

    // The expected numbers are given by the test as well, so a control dropped from form and table
    // together is still noticed. The comparison of sizes also finds a row listed twice, which
    // CheckTree's set hides: 11 rows against 10 objects would fail.
    static void Tree(int named, int spacers)
    {
        Built<Traits> form;
        const QStringList errors = CheckTree(form.tree, Traits::Rows(), Traits::Spacers());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(int(Traits::Rows().size()), named);
        QCOMPARE(form.tree.objects.size(), named);
        QCOMPARE(form.tree.spacers.size(), spacers);
    }

    // Only the index travels as test data; the row's name is the tag, so a failure names the
    // control.
    static void RowsData()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(Traits::Rows().size()); ++i)
            QTest::newRow(Traits::Rows()[i].name) << i;
    }

    // Takes a finished tree instead of building one, so a single form can serve many rows.
    // capitals tells whether the form was built under the translator that upper-cases its texts.
    static void RowMatches(const FormTree& tree, int index, bool capitals)
    {
        // Binds to an element of the table, so Rows() has to return a reference to storage that
        // lives on after the call.
        const Row& row = Traits::Rows()[index];
        const QStringList errors = CheckRow(row, tree,
                                            [capitals](const QString& text) { return capitals ? text.toUpper() : text; });
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    // Under a translator every text and tool tip shows its translation, and
    // every request names the form's context.
    static void Translated()
    {
        CapitalsTranslator translator(Traits::Context);
        // Installed before the build, since setupUi asks for the texts, and removed right after
        // it, so that a check that returns early cannot leave later tests translated.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        Built<Traits> form;
        QCoreApplication::removeTranslator(&translator);

        QStringList errors;
        // All rows share one message here, so each error gets its row's name in front.
        for (const Row& row : Traits::Rows())
            for (const QString& e : CheckRow(row, form.tree, [](const QString& text) { return text.toUpper(); }))
                errors.append(QLatin1String(row.name) + QStringLiteral(": ") + e);
        QCOMPARE(form.dialog->windowTitle(), QStringLiteral("CUT SETTINGS EDITOR"));
        auto* modes = form.template Find<QComboBox>("cbImgMode");
        // value(i) gives an empty string past the end of the list, so a surplus item is reported
        // instead of reading out of range.
        for (int i = 0; i < modes->count(); ++i)
            if (modes->itemText(i) != Traits::ImageModes().value(i).toUpper())
                errors.append(QStringLiteral("image mode %1 shows \"%2\"").arg(i).arg(modes->itemText(i)));
        // The image modes and the window title are handed over apart from the rows, so that
        // CheckRequests demands a request for them too.
        QStringList extra = Traits::ImageModes();
        extra.append(QStringLiteral("Cut Settings Editor"));
        errors.append(CheckRequests(translator, Traits::Context, Traits::Rows(), extra));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    // The second form shows that a preset name changes nothing about the size.
    static void Window(const QString& name, QSize size)
    {
        Built<Traits> form;
        QCOMPARE(form.dialog->objectName(), name);
        QCOMPARE(form.dialog->size(), size);
        QCOMPARE(form.dialog->windowTitle(), QStringLiteral("Cut Settings Editor"));
        // A dialog that already has a name keeps it.
        Built<Traits> named(QStringLiteral("layerDialog"));
        QCOMPARE(named.dialog->objectName(), QStringLiteral("layerDialog"));
        QCOMPARE(named.dialog->size(), size);
    }

    static void ImageModes()
    {
        Built<Traits> form;
        auto* modes = form.template Find<QComboBox>("cbImgMode");
        QVERIFY(modes);
        QStringList texts;
        for (int i = 0; i < modes->count(); ++i)
        {
            texts.append(modes->itemText(i));
            // With no user data attached, an item's text and position are all that tells the modes
            // apart.
            QVERIFY2(!modes->itemData(i, Qt::UserRole).isValid(), "an image mode carries data");
        }
        QCOMPARE(texts, Traits::ImageModes());
        QCOMPARE(modes->currentIndex(), 0);
        QCOMPARE(modes->currentText(), QStringLiteral("Threshold"));
    }

    // setupUi calls no slot; OK runs accept before the by-name slot of
    // accepted, Cancel only reject.
    static void BuildOrder()
    {
        Built<Traits> form;
        // setupUi gives controls their starting values; if the by-name slots were connected before
        // that, their calls would already be listed here.
        QVERIFY2(form.dialog->calls.isEmpty(), qPrintable(form.dialog->calls.join(QLatin1Char(' '))));
        auto* box = form.template Find<QDialogButtonBox>("buttonBox");
        // Receivers run in the order in which they were connected, so this also pins the form's
        // own connection to accept ahead of the by-name one.
        box->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(form.dialog->calls, (QStringList{QStringLiteral("accept"), QStringLiteral("on_buttonBox_accepted")}));
        QCOMPARE(form.dialog->result(), int(QDialog::Accepted));

        // A second form, because the first one's list already holds the calls of OK.
        Built<Traits> other;
        other.template Find<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        // No by-name slot for rejected may run; the list holds the override's entry alone.
        QCOMPARE(other.dialog->calls, QStringList{QStringLiteral("reject")});
        QCOMPARE(other.dialog->result(), int(QDialog::Rejected));
    }

    // Object and signal form the row's tag, so a failure shows which pair of the table broke.
    static void ConnectionsData()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("signal");
        for (const Connection& c : Traits::Connections())
            QTest::addRow("%s %s", c.object, c.signal) << QString::fromLatin1(c.object) << QString::fromLatin1(c.signal);
    }

    // One emission of a signal runs its slot once, and nothing else.
    static void ConnectionRuns(const QString& object, const QString& signal)
    {
        // The signal is emitted directly instead of operating the control, so the control's own
        // state does not change and add further signals to the list.
        Built<Traits> form;
        QObject* sender = form.tree.objects.value(object).object;
        QVERIFY(sender);
        QVERIFY(EmitSignal(sender, qPrintable(signal)));
        // The slot name drops the argument list: "buttonBox" with "accepted()" gives
        // "on_buttonBox_accepted". For that object the form's connection to accept runs first,
        // hence the extra entry in front.
        QStringList expected{QStringLiteral("on_%1_%2").arg(object, signal.left(signal.indexOf(QLatin1Char('('))))};
        if (object == QLatin1String("buttonBox"))
            expected.prepend(QStringLiteral("accept"));
        QCOMPARE(form.dialog->calls, expected);
    }

    // The recorder declares exactly the table's slots, and the form connects
    // each once and nothing else by name.
    static void ConnectionCount(int count)
    {
        Built<Traits> form;
        Built<Traits, QDialog> plain;
        int slotCount = 0;
        const QMetaObject* meta = form.dialog->metaObject();
        // methodOffset skips inherited methods, so the on_ slots have to be declared in the
        // recorder class itself to be counted.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            if (meta->method(i).methodType() == QMetaMethod::Slot && meta->method(i).name().startsWith("on_"))
                ++slotCount;
        QCOMPARE(slotCount, count);
        QCOMPARE(int(Traits::Connections().size()), count);
        // Equal totals could still hide one slot missing and another connected twice; the
        // comparison by signal finds that.
        const QStringList errors = CheckByNameCounts(form.tree, plain.tree, Traits::Connections());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    static void TabChain(int length)
    {
        Built<Traits> form;
        // The length is stated by the test, so a control cannot quietly fall out of the table.
        QCOMPARE(Traits::TabChain().size(), length);
        const QStringList errors = CheckTabChain(form.tree, Traits::TabChain());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        // The bottom buttons take focus by click only and stay out of the chain.
        for (const char* name : {"pbResetToDefault", "pbMakeDefault", "pbMakeDefaultForAll"})
        {
            auto* button = form.template Find<QPushButton>(name);
            QCOMPARE(button->focusPolicy(), Qt::ClickFocus);
            QVERIFY(!Traits::TabChain().contains(QLatin1String(name)));
        }
    }

    static void SecondRetranslation(const QSet<QString>& buildTexts)
    {
        // Built before the catcher, so only warnings of the retranslation are gathered.
        Built<Traits> form;
        WarningCatcher catcher;
        WarningCatcher::Caught().clear();
        const QStringList errors =
            CheckSecondRetranslation(form.dialog.get(), form.tree, Traits::Rows(), buildTexts,
                                     QStringLiteral("Cut Settings Editor"),
                                     [&] { form.ui.retranslateUi(form.dialog.get()); });
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        auto* modes = form.template Find<QComboBox>("cbImgMode");
        // The helper above overwrote every item with "changed" but does not compare each item
        // itself, so the texts are read back here.
        for (int i = 0; i < modes->count(); ++i)
            QCOMPARE(modes->itemText(i), Traits::ImageModes().value(i));
        QVERIFY2(WarningCatcher::Caught().isEmpty(), qPrintable(WarningCatcher::Caught().join(QLatin1Char('\n'))));

        // The dither sample survives the retranslation's empty text.
        Built<Traits> fresh;
        fresh.ui.retranslateUi(fresh.dialog.get());
        auto* preview = fresh.template Find<QLabel>("lblDitherPreview");
        QVERIFY(SamePixels(preview->pixmap().toImage(), QImage(QStringLiteral(":/res/icons/DitherPreview.png"))));
        QVERIFY(preview->text().isEmpty());
    }

    // Each row with limits is pushed past both ends and then set back to its start value.
    static void Clamping()
    {
        Built<Traits> form;
        const QStringList errors = CheckClamping(form.tree, Traits::Rows());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    // At most 16 characters, typed or pasted.
    static void SubLayerNameLength()
    {
        Built<Traits> form;
        auto* name = form.template Find<QLineEdit>("txtSubLayerName");
        // 20 letters are typed and the first 16, a to p, stay.
        QTest::keyClicks(name, QStringLiteral("abcdefghijklmnopqrst"));
        QCOMPARE(name->text(), QStringLiteral("abcdefghijklmnop"));
        // The field is full, so without clearing it the paste could add nothing and the limit
        // would not be tested on pasted text.
        name->clear();
        QApplication::clipboard()->setText(QStringLiteral("0123456789ABCDEFGHIJ"));
        name->paste();
        QCOMPARE(name->text(), QStringLiteral("0123456789ABCDEF"));
        // Text set by code is cut as well: these 20 characters become "a name of twenty".
        name->setText(QStringLiteral("a name of twenty one"));
        QCOMPARE(name->text().size(), 16);
    }

    // The tab group starts off: its controls are disabled through it, not by
    // the form, and come on with it.
    static void TabsGroupGatesItsControls()
    {
        Built<Traits> form;
        QGroupBox* group = form.template Find<QGroupBox>("grp_Tabs");
        QVERIFY(group->isCheckable());
        QVERIFY(!group->isChecked());
        // Direct children only, since those are what the group box switches; widgets deeper down
        // follow their own parent.
        const QList<QWidget*> inside = group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // Keeps the loops below from passing on an empty or nearly empty list.
        QVERIFY(inside.size() >= 15);
        for (QWidget* w : inside)
        {
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
            // Qt sets this attribute on a widget disabled by its own setEnabled(false), and a
            // group box does not switch such a widget on again. A control disabled in the form
            // would therefore stay grey after the group is checked.
            QVERIFY2(!w->testAttribute(Qt::WA_ForceDisabled), qPrintable(w->objectName()));
        }
        group->setChecked(true);
        for (QWidget* w : inside)
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }

    // The two pairs of the tab group exclude within their pair only, once the
    // group is switched on.
    static void TabButtonGroups()
    {
        Built<Traits> form;
        // Has to come first: click() does nothing on a disabled button, and the unchecked group
        // disables its children.
        form.template Find<QGroupBox>("grp_Tabs")->setChecked(true);
        auto* autoTabs = form.template Find<QRadioButton>("rbTabsAuto");
        auto* manual = form.template Find<QRadioButton>("rbTabsManual");
        auto* spacing = form.template Find<QRadioButton>("rbTabUseSpacing");
        auto* count = form.template Find<QRadioButton>("rbTabUseCount");
        // The pairs start differently: neither automatic nor manual is chosen, while placement by
        // count is.
        QVERIFY(form.template Find<QButtonGroup>("btnGroupTabGen")->checkedButton() == nullptr);
        QCOMPARE(form.template Find<QButtonGroup>("btnGroupAutoTabType")->checkedButton(), count);

        autoTabs->click();
        QVERIFY(autoTabs->isChecked());
        QVERIFY(count->isChecked());
        // Switches the placement pair from count to spacing; the automatic button, chosen just
        // before, must not move. The click on manual then tests the other direction.
        spacing->click();
        QVERIFY(spacing->isChecked());
        QVERIFY(!count->isChecked());
        QVERIFY2(autoTabs->isChecked(), "Even Spacing changed the tab generation");
        manual->click();
        QVERIFY(manual->isChecked());
        QVERIFY(!autoTabs->isChecked());
        QVERIFY2(spacing->isChecked(), "Manual changed the tab placement");
        // A checked button of an exclusive group stays checked when clicked.
        manual->click();
        QVERIFY(manual->isChecked());
    }

    // The fill-grouping buttons of the fill page and of the image page are
    // two separate sets.
    static void FillGroupingSets()
    {
        Built<Traits> form;
        auto* all = form.template Find<QRadioButton>("rbMergeAll");
        auto* groups = form.template Find<QRadioButton>("rbMergeGroups");
        auto* one = form.template Find<QRadioButton>("rbIndependent");
        auto* allImage = form.template Find<QRadioButton>("rbMergeAll_Image");
        auto* groupsImage = form.template Find<QRadioButton>("rbMergeGroups_Image");
        auto* oneImage = form.template Find<QRadioButton>("rbIndependent_Image");
        // Both sets start on their "all" button, so any leak from one page to the other changes a
        // known state.
        QVERIFY(all->isChecked() && allImage->isChecked());

        groups->click();
        QVERIFY(groups->isChecked() && !all->isChecked() && !one->isChecked());
        QVERIFY2(allImage->isChecked() && !groupsImage->isChecked() && !oneImage->isChecked(),
                 "the fill page's choice reached the image page");
        // The image page now differs from the fill page (independent against groups), so the check
        // afterwards can tell the sets apart.
        oneImage->click();
        QVERIFY(oneImage->isChecked() && !allImage->isChecked() && !groupsImage->isChecked());
        QVERIFY2(groups->isChecked() && !all->isChecked() && !one->isChecked(),
                 "the image page's choice reached the fill page");
        // No button group is involved, so exclusion comes from Qt's auto-exclusive radio buttons,
        // which works among children of one parent. The two sets stay apart as long as they have
        // different parents.
        for (QRadioButton* b : {all, groups, one, allImage, groupsImage, oneImage})
            QVERIFY2(b->group() == nullptr, qPrintable(b->objectName()));
    }

    // The Designer file itself is well-formed XML, read by xmllint.
    static void XmllintAccepts(const QString& file)
    {
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        // A missing tool fails the test instead of skipping it, so the check cannot drop out
        // unnoticed.
        QVERIFY2(!xmllint.isEmpty(), "xmllint is not installed (tools/install-deps.sh installs it)");
        const QString path = TestDataPath(QStringLiteral("/../../dialogs/cutsettings/")) + file;
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QProcess lint;
        lint.start(xmllint, {QStringLiteral("--noout"), path});
        // Gives up after 30 seconds, so a hanging process cannot block the run for good.
        QVERIFY(lint.waitForFinished(30000));
        // The exit code means something only after a normal exit, so a crash is tested for first.
        QVERIFY2(lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0,
                 lint.readAllStandardError().constData());
    }

    static void Swatch()
    {
        Built<Traits> form;
        auto* swatch = form.template Find<QFrame>("frColor");
        const QStringList errors = CheckSwatchPalette(swatch);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        // A child widget does not paint its own background by default; without this flag the
        // palette's window colour would not be seen.
        QVERIFY(swatch->autoFillBackground());
    }

    // The pictures the form and its dialog use load from the resources, at
    // their sizes and with an alpha channel.
    static void Pictures(const QList<std::pair<QString, QSize>>& pictures)
    {
        // No form is built here, so the registration that Built otherwise does has to be made
        // directly.
        RegisterBuiltInResources();
        for (const auto& [path, size] : pictures)
        {
            const QImage image(path);
            // A path that is missing or cannot be decoded gives a null image; testing that first
            // names the path instead of only showing a wrong size.
            QVERIFY2(!image.isNull(), qPrintable(path));
            QCOMPARE(image.size(), size);
            QVERIFY2(image.hasAlphaChannel(), qPrintable(path));
        }
    }
};
} // namespace formtable
