// The auto-feed settings over a device record and the open project: the
// defaults of an empty record, inch display units both ways, the delay and
// the project's delay flag, the options each controller hides, the manual
// distance's enabling, OK without a device, and Cancel.

#include "dialogs/jobrun/FeederOptions.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/JobRunFakes.h"
#include "support/RecordingProtocol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace
{
// Finds a child by object name and ends the whole run if it is missing or of another type. The
// result is therefore never null, and the tests use it without a check.
template <typename T> T* Child(QWidget* w, const char* name)
{
    T* child = w->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// The feeder answers of the two controllers that have one: Ruida feeds
// first and pauses after the feed, Trocen waits after it.
class RuidaFeeder : public RecordingProtocol
{
public:
    bool SupportsFeeder() override { return true; }
    bool SupportsFeedFirst() override { return true; }
    bool SupportsPauseAfterFeed() override { return true; }
};
// Neither driver overrides what its controller lacks; those answers come from RecordingProtocol,
// and the visibility test relies on them being no.
class TrocenFeeder : public RecordingProtocol
{
public:
    bool SupportsFeeder() override { return true; }
    bool SupportsFeedDelay() override { return true; }
};
} // namespace

// The preferences, event receiver and project are built anew for each test function, so counts and
// settings start fresh. The Trocen driver is a plain member and is shared by the whole run.
class TestFeederOptions : public QObject
{
    Q_OBJECT

    std::unique_ptr<RunPrefs> run;
    std::unique_ptr<FakeEventReceiver> events;
    std::unique_ptr<Project> project;
    TrocenFeeder trocen;

    // Shows the dialog and waits until it is on screen, since a child's isVisible stays false
    // while its window is hidden and typing needs a shown window. The caller owns the result; a
    // null device is allowed.
    std::unique_ptr<FeederOptions> Open(Protocol* driver, DeviceRecord* device)
    {
        auto d = std::make_unique<FeederOptions>(driver, device);
        d->show();
        if (!QTest::qWaitForWindowExposed(d.get()))
            qFatal("not shown");
        return d;
    }
    // Clicks the real button, so storing runs through the dialog's own accept path. The dialog
    // object stays alive afterwards, as the test still owns it.
    void Ok(QDialog* d)
    {
        QTest::mouseClick(Child<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    // Replaces the number by typing. Selecting all leaves out the unit suffix, and interpretText
    // turns the typed text into the value at once, without waiting for Return or a loss of focus.
    void Type(QDoubleSpinBox* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        box->interpretText();
    }

private slots:
    void init()
    {
        run = std::make_unique<RunPrefs>();
        events = std::make_unique<FakeEventReceiver>();
        project = std::make_unique<Project>();
        // The dialog gets the project through this global and not as an argument, so it must be
        // set before Open.
        SetCurrentProject(project.get());
    }
    void cleanup()
    {
        // The global is cleared before the project is deleted, so it never points at a dead one.
        // The rest goes in the reverse order of init.
        SetCurrentProject(nullptr);
        project.reset();
        events.reset();
        run.reset();
    }

    void emptyRecordShowsFeedingOff()
    {
        auto d = Open(&trocen, &run->device);
        QVERIFY(!Child<QCheckBox>(d.get(), "cbEnableFeeding")->isChecked());
        // The trailing blank belongs to the item's text; a comparison without it would fail.
        QCOMPARE(Child<QComboBox>(d.get(), "cbDistanceType")->currentText(), QStringLiteral("Job Height "));
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbDistance")->value(), 0.0);
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbDistanceAdjust")->value(), 0.0);
        QCOMPARE(Child<QSpinBox>(d.get(), "sbRepeatCount")->value(), 0);
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbFeedDelay")->value(), 0.0);
        // With feeding off, the controls that depend on it are disabled. That includes the two
        // that the Trocen driver hides: they must still exist, as the lookup here has no null
        // check.
        for (const char* name : {"cbFeedFirst", "cbPauseAfterFeed", "cbDistanceType", "sbDistance", "sbDistanceAdjust",
                                 "sbRepeatCount", "sbFeedDelay"})
            QVERIFY2(!d->findChild<QWidget*>(QLatin1String(name))->isEnabled(), name);
        // The labels stay enabled.
        QVERIFY(Child<QLabel>(d.get(), "label_2")->isEnabled());
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbDistance")->suffix(), QStringLiteral("mm"));
    }

    void inchesBothWays()
    {
        // Declared before the dialog so that inches are in force both when the boxes are filled
        // and when OK converts back.
        const UnitsScope inches(2);
        run->device.SetSettingBool(QLatin1StringView("Feeder_Enable"), true);
        // Type 2 together with the enable flag is what makes the manual distance editable, and the
        // typing below needs an enabled box.
        run->device.SetSettingInt(QLatin1StringView("Feeder_DistanceType"), 2);
        // The record holds millimetres whatever the display unit is: 25.4 must show as 1.0000 in.
        run->device.SetSettingFloat(QLatin1StringView("Feeder_ManualDistance"), 25.4f);
        auto d = Open(&trocen, &run->device);
        auto* distance = Child<QDoubleSpinBox>(d.get(), "sbDistance");
        QCOMPARE(distance->decimals(), 4);
        QCOMPARE(distance->cleanText(), QStringLiteral("1.0000"));
        QCOMPARE(distance->suffix(), QStringLiteral("in"));
        // The limit is converted too: 5000 mm / 25.4 is about 196.8504 in. The tolerance covers
        // the box rounding it to four decimals.
        QVERIFY(qAbs(distance->maximum() - 5000.0 / 25.4) < 1e-3);
        QVERIFY(distance->isEnabled());
        Type(distance, QStringLiteral("2"));
        Ok(d.get());
        float stored = 0.0f;
        QVERIFY(run->device.GetSettingFloat(QLatin1StringView("Feeder_ManualDistance"), stored));
        // The typed 2 in must be stored as 2 * 25.4 = 50.8 mm. The tolerance allows for float
        // rounding, as 50.8 has no exact binary form.
        QVERIFY2(qAbs(stored - 50.8f) < 1e-4f, qPrintable(QString::number(double(stored))));
        QVERIFY(qAbs(project->autoFeed.Feeder_ManualDistance - 50.8f) < 1e-4f);
    }

    void delayAndProjectFlag_data()
    {
        QTest::addColumn<double>("delay");
        QTest::addColumn<bool>("flag");
        // The project keeps just whether there is a delay, while the device record keeps the
        // seconds: 0.5 gives true, 0.0 gives false.
        QTest::newRow("half a second") << 0.5 << true;
        QTest::newRow("none") << 0.0 << false;
    }
    void delayAndProjectFlag()
    {
        QFETCH(double, delay);
        QFETCH(bool, flag);
        // Preset to the opposite of the expected flag, so the test fails if OK leaves it
        // untouched.
        project->autoFeed.Feeder_FeedDelay = !flag;
        auto d = Open(&trocen, &run->device);
        Child<QCheckBox>(d.get(), "cbEnableFeeding")->setChecked(true);
        Child<QDoubleSpinBox>(d.get(), "sbFeedDelay")->setValue(delay);
        Child<QSpinBox>(d.get(), "sbRepeatCount")->setValue(3);
        Ok(d.get());
        // Starts at a value that neither row expects. Both delays, 0.5 and 0.0, are exact in a
        // float, so the stored value can be compared without a tolerance.
        float stored = -1.0f;
        QVERIFY(run->device.GetSettingFloat(QLatin1StringView("Feeder_FeedDelay"), stored));
        QCOMPARE(double(stored), delay);
        QCOMPARE(project->autoFeed.Feeder_FeedDelay, flag);
        QVERIFY(project->autoFeed.Feeder_Enable);
        QCOMPARE(project->autoFeed.Feeder_RepeatCount, 3);
        // One OK posts the event once, however many settings changed. The receiver is new for each
        // test, so the count starts at zero.
        QCOMPARE(events->Count(1033), 1);
    }

    void controllersHideWhatTheyLack_data()
    {
        QTest::addColumn<bool>("ruida");
        QTest::addColumn<bool>("feedFirst");
        QTest::addColumn<bool>("pause");
        QTest::addColumn<bool>("delay");
        QTest::newRow("Ruida") << true << true << true << false;
        QTest::newRow("Trocen") << false << false << false << true;
    }
    void controllersHideWhatTheyLack()
    {
        QFETCH(bool, ruida);
        QFETCH(bool, feedFirst);
        QFETCH(bool, pause);
        QFETCH(bool, delay);
        RuidaFeeder r;
        // The cast is needed because pointers to the two sibling classes have no common type in a
        // conditional; with one side a Protocol pointer, the other converts to it.
        auto d = Open(ruida ? static_cast<Protocol*>(&r) : &trocen, &run->device);
        QCOMPARE(Child<QCheckBox>(d.get(), "cbFeedFirst")->isVisible(), feedFirst);
        QCOMPARE(Child<QCheckBox>(d.get(), "cbPauseAfterFeed")->isVisible(), pause);
        // The label must go with its box, or a caption would be left beside an empty space.
        QCOMPARE(Child<QLabel>(d.get(), "lblFeedDelay")->isVisible(), delay);
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbFeedDelay")->isVisible(), delay);
    }

    // The box needs both conditions, feeding on and distance type 2. The steps change one at a
    // time, in both directions, so the state has to follow either control.
    void manualDistanceNeedsFeeding()
    {
        auto d = Open(&trocen, &run->device);
        auto* enable = Child<QCheckBox>(d.get(), "cbEnableFeeding");
        auto* type = Child<QComboBox>(d.get(), "cbDistanceType");
        auto* distance = Child<QDoubleSpinBox>(d.get(), "sbDistance");
        type->setCurrentIndex(2);
        QVERIFY(!distance->isEnabled());
        enable->setChecked(true);
        QVERIFY(distance->isEnabled());
        type->setCurrentIndex(1);
        QVERIFY(!distance->isEnabled());
        type->setCurrentIndex(2);
        QVERIFY(distance->isEnabled());
        enable->setChecked(false);
        QVERIFY(!distance->isEnabled());
    }

    void withoutDeviceOkUpdatesTheProject()
    {
        // With no record to write to, OK must still update the project and post the event.
        auto d = Open(&trocen, nullptr);
        Child<QCheckBox>(d.get(), "cbEnableFeeding")->setChecked(true);
        Child<QComboBox>(d.get(), "cbDistanceType")->setCurrentIndex(1);
        Child<QDoubleSpinBox>(d.get(), "sbDistanceAdjust")->setValue(-12.5);
        Ok(d.get());
        QVERIFY(project->autoFeed.Feeder_Enable);
        QCOMPARE(project->autoFeed.Feeder_DistanceType, 1);
        // The adjustment may be negative, and -12.5 is exact in a float, so a plain comparison
        // works.
        QCOMPARE(project->autoFeed.Feeder_DistanceAdjust, -12.5f);
        QCOMPARE(events->Count(1033), 1);
    }

    void cancelStoresNothing()
    {
        // Copied before the dialog opens, so a change made by merely opening it would be caught as
        // well.
        const AutoFeedPrefs before = project->autoFeed;
        auto d = Open(&trocen, &run->device);
        Child<QCheckBox>(d.get(), "cbEnableFeeding")->setChecked(true);
        Child<QSpinBox>(d.get(), "sbRepeatCount")->setValue(9);
        // Escape rejects a QDialog just as its Cancel button does.
        QTest::keyClick(d.get(), Qt::Key_Escape);
        // The record must hold no settings at all, not even defaults written while the boxes were
        // filled.
        QVERIFY(run->device.settings.isEmpty());
        QVERIFY(project->autoFeed == before);
        QCOMPARE(events->Count(1033), 0);
    }
};

QTEST_MAIN(TestFeederOptions)
#include "tst_feederoptions.moc"
