/*
 * Edits one bar code shape live: a change goes into the dialog's working copy (content, evaluation
 * mode, offset and symbol settings) and into the shape, which is then rebuilt for the preview.
 * SetShape has to come before showing, because showEvent fills the controls from that copy. While
 * m_loading is set, control signals raised by the code itself are kept from pushing settings or
 * composing content. The Wi-Fi and contact pages are two more views of the same content bytes,
 * composed from their fields and parsed back when their tab is clicked. Closing puts the opened
 * values back into the shape even after OK, so the result is taken with IsChanged and ApplyTo.
 */
#include "dialogs/shapeops/text/BarCodeWidget.h"

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

// --- content builders ---

namespace BarCodeContent
{
namespace
{
// The characters that get a backslash inside a field. The semicolon and the comma among them are
// also the separators that SplitUnescaped cuts at.
bool Special(char c)
{
    return c == '\\' || c == ';' || c == ',' || c == ':' || c == '"';
}

// Indexed by the authentication type, in the order of the entries of cbAuthType; ParseWifi maps
// the same tokens back to these indexes.
const char* const kAuthTokens[3] = {"WPA", "WEP", "nopass"};
} // namespace

// Works on UTF-8 bytes, which is sound because the special characters are ASCII and never occur
// inside a multi-byte sequence. The value a;b becomes a\;b.
QByteArray Escape(const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes)
    {
        if (Special(c))
            out.append('\\');
        out.append(c);
    }
    return out;
}

// Reverses Escape: a backslash is dropped and the byte after it is taken as it is, so a\;b becomes
// a;b. A single backslash at the very end has nothing to protect and is kept.
QString Unescape(const QByteArray& piece)
{
    QByteArray out;
    out.reserve(piece.size());
    for (qsizetype i = 0; i < piece.size(); ++i)
    {
        if (piece[i] == '\\' && i + 1 < piece.size())
            ++i;
        out.append(piece[i]);
    }
    return QString::fromUtf8(out);
}

// Cuts at separators that have no backslash before them. The backslashes stay in the pieces, so a
// piece can be split again by another separator before Unescape is applied. The text
// S:a\;b;T:WPA;; cut at semicolons gives S:a\;b, T:WPA and two empty pieces. Empty text gives one
// empty piece, so the result is never an empty list.
QList<QByteArray> SplitUnescaped(const QByteArray& text, char separator)
{
    QList<QByteArray> pieces;
    QByteArray piece;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size())
        {
            piece.append(c);
            piece.append(text[++i]);
        }
        else if (c == separator)
        {
            pieces.append(piece);
            piece.clear();
        }
        else
            piece.append(c);
    }
    pieces.append(piece);
    return pieces;
}

QByteArray ComposeWifi(const Wifi& wifi)
{
    // The clamp keeps the index inside kAuthTokens.
    const int auth = qBound(0, wifi.auth, 2);
    QByteArray out = "WIFI:S:" + Escape(wifi.ssid) + ";";
    // A password still standing in the field is left out when the type says there is none. For the
    // name Net, the password a;b and type 0 the result is WIFI:S:Net;P:a\;b;T:WPA;; with the last
    // semicolon closing the whole record.
    if (!wifi.password.isEmpty() && auth != 2)
        out += "P:" + Escape(wifi.password) + ";";
    out += QByteArray("T:") + kAuthTokens[auth] + ";";
    if (wifi.hidden)
        out += "H:true;";
    out += ";";
    return out;
}

QByteArray ComposeContact(const Contact& c)
{
    QByteArray out = "MECARD:";
    // The comma between the names is written even if one of them is empty, so that a first name
    // alone is not read back as the last name. Commas within a name are escaped and do not count
    // as this separator.
    if (!c.last.isEmpty() || !c.first.isEmpty())
        out += "N:" + Escape(c.last) + "," + Escape(c.first) + ";";
    auto part = [&out](const char* key, const QString& value)
    {
        if (!value.isEmpty())
            out += QByteArray(key) + Escape(value) + ";";
    };
    part("ADR:", c.address);
    part("TEL:", c.phone);
    part("EMAIL:", c.email);
    part("NOTE:", c.note);
    part("URL:", c.url);
    out += ";";
    return out;
}
} // namespace BarCodeContent

// --- the dialog ---

namespace
{
// Walks the document and compares addresses without ever reading through the given pointer, so it
// can be asked about a shape that has already been deleted.
bool DocumentHolds(const Shape* shape)
{
    const Project* project = GetCurrentProject();
    if (!project || !shape)
        return false;
    ShapeIterator it(project->FirstShape());
    while (it.Current())
    {
        if (it.Current() == shape)
            return true;
        if (!it.Next(true))
            break;
    }
    return false;
}

QLineEdit* FieldEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(300);
    return edit;
}

QLabel* Label(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}
} // namespace

BarCodeWidget::BarCodeWidget(QWidget* parent) : QDialog(parent)
{
    BuildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    FillTypeList();
    // The shape can leave the document while the panel is open (an undo
    // of its creation): the panel then closes without touching it.
    m_watch = new QTimer(this);
    // Polls four times a second. The timer is only prepared here; SetShape starts it and done
    // stops it.
    m_watch->setInterval(250);
    connect(m_watch, &QTimer::timeout, this, &BarCodeWidget::CheckShape);
}

