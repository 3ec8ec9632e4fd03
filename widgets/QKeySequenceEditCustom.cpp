#include "widgets/QKeySequenceEditCustom.h"

#include "CoreGui/services/CoreServices.h"

#include <QLineEdit>

QKeySequenceEditCustom::QKeySequenceEditCustom(QWidget* parent) : QKeySequenceEdit(parent)
{
    m_lineEdit = findChild<QLineEdit*>(QStringLiteral("qt_keysequenceedit_lineedit"));
    setAutoFillBackground(true);
    ApplyStyle(QStringLiteral("KeySeqEditInactive"));
}

void QKeySequenceEditCustom::ApplyStyle(const QString& name)
{
    const QString sheet = GetCoreServices().styles.Lookup(name);
    setStyleSheet(sheet);
    if (m_lineEdit)
    {
        m_lineEdit->setStyleSheet(sheet);
        m_lineEdit->update();
    }
}

// Both only restyle. Handing the focus-out on would finish the editing, so
// merely leaving the entry would report the shown sequence as entered.
void QKeySequenceEditCustom::focusInEvent(QFocusEvent*)
{
    ApplyStyle(QStringLiteral("KeySeqEditActive"));
}

void QKeySequenceEditCustom::focusOutEvent(QFocusEvent*)
{
    ApplyStyle(QStringLiteral("KeySeqEditInactive"));
}
