/*
 * Passes a finished edit of the number box to the listener when the shown text differs from
 * m_text, which setValue fills, and when m_updating, raised while the setters touch the box, is
 * clear.
 */
#include "widgets/QNumEdit.h"

#include "ui_QNumEdit.h"

QNumEdit::QNumEdit(QWidget* parent, QNumEditChange* listener)
    : QFrame(parent), ui(std::make_unique<Ui::QNumEdit>()), m_listener(listener)
{
    m_updating = true;
    // setupUi also connects the on_sbValue slots by their names, so renaming one cuts it off
    // without a build error.
    ui->setupUi(this);
    m_updating = false;
}

QNumEdit::~QNumEdit() = default;

void QNumEdit::setDecimals(int count)
{
    const bool was = m_updating;
    m_updating = true;
    ui->sbValue->setDecimals(count);
    m_updating = was;
}

void QNumEdit::setRange(float minimum, float maximum)
{
    const bool was = m_updating;
    m_updating = true;
    ui->sbValue->setRange(minimum, maximum);
    m_updating = was;
}

void QNumEdit::setLabel(const QString& text)
{
    const bool was = m_updating;
    m_updating = true;
    ui->lblName->setText(text);
    m_updating = was;
}

void QNumEdit::setValue(float v)
{
    // The box holds a double: 0.1f set at two decimals reads back as 0.1, and only the narrowing
    // makes the two equal again.
    if (v == float(ui->sbValue->value()))
        return;
    const bool was = m_updating;
    m_updating = true;
    ui->sbValue->setValue(v);
    m_text = ui->sbValue->text();
    m_updating = was;
}

float QNumEdit::value() const
{
    return float(ui->sbValue->value());
}

void QNumEdit::on_sbValue_valueChanged(double) {}

void QNumEdit::on_sbValue_editingFinished()
{
    if (m_updating || !m_listener || ui->sbValue->text() == m_text)
        return;
    m_listener->Changed(this, float(ui->sbValue->value()));
}