BarCodeWidget::~BarCodeWidget() = default;

// The object names given here are part of the wiring: connectSlotsByName matches them with the
// slots called on_name_signal. A name changed on one side only still compiles, but the control
// then no longer reaches its slot.
void BarCodeWidget::BuildForm()
{
    setObjectName(QStringLiteral("BarCodeWidget"));
    setWindowTitle(tr("Bar Code Properties"));
    resize(443, 602);
    auto* outer = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    lblBarCodeType = Label(this, tr("Bar Code Type"), "lblBarCodeType");
    cmbBarcodeType = new QComboBox(this);
    cmbBarcodeType->setObjectName(QStringLiteral("cmbBarcodeType"));
    top->addWidget(lblBarCodeType);
    top->addWidget(cmbBarcodeType, 1);
    outer->addLayout(top);

    twTabs = new QTabWidget(this);
    twTabs->setObjectName(QStringLiteral("twTabs"));
    twTabs->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(twTabs, 1);

    // Raw content.
    auto* raw = new QWidget(twTabs);
    raw->setObjectName(QStringLiteral("tabRaw"));
    auto* rawGrid = new QGridLayout(raw);
    teLine = new QLineEdit(raw);
    teLine->setObjectName(QStringLiteral("teLine"));
    teContent = new QPlainTextEdit(raw);
    teContent->setObjectName(QStringLiteral("teContent"));
    lCharactersRemaining = Label(raw, QStringLiteral("0/0"), "lCharactersRemaining");
    lCharactersRemaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblError = Label(raw, tr("Render Errors Appear Here"), "lblError");
    lblError->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The error is shown as rich text in red, which is why UpdatePreview has to escape the message
    // before setting it.
    lblError->setTextFormat(Qt::RichText);
    grpEvaluated = new QGroupBox(tr("Evaluated Text"), raw);
    grpEvaluated->setObjectName(QStringLiteral("grpEvaluated"));
    auto* evalLayout = new QVBoxLayout(grpEvaluated);
    lblEvaluatedText = Label(grpEvaluated, tr("Evaluated text appears here"), "lblEvaluatedText");
    lblEvaluatedText->setWordWrap(true);
    lblEvaluatedText->setTextFormat(Qt::RichText);
    evalLayout->addWidget(lblEvaluatedText);

    auto* gridVarText = new QGridLayout;
    gridVarText->setObjectName(QStringLiteral("gridVarText"));
    lblTextEval = Label(raw, tr("Text Evaluation"), "lblTextEval");
    cbEvalType = new QComboBox(raw);
    cbEvalType->setObjectName(QStringLiteral("cbEvalType"));
    // The position of an entry is the value stored as the evaluation mode, so the order must not
    // change.
    cbEvalType->addItems({tr("Normal"), tr("Date/Time"), tr("Merge/CSV"), tr("Serial Number")});
    cbEvalType->setToolTip(tr("Text type for variable text serial numbers, dates, or CSV merge feature"));
    label_2 = Label(raw, tr("Variable Offset:"), "label_2");
    sbVariableOffset = new QSpinBox(raw);
    sbVariableOffset->setObjectName(QStringLiteral("sbVariableOffset"));
    sbVariableOffset->setRange(0, 10000);
    label_11 = Label(raw, tr("Input Mode"), "label_11");
    cbInputMode = new QComboBox(raw);
    cbInputMode->setObjectName(QStringLiteral("cbInputMode"));
    // The position is stored as the input mode, and index 2 is tested in several places as the GS1
    // mode.
    cbInputMode->addItems({tr("Data"), tr("Unicode"), tr("GS1")});
    cbInputMode->setToolTip(tr("Data: the content is taken as raw bytes. Unicode: full UTF-8 support. "
                               "GS1: the content follows the GS1 data syntax."));
    gridVarText->addWidget(lblTextEval, 0, 0);
    gridVarText->addWidget(cbEvalType, 0, 1);
    gridVarText->addWidget(label_2, 1, 0);
    gridVarText->addWidget(sbVariableOffset, 1, 1);
    gridVarText->addWidget(label_11, 2, 0);
    gridVarText->addWidget(cbInputMode, 2, 1);

    cbProcessControlChars = new QCheckBox(tr("Process Control Characters"), raw);
    cbProcessControlChars->setObjectName(QStringLiteral("cbProcessControlChars"));
    cbProcessControlChars->setToolTip(tr("Converts names such as <RS> and <GS> to their raw ASCII control "
                                         "characters; not available with GS1 input"));
    cbShowText = new QCheckBox(tr("Show Bar Code Text"), raw);
    cbShowText->setObjectName(QStringLiteral("cbShowText"));

    rawGrid->addWidget(teLine, 0, 0);
    rawGrid->addWidget(teContent, 1, 0);
    rawGrid->addWidget(lCharactersRemaining, 3, 0);
    rawGrid->addWidget(lblError, 4, 0);
    rawGrid->addWidget(grpEvaluated, 5, 0);
    rawGrid->addLayout(gridVarText, 8, 0);
    rawGrid->addWidget(cbProcessControlChars, 11, 0);
    rawGrid->addWidget(cbShowText, 12, 0);
    // These three rows stay empty here; RebuildOptionControls fills them with the controls that
    // suit the chosen type.
    const char* optNames[3] = {"layOpt1", "layOpt2", "layOpt3"};
    for (int i = 0; i < 3; ++i)
    {
        layOpt[i] = new QHBoxLayout;
        layOpt[i]->setObjectName(QString::fromLatin1(optNames[i]));
        layOpt[i]->setSpacing(10);
        rawGrid->addLayout(layOpt[i], 13 + i, 0);
    }
    twTabs->addTab(raw, tr("Raw Content"));

    // Wi-Fi.
    auto* wifi = new QWidget(twTabs);
    wifi->setObjectName(QStringLiteral("tabWifi"));
    auto* wifiGrid = new QGridLayout(wifi);
    leSSID = FieldEdit(wifi, "leSSID");
    lePassword = FieldEdit(wifi, "lePassword");
    cbHidden = new QCheckBox(tr("Hidden network"), wifi);
    cbHidden->setObjectName(QStringLiteral("cbHidden"));
    cbAuthType = new QComboBox(wifi);
    cbAuthType->setObjectName(QStringLiteral("cbAuthType"));
    // Same order as kAuthTokens, since ComposeWifi uses the index of this box to pick the token.
    cbAuthType->addItems({tr("WPA / WPA2"), tr("WEP"), tr("None (no password)")});
    wifiGrid->addWidget(Label(wifi, tr("Network Name / SSID:")), 0, 0);
    wifiGrid->addWidget(leSSID, 0, 1);
    wifiGrid->addWidget(Label(wifi, tr("Password:")), 1, 0);
    wifiGrid->addWidget(lePassword, 1, 1);
    wifiGrid->addWidget(cbHidden, 2, 1);
    wifiGrid->addWidget(Label(wifi, tr("Authentication Type:")), 3, 0);
    wifiGrid->addWidget(cbAuthType, 3, 1);
    wifiGrid->setRowStretch(4, 1);
    twTabs->addTab(wifi, tr("WIFI"));

    // Contact.
    auto* contact = new QWidget(twTabs);
    contact->setObjectName(QStringLiteral("tabContact"));
    auto* contactGrid = new QGridLayout(contact);
    leFirstName = FieldEdit(contact, "leFirstName");
    leLastName = FieldEdit(contact, "leLastName");
    leAddress = FieldEdit(contact, "leAddress");
    lePhone = FieldEdit(contact, "lePhone");
    leNote = FieldEdit(contact, "leNote");
    leNote->setToolTip(tr("Often used for company name or nickname"));
    leEmail = FieldEdit(contact, "leEmail");
    leURL = FieldEdit(contact, "leURL");
    // The entry without an edit takes up row 4 and leaves it empty, which sets the phone apart
    // from the note while the row numbers go on.
    const std::pair<QString, QLineEdit*> rows[] = {
        {tr("First name:"), leFirstName}, {tr("Last name:"), leLastName}, {tr("Address:"), leAddress},
        {tr("Phone:"), lePhone},          {QString(), nullptr},          {tr("Note:"), leNote},
        {tr("Email:"), leEmail},          {tr("URL"), leURL}};
    for (int r = 0; r < 8; ++r)
        if (rows[r].second)
        {
            contactGrid->addWidget(Label(contact, rows[r].first), r, 0);
            contactGrid->addWidget(rows[r].second, r, 1);
        }
    contactGrid->setRowStretch(8, 1);
    twTabs->addTab(contact, tr("Contact"));

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    outer->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    QWidget* order[] = {teContent, leSSID,      lePassword, cbHidden, cbAuthType, leFirstName, leLastName,
                        leAddress, lePhone,     leNote,     leEmail,  leURL,      twTabs};
    // Links neighbours in pairs, hence the loop ends one before the last entry.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // Has to stay last, because it finds only children that already exist and have their names. It
    // also means that the first entries added to the combo boxes above did not yet run any slot.
    QMetaObject::connectSlotsByName(this);
}

