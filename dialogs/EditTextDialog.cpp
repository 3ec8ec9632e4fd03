/*
 * Builds the text window in code and writes typed text straight into the shape it was given.
 * SetShape takes a backup and the starting text, then fills the box; from then on each change
 * reaches the shape and requests a repaint. OK writes the text once more and announces changed
 * shapes, while Cancel writes nothing back.
 */
#include "dialogs/EditTextDialog.h"

#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/LaserEvent.h"

#include <QDialogButtonBox>
#include <QTextEdit>
#include <QVBoxLayout>

EditTextDialog::EditTextDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Edit Text Shape"));
    setWindowFlags(Qt::Window);
    resize(762, 320);
    auto* layout = new QVBoxLayout(this);
    m_textEdit = new QTextEdit(this);
    // connectSlotsByName finds the slots through this name and "buttonBox"; renaming either cuts
    // its connection.
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setAcceptRichText(false);
    layout->addWidget(m_textEdit);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    // The shape is updated before the dialog reports its result.
    QMetaObject::connectSlotsByName(this);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

EditTextDialog::~EditTextDialog() = default;

void EditTextDialog::SetShape(TextShape* shape)
{
    m_shape = shape;
    m_backup.reset();
    if (!shape)
        return;
    m_backup = std::make_unique<TextShape>();
    m_backup->CopyFrom(*shape);
    m_textBefore = shape->Str;
    // Unblocked, filling the box would run on_textEdit_textChanged and write to the shape before
    // any edit.
    const QSignalBlocker block(m_textEdit);
    m_textEdit->setPlainText(m_textBefore);
}

void EditTextDialog::on_buttonBox_accepted()
{
    if (!m_shape)
        return;
    const QString text = m_textEdit->toPlainText();
    // An emptied box brings back the starting text: clear "Hello" and OK sets "Hello" again.
    m_shape->SetText(text.isEmpty() ? m_textBefore : text);
    LaserEvent::Send(LaserEvent_SelectionChanged);
    LaserEvent::Send(LaserEvent_ShapesChanged);
    LaserEvent::Send(LaserEvent_Repaint);
}

void EditTextDialog::on_buttonBox_rejected()
{
    LaserEvent::Send(LaserEvent_SelectionChanged);
    LaserEvent::Send(LaserEvent_Repaint);
}

void EditTextDialog::on_textEdit_textChanged()
{
    if (!m_shape)
        return;
    m_shape->SetText(m_textEdit->toPlainText());
    LaserEvent::Send(LaserEvent_SelectionChanged);
    LaserEvent::Send(LaserEvent_Repaint);
}
