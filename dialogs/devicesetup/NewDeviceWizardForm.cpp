/*
 * Builds the widget tree for the nine-page device wizard in code and fills in its translated text.
 * Small factory helpers create named labels, pages, lists and rules, and setupUi assembles them
 * page by page, then calls retranslateUi for the captions and finally hooks up the wizard's slots
 * by object name. The members are plain pointers to widgets that Qt's parent-child tree owns, so
 * they are valid only while the wizard lives. Two things are contracts with the wizard class: the
 * order in which pages are added gives their ids, and the object names decide which on_... slots
 * get connected. Two free functions produce the HTML instructions for the configuration import
 * page.
 */
#include "dialogs/devicesetup/NewDeviceWizardForm.h"

#include "widgets/KWLineEdit.h"
#include "widgets/StatusWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWizard>
#include <QWizardPage>

namespace
{
// Looks the text up under the fixed context "NewDeviceWizard", which has to equal the context used
// in the translation files. Where no translation is found, Qt returns the source text, so the
// English wording doubles as the lookup key: rewording a literal detaches it from its existing
// translations.
QString T(const char* text)
{
    return QCoreApplication::translate("NewDeviceWizard", text);
}

// Starts from the application's default font and overrides only the size and weight, so the family
// still follows the platform or application setting.
QFont SizedFont(int points)
{
    QFont font;
    font.setPointSize(points);
    font.setBold(false);
    return font;
}

// The label is created without text; most captions arrive later through retranslateUi. With
// `large` unset no font is assigned at all, so such a label keeps inheriting its parent's font.
// Without `wrap`, a long text widens the page's minimum width instead of breaking into lines.
QLabel* Label(QWidget* parent, const char* name, bool large, bool wrap)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    if (large)
        label->setFont(SizedFont(12));
    label->setWordWrap(wrap);
    return label;
}

// The page is only created here. It becomes part of the wizard's sequence, and gets its id, when
// the caller passes it to addPage after filling it.
QWizardPage* Page(QWizard* wizard, const char* name)
{
    auto* page = new QWizardPage(wizard);
    page->setObjectName(QLatin1String(name));
    return page;
}

// Shared by the device type and model pages so both lists look alike. The minimum height of 200
// keeps several 32-pixel rows visible even when the wizard is made small.
QListWidget* DeviceList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setMinimumHeight(200);
    list->setIconSize(QSize(32, 32));
    list->setMovement(QListView::Snap);
    list->setViewMode(QListView::ListMode);
    return list;
}

// Appends an icon-and-title row to `layout` at its current end, so the call has to come before the
// widgets that belong below it. The two labels are handed back through the pointer references,
// which lets the caller store them in its members in one call. The expanding spacer after them
// keeps both at the left edge.
QHBoxLayout* HeaderRow(QVBoxLayout* layout, const char* name, QLabel*& icon, const char* iconName,
                       QLabel*& title, const char* titleName, QWidget* parent)
{
    auto* row = new QHBoxLayout();
    row->setObjectName(QLatin1String(name));
    row->setContentsMargins(7, 7, 7, 7);
    icon = Label(parent, iconName, false, false);
    icon->setAlignment(Qt::AlignCenter);
    title = Label(parent, titleName, false, false);
    row->addWidget(icon);
    row->addWidget(title);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(row);
    return row;
}

// `vertical` picks a line that separates columns; otherwise the line separates rows.
QFrame* Line(QWidget* parent, const char* name, bool vertical)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Wraps an introduction and a bullet list in one HTML document. Neither `intro` nor the items are
// escaped, so callers pass ready HTML: a quotation mark is written as &quot; and a line break as
// <br/>. The order of `items` is the order of the steps shown, and an empty list still gives valid
// output with no bullets.
QString ConfigImportHtml(const QString& intro, const QStringList& items)
{
    QString html = QStringLiteral("<html><head/><body style=\"font-family:'Segoe UI'; font-size:9pt;\">"
                                  "<p style=\"font-family:'MS Shell Dlg 2'; font-size:8.25pt;\"><br/></p>"
                                  "<p style=\"margin-top:12px; margin-bottom:12px; font-family:'MS Shell Dlg "
                                  "2'; font-size:8.25pt;\">%1</p>"
                                  "<ul style=\"margin-top:12px; margin-bottom:12px;\">")
                       .arg(intro);
    // Each item is substituted into its own small template and appended afterwards, so a percent
    // sign followed by a digit in one item cannot be taken for a placeholder by a later
    // substitution.
    for (const QString& item : items)
        html +=
            QStringLiteral("<li style=\"font-family:'MS Shell Dlg 2'; font-size:8.25pt;\">%1</li>").arg(item);
    html += QStringLiteral("</ul></body></html>");
    return html;
}
} // namespace

// Joins two separately translated sentences with a line break that stays outside T, so that markup
// is not part of the translation key. retranslateUi installs this text as the initial content of
// the import page.
QString NewDeviceWizardEzCadHtml()
{
    return ConfigImportHtml(
        T("To configure settings manually, skip the import and click next.") + QStringLiteral("<br/>") +
            T("To Import existing EZCad configuration follow these steps: "),
        {T("Click the &quot;Import&quot; button below"), T("Navigate to EZCad application directory"),
         T("Open &quot;plug&quot; directory"), T("Select the correct markcfg file"),
         T("It is typically markcfg7")});
}