// Turns the table keyed by type into a list sorted by name, with the type kept as item data;
// ApplyType and LoadFromShape go by that data, not by the position. Two types with the same name
// would end up as one entry.
void BarCodeWidget::FillTypeList()
{
    cmbBarcodeType->clear();
    QMap<QString, qint32> byName;
    for (auto it = BarCodeTypes().cbegin(); it != BarCodeTypes().cend(); ++it)
        byName.insert(it->name, it.key());
    {
        const QSignalBlocker block(cmbBarcodeType);
        // QMap orders QStrings by UTF-16 code units, case-sensitively.
        for (auto it = byName.cbegin(); it != byName.cend(); ++it)
            cmbBarcodeType->addItem(it.key(), it.value());
    }
    // The box was filled with its signals blocked, so the type of its first entry is applied by
    // hand. Loading mode keeps ApplyType from resetting the options. The previous flag is restored
    // rather than cleared, so that such sections can be nested.
    const bool was = std::exchange(m_loading, true);
    ApplyType();
    m_loading = was;
}

bool BarCodeWidget::ShapeAlive() const
{
    return DocumentHolds(shape);
}

void BarCodeWidget::CheckShape()
{
    // reject leads to done, which asks ShapeAlive again and so does not write to the lost shape.
    if (shape && isVisible() && !ShapeAlive())
        reject();
}

