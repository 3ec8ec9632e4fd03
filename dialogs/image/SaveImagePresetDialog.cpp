/*
 * Lets the user name an image preset and tick the fields it will contain. A table describes the
 * check boxes; the constructor builds them from it and links each to its field in two maps. Init
 * loads a starting state with validation held back, then each edit of the name or a box runs
 * Validate, which sets the message and the Save button. On acceptance the name and ticked fields
 * are copied to chosenName and chosenFields for the caller. Two static helpers convert between
 * fields and their text keys through Qt's enum metadata.
 */
#include "dialogs/image/SaveImagePresetDialog.h"

#include "CoreGui/services/CoreServices.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Describes one check box. The group number indexes the group and grid arrays in the constructor,
// and row and column are positions inside that group's grid. The text is a source string that tr()
// translates when the box is made.
struct FieldBox
{
    SaveImagePresetDialog::ImagePresetField field;
    const char* name;
    const char* text;
    int group; // 0 layer, 1 image
    int row;
    int column;
};

// A field without a row here gets no check box: Init skips it and it cannot be chosen.
// QT_TRANSLATE_NOOP marks the texts for translation under the class's context, the one tr() looks
// in later.
const FieldBox kBoxes[] = {
    {SaveImagePresetDialog::ImgMode, "cbImgMode", QT_TRANSLATE_NOOP("SaveImagePresetDialog", "Image Mode"), 0,
     0, 1},
    {SaveImagePresetDialog::Negative, "cbNegative",
     QT_TRANSLATE_NOOP("SaveImagePresetDialog", "Negative Image"), 0, 0, 2},
    {SaveImagePresetDialog::HalftoneCells, "cbHalftoneCells",
     QT_TRANSLATE_NOOP("SaveImagePresetDialog", "Cells per Inch"), 0, 1, 1},
    {SaveImagePresetDialog::ImgInterval, "cbImgInterval",
     QT_TRANSLATE_NOOP("SaveImagePresetDialog", "Line Interval / DPI"), 0, 1, 2},
    {SaveImagePresetDialog::HalftoneAngle, "cbHalftoneAngle",
     QT_TRANSLATE_NOOP("SaveImagePresetDialog", "Halftone Angle"), 0, 2, 1},
    {SaveImagePresetDialog::Contrast, "cbContrast", QT_TRANSLATE_NOOP("SaveImagePresetDialog", "Contrast"), 1,
     0, 0},
    {SaveImagePresetDialog::EnhanceRadius, "cbEnhanceRadius",
     QT_TRANSLATE_NOOP("SaveImagePresetDialog", "Enhance Radius"), 1, 0, 1},
    {SaveImagePresetDialog::Brightness, "cbBrightness",
     QT_TRANSLATE_NOOP("SaveImagePresetDialog", "Brightness"), 1, 1, 0},
    {SaveImagePresetDialog::EnhanceAmount, "cbEnhanceAmount",
     QT_TRANSLATE_NOOP("SaveImagePresetDialog", "Enhance Amount"), 1, 1, 1},
    {SaveImagePresetDialog::Gamma, "cbGamma", QT_TRANSLATE_NOOP("SaveImagePresetDialog", "Gamma"), 1, 2, 0},
};

// The object name matters: the constructor finds these buttons again by name to connect them.
QPushButton* NamedButton(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}
} // namespace

