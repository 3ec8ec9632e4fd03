// The galvo layer settings form built by uic on a dialog that declares the
// form's by-name slots: every object against the form's table, the spacers,
// the texts in and out of translation, the build order, the 49 by-name
// connections, the tab chain, the button groups and a second retranslation.

#include "dialogs/cutsettings/CutSettingEditForms.h"

#include "cutsettingforms/FormSuite.h"
#include "cutsettingforms/GalvoFormTable.h"

#include <QtTest>

using namespace formtable;

// Stands in for the dialog while the form is built. uic ends setupUi with connectSlotsByName,
// which pairs a slot named on_object_signal with the child of that object name, so the names here
// are the connections. Each slot only hands its own name to Hit; __func__ holds the bare function
// name, without class or parameters. Renaming a widget in the form without its slot leaves that
// signal unconnected, and Qt says so only at run time.
class GalvoRecorder : public SlotRecorder
{
    Q_OBJECT

private slots:
    // window, header rows, main values and timing page
    void on_lwPalette_currentRowChanged(int) { Hit(__func__); }
    void on_tabCuts_currentChanged(int) { Hit(__func__); }
    void on_txtSubLayerName_textChanged(const QString&) { Hit(__func__); }
    // The parameter list is part of the match: after the object name cbSubOutput the rest,
    // toggled(bool), is looked up as a signal of that widget.
    void on_cbSubOutput_toggled(bool) { Hit(__func__); }
    void on_cbCutMode_currentIndexChanged(int) { Hit(__func__); }
    void on_cbOverrideTiming_stateChanged(int) { Hit(__func__); }
    // editingFinished comes on Return or when the field loses focus, not on each step, and setting
    // the value from code does not raise it. The valueChanged slots further down do run on such a
    // change.
    void on_sbMaxPower_editingFinished() { Hit(__func__); }
    void on_sbMinPower_editingFinished() { Hit(__func__); }
    void on_buttonBox_accepted() { Hit(__func__); }
    // clicked has a bool argument with a default, so Qt's meta-object lists both clicked() and
    // clicked(bool). That is why slots with and without the argument both connect.
    void on_pbUnlink_clicked() { Hit(__func__); }
    void on_btnAddSubLayer_clicked() { Hit(__func__); }
    void on_btnCloneSubLayer_clicked() { Hit(__func__); }
    void on_btnRemoveSubLayer_clicked() { Hit(__func__); }
    void on_pbEditTiming_clicked() { Hit(__func__); }
    void on_pbResetToDefault_clicked() { Hit(__func__); }
    void on_pbMakeDefault_clicked() { Hit(__func__); }
    void on_pbMakeDefaultForAll_clicked() { Hit(__func__); }

    // line page
    void on_rbTabUseSpacing_clicked() { Hit(__func__); }
    void on_rbTabUseCount_clicked() { Hit(__func__); }
    void on_pbClearAllTabs_clicked() { Hit(__func__); }
    void on_cbPerforationMode_clicked(bool) { Hit(__func__); }
    // The underscore belongs to the object name grp_Tabs. The lookup tries each child's whole name
    // and does not split the slot name at underscores.
    void on_grp_Tabs_clicked(bool) { Hit(__func__); }
    void on_rbTabsAuto_clicked(bool) { Hit(__func__); }
    void on_rbTabsManual_clicked(bool) { Hit(__func__); }
    void on_cbTabsLimitMax_clicked(bool) { Hit(__func__); }
    void on_cbSkipInner_clicked(bool) { Hit(__func__); }
    void on_cbWobble_stateChanged(int) { Hit(__func__); }
    // The double slots fit QDoubleSpinBox and the int ones fit QSpinBox. Exchanging one class for
    // the other in the form changes the signal's signature, and the slot here has to change with
    // it.
    void on_sbKerf_valueChanged(double) { Hit(__func__); }
    void on_sbTabSize_valueChanged(double) { Hit(__func__); }
    void on_sbTabSpacing_valueChanged(double) { Hit(__func__); }
    void on_sbTabCount_valueChanged(int) { Hit(__func__); }
    // This name also begins with sbTabCount, but the character after that is M and not an
    // underscore, so the sbTabCount box is not taken for it.
    void on_sbTabCountMax_valueChanged(int) { Hit(__func__); }