// Takes two copies of the shape's values: the working copy that the controls change, and the
// opened one for comparing and for putting back on close. A null shape leaves both copies as they
// were.
void BarCodeWidget::SetShape(BarCodeShape* code)
{
    shape = code;
    if (!code)
        return;
    content = openedContent = code->Content;
    evalMode = openedEvalMode = code->VariableTextEval;
    variableOffset = openedVariableOffset = code->VariableOffset;
    symbol = openedSymbol = BarCodeSymbolSettings::Of(code);
    m_watch->start();
}

// Compares the two copies and not the shape, so the answer is still right after done has put the
// shape back. An edit that was undone by hand counts as no change.
bool BarCodeWidget::IsChanged() const
{
    return content != openedContent || evalMode != openedEvalMode || variableOffset != openedVariableOffset ||
           !(symbol == openedSymbol);
}

// Writes the working copy into the given shape. This is needed after OK as well, since by then
// done has returned the edited shape to its opened state.
void BarCodeWidget::ApplyTo(BarCodeShape* code) const
{
    if (!code)
        return;
    code->Content = content;
    code->SetVariableTextEval(evalMode);
    code->VariableOffset = variableOffset;
    symbol.ApplyTo(code);
    code->InvalidateContent();
}

// Gives a pointer into the working copy, so callers write through it. The number runs from 1 to 3,
// one more than the index into the options array.
qint32* BarCodeWidget::Option(int n)
{
    return n == 1 ? &symbol.option1 : n == 2 ? &symbol.option2 : &symbol.option3;
}

// Callers change the working symbol first and then call this. During loading, for an unknown type
// or for a shape that has left the document, the shape stays untouched.
void BarCodeWidget::PushParams()
{
    if (m_loading || !shape || m_unknownType || !ShapeAlive())
        return;
    symbol.ApplyTo(shape);
    shape->InvalidateContent();
}

// Stores the bytes in the working copy and in the shape. The loading flag is not tested here;
// callers that must not write while loading test it themselves. With an unknown type neither copy
// nor shape changes. The raw editors are not updated from here, but when their tab is clicked.
void BarCodeWidget::SetContent(const QByteArray& bytes)
{
    if (m_unknownType)
        return;
    content = bytes;
    if (shape && ShapeAlive())
    {
        shape->Content = bytes;
        shape->InvalidateContent();
    }
    UpdatePreview();
}

// --- type and options ---

void BarCodeWidget::ApplyType()
{
    const QVariant data = cmbBarcodeType->currentData();
    // The extra role is set only on the entry that LoadFromShape adds for a type missing from the
    // table.
    m_unknownType = cmbBarcodeType->currentIndex() >= 0 &&
                    cmbBarcodeType->itemData(cmbBarcodeType->currentIndex(), Qt::UserRole + 1).toBool();
    const qint32 type = data.toInt();
    // The Wi-Fi and contact pages can be reached with a single type; the raw page stays enabled
    // for the others too.
    twTabs->setTabEnabled(1, type == 58);
    twTabs->setTabEnabled(2, type == 58);
    symbol.type = type;
    m_type = BarCodeTypes().value(type, BarCodeSettings());
    // Only a change made by the user resets the options. While loading, the options that came with
    // the shape are kept.
    if (!m_loading && !m_unknownType)
    {
        for (int n = 1; n <= 3; ++n)
        {
            // An option that is switched off holds -1 if it is the first and 0 if it is the second
            // or third. A scale also starts from that value here and gets its real one when its
            // slider is built.
            const BarCodeOption& o = m_type.options[size_t(n - 1)];
            const qint32 none = n == 1 ? -1 : 0;
            *Option(n) = o.enabled && o.kind != BarCodeOption::Kind_Scale ? o.defaultValue : none;
        }
    }
    UpdateCharacterCount(teContent->toPlainText());
    // One of the two editors is shown. SetContentText keeps the same text in both, so changing
    // between single-line and multi-line types does not lose what was typed.
    teContent->setVisible(!m_type.singleLine);
    teLine->setVisible(m_type.singleLine);
    cbShowText->setVisible(m_type.textOption);

    // The entry is disabled rather than removed, so that the indexes of the box remain valid as
    // input modes.
    if (auto* model = qobject_cast<QStandardItemModel*>(cbInputMode->model()))
        if (QStandardItem* gs1 = model->item(2))
            gs1->setEnabled(m_type.gs1Capable);
    // A type without GS1 falls back to the first input mode. The box is changed with its signals
    // blocked, because the push further down sends the whole symbol anyway.
    if (symbol.inputMode == 2 && !m_type.gs1Capable)
    {
        symbol.inputMode = 0;
        const QSignalBlocker block(cbInputMode);
        cbInputMode->setCurrentIndex(0);
    }
    // Comes before the push below, since building a slider can still change the option it stands
    // for.
    RebuildOptionControls();
    cbProcessControlChars->setEnabled(cbInputMode->currentIndex() != 2);
    PushParams();
    UpdatePreview();
}