// The counterpart of the EZCad text, with the same opening sentence and therefore the same
// translation entry, but different folder and file steps. It returns a complete document, so it
// can replace the other text in the browser widget as it is.
QString NewDeviceWizardSeaCadHtml()
{
    return ConfigImportHtml(
        T("To configure settings manually, skip the import and click next.") + QStringLiteral("<br/>") +
            T("To Import existing SEACad configuration follow these steps: "),
        {T("Click the &quot;Import&quot; button below"), T("Navigate to SEACad application directory"),
         T("Open &quot;config&quot; directory if there is one"), T("Select the correct cfg file"),
         T("It is typically BslCAD.cfg or LmcPar.cfg")});
}

// Creates every widget, in page order, and must run before any member is used. QWizard::addPage
// numbers pages from 0 upwards in the order of the calls, and the wizard's PageId values rely on
// this: wpNetworkAddress is the fourth page added, so it gets id 3, which is Page_Address.
// Inserting or moving a page means renumbering that enum as well.
void NewDeviceWizardForm::setupUi(QWizard* wizard)
{
    // A name given by the caller is kept. The wizard's own slots, such as
    // on_NewDeviceWizard_currentIdChanged, are connected by this name, so they are found only if
    // the object is called "NewDeviceWizard".
    if (wizard->objectName().isEmpty())
        wizard->setObjectName(QStringLiteral("NewDeviceWizard"));
    wizard->resize(452, 545);
    wizard->setWizardStyle(QWizard::ModernStyle);

    // 0: device type
    wp_ChooseDevice = Page(wizard, "wp_ChooseDevice");
    verticalLayout_10 = new QVBoxLayout(wp_ChooseDevice);
    verticalLayout_10->setObjectName(QStringLiteral("verticalLayout_10"));
    lblDevicePrompt = Label(wp_ChooseDevice, "lblDevicePrompt", true, true);
    lwDevices = DeviceList(wp_ChooseDevice, "lwDevices");
    lblTip = Label(wp_ChooseDevice, "lblTip", false, true);
    verticalLayout_10->addWidget(lblDevicePrompt);
    verticalLayout_10->addWidget(lwDevices);
    verticalLayout_10->addWidget(lblTip);
    wizard->addPage(wp_ChooseDevice);

    // 1: model
    wp_ChooseSubDevice = Page(wizard, "wp_ChooseSubDevice");
    verticalLayout_11 = new QVBoxLayout(wp_ChooseSubDevice);
    verticalLayout_11->setObjectName(QStringLiteral("verticalLayout_11"));
    lblSubDevicePrompt = Label(wp_ChooseSubDevice, "lblSubDevicePrompt", true, true);
    lwSubDevices = DeviceList(wp_ChooseSubDevice, "lwSubDevices");
    lblSubTip = Label(wp_ChooseSubDevice, "lblSubTip", false, true);
    verticalLayout_11->addWidget(lblSubDevicePrompt);
    verticalLayout_11->addWidget(lwSubDevices);
    verticalLayout_11->addWidget(lblSubTip);
    wizard->addPage(wp_ChooseSubDevice);

    // 2: connection kind
    wp_ChooseComm = Page(wizard, "wp_ChooseComm");
    verticalLayout_12 = new QVBoxLayout(wp_ChooseComm);
    verticalLayout_12->setObjectName(QStringLiteral("verticalLayout_12"));
    // The header row goes into the layout first so that it sits above the prompt and the list. The
    // address page builds the same kind of row with its own pair of labels, because a widget can
    // be in only one place.
    horizontalLayout_2 = HeaderRow(verticalLayout_12, "horizontalLayout_2", lblIcon, "lblIcon", lblDeviceName,
                                   "lblDeviceName", wp_ChooseComm);
    label_2 = Label(wp_ChooseComm, "label_2", true, true);
    lw_Comms = new QListWidget(wp_ChooseComm);
    lw_Comms->setObjectName(QStringLiteral("lw_Comms"));
    lw_Comms->setIconSize(QSize(32, 32));
    verticalLayout_12->addWidget(label_2);
    verticalLayout_12->addWidget(lw_Comms);
    wizard->addPage(wp_ChooseComm);

    // 3: network address
    wpNetworkAddress = Page(wizard, "wpNetworkAddress");
    verticalLayout_6 = new QVBoxLayout(wpNetworkAddress);
    verticalLayout_6->setObjectName(QStringLiteral("verticalLayout_6"));
    horizontalLayout_3 = HeaderRow(verticalLayout_6, "horizontalLayout_3", lblIcon_2, "lblIcon_2",
                                   lblDeviceName_2, "lblDeviceName_2", wpNetworkAddress);
    verticalLayout_6->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    label_17 = Label(wpNetworkAddress, "label_17", true, true);
    verticalLayout_6->addWidget(label_17);
    horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    tbAddress = new KWLineEdit(wpNetworkAddress);
    tbAddress->setObjectName(QStringLiteral("tbAddress"));
    tbAddress->setFont(SizedFont(12));
    tbAddress->setAlignment(Qt::AlignCenter);
    tbAddress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_4->addWidget(tbAddress);
    horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The indexes count layout items, spacers included: 0 and 2 are the spacers and 1 is the
    // address field. As the field alone has a stretch factor, it takes the extra width, while the
    // spacers keep a margin on both sides.
    horizontalLayout_4->setStretch(0, 0);
    horizontalLayout_4->setStretch(1, 1);
    horizontalLayout_4->setStretch(2, 0);
    verticalLayout_6->addLayout(horizontalLayout_4);
    // Sits directly below the address field and, in retranslateUi, gets the same tooltip as the
    // field.
    addressStatWidget = new StatusWidget(wpNetworkAddress);
    addressStatWidget->setObjectName(QStringLiteral("addressStatWidget"));
    verticalLayout_6->addWidget(addressStatWidget);
    verticalLayout_6->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    wizard->addPage(wpNetworkAddress);

    // 4: galvo configuration import
    wp_ConfigImport = Page(wizard, "wp_ConfigImport");
    verticalLayout = new QVBoxLayout(wp_ConfigImport);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    textEZCadSummary = new QTextBrowser(wp_ConfigImport);
    textEZCadSummary->setObjectName(QStringLiteral("textEZCadSummary"));
    textEZCadSummary->setReadOnly(true);
    lblStrongRecommend = Label(wp_ConfigImport, "lblStrongRecommend", false, true);
    horizontalLayout_7 = new QHBoxLayout();
    horizontalLayout_7->setObjectName(QStringLiteral("horizontalLayout_7"));
    horizontalLayout_7->setContentsMargins(7, 7, 7, 7);
    pbImportConfig = new QPushButton(wp_ConfigImport);
    pbImportConfig->setObjectName(QStringLiteral("pbImportConfig"));
    horizontalLayout_7->addWidget(pbImportConfig);
    verticalLayout->addWidget(textEZCadSummary);
    verticalLayout->addWidget(lblStrongRecommend);
    verticalLayout->addLayout(horizontalLayout_7);
    wizard->addPage(wp_ConfigImport);

    // 5: name, units, work area
    wpDeviceName = Page(wizard, "wpDeviceName");
    verticalLayout_5 = new QVBoxLayout(wpDeviceName);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    label_3 = Label(wpDeviceName, "label_3", true, true);
    label_4 = Label(wpDeviceName, "label_4", false, true);
    leDevName = new QLineEdit(wpDeviceName);
    leDevName->setObjectName(QStringLiteral("leDevName"));
    leDevName->setFont(SizedFont(12));
    verticalLayout_5->addWidget(label_3);
    verticalLayout_5->addWidget(label_4);
    verticalLayout_5->addWidget(leDevName);
    verticalLayout_5->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grpUnitAndGrids = new QGroupBox(wpDeviceName);
    grpUnitAndGrids->setObjectName(QStringLiteral("grpUnitAndGrids"));
    // With Maximum as the vertical policy the group box never grows beyond its natural height.
    // Spare height on the page goes to the spacers and the work area stack instead.
    grpUnitAndGrids->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    gridLayout_5 = new QGridLayout(grpUnitAndGrids);
    gridLayout_5->setObjectName(QStringLiteral("gridLayout_5"));
    gridLayout_5->setHorizontalSpacing(6);
    gridLayout_5->setVerticalSpacing(3);
    gridLayout_5->setContentsMargins(6, 2, 6, 2);
    label_31 = Label(grpUnitAndGrids, "label_31", false, false);
    label_32 = Label(grpUnitAndGrids, "label_32", false, false);
    line_10 = Line(grpUnitAndGrids, "line_10", true);
    line_9 = Line(grpUnitAndGrids, "line_9", false);
    line_11 = Line(grpUnitAndGrids, "line_11", false);
    // All six buttons get the same parent, and Qt makes radio buttons with a common parent
    // exclusive by default. That is what limits the choice to one unit system across both columns;
    // giving a button another parent would let two be checked at once.
    const auto radio = [&](const char* name)
    {
        auto* button = new QRadioButton(grpUnitAndGrids);
        button->setObjectName(QLatin1String(name));
        return button;
    };
    rbMmSec = radio("rbMmSec");
    rbMmMin = radio("rbMmMin");
    rbInSec = radio("rbInSec");
    rbInMin = radio("rbInMin");
    rbMixedUnitsSec = radio("rbMixedUnitsSec");
    rbMixedUnitsMin = radio("rbMixedUnitsMin");
    // Gives the group a defined initial choice. The unit slots listen to clicked, which a change
    // made in code does not emit, so checking a button this way never runs them; code that changes
    // the selection has to update the units itself.
    rbMmSec->setChecked(true);
    gridLayout_5->addWidget(label_31, 0, 0);
    // The vertical line spans five rows: the captions in row 0, the horizontal lines in row 1 and
    // the three rows of buttons in 2 to 4. Another row of units would need a larger span.
    // Per-second choices are in column 0 and per-minute choices in column 2.
    gridLayout_5->addWidget(line_10, 0, 1, 5, 1);
    gridLayout_5->addWidget(label_32, 0, 2);
    gridLayout_5->addWidget(line_9, 1, 0);
    gridLayout_5->addWidget(line_11, 1, 2);
    gridLayout_5->addWidget(rbMmSec, 2, 0);
    gridLayout_5->addWidget(rbMmMin, 2, 2);
    gridLayout_5->addWidget(rbInSec, 3, 0);
    gridLayout_5->addWidget(rbInMin, 3, 2);
    gridLayout_5->addWidget(rbMixedUnitsSec, 4, 0);
    gridLayout_5->addWidget(rbMixedUnitsMin, 4, 2);
    gridLayout_5->setColumnStretch(0, 1);
    gridLayout_5->setColumnStretch(2, 1);
    verticalLayout_5->addWidget(grpUnitAndGrids);

    // Holds two alternative ways to enter the work area, one shown at a time: index 0 has the two
    // number boxes, index 1 a list of sizes to pick from. The order of the addWidget calls below
    // sets these indexes.
    stackedWidget = new QStackedWidget(wpDeviceName);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->setMinimumSize(0, 0);
    // Created without a parent because stackedWidget->addWidget takes ownership further down. The
    // same holds for pg_SelectArea.
    pg_NumericArea = new QWidget();
    pg_NumericArea->setObjectName(QStringLiteral("pg_NumericArea"));
    verticalLayout_3 = new QVBoxLayout(pg_NumericArea);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    label_5 = Label(pg_NumericArea, "label_5", true, true);
    lblSizeDesc = Label(pg_NumericArea, "lblSizeDesc", false, false);
    lblSizeDesc->setText(QStringLiteral("(The lengths, in mm, of the X and Y axis of your laser)"));
    verticalLayout_3->addWidget(label_5);
    verticalLayout_3->addWidget(lblSizeDesc);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // Both axis boxes share these limits. With 0 decimals a value is rounded to a whole number,
    // and values outside 0 to 15000 are clamped: setting 250.4 gives 250, and setting 20000 gives
    // 15000. The box also starts at 0, so an untouched axis reads as zero length.
    const auto sizeBox = [&](const char* name)
    {
        auto* box = new QDoubleSpinBox(pg_NumericArea);
        box->setObjectName(QLatin1String(name));
        box->setDecimals(0);
        box->setRange(0, 15000);
        box->setSingleStep(10);
        return box;
    };
    label_6 = Label(pg_NumericArea, "label_6", false, false);
    label_6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sbSizeX = sizeBox("sbSizeX");
    lblXUnit = Label(pg_NumericArea, "lblXUnit", false, false);
    label_8 = Label(pg_NumericArea, "label_8", false, false);
    label_8->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sbSizeY = sizeBox("sbSizeY");
    lblYUnit = Label(pg_NumericArea, "lblYUnit", false, false);
    // The axis captions have twice the stretch of the unit labels and are right-aligned, so each
    // caption ends next to its number box and the unit follows directly after it.
    horizontalLayout->addWidget(label_6, 2);
    horizontalLayout->addWidget(sbSizeX);
    horizontalLayout->addWidget(lblXUnit, 1);
    horizontalLayout->addWidget(label_8, 2);
    horizontalLayout->addWidget(sbSizeY);
    horizontalLayout->addWidget(lblYUnit, 1);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_3->addLayout(horizontalLayout);
    verticalLayout_3->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    stackedWidget->addWidget(pg_NumericArea);
    pg_SelectArea = new QWidget();
    pg_SelectArea->setObjectName(QStringLiteral("pg_SelectArea"));
    verticalLayout_8 = new QVBoxLayout(pg_SelectArea);
    verticalLayout_8->setObjectName(QStringLiteral("verticalLayout_8"));
    label_20 = Label(pg_SelectArea, "label_20", true, true);
    label_21 = Label(pg_SelectArea, "label_21", false, false);
    lwSizes = new QListWidget(pg_SelectArea);
    lwSizes->setObjectName(QStringLiteral("lwSizes"));
    verticalLayout_8->addWidget(label_20);
    verticalLayout_8->addWidget(label_21);
    verticalLayout_8->addWidget(lwSizes);
    stackedWidget->addWidget(pg_SelectArea);
    verticalLayout_5->addWidget(stackedWidget);
    verticalLayout_5->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    wizard->addPage(wpDeviceName);

    // 6: origin and auto-home
    wpOrigin = Page(wizard, "wpOrigin");
    verticalLayout_4 = new QVBoxLayout(wpOrigin);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    label_11 = Label(wpOrigin, "label_11", true, true);
    label_12 = Label(wpOrigin, "label_12", false, true);
    verticalLayout_4->addWidget(label_11);
    verticalLayout_4->addWidget(label_12);
    verticalLayout_4->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(16);
    label_13 = Label(wpOrigin, "label_13", false, false);
    label_13->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_14 = Label(wpOrigin, "label_14", false, false);
    label_15 = Label(wpOrigin, "label_15", false, false);
    label_15->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_16 = Label(wpOrigin, "label_16", false, false);
    // The buttons carry no text of their own; the labels in the outer columns name them.
    // Right-to-left layout puts the indicator on the right edge of the button, so the right-hand
    // corners mirror the left-hand ones. The common parent makes the four corners exclusive, and
    // none is checked here, so the starting origin has to be set by the code that uses the form.
    const auto corner = [&](const char* name, bool rightToLeft)
    {
        auto* button = new QRadioButton(wpOrigin);
        button->setObjectName(QLatin1String(name));
        if (rightToLeft)
            button->setLayoutDirection(Qt::RightToLeft);
        return button;
    };
    pbRL = corner("pbRL", false);
    pbRR = corner("pbRR", true);
    pbFL = corner("pbFL", false);
    pbFR = corner("pbFR", true);
    // The grid mirrors the machine seen from above with the user in front of it: row 0 is the
    // rear, row 1 the front, column 1 the left and column 2 the right. The positions must agree
    // with the button names, since the wizard's slots tell the corners apart by name.
    gridLayout->addWidget(label_13, 0, 0);
    gridLayout->addWidget(pbRL, 0, 1);
    gridLayout->addWidget(pbRR, 0, 2);
    gridLayout->addWidget(label_14, 0, 3);
    gridLayout->addWidget(label_15, 1, 0);
    gridLayout->addWidget(pbFL, 1, 1);
    gridLayout->addWidget(pbFR, 1, 2);
    gridLayout->addWidget(label_16, 1, 3);
    // Equal stretch on the two label columns keeps the block of four buttons centred, even when
    // the translated captions differ in length.
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(3, 1);
    verticalLayout_4->addLayout(gridLayout);
    verticalLayout_4->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    cbAutoHome = new QCheckBox(wpOrigin);
    cbAutoHome->setObjectName(QStringLiteral("cbAutoHome"));
    cbAutoHome->setFont(SizedFont(12));
    // A dynamic property, not one that QCheckBox declares. Style sheets can select on it, for
    // example with [switch="true"], so its name and value are part of the styling interface.
    cbAutoHome->setProperty("switch", true);
    // The check box starts on. Its slot listens to clicked, so this default is not announced to
    // the wizard, and neither is any later setChecked call.
    cbAutoHome->setChecked(true);
    verticalLayout_4->addWidget(cbAutoHome);
    verticalLayout_4->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    wizard->addPage(wpOrigin);

    // 7: custom G-code options
    wpFlavor = Page(wizard, "wpFlavor");
    verticalLayout_9 = new QVBoxLayout(wpFlavor);
    verticalLayout_9->setObjectName(QStringLiteral("verticalLayout_9"));
    lblCustomConfig = Label(wpFlavor, "lblCustomConfig", false, true);
    verticalLayout_9->addWidget(lblCustomConfig);
    horizontalLayout_6 = new QHBoxLayout();
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    lblFlavor = Label(wpFlavor, "lblFlavor", false, false);
    lblFlavor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The form puts no entries in this box, neither here nor in retranslateUi. By the time the
    // wizard fills it the slots are connected, so adding the first item already changes the index
    // from -1 to 0 and emits currentIndexChanged unless signals are blocked.
    cmbFlavor = new QComboBox(wpFlavor);
    cmbFlavor->setObjectName(QStringLiteral("cmbFlavor"));
    pbResetFlavorValues = new QPushButton(wpFlavor);
    pbResetFlavorValues->setObjectName(QStringLiteral("pbResetFlavorValues"));
    horizontalLayout_6->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_6->addWidget(lblFlavor);
    horizontalLayout_6->addWidget(cmbFlavor);
    horizontalLayout_6->addWidget(pbResetFlavorValues);
    horizontalLayout_6->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Item indexes again include the spacers: 0 and 4 are the outer spacers, 1 the label, 2 the
    // combo box and 3 the reset button. The weights add up to 5, of which the combo box has 2,
    // while the button has 0 and stays at its natural width.
    horizontalLayout_6->setStretch(0, 1);
    horizontalLayout_6->setStretch(1, 1);
    horizontalLayout_6->setStretch(2, 2);
    horizontalLayout_6->setStretch(3, 0);
    horizontalLayout_6->setStretch(4, 1);
    verticalLayout_9->addLayout(horizontalLayout_6);

    // Right-to-left layout places the box to the right of its caption, so the boxes line up in a
    // column like the fields beside right-aligned labels.
    const auto check = [](QWidget* parent, const char* name)
    {
        auto* box = new QCheckBox(parent);
        box->setObjectName(QLatin1String(name));
        box->setLayoutDirection(Qt::RightToLeft);
        return box;
    };
    // The range has to be set before the value. A new QSpinBox accepts only 0 to 99, so setting
    // 1000 first would be clamped to 99 and stay there after the range was widened.
    const auto spin = [](QWidget* parent, const char* name, int lo, int hi, int value)
    {
        auto* box = new QSpinBox(parent);
        box->setObjectName(QLatin1String(name));
        box->setRange(lo, hi);
        box->setValue(value);
        return box;
    };
    const auto rightLabel = [](QWidget* parent, const char* name)
    {
        QLabel* label = Label(parent, name, false, false);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    grpOptions = new QGroupBox(wpFlavor);
    grpOptions->setObjectName(QStringLiteral("grpOptions"));
    gridLayout_2 = new QGridLayout(grpOptions);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    lblFlavor_2 = rightLabel(grpOptions, "lblFlavor_2");
    // Left without items by this form, like cmbFlavor, so its current index is -1 until the wizard
    // adds the choices.
    cmbDwellUnits = new QComboBox(grpOptions);
    cmbDwellUnits->setObjectName(QStringLiteral("cmbDwellUnits"));
    lblFlavor_3 = rightLabel(grpOptions, "lblFlavor_3");
    sbSValueMax = spin(grpOptions, "sbSValueMax", 0, 99999, 1000);
    cbToolStateAuto = check(grpOptions, "cbToolStateAuto");
    cbVarLaserPower = check(grpOptions, "cbVarLaserPower");
    gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    gridLayout_2->addWidget(lblFlavor_2, 0, 1);
    gridLayout_2->addWidget(cmbDwellUnits, 0, 2);
    gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    gridLayout_2->addWidget(lblFlavor_3, 1, 1);
    gridLayout_2->addWidget(sbSValueMax, 1, 2);
    gridLayout_2->addWidget(cbToolStateAuto, 3, 0, 1, 2);
    gridLayout_2->addWidget(cbVarLaserPower, 3, 2);
    verticalLayout_9->addWidget(grpOptions);

    grpComms = new QGroupBox(wpFlavor);
    grpComms->setObjectName(QStringLiteral("grpComms"));
    // The title becomes a check box, and clearing it disables every control inside the group.
    // isChecked() on the group is thus an option in its own right, while the disabled controls
    // keep their values.
    grpComms->setCheckable(true);
    grpComms->setChecked(true);
    gridLayout_3 = new QGridLayout(grpComms);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    cbHardwareFlow = check(grpComms, "cbHardwareFlow");
    lblBaudRate = rightLabel(grpComms, "lblBaudRate");
    cbBaudRate = new QComboBox(grpComms);
    cbBaudRate->setObjectName(QStringLiteral("cbBaudRate"));
    cbEnableDTR = check(grpComms, "cbEnableDTR");
    lblTransferMode = rightLabel(grpComms, "lblTransferMode");
    cbTransferMode = new QComboBox(grpComms);
    cbTransferMode->setObjectName(QStringLiteral("cbTransferMode"));
    cbTextBased = check(grpComms, "cbTextBased");
    lblTargetBuffer = rightLabel(grpComms, "lblTargetBuffer");
    // A target buffer can never be below 64 or above 4096 through this box; a smaller or larger
    // value set in code is clamped without notice, so reading it back may give a different number.
    sbTargetBuffer = spin(grpComms, "sbTargetBuffer", 64, 4096, 128);
    lblNetworkPort = rightLabel(grpComms, "lblNetworkPort");
    // The range covers the full 16-bit port numbers, and 23 is the Telnet port that the tooltip
    // mentions.
    sbNetworkPort = spin(grpComms, "sbNetworkPort", 0, 65535, 23);
    // Spans columns 0 and 1 to make room for the long caption. The shorter check boxes below sit
    // in column 1 only, and since the span ends at the same column edge, all the boxes stay
    // aligned.
    gridLayout_3->addWidget(cbHardwareFlow, 0, 0, 1, 2);
    gridLayout_3->addWidget(lblBaudRate, 0, 2);
    gridLayout_3->addWidget(cbBaudRate, 0, 3);
    gridLayout_3->addWidget(cbEnableDTR, 1, 1);
    gridLayout_3->addWidget(lblTransferMode, 1, 2);
    gridLayout_3->addWidget(cbTransferMode, 1, 3);
    gridLayout_3->addWidget(cbTextBased, 2, 1);
    gridLayout_3->addWidget(lblTargetBuffer, 2, 2);
    gridLayout_3->addWidget(sbTargetBuffer, 2, 3);
    gridLayout_3->addWidget(lblNetworkPort, 3, 2);
    gridLayout_3->addWidget(sbNetworkPort, 3, 3);
    verticalLayout_9->addWidget(grpComms);
    wizard->addPage(wpFlavor);

    // 8: summary
    wpSummary = Page(wizard, "wpSummary");
    verticalLayout_7 = new QVBoxLayout(wpSummary);
    verticalLayout_7->setObjectName(QStringLiteral("verticalLayout_7"));
    label_18 = Label(wpSummary, "label_18", true, true);
    verticalLayout_7->addWidget(label_18);
    horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setContentsMargins(7, 7, 7, 7);
    lblIcon_3 = Label(wpSummary, "lblIcon_3", false, false);
    lblIcon_3->setAlignment(Qt::AlignCenter);
    lblDeviceName_3 = Label(wpSummary, "lblDeviceName_3", false, false);
    lblConnIcon_3 = Label(wpSummary, "lblConnIcon_3", false, false);
    lblConnName_3 = Label(wpSummary, "lblConnName_3", false, false);
    horizontalLayout_5->addWidget(lblIcon_3);
    horizontalLayout_5->addWidget(lblDeviceName_3);
    horizontalLayout_5->addWidget(lblConnIcon_3);
    horizontalLayout_5->addWidget(lblConnName_3);
    horizontalLayout_5->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_7->addLayout(horizontalLayout_5);
    lblGivenName = Label(wpSummary, "lblGivenName", false, false);
    // Replaces the default font so that the chosen name stands out as a heading; Label offers only
    // the 12-point size.
    lblGivenName->setFont(SizedFont(15));
    lblSummary = Label(wpSummary, "lblSummary", true, true);
    // Word wrap is off here, unlike in lblSummary, so lines break only where the text itself has a
    // break.
    lblSummary2 = Label(wpSummary, "lblSummary2", true, false);
    label_19 = Label(wpSummary, "label_19", true, true);
    verticalLayout_7->addWidget(lblGivenName);
    verticalLayout_7->addWidget(lblSummary);
    verticalLayout_7->addWidget(lblSummary2);
    verticalLayout_7->addItem(new QSpacerItem(20, 59, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_7->addWidget(label_19);
    verticalLayout_7->addItem(new QSpacerItem(20, 58, QSizePolicy::Minimum, QSizePolicy::Expanding));
    wizard->addPage(wpSummary);

    // Each call places the second widget after the first in the focus chain, giving leDevName,
    // lwDevices, lw_Comms. The calls must stay in this order and come after the pages are in the
    // wizard, because Qt only links widgets of the same window.
    QWidget::setTabOrder(leDevName, lwDevices);
    QWidget::setTabOrder(lwDevices, lw_Comms);

    // Needs every widget to exist, as it sets text through nearly all the members. It also fills
    // the baud rate and transfer mode boxes, so it must run before the two index calls below; on
    // an empty combo box they would select nothing.
    retranslateUi(wizard);
    stackedWidget->setCurrentIndex(0);
    // Index 4 is "115,200" in the list that retranslateUi builds: 9,600 is 0, 19,200 is 1, 38,400
    // is 2 and 57,600 is 3. Adding a rate in front of it shifts this index.
    cbBaudRate->setCurrentIndex(4);
    cbTransferMode->setCurrentIndex(0);
    // Connects slots named on_<object>_<signal> to the child of that name, for instance
    // on_sbSizeX_valueChanged to sbSizeX. It has to come last: children must already be named and
    // inside the wizard to be found, and the defaults set above would otherwise run slots on a
    // half-built form. Renaming a widget breaks its connection with no more than a runtime
    // warning.
    QMetaObject::connectSlotsByName(wizard);
}

// Sets the captions and rebuilds the two fixed combo boxes. It can be run again after a language
// change, but it also puts back initial content: the placeholder labels, the EZCad instructions,
// 115,200 baud and buffered transfer. Anything the wizard has shown or the user has picked in
// those widgets must be restored afterwards.
void NewDeviceWizardForm::retranslateUi(QWizard* wizard)
{
    wizard->setWindowTitle(T("New Device Wizard"));
    lblDevicePrompt->setText(T("Pick your laser or controller from this list:"));
    lblSubDevicePrompt->setText(T("Pick device model or sub-type from list"));
    // Placeholder text, as are the device name, connection and summary texts further down; the
    // real icon or name has to be set before the page is shown.
    lblIcon->setText(T("icon"));
    lblDeviceName->setText(T("DeviceName"));
    label_2->setText(T("How do you want to connect to it?"));
    lblIcon_2->setText(T("icon"));
    lblDeviceName_2->setText(T("DeviceName"));
    label_17->setText(T("What is the IP Address/Hostname of the device?"));
    tbAddress->setToolTip(T("IP Address/Hostname to use for an ethernet device"));
    addressStatWidget->setToolTip(T("IP Address/Hostname to use for an ethernet device"));
    // The instructions and the caption of pbImportConfig both name EZCad, so a switch to the
    // SEACad text has to change the two together.
    textEZCadSummary->setHtml(NewDeviceWizardEzCadHtml());
    lblStrongRecommend->setText(T("We *strongly* recommend this.  If you skip this step, you will need to "
                                  "configure your laser manually, and this is not easy."));
    pbImportConfig->setText(T("Import EZCad Config"));
    label_3->setText(T("What would you like to call it?"));
    label_4->setText(T("(If you have more than one, use this to tell them apart)"));
    grpUnitAndGrids->setTitle(T("Machine Units"));
    label_31->setText(T("Better for CO2/galvo"));
    label_32->setText(T("Better for diode"));
    rbMmSec->setText(T("mm / sec"));
    rbMmSec->setToolTip(T("mm distances, mm/second speeds"));
    rbMmMin->setText(T("mm / min"));
    rbMmMin->setToolTip(T("mm distances, mm/minute speeds"));
    rbInSec->setText(T("Inches / sec"));
    rbInSec->setToolTip(T("Inch distances, inches/second speeds"));
    rbInMin->setText(T("Inches / min"));
    rbInMin->setToolTip(T("Inch distances, inches/minute speeds"));
    rbMixedUnitsSec->setText(T("Inches / mm/sec"));
    rbMixedUnitsSec->setToolTip(T("Use Inch distances, with mm/second speeds"));
    rbMixedUnitsMin->setText(T("Inches / mm/min"));
    rbMixedUnitsMin->setToolTip(T("Use Inch distances, with mm/minute speeds"));
    label_5->setText(T("What are the dimensions of the work area?"));
    label_6->setText(T("X Axis Length"));
    lblXUnit->setText(T("mm"));
    label_8->setText(T("Y Axis Length"));
    lblYUnit->setText(T("mm"));
    label_20->setText(T("What are the dimensions of the work area?"));
    label_21->setText(T("(The lengths, in mm, of the X and Y axis of your laser)"));
    label_11->setText(T("Where is the origin of your laser?"));
    label_12->setText(T("(Where is X0, Y0 ?)"));
    label_13->setText(T("Rear Left"));
    label_14->setText(T("Rear Right"));
    label_15->setText(T("Front Left"));
    label_16->setText(T("Front Right"));
    cbAutoHome->setText(T("Auto \"home\" your laser on startup?"));
    cbAutoHome->setToolTip(
        T("When enabled, automatically sends the home command after connecting to your laser"));
    // The three-argument arg() fills all placeholders in one pass, so a percent sequence inside a
    // translated sentence is left alone. The label recognises the paragraph tags and renders the
    // text as rich text.
    lblCustomConfig->setText(QStringLiteral("<p align=\"center\" style=\"font-size:11pt;\">%1</p>"
                                            "<p align=\"center\" style=\"font-size:11pt;\">%2<br/>%3</p>")
                                 .arg(T("Please configure the options below for your device."),
                                      T("These can changed later in Device Settings."),
                                      T("See the documentation for more details on these options.")));
    lblFlavor->setText(T("GCode Flavor"));
    pbResetFlavorValues->setText(T("Reset Values"));
    pbResetFlavorValues->setToolTip(T("Reset all values to gcode flavor defaults"));
    grpOptions->setTitle(T("Misc Options"));
    lblFlavor_2->setText(T("Dwell Units"));
    lblFlavor_3->setText(T("S-value-max"));
    cbToolStateAuto->setText(T("Tool State Automatic"));
    cbToolStateAuto->setToolTip(
        T("Check this box if the device automatically enables/disables the tool based on movement"));
    cbVarLaserPower->setText(T("Variable Laser Power"));
    cbVarLaserPower->setToolTip(T("Check this box if the device supports variable laser power"));
    grpComms->setTitle(T("Supports Communication"));
    cbHardwareFlow->setText(T("Use Hardware Flow Control"));
    lblBaudRate->setText(T("Baud Rate"));
    cbEnableDTR->setText(T("Enable DTR Signal"));
    lblTransferMode->setText(T("Transfer mode"));
    cbTextBased->setText(T("Text Based"));
    lblTargetBuffer->setText(T("Target Buffer Size"));
    lblNetworkPort->setText(T("Network Port"));
    lblNetworkPort->setToolTip(T("Set the network port value used for IP connections (23 is Telnet)"));
    sbNetworkPort->setToolTip(T("Set the network port value used for IP connections (23 is Telnet)"));
    // Clearing and refilling would emit index changes for states that exist only for a moment,
    // such as -1 after clear() and 0 after the first item. The previous blocking state is saved
    // and later restored, rather than simply switched off, so a caller that already blocks signals
    // keeps its block.
    const bool baudBlocked = cbBaudRate->blockSignals(true);
    cbBaudRate->clear();
    // The entries are display text with thousands separators and carry no item data, so code that
    // needs the number must remove the commas first: "115,200" becomes 115200.
    for (const char* rate : {"9,600", "19,200", "38,400", "57,600", "115,200", "230,400", "250,000",
                             "460,800", "500,000", "921,600", "1,000,000", "2,000,000"})
        cbBaudRate->addItem(T(rate));
    // Passes through T just like the items, so the comparison still matches if a translation
    // writes the number differently. In a non-editable combo box a text without a match would
    // leave the selection as it is, which after refilling is the first entry, 9,600.
    cbBaudRate->setCurrentText(T("115,200"));
    cbBaudRate->blockSignals(baudBlocked);
    const bool modeBlocked = cbTransferMode->blockSignals(true);
    cbTransferMode->clear();
    // The position carries meaning: setupUi selects index 0 as the default, which is the buffered
    // mode.
    cbTransferMode->addItem(T("Buffered"));
    cbTransferMode->addItem(T("Synchronous"));
    cbTransferMode->setCurrentText(T("Buffered"));
    cbTransferMode->blockSignals(modeBlocked);
    label_18->setText(T("That's it - you're done.  Here's a summary:"));
    lblIcon_3->setText(T("icon"));
    lblDeviceName_3->setText(T("DeviceName"));
    lblConnIcon_3->setText(T("icon"));
    lblConnName_3->setText(T("ConnName"));
    lblGivenName->setText(T("given name"));
    lblSummary->setText(T("summary"));
    lblSummary2->setText(T("summary2"));
    label_19->setText(T("Click \"Finish\" to add the new device."));
}
