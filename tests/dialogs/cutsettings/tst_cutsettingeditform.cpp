// The gantry layer settings form built by uic on a dialog that declares the
// form's by-name slots: every object against the form's table, the spacers,
// the texts in and out of translation, the build order, the 72 by-name
// connections, the tab chain, the button groups and a second retranslation.

#include "dialogs/cutsettings/CutSettingEditForms.h"

#include "cutsettingforms/FormSuite.h"
#include "cutsettingforms/GantryFormTable.h"

#include <QtTest>

using namespace formtable;

// The setupUi that uic writes ends with QMetaObject::connectSlotsByName, which takes each slot
// named on_object_signal and joins it to the child of that object name if the parameters fit as
// well. The bodies pass __func__, the slot's own name, to Hit, so a record tells which connection
// ran. Renaming a slot or changing its parameters breaks the connection at run time, not at
// compile time. The groups add up as 12 + 15 + 12 + 1 + 17 + 5 + 4 + 6 = 72, the number
// connectionCount passes.
class GantryRecorder : public SlotRecorder
{
    Q_OBJECT

private slots:
    // The calls come through the meta-object, so the slots can stay private. clicked follows a
    // click or click(), not setChecked(), so setting the state alone records nothing here.
    void on_cbCutThroughStart_clicked(bool) { Hit(__func__); }
    void on_cbCutThroughEnd_clicked(bool) { Hit(__func__); }
    void on_cbOverscan_clicked(bool) { Hit(__func__); }
    void on_cbOverscan_Image_clicked(bool) { Hit(__func__); }
    void on_cbPassThrough_clicked(bool) { Hit(__func__); }
    void on_cbPerforationMode_clicked(bool) { Hit(__func__); }
    void on_rbTabsAuto_clicked(bool) { Hit(__func__); }
    void on_rbTabsManual_clicked(bool) { Hit(__func__); }
    void on_cbSkipInner_clicked(bool) { Hit(__func__); }
    void on_cbDotMode_clicked(bool) { Hit(__func__); }
    // A QGroupBox emits clicked only while it is checkable.
    void on_grp_Tabs_clicked(bool) { Hit(__func__); }
    void on_cbTabsLimitMax_clicked(bool) { Hit(__func__); }

    // The signal is clicked(bool checked = false), and moc lists a second signature clicked() for
    // the default argument. The slots without a parameter match that one.
    void on_cbImgBiDir_clicked() { Hit(__func__); }
    void on_cbBiDirectional_clicked() { Hit(__func__); }
    void on_cbCrossHatch_clicked() { Hit(__func__); }
    void on_rbTabUseSpacing_clicked() { Hit(__func__); }
    void on_rbTabUseCount_clicked() { Hit(__func__); }
    void on_pbResetToDefault_clicked() { Hit(__func__); }
    void on_pbMakeDefault_clicked() { Hit(__func__); }
    void on_pbMakeDefaultForAll_clicked() { Hit(__func__); }
    void on_cbLeadIn_clicked() { Hit(__func__); }
    void on_cbLeadOut_clicked() { Hit(__func__); }
    void on_pbClearAllTabs_clicked() { Hit(__func__); }
    void on_pbUnlink_clicked() { Hit(__func__); }
    void on_btnAddSubLayer_clicked() { Hit(__func__); }
    void on_btnRemoveSubLayer_clicked() { Hit(__func__); }
    void on_btnCloneSubLayer_clicked() { Hit(__func__); }

    // stateChanged also follows setChecked(), unlike clicked, and only when the state really
    // changes.
    void on_cbAirAssistPowerOverride_stateChanged(int) { Hit(__func__); }
    void on_cbAirAssist_stateChanged(int) { Hit(__func__); }
    void on_cbDefaultSpeed_stateChanged(int) { Hit(__func__); }
    void on_cbDefaultPower_stateChanged(int) { Hit(__func__); }
    void on_cbDefaultPower_L2_stateChanged(int) { Hit(__func__); }
    void on_cbOverrideFrequency_stateChanged(int) { Hit(__func__); }
    void on_cbOverrideFrequency_Scan_stateChanged(int) { Hit(__func__); }
    void on_cbOverrideFrequency_Img_stateChanged(int) { Hit(__func__); }
    void on_cbFloodFill_stateChanged(int) { Hit(__func__); }
    void on_cbDotSizeCorrection_Img_stateChanged(int) { Hit(__func__); }
    // stateChanged(int) belongs to QCheckBox, not QRadioButton, so these two connect only to check
    // boxes, whatever the rb prefix suggests.
    void on_rbLaser1_stateChanged(int) { Hit(__func__); }
    void on_rbLaser2_stateChanged(int) { Hit(__func__); }

    void on_cbSubOutput_toggled(bool) { Hit(__func__); }