// takeAt hands over the layout item but not the widget in it, so both are deleted. The value
// labels were among those widgets; their pointers are cleared so that OnOptionSlid cannot write to
// a deleted label.
void BarCodeWidget::RebuildOptionControls()
{
    for (QHBoxLayout* layout : layOpt)
        while (QLayoutItem* item = layout->takeAt(0))
        {
            delete item->widget();
            delete item;
        }
    for (QLabel*& label : m_valueLabels)
        label = nullptr;
    for (int n = 1; n <= 3; ++n)
        if (m_type.options[size_t(n - 1)].enabled)
            AddOptionControl(n);
}

void BarCodeWidget::AddOptionControl(int n)
{
    const BarCodeOption& o = m_type.options[size_t(n - 1)];
    QHBoxLayout* layout = layOpt[n - 1];
    const qint32 value = *Option(n);
    if (o.kind == BarCodeOption::Kind_Switch)
    {
        auto* box = new QCheckBox(o.label, this);
        box->setObjectName(QStringLiteral("opt%1Check").arg(n));
        // The box is checked when the option holds the second of the listed values. With fewer
        // than two values it stays unchecked.
        box->setChecked(o.values.size() > 1 && value == o.values.at(1));
        layout->addWidget(box);
        void (BarCodeWidget::*handlers[3])(bool) = {&BarCodeWidget::opt1_checked, &BarCodeWidget::opt2_checked,
                                                  &BarCodeWidget::opt3_checked};
        // clicked comes from the user and not from setChecked, so setting the initial state does
        // not write the option back.
        connect(box, &QCheckBox::clicked, this, handlers[n - 1]);
    }
    else if (o.kind == BarCodeOption::Kind_Scale && !o.values.isEmpty())
    {
        auto* label = new QLabel(QStringLiteral("<b>%1</b>").arg(o.label.toHtmlEscaped()), this);
        label->setObjectName(QStringLiteral("opt%1Label").arg(n));
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("opt%1Slider").arg(n));
        slider->setRange(o.values.first(), o.values.last());
        auto* valueLabel = new QLabel(this);
        valueLabel->setObjectName(QStringLiteral("opt%1Value").arg(n));
        // Registered before the slider is connected and moved, because the slot that runs then
        // writes into this label.
        m_valueLabels[n - 1] = valueLabel;
        layout->addWidget(label);
        layout->addWidget(slider);
        layout->addWidget(valueLabel);
        void (BarCodeWidget::*handlers[3])(int) = {&BarCodeWidget::opt1_slide, &BarCodeWidget::opt2_slide,
                                                 &BarCodeWidget::opt3_slide};
        connect(slider, &QSlider::valueChanged, this, handlers[n - 1]);
        // A stored value inside the range is kept, and one outside gives way to the default. With
        // values 1 to 5 and default 3, an option of 0 gives position 3; setRange has moved the
        // slider to 1, so setting 3 sends valueChanged and the option becomes 3.
        const qint32 position = value >= o.values.first() && value <= o.values.last() ? value : o.defaultValue;
        // A position other than where the range left it reaches the option
        // through the slot; the label is set either way.
        slider->setValue(position);
        // The name is found by the value's place in the list. With values 1, 2, 4 and three names,
        // position 4 shows the third name, while position 3 is not listed and shows as a number.
        const int at = int(o.values.indexOf(slider->value()));
        valueLabel->setText(at >= 0 && at < o.names.size() ? o.names.at(at) : QString::number(slider->value()));
    }
    for (int i = 0; i < qMin(5, layout->count()); ++i)
        layout->setStretch(i, 1);
}

// Switching off writes the same values as ApplyType does for an unused option: -1 for the first, 0
// for the others.
void BarCodeWidget::OnOptionChecked(int n, bool state)
{
    const BarCodeOption& o = m_type.options[size_t(n - 1)];
    *Option(n) = state ? o.defaultValue : (n == 1 ? -1 : 0);
    PushParams();
    UpdatePreview();
}

// Runs for the user's moves and also while AddOptionControl sets the first position. In a loading
// section the option is still updated, but PushParams holds it back from the shape.
void BarCodeWidget::OnOptionSlid(int n, int value)
{
    const BarCodeOption& o = m_type.options[size_t(n - 1)];
    *Option(n) = value;
    if (QLabel* label = m_valueLabels[n - 1])
    {
        const int at = int(o.values.indexOf(value));
        label->setText(at >= 0 && at < o.names.size() ? o.names.at(at) : QString::number(value));
    }
    PushParams();
    UpdatePreview();
}

void BarCodeWidget::opt1_checked(bool state) { OnOptionChecked(1, state); }
void BarCodeWidget::opt2_checked(bool state) { OnOptionChecked(2, state); }
void BarCodeWidget::opt3_checked(bool state) { OnOptionChecked(3, state); }
void BarCodeWidget::opt1_slide(int val) { OnOptionSlid(1, val); }
void BarCodeWidget::opt2_slide(int val) { OnOptionSlid(2, val); }
void BarCodeWidget::opt3_slide(int val) { OnOptionSlid(3, val); }

// --- content ---