SaveImagePresetDialog::SaveImagePresetDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SaveImagePresetDialog"));
    setWindowTitle(tr("Save Image Preset"));
    resize(593, 357);
    auto* outer = new QVBoxLayout(this);

    auto* nameRow = new QHBoxLayout();
    auto* label = new QLabel(tr("Preset Name"), this);
    label->setObjectName(QStringLiteral("label"));
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    nameRow->addWidget(label);
    nameRow->addWidget(txtName, 1);
    outer->addLayout(nameRow);

    auto* help =
        new QLabel(tr("Please check the items that you would like to be included in your preset. Any items "
                      "not selected will remain the current value when this preset is loaded."),
                   this);
    help->setObjectName(QStringLiteral("label_2"));
    help->setAlignment(Qt::AlignCenter);
    help->setWordWrap(true);
    outer->addWidget(help);

    auto* groups = new QHBoxLayout();
    QGroupBox* group[2] = {new QGroupBox(tr("Layer Settings"), this),
                           new QGroupBox(tr("Image Settings"), this)};
    group[0]->setObjectName(QStringLiteral("gridGroupBox1"));
    group[1]->setObjectName(QStringLiteral("gridGroupBox2"));
    QGridLayout* grid[2] = {new QGridLayout(group[0]), new QGridLayout(group[1])};
    for (const FieldBox& f : kBoxes)
    {
        auto* box = new QCheckBox(tr(f.text), group[f.group]);
        box->setObjectName(QString::fromLatin1(f.name));
        grid[f.group]->addWidget(box, f.row, f.column);
        // The two maps are inverses and must be filled together: Init goes from field to box, and
        // fieldOfBox gives the way back.
        boxes.insert(f.field, box);
        fieldOfBox.insert(box, f.field);
    }
    groups->addWidget(group[0]);
    groups->addWidget(group[1]);
    outer->addLayout(groups);

    auto* selection = new QHBoxLayout();
    auto* label3 = new QLabel(tr("Modify Field Selection"), this);
    label3->setObjectName(QStringLiteral("label_3"));
    selection->addWidget(label3);
    selection->addWidget(NamedButton(QStringLiteral("pbAll"), tr("All"), this));
    selection->addWidget(NamedButton(QStringLiteral("pbNone"), tr("None"), this));
    selection->addWidget(NamedButton(QStringLiteral("pbInvert"), tr("Invert"), this));
    outer->addLayout(selection);

    // The text is a placeholder until the first Validate replaces it; the constructor does not
    // validate, so call Init before showing the dialog.
    txtWarning = new QLabel(tr("Warning Status"), this);
    txtWarning->setObjectName(QStringLiteral("txtWarning"));
    QFont font = txtWarning->font();
    font.setPointSize(12);
    txtWarning->setFont(font);
    txtWarning->setAlignment(Qt::AlignCenter);
    txtWarning->setWordWrap(true);
    // Holds the row's height when Validate clears the text, so the layout does not collapse and
    // jump.
    txtWarning->setMinimumHeight(28);
    outer->addWidget(txtWarning);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    outer->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The form's slots, by name (the check boxes share one slot, which no
    // name lookup would find).
    connect(txtName, &QLineEdit::textChanged, this, &SaveImagePresetDialog::on_txtName_textChanged);
    connect(this, &QDialog::accepted, this, &SaveImagePresetDialog::on_SaveImagePresetDialog_accepted);
    connect(findChild<QPushButton*>(QStringLiteral("pbAll")), &QPushButton::clicked, this,
            &SaveImagePresetDialog::on_pbAll_clicked);
    connect(findChild<QPushButton*>(QStringLiteral("pbNone")), &QPushButton::clicked, this,
            &SaveImagePresetDialog::on_pbNone_clicked);
    connect(findChild<QPushButton*>(QStringLiteral("pbInvert")), &QPushButton::clicked, this,
            &SaveImagePresetDialog::on_pbInvert_clicked);
    // toggled also fires for changes made in code, but only when the state really changes, so the
    // bulk buttons need no Validate call of their own.
    for (QCheckBox* box : std::as_const(boxes))
        connect(box, &QCheckBox::toggled, this, &SaveImagePresetDialog::on_checkbox_toggled);
}

// Save is among the standard buttons the box was created with, so Validate can use the result
// without a null test.
QPushButton* SaveImagePresetDialog::SaveButton() const
{
    return buttonBox->button(QDialogButtonBox::Save);
}

// Walks the numeric range, so it relies on ImgMode being the first value, Gamma the last, and no
// gaps between them.
QList<SaveImagePresetDialog::ImagePresetField> SaveImagePresetDialog::AllFields()
{
    QList<ImagePresetField> all;
    for (int f = ImgMode; f <= Gamma; ++f)
        all.append(ImagePresetField(f));
    return all;
}

// A number that is not in the enum gives an empty string.
QString SaveImagePresetDialog::FieldKey(int field)
{
    const char* key = QMetaEnum::fromType<ImagePresetField>().valueToKey(field);
    return key ? QString::fromLatin1(key) : QString();
}