    // The parameter type is part of the match: valueChanged(double) is QDoubleSpinBox's signal,
    // while the int slots further down need a QSpinBox.
    void on_sbImgInterval_valueChanged(double) { Hit(__func__); }
    void on_sbKerf_valueChanged(double) { Hit(__func__); }
    void on_sbZOffset_valueChanged(double) { Hit(__func__); }
    void on_sbZOffset_Scan_valueChanged(double) { Hit(__func__); }
    void on_sbZOffset_Img_valueChanged(double) { Hit(__func__); }
    void on_sbTabSize_valueChanged(double) { Hit(__func__); }
    void on_sbTabSpacing_valueChanged(double) { Hit(__func__); }
    void on_sbLinesPerInch_valueChanged(double) { Hit(__func__); }
    void on_sbInterval_valueChanged(double) { Hit(__func__); }
    void on_sbOverscan_valueChanged(double) { Hit(__func__); }
    void on_sbOverscan_Image_valueChanged(double) { Hit(__func__); }
    void on_sbSpeed_valueChanged(double) { Hit(__func__); }
    void on_sbHalftoneCells_valueChanged(double) { Hit(__func__); }
    void on_sbHalftoneAngle_valueChanged(double) { Hit(__func__); }
    void on_sbZPassStep_valueChanged(double) { Hit(__func__); }
    void on_sbZPassStep_Scan_valueChanged(double) { Hit(__func__); }
    void on_sbRampLength_valueChanged(double) { Hit(__func__); }

    void on_sbImgDPI_valueChanged(int) { Hit(__func__); }
    void on_sbImgAngle_valueChanged(int) { Hit(__func__); }
    void on_sbAngle_valueChanged(int) { Hit(__func__); }
    void on_sbTabCount_valueChanged(int) { Hit(__func__); }
    void on_sbTabCountMax_valueChanged(int) { Hit(__func__); }

    // editingFinished comes on Enter or loss of focus, not from setValue(), so these four take
    // another trigger than the valueChanged slots.
    void on_sbMaxPower_editingFinished() { Hit(__func__); }
    void on_sbMinPower_editingFinished() { Hit(__func__); }
    void on_sbMaxPower_L2_editingFinished() { Hit(__func__); }
    void on_sbMinPower_L2_editingFinished() { Hit(__func__); }

    void on_cbCutMode_currentIndexChanged(int) { Hit(__func__); }
    void on_cbImgMode_currentIndexChanged(int) { Hit(__func__); }
    void on_lwPalette_currentRowChanged(int) { Hit(__func__); }
    void on_tabCuts_currentChanged(int) { Hit(__func__); }
    void on_txtSubLayerName_textChanged(const QString&) { Hit(__func__); }
    void on_buttonBox_accepted() { Hit(__func__); }
};

// Compile-time description of one form: Suite takes the form class, the recorder and the expected
// tables from here, so the same checks can serve another form given a struct with these members.
struct Gantry
{
    using Form = Ui::CutSettingEdit;
    using Recorder = GantryRecorder;
    // uic uses the form's class name as the translation context, so this string has to stay equal
    // to the name in Ui::CutSettingEdit. With another context, lookups would fall back to the
    // source text.
    static constexpr const char* Context = "CutSettingEdit";
    static const std::vector<Row>& Rows() { return gantryform::Rows; }
    static const std::vector<Spacer>& Spacers() { return gantryform::Spacers; }
    static const std::vector<Connection>& Connections() { return gantryform::Connections; }
    static const QStringList& TabChain() { return gantryform::TabChain; }
    static const QStringList& ImageModes() { return gantryform::ImageModes; }
};

using GantrySuite = Suite<Gantry>;

// Runs the suite's checks on this form and adds those that hold for it alone. m_form is built once
// and serves the tests that only read; tests that depend on the untouched start state or click
// something build a form of their own, so they don't rely on the order of the slots.
class TestCutSettingEditForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<Built<Gantry>> m_form;