    // fill and image pages
    void on_cbBiDirectional_clicked() { Hit(__func__); }
    void on_cbCrossHatch_clicked() { Hit(__func__); }
    void on_cbImgBiDir_clicked() { Hit(__func__); }
    void on_cbEnableCleanUpPass_clicked() { Hit(__func__); }
    void on_cbPassThrough_clicked(bool) { Hit(__func__); }
    // cbWobble is a prefix that ends at an underscore here, so that box is tried as well. What
    // then remains, Scan_stateChanged(int), is no signal, and only cbWobble_Scan matches.
    void on_cbWobble_Scan_stateChanged(int) { Hit(__func__); }
    void on_cbFloodFill_stateChanged(int) { Hit(__func__); }
    void on_cbImgMode_currentIndexChanged(int) { Hit(__func__); }
    void on_sbInterval_valueChanged(double) { Hit(__func__); }
    void on_sbLinesPerInch_valueChanged(double) { Hit(__func__); }
    void on_sbRampLength_valueChanged(double) { Hit(__func__); }
    void on_sbImgInterval_valueChanged(double) { Hit(__func__); }
    void on_sbHalftoneCells_valueChanged(double) { Hit(__func__); }
    void on_sbHalftoneAngle_valueChanged(double) { Hit(__func__); }
    void on_sbAngle_valueChanged(int) { Hit(__func__); }
    void on_sbImgDPI_valueChanged(int) { Hit(__func__); }
    void on_sbImgAngle_valueChanged(int) { Hit(__func__); }
};

// Bundles what differs for this form, so that the templates Built and Suite can be instantiated
// with one type. Everything in it is static or a type, and no object of it is needed.
struct Galvo
{
    using Form = Ui::CutSettingEditGalvo;
    using Recorder = GalvoRecorder;
    // uic looks texts up under the form's class name, so this string has to stay equal to the name
    // in the form file.
    static constexpr const char* Context = "CutSettingEditGalvo";
    static const std::vector<Row>& Rows() { return galvoform::Rows; }
    static const std::vector<Spacer>& Spacers() { return galvoform::Spacers; }
    static const std::vector<Connection>& Connections() { return galvoform::Connections; }
    static const QStringList& TabChain() { return galvoform::TabChain; }
    static const QStringList& ImageModes() { return galvoform::ImageModes; }
};

using GalvoSuite = Suite<Galvo>;

// Most checks live in GalvoSuite; what stands here are the numbers, sizes and start values of this
// one form. The shared form in m_form is read by rows(), while startState builds its own.
class TestCutSettingEditGalvoForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<Built<Galvo>> m_form;

