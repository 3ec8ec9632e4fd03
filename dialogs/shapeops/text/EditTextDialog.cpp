/*
 * Edits the text of one shape live and keeps a copy to return to. SetShape stores the shape,
 * copies it and fills the text box and the option panel; after that each change in the box writes
 * to the shape and restarts a timer, whose slot writes the text again and switches the preview
 * flag off. Closing passes through done, which settles a pending timer before the result is
 * reported. InteractivePreview is a global that the option panel changes too, so its value is
 * saved at construction and put back in the destructor.
 */
#include "dialogs/shapeops/text/EditTextDialog.h"

#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoTextSteps.h"
#include "dialogs/shapeops/text/QTextOptions.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMimeData>
#include <QVBoxLayout>

// --- KWTextEdit ---

QString KWTextEdit::ExpandTabs(const QString& text, int column)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
    {
        if (c == QLatin1Char('\t'))
        {
            // A tab always gives one to four spaces: at column 1 the fill is 3, at column 4 it is
            // a full 4.
            const int fill = 4 - (column % 4);
            out.append(QString(fill, QLatin1Char(' ')));
            column += fill;
            continue;
        }
        out.append(c);
        // A newline restarts the count, so tabs in later lines align to their own line start and
        // not to the paste position.
        column = c == QLatin1Char('\n') ? 0 : column + 1;
    }
    return out;
}

// The column comes from the cursor's place in its paragraph, so the first pasted line aligns with
// the text before it: at column 2 a leading tab becomes two spaces.
void KWTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    QTextCursor cursor = textCursor();
    const int column = cursor.positionInBlock();
    cursor.insertText(ExpandTabs(source->text(), column));
    setTextCursor(cursor);
}

// --- EditTextDialog ---

EditTextDialog::EditTextDialog(QWidget* parent) : QDialog(parent), m_previewBefore(InteractivePreview)
{
    setObjectName(QStringLiteral("EditTextDialog"));
    setWindowTitle(tr("Edit Text Shape"));
    setWindowFlags(Qt::Window);
    resize(762, 320);
    auto* outer = new QVBoxLayout(this);
    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("groupBox_2"));
    outer->addWidget(m_group);
    auto* layout = new QVBoxLayout(m_group);
    layout->setContentsMargins(3, 3, 3, 3);

    m_textEdit = new KWTextEdit(m_group);
    // connectSlotsByName finds children by object name, so this name must match the on_textEdit_
    // slot and be set before that call; the same holds for buttonBox.
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setAcceptRichText(false);
    QFont font = m_textEdit->font();
    font.setPointSize(12);
    m_textEdit->setFont(font);
    layout->addWidget(m_textEdit);

    m_options = new QTextOptions(m_group);
    m_options->setObjectName(QStringLiteral("txtOptions"));
    m_options->setFrameShape(QFrame::StyledPanel);
    m_options->setFrameShadow(QFrame::Raised);
    layout->addWidget(m_options);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_group);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setOrientation(Qt::Horizontal);
    layout->addWidget(m_buttonBox);

    // The shape is updated before the dialog reports its result.
    QMetaObject::connectSlotsByName(this);
    // Qt runs slots in the order they were connected, so these two connections must stay below
    // connectSlotsByName.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_options->SetVariableTextControlsHidden(true);
    m_renderTimer.setSingleShot(true);
    connect(&m_renderTimer, &QTimer::timeout, this, &EditTextDialog::on_render_timer);
    m_textEdit->installEventFilter(this);
}

EditTextDialog::~EditTextDialog()
{
    InteractivePreview = m_previewBefore;
}

// A null shape drops the backup and leaves the controls as they are; the slots that write text
// test for it.
void EditTextDialog::SetShape(TextShape* shape)
{
    m_shape = shape;
    m_backup.reset();
    if (!shape)
        return;
    m_backup = std::make_unique<TextShape>();
    m_backup->CopyFrom(*shape);
    m_textBefore = shape->Str;
    {
        // m_shape is already set here, so without the blocker filling the box would count as
        // typing and start a preview.
        const QSignalBlocker block(m_textEdit);
        m_textEdit->setPlainText(m_textBefore);
    }
    m_options->OnUnitsChanged();
    m_options->setEnabled(true);
    // False selects direct mode: the panel writes property changes into the shape without pushing
    // undo steps of its own.
    m_options->SetSelection(shape, false);
    m_options->UpdateControls();
}

// Swallows the Tab key, so typing it neither inserts a tab character nor moves the focus.
bool EditTextDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textEdit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab)
        return true;
    return QDialog::eventFilter(watched, event);
}

void EditTextDialog::on_buttonBox_accepted()
{
    if (!m_shape)
        return;
    const QString text = m_textEdit->toPlainText();
    // An emptied box does not leave an empty shape: the text from SetShape comes back.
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
    InteractivePreview = true;
    LaserEvent::Send(LaserEvent_SelectionChanged);
    LaserEvent::Send(LaserEvent_Repaint);
    // Starting a running timer restarts it: changes at 0, 200 and 500 ms give a single timeout at
    // about 900 ms.
    m_renderTimer.start(kRenderDelayMs);
}

void EditTextDialog::on_render_timer()
{
    m_renderTimer.stop();
    if (m_shape)
        m_shape->SetText(m_textEdit->toPlainText());
    InteractivePreview = false;
    LaserEvent::Send(LaserEvent_SelectionChanged);
    LaserEvent::Send(LaserEvent_Repaint);
}

// Escape and the window's close button also end here, through QDialog::reject, without passing the
// button slots. An active timer means the last change was shown in preview mode, so the flag is
// reset before the shape is invalidated.
void EditTextDialog::done(int result)
{
    if (m_renderTimer.isActive())
    {
        m_renderTimer.stop();
        InteractivePreview = m_previewBefore;
        if (m_shape)
            InvalidateTextShape(m_shape);
    }
    QDialog::done(result);
}