// Returns -1 for an unknown key. Converting the value back and comparing also turns away a
// qualified spelling: "SaveImagePresetDialog::Gamma" may be read as Gamma, but its key is plain
// "Gamma".
int SaveImagePresetDialog::FieldOfKey(const QString& key)
{
    bool ok = false;
    const int value = QMetaEnum::fromType<ImagePresetField>().keyToValue(key.toLatin1().constData(), &ok);
    // keyToValue also reads numbers and "A|B" forms; only a plain key counts.
    return ok && FieldKey(value) == key ? value : -1;
}

void SaveImagePresetDialog::Clear()
{
    chosenName.clear();
    chosenFields.clear();
    txtName->clear();
    for (QCheckBox* box : std::as_const(boxes))
        box->setChecked(false);
}

// Clear, the name and the boxes each emit change signals; the flag stops Validate from judging
// these half-loaded states. Fields with no box are skipped. The earlier result is wiped as well,
// so a cancelled dialog leaves chosenName and chosenFields empty.
void SaveImagePresetDialog::Init(const QString& name, const QList<ImagePresetField>& fields,
                                 const QStringList& builtIn, const QStringList& user)
{
    initialising = true;
    Clear();
    builtInNames = builtIn;
    userNames = user;
    if (!name.isEmpty())
        txtName->setText(name);
    for (ImagePresetField f : fields)
        if (QCheckBox* box = boxes.value(f))
            box->setChecked(true);
    // Must be reset before the call below, or Validate would return at once.
    initialising = false;
    Validate();
}

// Starts from an enabled Save button, and each failed rule can only switch it off. Later texts
// replace earlier ones: with no name and no ticked box, the message about the name is the one
// shown.
void SaveImagePresetDialog::Validate()
{
    if (initialising)
        return;
    bool any = false;
    for (QCheckBox* box : std::as_const(boxes))
        any = any || box->isChecked();
    QPushButton* save = SaveButton();
    save->setEnabled(true);
    txtWarning->clear();
    ThemeStyleCache& styles = GetCoreServices().styles;
    txtWarning->setStyleSheet(styles.Lookup(QStringLiteral("LabelImgPresetMsgNormal")));
    if (!any)
    {
        txtWarning->setText(tr("You must select at least one preset field to save!"));
        save->setEnabled(false);
    }
    const QString name = txtName->text();
    if (name.isEmpty())
    {
        txtWarning->setText(tr("You must provide a preset name to save!"));
        save->setEnabled(false);
    }
    else if (builtInNames.contains(name, Qt::CaseSensitive))
    {
        txtWarning->setText(tr("You cannot use the same name as a built-in preset!"));
        save->setEnabled(false);
    }
    else if (userNames.contains(name, Qt::CaseSensitive))
    {
        txtWarning->setText(
            tr("Note: A preset with this name already exists. Saving will overwrite that preset."));
    }
    // The button state serves as the verdict; the overwrite note alone leaves Save enabled and
    // keeps the normal style.
    if (!save->isEnabled())
        txtWarning->setStyleSheet(styles.Lookup(QStringLiteral("LabelImgPresetMsgWarning")));
}

void SaveImagePresetDialog::on_checkbox_toggled(bool)
{
    Validate();
}

void SaveImagePresetDialog::on_txtName_textChanged(const QString&)
{
    Validate();
}

// Runs on acceptance only. The list is rebuilt from the boxes, so accepting twice does not
// duplicate fields, and their order is that of the map.
void SaveImagePresetDialog::on_SaveImagePresetDialog_accepted()
{
    chosenName = txtName->text();
    chosenFields.clear();
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
        if (it.value()->isChecked())
            chosenFields.append(it.key());
}

void SaveImagePresetDialog::on_pbAll_clicked()
{
    for (QCheckBox* box : std::as_const(boxes))
        box->setChecked(true);
}

void SaveImagePresetDialog::on_pbNone_clicked()
{
    for (QCheckBox* box : std::as_const(boxes))
        box->setChecked(false);
}

// Each box is flipped once, independently of the others. Validate runs after each flip and may see
// a moment with nothing ticked; the last run judges the final state.
void SaveImagePresetDialog::on_pbInvert_clicked()
{
    for (QCheckBox* box : std::as_const(boxes))
        box->setChecked(!box->isChecked());
}
