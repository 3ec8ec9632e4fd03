/*
 * Pairs two number entries and reports the edits finished in them. The setters that write to the
 * entries raise m_updating through the Updating guard, and Report stays silent while it is set.
 * Both editingFinished slots end in Report, which compares the entry with m_lastX or m_lastY
 * before it calls the listener. setupUi connects these two slots by name, so they cannot be
 * renamed alone.
 */
#include "widgets/QXYControl.h"

#include "ui_QXYControl.h"

#include <QFontMetrics>
#include <QLineEdit>

#include <cmath>

namespace
{
// Sets a flag for the lifetime of the guard.
class Updating
{
public:
    explicit Updating(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    // Restores the earlier state instead of false, so a guard inside another leaves the flag set
    // until the outer one ends.
    ~Updating() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};
} // namespace

QXYControl::QXYControl(QWidget* parent, QXYControlChange* listener)
    : QWidget(parent), ui(std::make_unique<Ui::QXYControl>()), m_listener(listener)
{
    ui->setupUi(this);
    connect(ui->lblX, &ClickableLabel::clicked, this, &QXYControl::XClicked);
    connect(ui->lblXPostfix, &ClickableLabel::clicked, this, &QXYControl::XClicked);
    connect(ui->lblY, &ClickableLabel::clicked, this, &QXYControl::YClicked);
    connect(ui->lblYPostfix, &ClickableLabel::clicked, this, &QXYControl::YClicked);
}

QXYControl::~QXYControl() = default;

QNumEntry* QXYControl::xEntry() const
{
    return ui->sbX;
}

QNumEntry* QXYControl::yEntry() const
{
    return ui->sbY;
}

void QXYControl::setRange(float minimum, float maximum, float step, int decimals, int units)
{
    Updating guard(m_updating);
    ui->sbX->setRange(minimum, maximum, step, decimals, units);
    ui->sbY->setRange(minimum, maximum, step, decimals, units);
}

void QXYControl::setUnits(int units)
{
    Updating guard(m_updating);
    ui->sbX->setUnits(units);
    ui->sbY->setUnits(units);
    // Any code but 1 shows "mm", so a caller with its own unit text has to call SetUnitsSuffix
    // after this.
    const QString text = units == 1 ? QStringLiteral("in") : QStringLiteral("mm");
    ui->lblXPostfix->setText(text);
    ui->lblYPostfix->setText(text);
}

void QXYControl::SetUnitsSuffix(const QString& text)
{
    ui->lblXPostfix->setText(text);
    ui->lblYPostfix->setText(text);
}

void QXYControl::SetLabels(const QString& xText, const QString& yText)
{
    ui->lblX->setText(xText);
    ui->lblY->setText(yText);
}

void QXYControl::setValues(float x, float y, int units)
{
    Updating guard(m_updating);
    ui->sbX->setValueInUnits(x, units);
    ui->sbY->setValueInUnits(y, units);
    m_lastX = x;
    m_lastY = y;
}

void QXYControl::setValue(float value, bool isY)
{
    Updating guard(m_updating);
    if (isY)
    {
        ui->sbY->setValue(value);
        m_lastY = value;
    }
    else
    {
        ui->sbX->setValue(value);
        m_lastX = value;
    }
}

void QXYControl::XClicked()
{
    ui->sbX->setFocus(Qt::OtherFocusReason);
    ui->sbX->selectAll();
}

void QXYControl::YClicked()
{
    ui->sbY->setFocus(Qt::OtherFocusReason);
    ui->sbY->selectAll();
}

void QXYControl::Report(QNumEntry* entry, float& last, bool isX)
{
    if (m_updating || !m_listener)
        return;
    float v = entry->value(false);
    if (entry->units() == QNumEntry::Inches)
        v = float(double(v) * 25.4);
    if (std::fabs(double(v) - double(last)) > 0.0005)
    {
        // Stored before the call, so that a report raised while the listener runs is compared with
        // the new value.
        last = v;
        m_listener->Changed(this, isX, v);
    }
}

void QXYControl::on_sbX_editingFinished()
{
    Report(ui->sbX, m_lastX, true);
}

void QXYControl::on_sbY_editingFinished()
{
    Report(ui->sbY, m_lastY, false);
}

void QXYControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    const QFontMetrics metrics(font());
    // Room for "mm" plus whatever the label has beyond its text: a label 14 wide showing an "in"
    // of 10 has 4 to spare, so an "mm" of 18 gives 22. The entries then keep their place when the
    // unit text changes.
    const int width = metrics.horizontalAdvance(QStringLiteral("mm")) + ui->lblXPostfix->width() -
                      metrics.horizontalAdvance(ui->lblXPostfix->text());
    ui->lblXPostfix->setMinimumWidth(width);
    ui->lblYPostfix->setMinimumWidth(width);
}