private slots:
    // Built once for the whole run, because rows() is called anew for each data row and would
    // otherwise build the full form each time.
    void initTestCase() { m_form = std::make_unique<Built<Galvo>>(); }
    // Runs while the application object still exists, which widgets need when they are destroyed.
    void cleanupTestCase() { m_form.reset(); }

    void buildIsSilent() { GalvoSuite::BuildIsSilent(); }
    // 228 objects: 217 named ones (29 layouts, 186 widgets, 2 button groups)
    // and 11 spacers.
    void tree() { GalvoSuite::Tree(217, 11); }
    void rows_data() { GalvoSuite::RowsData(); }
    void rows()
    {
        // QFETCH finds the column by name and type, so both have to agree with the column that
        // rows_data declares.
        QFETCH(int, index);
        GalvoSuite::RowMatches(m_form->tree, index, false);
    }
    void translated() { GalvoSuite::Translated(); }
    void window() { GalvoSuite::Window(QStringLiteral("CutSettingEditGalvo"), QSize(578, 715)); }
    void imageModes() { GalvoSuite::ImageModes(); }

    // The pages and choices the dialog finds after the build.
    void startState()
    {
        // A fresh form rather than m_form, so that the values seen are those the build left and
        // not those of another test.
        const Built<Galvo> form;
        auto* pane = form.Find<QStackedWidget>("swTypePane");
        QCOMPARE(pane->count(), 4);
        // Indexes count from 0: of the four pages 0 to 3, the scan and image page at 2 is in front
        // and the timing page at 3 is the last.
        QCOMPARE(pane->currentIndex(), 2);
        QCOMPARE(pane->currentWidget()->objectName(), QStringLiteral("pgScanImg"));
        QCOMPARE(pane->widget(3)->objectName(), QStringLiteral("pgTiming"));
        // The expected texts are the source texts of the form, so no translator may be installed
        // at this point.
        QCOMPARE(form.Find<QPushButton>("pbEditTiming")->text(), QStringLiteral("Show Timings"));
        QCOMPARE(form.Find<QLabel>("lblLinkPath")->text(), QStringLiteral("Library Link Path"));
        QVERIFY(form.Find<QCheckBox>("cbOutput")->isChecked());
        QVERIFY(form.Find<QCheckBox>("cbSubOutput")->isChecked());
        QVERIFY(!form.Find<QCheckBox>("cbUseLaser2")->isChecked());
        QVERIFY(!form.Find<QCheckBox>("cbOverrideTiming")->isChecked());
        auto* halftone = form.Find<QStackedWidget>("swHalftoneOrDot");
        QCOMPARE(halftone->currentWidget()->objectName(), QStringLiteral("pg1Halftone"));
        QVERIFY(SamePixels(form.Find<QLabel>("lblDitherPreview")->pixmap().toImage(),
                           QImage(QStringLiteral(":/res/icons/DitherPreview.png"))));
        QCOMPARE(form.Find<QLabel>("lblKerfDir")->text(), QStringLiteral("(off)"));
        // The mode box, the palette list and the tab bar come out of the build without entries.
        // Code that runs on the form has to fill them before it can rely on a current item.
        QCOMPARE(form.Find<QComboBox>("cbCutMode")->count(), 0);
        QCOMPARE(form.Find<QListWidget>("lwPalette")->count(), 0);
        QCOMPARE(form.Find<QTabBar>("tabCuts")->count(), 0);
        // The galvo form disables nothing itself.
        for (QWidget* w : form.dialog->findChildren<QWidget*>())
            QVERIFY2(!w->testAttribute(Qt::WA_ForceDisabled), qPrintable(w->objectName()));
    }
    void tabsGroupGatesItsControls() { GalvoSuite::TabsGroupGatesItsControls(); }

    void buildOrder() { GalvoSuite::BuildOrder(); }
    void connections_data() { GalvoSuite::ConnectionsData(); }
    void connections()
    {
        // Each data row names one object and one signal. The rows of the table and the sum 17 + 15
        // + 17 = 49 below follow the three groups of slots in GalvoRecorder, so a new slot there
        // touches all of them.
        QFETCH(QString, object);
        QFETCH(QString, signal);
        GalvoSuite::ConnectionRuns(object, signal);
    }
    // 17 of the window and timing page, 15 of the line page, 17 of the fill
    // and image pages.
    void connectionCount() { GalvoSuite::ConnectionCount(17 + 15 + 17); }

    void tabChain() { GalvoSuite::TabChain(88); }
    void tabButtonGroups() { GalvoSuite::TabButtonGroups(); }
    void fillGroupingSets() { GalvoSuite::FillGroupingSets(); }

    void secondRetranslation() { GalvoSuite::SecondRetranslation({}); }
    void clamping() { GalvoSuite::Clamping(); }
    void subLayerNameLength() { GalvoSuite::SubLayerNameLength(); }
    void xmllintAcceptsForm() { GalvoSuite::XmllintAccepts(QStringLiteral("CutSettingEditGalvo.ui")); }
    void swatch() { GalvoSuite::Swatch(); }
    void pictures()
    {
        // The sizes are those of the resource pictures in pixels, so a replacement of another size
        // needs its entry changed. DitherPreview.png is also the picture that startState compares
        // by its pixels.
        GalvoSuite::Pictures({{QStringLiteral(":/res/icons/ban-128.png"), QSize(128, 128)},
                              {QStringLiteral(":/res/icons/plus-5-128.png"), QSize(128, 128)},
                              {QStringLiteral(":/res/icons/copy-128.png"), QSize(128, 128)},
                              {QStringLiteral(":/res/icons/minus-5-128.png"), QSize(128, 128)},
                              {QStringLiteral(":/res/icons/DitherPreview.png"), QSize(758, 276)},
                              {QStringLiteral(":/res/icons/type_cut.png"), QSize(64, 64)},
                              {QStringLiteral(":/res/icons/type_fill.png"), QSize(64, 64)},
                              {QStringLiteral(":/res/icons/type_offset_fill.png"), QSize(64, 64)},
                              {QStringLiteral(":/res/icons/type_image.png"), QSize(64, 64)}});
    }
};

// The macro creates a QApplication, without which no widget can be built. The .moc include below
// is needed because classes with Q_OBJECT are defined in this source file itself.
QTEST_MAIN(TestCutSettingEditGalvoForm)
#include "tst_cutsettingeditgalvoform.moc"
