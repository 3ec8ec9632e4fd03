// Cylinder correction set-up over the fake galvo marker and a document: the
// values of a device that never stored them, inch units, Cancel after Show
// Valid Boundary, the one marker left by repeated presses with the undo
// history walked both ways, the picture buttons and the enable switch.

#include "dialogs/jobrun/rotary/ProjectionSetupDialog.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoCreateSteps.h"
#include "CoreGui/undo/UndoNode.h"
#include "CoreGui/undo/UndoStack.h"

#include "support/DocumentFixture.h"
#include "support/FakeGalvoProtocol.h"
#include "support/JobRunFakes.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace
{
// Stops the whole program when no child has both this name and this type, so the tests can use the
// pointer unchecked.
template <typename T> T* Child(QWidget* w, const char* name)
{
    T* child = w->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// The window's side of Show Valid Boundary: the document's shapes are the
// output; the valid area is a band along the axis while the driver's
// correction is on; the marker is a rectangle on the first tool layer,
// pushed as one step.
class CorrectionWindow : public MainWindowHooks, public JobRoadHooks, public RotaryHooks
{
public:
    // One object plays three hook roles. It registers itself on construction, so it has to exist
    // before a dialog asks for the window's help.
    CorrectionWindow()
    {
        SetMainWindowHooks(this);
        SetJobRoadHooks(this);
        SetRotaryHooks(this);
    }
    // The hooks are global pointers; clearing them keeps a later test from calling into a
    // destroyed window.
    ~CorrectionWindow() override
    {
        SetMainWindowHooks(nullptr);
        SetJobRoadHooks(nullptr);
        SetRotaryHooks(nullptr);
    }
    QWidget* WindowWidget() override { return nullptr; }
    // Walks the project's linked list from its first shape. The result is false for an empty
    // document, which is why init() puts a square in.
    bool CollectOutputShapes(QList<Shape*>& out) override
    {
        for (Shape* s = GetCurrentProject()->FirstShape(); s; s = static_cast<Shape*>(s->next))
            out.append(s);
        return !out.isEmpty();
    }
    // Notes how it was called, then decides from the driver's stored correction: 0 with the area
    // untouched while the correction is off, 1 with a band when it is on.
    int CheckCylinderCorrection(QList<Shape*>, Rect2& area, bool ask, bool force) override
    {
        asked.append(ask);
        forced.append(force);
        bool on = false;
        qint32 axis = 0;
        float diameter = 0.0f;
        float focus = 0.0f;
        bool convex = true;
        // The values come from the driver, not from the dialog, so the dialog has to hand its
        // typed values over before it asks for the area.
        driver->LoadCylinderCorrection(on, axis, diameter, focus, convex);
        if (!on)
            return 0;
        // The band is centred on x = 100 and as wide as the diameter: 50 mm gives x from 75 to
        // 125. The axis plays no part, so the band stands upright for X and Y alike.
        area = Rect2(100.0f - diameter / 2.0f, 0.0f, diameter, 300.0f);
        return 1;
    }
    UndoGroup* ShowValidCorrectionArea(const Rect2& area) override
    {
        auto* group = new UndoGroup(QStringLiteral("Show Valid Correction Area"));
        group->AddNewestChild(new UndoCreateRect(area.Center(), Point2(area.width, area.height), 30, 0.0f));
        // LastShape() is asked when this step is built, after the rectangle's step has been added;
        // swapping the two lines would pick another shape.
        group->AddNewestChild(new UndoChangeSelection(GetCurrentProject()->LastShape()));
        // Both changes go on the stack as one group, so a single undo takes back the marker and
        // the selection together.
        GetUndoStack()->Push(group);
        return group;
    }
    // Used unchecked in CheckCylinderCorrection(), so it must be set before the first press of
    // Show Valid Boundary.
    Protocol* driver = nullptr;
    // One entry for each call, so a comparison with a list of one also proves that the window was
    // asked once.
    QList<bool> asked;
    QList<bool> forced;
};
} // namespace

// Here the driver's record is the one inside RunPrefs, and the document and its undo stack are
// real. The tests can follow one press from the dialog to the stored values, to the marker in the
// document, and back through undo.
class TestProjectionSetup : public QObject
{
    Q_OBJECT

    std::unique_ptr<RunPrefs> run;
    std::unique_ptr<DocumentFixture> doc;
    std::unique_ptr<FakeGalvoProtocol> driver;
    std::unique_ptr<CorrectionWindow> window;

    // The window's opener: the dialog gets the driver's values.
    std::unique_ptr<ProjectionSetupDialog> Open()
    {
        auto d = std::make_unique<ProjectionSetupDialog>(driver.get());
        d->SetGalvo(true);
        ProjectionSetupDialog::Values v;
        // With nothing stored the driver fills in its defaults, so SetValues() gets a full set
        // even for a new device.
        driver->LoadCylinderCorrection(v.on, v.axis, v.diameter, v.focus, v.convex);
        d->SetValues(v);
        d->show();
        if (!QTest::qWaitForWindowExposed(d.get()))
            qFatal("not shown");
        return d;
    }
    // The marker rectangles in the document: shapes whose box is the band.
    int Markers() const
    {
        // The height tells the two kinds of shape apart: the band is 300 high, while the square
        // from init() stays below the 299 threshold. The threshold sits a little under 300 to
        // allow for float rounding.
        int n = 0;
        for (Shape* s : doc->TopLevel())
            n += s->GetBounds().height > 299.0f ? 1 : 0;
        return n;
    }
    float Stored(const char* key)
    {
        // Starts from -1, which is none of the diameters the tests expect.
        float v = -1.0f;
        run->device.GetSettingFloat(QLatin1StringView(key), v);
        return v;
    }

private slots:
    // The order follows the pointers: the driver needs the record in run, and the window needs the
    // driver.
    void init()
    {
        run = std::make_unique<RunPrefs>();
        doc = std::make_unique<DocumentFixture>();
        doc->Add(MakeSquare(80, 100, 10));
        driver = std::make_unique<FakeGalvoProtocol>();
        driver->device = &run->device;
        window = std::make_unique<CorrectionWindow>();
        window->driver = driver.get();
    }
    // The reverse of init(): the window takes its hooks away while everything it refers to still
    // exists, and the driver goes before the record it points to.
    void cleanup()
    {
        window.reset();
        driver.reset();
        doc.reset();
        run.reset();
    }

    void neverStoredShowsDefaults_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("driver on") << true;
        QTest::newRow("driver off") << false;
    }
    void neverStoredShowsDefaults()
    {
        QFETCH(bool, on);
        // Stores the switch alone, so diameter, focus, axis and shape still have to come from the
        // defaults in both rows.
        driver->SetCylinderCorrectionOn(on);
        auto d = Open();
        QCOMPARE(Child<QCheckBox>(d.get(), "cbEnable")->isChecked(), on);
        QVERIFY(Child<QRadioButton>(d.get(), "rbUseX")->isChecked());
        QVERIFY(Child<QRadioButton>(d.get(), "rbConvex")->isChecked());
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbDiameter")->value(), 50.0);
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbFocus")->value(), 100.0);
        // The boxes, pictures and the Show Valid button follow the switch, so the same bool serves
        // as the expected enabled state.
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbDiameter")->isEnabled(), on);
        QCOMPARE(Child<QToolButton>(d.get(), "pbUseY")->isEnabled(), on);
        QCOMPARE(Child<QPushButton>(d.get(), "pbShowValid")->isEnabled(), on);
        QCOMPARE(Child<QLabel>(d.get(), "lblDiameter")->text(), QStringLiteral("Object Diameter (mm)"));
    }

    void inchUnits()
    {
        // Has to come before Open(), since labels, ranges and decimals are checked on the dialog
        // as it first appears. The inches last as long as this object.
        const UnitsScope inches(2);
        auto d = Open();
        QCOMPARE(Child<QLabel>(d.get(), "lblFocus")->text(), QStringLiteral("Mirror Distance (in)"));
        auto* diameter = Child<QDoubleSpinBox>(d.get(), "sbDiameter");
        QCOMPARE(diameter->decimals(), 3);
        // The range is the metric one converted: 1 mm / 25.4 = 0.039 in, and 1000 mm / 25.4 =
        // 39.37 in.
        QVERIFY2(qAbs(diameter->minimum() - 0.039) < 5e-4, qPrintable(QString::number(diameter->minimum())));
        QVERIFY2(qAbs(diameter->maximum() - 39.37) < 5e-3, qPrintable(QString::number(diameter->maximum())));
        // 50 / 25.4 = 1.9685, which a box with three decimals shows as 1.969; the tolerance covers
        // that rounding.
        QVERIFY(qAbs(diameter->value() - 50.0 / 25.4) < 1e-3);
        diameter->setValue(2.0);
        QTest::mouseClick(Child<QDialogButtonBox>(d.get(), "buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        // The dialog gives its values back in mm whatever unit is on show: 2.0 * 25.4 = 50.8.
        QVERIFY(qAbs(d->GetValues().diameter - 50.8f) < 1e-3f);
        // The untouched focus also went through three decimals of an inch. Half of the last digit
        // is 0.0005 * 25.4 = 0.013 mm, well inside the 0.05 allowed.
        QVERIFY(qAbs(d->GetValues().focus - 100.0f) < 0.05f);
    }

    // Show Valid Boundary writes the typed values to the driver, so Cancel has something to put
    // back there. It restores the driver and leaves the document alone: the marker is still
    // counted after Cancel.
    void cancelAfterShowValidRestoresTheDriver()
    {
        driver->SetCylinderCorrectionOn(true);
        auto d = Open();
        Child<QDoubleSpinBox>(d.get(), "sbDiameter")->setValue(80.0);
        Child<QRadioButton>(d.get(), "rbUseY")->click();
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbShowValid"), Qt::LeftButton);
        QCOMPARE(window->asked, QList<bool>{false});
        QCOMPARE(window->forced, QList<bool>{true});
        QCOMPARE(Stored("ccDiameter"), 80.0f);
        QCOMPARE(Markers(), 1);
        QTest::mouseClick(Child<QDialogButtonBox>(d.get(), "buttonBox")->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
        // The 50 was a default before the dialog opened and is an explicit stored value now,
        // because Cancel writes back the values the dialog was opened with.
        QCOMPARE(Stored("ccDiameter"), 50.0f);
        int axis = -1;
        QVERIFY(run->device.GetSettingInt(QLatin1StringView("ccAxis"), axis));
        QCOMPARE(axis, 0);
        bool on = false;
        QVERIFY(driver->GetCylinderCorrectionOn(on));
        QVERIFY(on);
        QCOMPARE(Markers(), 1);
    }

    void twoPressesLeaveOneMarker()
    {
        driver->SetCylinderCorrectionOn(true);
        auto d = Open();
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbShowValid"), Qt::LeftButton);
        Shape* first = d->MarkerShape();
        // A new diameter moves the edges of the band, so the marker of the first press no longer
        // fits and has to be replaced.
        Child<QDoubleSpinBox>(d.get(), "sbDiameter")->setValue(60.0);
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbShowValid"), Qt::LeftButton);
        Shape* second = d->MarkerShape();
        // After the second press the first pointer is compared only, never followed, as its shape
        // has left the document.
        QVERIFY(first && second && first != second);
        QCOMPARE(Markers(), 1);
        QVERIFY(doc->Contains(second));
        d->accept();
        UndoStack* stack = GetUndoStack();
        // Back through the second marker, the first one's removal and the
        // first marker, then forward again.
        const QList<int> back{0, 1, 0};
        // The two presses made three undo steps. Undoing the second marker leaves 0, undoing the
        // removal brings the first marker back for 1, and undoing its creation leaves 0 again.
        for (int expected : back)
        {
            stack->Undo();
            QCOMPARE(Markers(), expected);
        }
        // Nothing else may be on the stack: neither the square from init() nor closing the dialog
        // counts as a step.
        QVERIFY(!stack->CanUndo());
        QCOMPARE(doc->TopLevel().size(), 1);
        for (int i = 0; i < 3; ++i)
            stack->Redo();
        QCOMPARE(Markers(), 1);
        // Redo has to bring back the same shape object and not a copy, as the pointer taken before
        // the undo is looked up again.
        QVERIFY(doc->Contains(second));
    }

    void disabledCorrectionMakesNoMarker()
    {
        auto d = Open();
        Child<QCheckBox>(d.get(), "cbEnable")->setChecked(true);
        Child<QCheckBox>(d.get(), "cbEnable")->setChecked(false);
        QVERIFY(!Child<QPushButton>(d.get(), "pbShowValid")->isEnabled());
        // A mouse click on a greyed button does nothing, so the slot is called directly to check
        // that it refuses by itself.
        d->on_pbShowValid_clicked();
        QCOMPARE(Markers(), 0);
        QVERIFY(!GetUndoStack()->CanUndo());
    }

    void picturesMoveTheRadiosQuietly()
    {
        driver->SetCylinderCorrectionOn(true);
        auto d = Open();
        auto* rbUseY = Child<QRadioButton>(d.get(), "rbUseY");
        auto* rbConcave = Child<QRadioButton>(d.get(), "rbConcave");
        // The spies start after Open(), so filling the dialog cannot add to their counts.
        QSignalSpy yToggled(rbUseY, &QRadioButton::toggled);
        QSignalSpy concaveToggled(rbConcave, &QRadioButton::toggled);
        QTest::mouseClick(Child<QToolButton>(d.get(), "pbUseY"), Qt::LeftButton);
        QTest::mouseClick(Child<QToolButton>(d.get(), "pbConcave"), Qt::LeftButton);
        QVERIFY(rbUseY->isChecked());
        QVERIFY(!Child<QRadioButton>(d.get(), "rbUseX")->isChecked());
        QVERIFY(rbConcave->isChecked());
        // The radios did change, as checked above, yet sent no toggled signal: the pictures must
        // move them with their signals held back.
        QCOMPARE(yToggled.count(), 0);
        QCOMPARE(concaveToggled.count(), 0);
        // Enter is OK, not a picture.
        QVERIFY(Child<QToolButton>(d.get(), "pbConcave")->shortcut().isEmpty());
        // Goes back to convex before Enter is pressed. If Enter pressed a picture instead of OK,
        // the dialog would not end as accepted.
        QTest::mouseClick(Child<QToolButton>(d.get(), "pbConvex"), Qt::LeftButton);
        QTest::keyClick(d.get(), Qt::Key_Return);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(d->GetValues().axis, 1);
        QVERIFY(d->GetValues().convex);
    }
};

QTEST_MAIN(TestProjectionSetup)
#include "tst_projectionsetup.moc"