private slots:
    // Qt Test calls this before the other slots and cleanupTestCase after them. Building here
    // rather than in the constructor keeps a failure inside the test run.
    void initTestCase() { m_form = std::make_unique<Built<Gantry>>(); }
    void cleanupTestCase() { m_form.reset(); }

    void buildIsSilent() { GantrySuite::BuildIsSilent(); }
    // 263 objects: 251 named ones and 12 spacers.
    void tree() { GantrySuite::Tree(251, 12); }
    // Qt Test finds the data function by the _data suffix and runs rows() once for each row it
    // adds. QFETCH looks up a column by the variable's name, so index must also be the column's
    // name.
    void rows_data() { GantrySuite::RowsData(); }
    void rows()
    {
        QFETCH(int, index);
        GantrySuite::RowMatches(m_form->tree, index, false);
    }
    void translated() { GantrySuite::Translated(); }
    void window() { GantrySuite::Window(QStringLiteral("CutSettingEdit"), QSize(692, 807)); }
    void windowSizePolicy()
    {
        // Minimum makes the size hint the least useful height while still letting the window grow;
        // Preferred lets the width go either way.
        QCOMPARE(m_form->dialog->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(m_form->dialog->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    }
    void imageModes() { GantrySuite::ImageModes(); }

    // The pages and choices the dialog finds after the build.
    void startState()
    {
        const Built<Gantry> form;
        auto* pane = form.Find<QStackedWidget>("swTypePane");
        // Index and page name are checked together: a page inserted before pgScanImg would shift
        // the index, and a swap of two pages would keep the index but show another page.
        QCOMPARE(pane->currentIndex(), 2);
        QCOMPARE(pane->currentWidget()->objectName(), QStringLiteral("pgScanImg"));
        QCOMPARE(form.Find<QStackedWidget>("swPowerMode")->currentIndex(), 0);
        for (const char* name : {"twLine", "twFill"})
        {
            // The current tab is checked by its text, so the tabs may be reordered as long as
            // Common is the one in front.
            auto* tabs = form.Find<QTabWidget>(name);
            QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Common"));
        }
        // These three start empty, so code using the form has to fill them before it selects
        // anything in them.
        QCOMPARE(form.Find<QComboBox>("cbCutMode")->count(), 0);
        QCOMPARE(form.Find<QListWidget>("lwPalette")->count(), 0);
        QCOMPARE(form.Find<QTabBar>("tabCuts")->count(), 0);
        // A checked button does not mean a choice in the other groups: rbTabUseCount is on while
        // the two groups below have no checked button at all.
        QVERIFY(form.Find<QRadioButton>("rbTabUseCount")->isChecked());
        QVERIFY(form.Find<QButtonGroup>("btnGroupTabGen")->checkedButton() == nullptr);
        QVERIFY(form.Find<QButtonGroup>("btnGroupLeadIn")->checkedButton() == nullptr);
        for (const char* name : {"sbOverscan", "sbOverscan_Image", "sbDotSize_Img"})
            QVERIFY2(!form.Find<QWidget>(name)->isEnabled(), name);
        QVERIFY(form.Find<QLabel>("label_4")->text().isEmpty());
    }
    void tabsGroupGatesItsControls() { GantrySuite::TabsGroupGatesItsControls(); }

    void buildOrder() { GantrySuite::BuildOrder(); }
    void connections_data() { GantrySuite::ConnectionsData(); }
    void connections()
    {
        QFETCH(QString, object);
        QFETCH(QString, signal);
        GantrySuite::ConnectionRuns(object, signal);
    }
    void connectionCount() { GantrySuite::ConnectionCount(72); }

    void tabChain() { GantrySuite::TabChain(91); }
    void tabButtonGroups() { GantrySuite::TabButtonGroups(); }
    void leadButtons()
    {
        const Built<Gantry> form;
        auto* line = form.Find<QRadioButton>("rbLeadLine");
        auto* arc = form.Find<QRadioButton>("rbLeadArc");
        // click() does nothing on a disabled button, so this also needs both buttons enabled. The
        // second click proves the exclusion in the other direction.
        line->click();
        QVERIFY(line->isChecked() && !arc->isChecked());
        arc->click();
        QVERIFY(arc->isChecked() && !line->isChecked());
        // Qt makes radio buttons exclusive per button group, or per parent when they have no
        // group. Losing the group of the lead buttons could let a click there clear the tab
        // choice.
        QVERIFY2(form.Find<QRadioButton>("rbTabUseCount")->isChecked(), "the lead style reached the tab group");
    }
    void fillGroupingSets() { GantrySuite::FillGroupingSets(); }

    // label_4's empty text is the build's own; the retranslation leaves it.
    void secondRetranslation() { GantrySuite::SecondRetranslation({QStringLiteral("label_4")}); }
    void clamping() { GantrySuite::Clamping(); }
    void subLayerNameLength() { GantrySuite::SubLayerNameLength(); }
    void xmllintAcceptsForm() { GantrySuite::XmllintAccepts(QStringLiteral("CutSettingEdit.ui")); }
    void swatch() { GantrySuite::Swatch(); }
    void pictures()
    {
        // The leading colon marks Qt resource paths, so the pictures must be linked into the test;
        // a missing one would load as a null image. The sizes are those of the pictures
        // themselves: four of 128, three of 64 and the one wide preview.
        GantrySuite::Pictures({{QStringLiteral(":/res/icons/ban-128.png"), QSize(128, 128)},
                               {QStringLiteral(":/res/icons/plus-5-128.png"), QSize(128, 128)},
                               {QStringLiteral(":/res/icons/copy-128.png"), QSize(128, 128)},
                               {QStringLiteral(":/res/icons/minus-5-128.png"), QSize(128, 128)},
                               {QStringLiteral(":/res/icons/DitherPreview.png"), QSize(758, 276)},
                               {QStringLiteral(":/res/icons/type_cut.png"), QSize(64, 64)},
                               {QStringLiteral(":/res/icons/type_fill.png"), QSize(64, 64)},
                               {QStringLiteral(":/res/icons/type_offset_fill.png"), QSize(64, 64)}});
    }
};

// The classes with Q_OBJECT are declared in a .cpp, so the moc output has to be included after
// them, or their meta-objects would be missing at link time.
QTEST_MAIN(TestCutSettingEditForm)
#include "tst_cutsettingeditform.moc"
