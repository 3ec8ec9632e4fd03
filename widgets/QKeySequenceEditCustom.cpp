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

void QKeySequenceEditCustom::focusInEvent(QFocusEvent* event)
{
    QKeySequenceEdit::focusInEvent(event);
    ApplyStyle(QStringLiteral("KeySeqEditActive"));
}

void QKeySequenceEditCustom::focusOutEvent(QFocusEvent* event)
{
    QKeySequenceEdit::focusOutEvent(event);
    ApplyStyle(QStringLiteral("KeySeqEditInactive"));
}