int BarCodeWidget::UpdateCharacterCount(const QString& text)
{
    // A negative result means the text is too long, and SetContentText cuts on that sign. A limit
    // of 20 and a text of 23 shows "-3 / 20".
    const int limit = m_type.maxLength;
    const int remaining = limit - int(text.size());
    lCharactersRemaining->setText(QStringLiteral("%1 / %2").arg(remaining).arg(limit));
    if (remaining < 0)
    {
        // Over the limit the number turns dark red; otherwise the label takes the dialog's own
        // palette, which undoes the colour.
        QPalette palette = lCharactersRemaining->palette();
        palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(QColor(140, 0, 0)));
        lCharactersRemaining->setPalette(palette);
    }
    else
        lCharactersRemaining->setPalette(palette());
    return remaining;
}

void BarCodeWidget::SetContentText(const QString& text, QWidget* sender)
{
    {
        // Copies the text into the editor that did not send it; a null sender means both. The flag
        // stops their change slots from calling back in here, and the sender is left alone so that
        // the user's cursor does not move.
        const bool was = std::exchange(m_loading, true);
        if (sender != teContent && teContent->toPlainText() != text)
            teContent->setPlainText(text);
        if (sender != teLine && teLine->text() != text)
            teLine->setText(text);
        m_loading = was;
    }
    if (!shape)
        return;
    // The multi-line editor is read whichever editor was used, as both hold the text by now.
    QByteArray bytes = teContent->toPlainText().toUtf8();
    if (UpdateCharacterCount(teContent->toPlainText()) < 0)
    {
        qsizetype keep = 0;
        // Looks back from the limit for a place where a UTF-8 character starts, so the cut never
        // leaves half a character. With limit 4 and the text abcéx, byte 4 is the second byte of
        // é, so the cut falls at 3 and abc remains. The editors keep the full text; only the
        // stored content is shortened.
        for (qsizetype i = qMin<qsizetype>(m_type.maxLength, bytes.size()); i >= 1; --i)
        {
            if (i == bytes.size() || (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)
            {
                keep = i;
                break;
            }
        }
        bytes.truncate(keep);
    }
    SetContent(bytes);
}

void BarCodeWidget::on_teContent_textChanged()
{
    // Without the flag test, the mirroring in SetContentText would come back through this slot.
    // The single-line editor has the same guard.
    if (m_loading || !shape)
        return;
    SetContentText(teContent->toPlainText(), teContent);
}

void BarCodeWidget::on_teLine_textChanged(QString)
{
    if (m_loading || !shape)
        return;
    SetContentText(teLine->text(), teLine);
}

// Escapes the text for a rich text label and shows non-printing characters as red hex codes.
// Neighbouring ones share a single red run: A, the characters 0x1D and 0x1E, then B give A, a red
// \x1d\x1e and B. Line feeds and carriage returns pass through unchanged.
QString BarCodeWidget::EvaluatedHtml(const QString& text)
{
    QString out;
    bool red = false;
    for (const QChar c : text)
    {
        const bool control = !c.isPrint() && c != QLatin1Char('\n') && c != QLatin1Char('\r');
        if (control)
        {
            if (!red)
                out += QStringLiteral("<font color='red'>");
            red = true;
            out += QStringLiteral("\\x") + QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            continue;
        }
        if (red)
            out += QStringLiteral("</font>");
        red = false;
        if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else
            out += c;
    }
    // Closes a red run that reaches the end of the text.
    if (red)
        out += QStringLiteral("</font>");
    return out;
}

// Rebuilds the shape's outline and shows what came of it. The error text is cleared first, so that
// a message from an earlier build is not shown again, and read only after the build. It does not
// look at the loading flag, so it also refreshes while controls are being filled.
void BarCodeWidget::UpdatePreview()
{
    if (!shape || !ShapeAlive())
        return;
    shape->errorText.clear();
    shape->BuildOutline();
    const QString error = shape->errorText;
    lblError->setText(QStringLiteral("<font color='red'>%1</font>").arg(tr("Error: %1").arg(error).toHtmlEscaped()));
    lblError->setVisible(!error.isEmpty());
    lblEvaluatedText->setText(EvaluatedHtml(QString::fromUtf8(shape->GetEvaluatedContent())));
    LaserEvent::Send(LaserEvent_Repaint);
}

// --- other controls ---

void BarCodeWidget::on_sbVariableOffset_valueChanged(int value)
{
    if (m_loading || !shape || m_unknownType || !ShapeAlive())
        return;
    // The working copy has to be updated along with the shape: done resets the shape, and a value
    // held only there would be lost after OK.
    variableOffset = value;
    shape->VariableOffset = value;
    shape->InvalidateContent();
    UpdatePreview();
}

void BarCodeWidget::on_cbEvalType_currentIndexChanged(int index)
{
    // For an unknown type the mode is left alone in the copy and in the shape alike.
    if (m_loading || !shape || m_unknownType || !ShapeAlive())
        return;
    evalMode = index;
    shape->SetVariableTextEval(index);
    UpdatePreview();
}

void BarCodeWidget::on_cmbBarcodeType_currentIndexChanged(int)
{
    // Also runs when LoadFromShape selects the entry; the loading flag then tells ApplyType to
    // keep the options.
    ApplyType();
}

void BarCodeWidget::on_cbShowText_toggled(bool checked)
{
    // The working symbol is written even while loading, which does no harm because LoadFromShape
    // sets the box from that same value.
    symbol.showText = checked;
    PushParams();
    UpdatePreview();
}

void BarCodeWidget::on_cbProcessControlChars_toggled(bool checked)
{
    symbol.processControlChars = checked;
    PushParams();
    UpdatePreview();
}

void BarCodeWidget::on_cbInputMode_currentIndexChanged(int index)
{
    symbol.inputMode = index;
    PushParams();
    // Control character names are not processed with GS1 input, so the box is greyed out but keeps
    // its state.
    cbProcessControlChars->setEnabled(cbInputMode->currentIndex() != 2);
    UpdatePreview();
}

// The signal comes from a click on the bar and not from setCurrentIndex. The clicked page is
// filled from the current content, since an edit on one page does not update the others.
void BarCodeWidget::on_twTabs_tabBarClicked(int index)
{
    if (index == 0)
        SetContentText(QString::fromUtf8(content), nullptr);
    else if (index == 1)
        ParseWifi();
    else if (index == 2)
        ParseContact();
}

// The line edits compose when a field is left or Enter is pressed, not at each key, so the content
// is not rebuilt from half-typed input.
void BarCodeWidget::on_leSSID_editingFinished() { ComposeWifi(); }
void BarCodeWidget::on_lePassword_editingFinished() { ComposeWifi(); }
// Unlike editingFinished, this signal and the one of the authentication box also come when the
// code sets the value; the loading test in ComposeWifi catches that.
void BarCodeWidget::on_cbHidden_stateChanged(int) { ComposeWifi(); }
void BarCodeWidget::on_cbAuthType_currentIndexChanged(int) { ComposeWifi(); }
void BarCodeWidget::on_leFirstName_editingFinished() { ComposeContact(); }
void BarCodeWidget::on_leLastName_editingFinished() { ComposeContact(); }
void BarCodeWidget::on_leAddress_editingFinished() { ComposeContact(); }
void BarCodeWidget::on_lePhone_editingFinished() { ComposeContact(); }
void BarCodeWidget::on_leEmail_editingFinished() { ComposeContact(); }
void BarCodeWidget::on_leNote_editingFinished() { ComposeContact(); }
void BarCodeWidget::on_leURL_editingFinished() { ComposeContact(); }

// --- Wi-Fi and contact pages ---

void BarCodeWidget::ComposeWifi()
{
    if (m_loading)
        return;
    BarCodeContent::Wifi wifi;
    wifi.ssid = leSSID->text();
    wifi.password = lePassword->text();
    wifi.auth = qBound(0, cbAuthType->currentIndex(), 2);
    wifi.hidden = cbHidden->isChecked();
    // With name and password both empty nothing is written, so changing the other controls of a
    // blank page does not replace content typed as raw text.
    if (wifi.ssid.isEmpty() && wifi.password.isEmpty())
        return;
    SetContent(BarCodeContent::ComposeWifi(wifi));
}

void BarCodeWidget::ComposeContact()
{
    if (m_loading)
        return;
    BarCodeContent::Contact c;
    c.first = leFirstName->text();
    c.last = leLastName->text();
    c.address = leAddress->text();
    c.phone = lePhone->text();
    c.email = leEmail->text();
    c.note = leNote->text();
    c.url = leURL->text();
    // A blank form leaves the content as it is, for example when the user merely steps through the
    // fields.
    if (c.first.isEmpty() && c.last.isEmpty() && c.address.isEmpty() && c.phone.isEmpty() && c.email.isEmpty() &&
        c.note.isEmpty() && c.url.isEmpty())
        return;
    SetContent(BarCodeContent::ComposeContact(c));
}

bool BarCodeWidget::ParseWifi()
{
    // Setting the check box and the combo box below sends signals that would compose new content
    // from half-filled fields.
    const bool was = std::exchange(m_loading, true);
    const bool isWifi = content.startsWith("WIFI:");
    if (!isWifi)
    {
        cbAuthType->setCurrentIndex(0);
        leSSID->clear();
        lePassword->clear();
        cbHidden->setChecked(false);
    }
    else
    {
        // The prefix is five bytes long. WIFI:S:Net;T:WEP;; leaves S:Net, T:WEP and two empty
        // pieces, which match no key and are passed over.
        for (const QByteArray& piece : BarCodeContent::SplitUnescaped(content.mid(5), ';'))
        {
            if (piece.startsWith("T:"))
            {
                const QByteArray token = piece.mid(2);
                // A token other than these two, WPA included, selects the first entry.
                cbAuthType->setCurrentIndex(token == "WEP" ? 1 : token == "nopass" ? 2 : 0);
            }
            else if (piece.startsWith("S:"))
                leSSID->setText(BarCodeContent::Unescape(piece.mid(2)));
            else if (piece.startsWith("H:"))
                cbHidden->setChecked(piece.mid(2) == "true");
            else if (piece.startsWith("P:"))
                lePassword->setText(BarCodeContent::Unescape(piece.mid(2)));
        }
    }
    m_loading = was;
    return isWifi;
}

bool BarCodeWidget::ParseContact()
{
    const bool was = std::exchange(m_loading, true);
    const bool isContact = content.startsWith("MECARD:");
    QLineEdit* fields[] = {leFirstName, leLastName, leAddress, lePhone, leNote, leEmail, leURL};
    if (!isContact)
    {
        for (QLineEdit* field : fields)
            field->clear();
    }
    else
    {
        // No key here is the beginning of another, so the order of the entries does not affect
        // which field is found.
        const std::pair<const char*, QLineEdit*> keyed[] = {
            {"ADR:", leAddress}, {"TEL:", lePhone}, {"NOTE:", leNote}, {"EMAIL:", leEmail}, {"URL:", leURL}};
        for (const QByteArray& piece : BarCodeContent::SplitUnescaped(content.mid(7), ';'))
        {
            if (piece.startsWith("N:"))
            {
                // Split before unescaping, so that an escaped comma within a name does not cut it
                // in two. The list has at least one entry, which makes the first access valid; the
                // first name is set only if a comma was there.
                const QList<QByteArray> names = BarCodeContent::SplitUnescaped(piece.mid(2), ',');
                leLastName->setText(BarCodeContent::Unescape(names.at(0)));
                if (names.size() > 1)
                    leFirstName->setText(BarCodeContent::Unescape(names.at(1)));
                continue;
            }
            for (const auto& [key, field] : keyed)
                if (piece.startsWith(key))
                {
                    // Skips the key by its own length, as the keys differ in size.
                    field->setText(BarCodeContent::Unescape(piece.mid(qsizetype(qstrlen(key)))));
                    break;
                }
        }
    }
    m_loading = was;
    return isContact;
}

// --- showing and closing ---

void BarCodeWidget::LoadFromShape()
{
    const bool was = std::exchange(m_loading, true);
    // The steps below depend on their order: the type comes first, because it sets the length
    // limit that the content is then measured against.
    int found = cmbBarcodeType->findData(symbol.type);
    if (found < 0)
    {
        // A type this build does not know: kept as it is, never pushed.
        cmbBarcodeType->addItem(tr("Unknown type %1").arg(symbol.type), symbol.type);
        found = cmbBarcodeType->count() - 1;
        // The mark has to be in place before the entry is selected below, because ApplyType reads
        // it then and blocks writes to the shape.
        cmbBarcodeType->setItemData(found, true, Qt::UserRole + 1);
    }
    if (found != cmbBarcodeType->currentIndex())
        cmbBarcodeType->setCurrentIndex(found); // applies the type, options kept
    // The null sender fills both editors.
    SetContentText(QString::fromUtf8(content), nullptr);
    UpdateCharacterCount(QString::fromUtf8(content));
    cbEvalType->setCurrentIndex(evalMode);
    sbVariableOffset->setValue(variableOffset);
    cbShowText->setChecked(symbol.showText);
    cbProcessControlChars->setChecked(symbol.processControlChars);
    cbInputMode->setCurrentIndex(symbol.inputMode);
    m_loading = was;
    if (content.startsWith("WIFI:"))
    {
        // Selecting a page by code does not send tabBarClicked, so its fields are parsed here. The
        // parser sets and restores the loading flag itself.
        ParseWifi();
        twTabs->setCurrentIndex(1);
        leSSID->setFocus();
    }
    else if (content.startsWith("MECARD:"))
    {
        ParseContact();
        twTabs->setCurrentIndex(2);
        leFirstName->setFocus();
    }
    else
        teContent->setFocus();
    // If the type was already the current one, ApplyType did not run and the controls still show
    // the options from before SetShape, so they are built again. Loading mode keeps a slider's
    // first move from being pushed to the shape.
    m_loading = true;
    RebuildOptionControls();
    cbProcessControlChars->setEnabled(cbInputMode->currentIndex() != 2);
    m_loading = was;
    UpdatePreview();
}

void BarCodeWidget::showEvent(QShowEvent* event)
{
    resize(width(), sizeHint().height());
    QDialog::showEvent(event);
    // Loads from the working copy and not from the shape, so showing the dialog again does not
    // drop edits.
    LoadFromShape();
}

// OK, Cancel and closing the window all end here. The shape goes back to its opened state before
// the base class announces the result, so whoever reacts to that finds it unchanged and can apply
// the edits in one step of its own.
void BarCodeWidget::done(int result)
{
    m_watch->stop();
    // A shape that has left the document is not written to; this is the case when CheckShape
    // closed the dialog.
    if (shape && ShapeAlive())
    {
        shape->Content = openedContent;
        shape->InvalidateContent();
        shape->SetVariableTextEval(openedEvalMode);
        shape->VariableOffset = openedVariableOffset;
        shape->InvalidateContent();
        openedSymbol.ApplyTo(shape);
        shape->InvalidateContent();
    }
    if (result == QDialog::Accepted)
    {
        // Only OK stores these settings, and they come from the working copy, since the shape
        // already holds its old values again.
        if (AppPrefs* prefs = GetAppPrefs())
        {
            prefs->LastBarCode_EvalType = evalMode;
            prefs->LastBarCode_VarOffset = variableOffset;
            prefs->LastBarCode_CodeType = symbol.type;
            prefs->LastBarCode_ShowText = symbol.showText;
            prefs->LastBarCode_Opt1 = symbol.option1;
            prefs->LastBarCode_Opt2 = symbol.option2;
            prefs->LastBarCode_Opt3 = symbol.option3;
            prefs->LastBarCode_ProcessControlChars = symbol.processControlChars;
            prefs->LastBarCode_InputMode = symbol.inputMode;
        }
    }
    QDialog::done(result);
}
