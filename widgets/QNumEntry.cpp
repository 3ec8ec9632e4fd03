/*
 * Turns free text into a float and back, with the line edit's text as the source. Evaluate has
 * PrepareExpression rewrite the text and runs it through muParser; value() clamps the result and
 * stores it in m_value, which stands in while the text does not evaluate. A finished edit goes
 * through value(true) and then editingFinished, a step through setValue and the same signal. The
 * units select range, step and decimals, and SetFactors has to follow a change of m_units so that
 * the unit words keep their size.
 */
#include "widgets/QNumEntry.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

QChar LocaleDecimalPoint = QLatin1Char('.');
QChar LocaleGroupSeparator = QLatin1Char(',');

namespace
{
double Remainder(double a, double b)
{
    return std::fmod(a, b);
}

double Floor(double v)
{
    return std::floor(v);
}

double Ceil(double v)
{
    return std::ceil(v);
}
} // namespace

QNumEntry::QNumEntry(QWidget* parent) : QAbstractSpinBox(parent)
{
    setKeyboardTracking(false);
    QLineEdit* edit = lineEdit();
    connect(edit, &QLineEdit::textChanged, this, &QNumEntry::lineEdit_textChanged);
    connect(edit, &QLineEdit::editingFinished, this, &QNumEntry::lineEdit_updateValueAfterEdit);
    connect(edit, &QLineEdit::returnPressed, this, &QNumEntry::lineEdit_updateValueAfterEdit);
}

float QNumEntry::minimum() const
{
    return m_units == Inches ? m_inchMin : m_metricMin;
}

float QNumEntry::maximum() const
{
    return m_units == Inches ? m_inchMax : m_metricMax;
}

float QNumEntry::singleStep() const
{
    return m_units == Inches ? m_inchStep : m_metricStep;
}

int QNumEntry::decimals() const
{
    return m_units == Inches ? m_inchDecimals : m_metricDecimals;
}

float QNumEntry::Clamp(float v) const
{
    if (v < minimum())
        return minimum();
    // A NaN fails both comparisons and comes out as the maximum, because std::min returns its
    // first argument when neither is smaller.
    return std::min(maximum(), v);
}

void QNumEntry::setRange(float minimum, float maximum, float step, int decimals, int units)
{
    if (units == Millimetres || units == NoUnits)
    {
        m_metricMin = minimum;
        m_metricMax = maximum;
        m_metricStep = step;
        m_metricDecimals = decimals;
    }
    else if (units == Inches)
    {
        m_inchMin = minimum;
        m_inchMax = maximum;
        m_inchStep = step;
        m_inchDecimals = decimals;
    }
    else
    {
        return;
    }
    UpdateMinimumWidth(units);
}

void QNumEntry::UpdateMinimumWidth(int units)
{
    const QFontMetrics metrics(lineEdit()->font());
    int widest = 0;
    auto measure = [&](float v, int decimals)
    { widest = std::max(widest, metrics.horizontalAdvance(QString::number(double(v), 'f', decimals))); };
    measure(m_metricMin, m_metricDecimals);
    measure(m_metricMax, m_metricDecimals);
    if (units != NoUnits)
    {
        measure(m_inchMin, m_inchDecimals);
        measure(m_inchMax, m_inchDecimals);
    }
    const QSize contents(widest + 4, lineEdit()->sizeHint().height());
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    setMinimumWidth(style()->sizeFromContents(QStyle::CT_SpinBox, &option, contents, this).width());
}

void QNumEntry::SetFactors()
{
    switch (m_units)
    {
    case Millimetres:
        m_factors[0] = 1.0;
        m_factors[1] = 10.0;
        m_factors[2] = 25.4;
        m_factors[3] = 304.8;
        break;
    case Inches:
        m_factors[0] = 1.0 / 25.4;
        m_factors[1] = 10.0 / 25.4;
        m_factors[2] = 1.0;
        m_factors[3] = 12.0;
        break;
    default:
        // Plain numbers keep the length factors of the previous mode.
        break;
    }
    // With the factor 1 a percent sign in a length mode changes nothing: "50%" becomes "50*p",
    // which is 50.
    m_factors[4] = 1.0;
}

void QNumEntry::setUnits(int units)
{
    if (units == m_units)
        return;
    // Between the length modes the text is read before m_units and the factors change: "2in" is
    // 50.8 under the millimetre factors, and the division then makes it 2. A switch to or from
    // plain numbers starts from m_value and drops text not yet committed.
    float v = m_value;
    if (m_units != NoUnits && units != NoUnits)
    {
        v = value(false);
        if (m_units == Millimetres && units == Inches)
            v = float(double(v) / 25.4);
        else if (m_units == Inches && units == Millimetres)
            v = float(double(v) * 25.4);
    }
    m_units = units;
    SetFactors();
    setValue(v);
}

QString QNumEntry::FormatValue(float v) const
{
    // Evaluate parses this text again, so the default QLocale and the two Locale characters have
    // to agree: 1234.5 shown as "1,234.50" reads back correctly only with ',' as the group
    // separator.
    QString text = QLocale().toString(double(Clamp(v)), 'f', decimals());
    if (!m_suffix.isEmpty())
        text += m_suffix;
    return text;
}

void QNumEntry::setValue(float v)
{
    m_value = Clamp(v);
    m_shownText = FormatValue(m_value);
    lineEdit()->setText(m_shownText);
}

void QNumEntry::setValueInUnits(float v, int valueUnits)
{
    if (valueUnits == Millimetres && m_units == Inches)
        v = float(double(v) / 25.4);
    else if (valueUnits == Inches && m_units == Millimetres)
        v = float(double(v) * 25.4);
    setValue(v);
}

float QNumEntry::value(bool rewrite)
{
    const Evaluation e = Evaluate(lineEdit()->text());
    if (!e.ok)
        return m_value;
    const float clamped = Clamp(e.value);
    if (rewrite)
    {
        const QString text = FormatValue(clamped);
        if (text != lineEdit()->text())
            lineEdit()->setText(text);
    }
    // A bound overshot by at most 1e-7 leaves the evaluated number in place; beyond that the bound
    // is stored. The number is not rounded to the decimals: "1/3" is returned as about 0.3333333
    // while a rewrite shows 0.33, which the next call then reads.
    m_value = std::fabs(double(clamped) - double(e.value)) <= 1e-7 ? e.value : clamped;
    return m_value;
}

float QNumEntry::valueInUnits(int wantedUnits, bool rewrite)
{
    const float v = value(rewrite);
    if (m_units == NoUnits || wantedUnits == NoUnits || wantedUnits == m_units)
        return v;
    return m_units == Millimetres ? float(double(v) / 25.4) : float(double(v) * 25.4);
}

void QNumEntry::setSuffix(const QString& suffix)
{
    m_suffix = suffix;
    // Shows the new suffix at once, from the last stored value; text typed since then is replaced.
    setValue(m_value);
}

QString QNumEntry::PrepareExpression(const QString& input) const
{
    QString text = input;
    if (m_units != NoUnits)
    {
        // Unit words become factors: "2in+5mm" ends as "2*i+5*m", which is 50.8 + 5 = 55.8 in
        // millimetre mode.
        text.replace(QLatin1String("mm"), QLatin1String("*m"));
        text.replace(QLatin1String("cm"), QLatin1String("*c"));
        text.replace(QLatin1String("ft"), QLatin1String("*f"));
        text.replace(QLatin1Char('\''), QLatin1String("*f"));
        text.replace(QLatin1Char('"'), QLatin1String("*i"));
        text.replace(QLatin1Char('%'), QLatin1String("*p"));
        // "in" after something that is not a letter ("2in", "(1+1)in") is an
        // inch; the "in" of "sin(" and one that opens the text stay.
        qsizetype start = 0;
        for (;;)
        {
            const qsizetype at = text.indexOf(QLatin1String("in"), start);
            if (at < 0)
                break;
            if (at > start && !text.at(at - 1).isLetter())
            {
                // Two characters replace two, so the length stays the same and the search can go
                // on behind them.
                text[at] = QLatin1Char('*');
                text[at + 1] = QLatin1Char('i');
            }
            start = at + 2;
        }
    }

    if (LocaleDecimalPoint == QLatin1Char('.') && LocaleGroupSeparator == QLatin1Char(','))
    {
        text.remove(QLatin1Char(','));
    }
    else
    {
        // A single pass, because two replacements in a row would convert a swapped character
        // again. With ',' as decimal point and '.' as group separator, "1.234,5" becomes "1,234.5"
        // and, without its commas, "1234.5".
        for (QChar& c : text)
        {
            if (c == LocaleDecimalPoint)
                c = QLatin1Char('.');
            else if (c == LocaleGroupSeparator)
                c = QLatin1Char(',');
        }
        text.remove(QLatin1Char(','));
    }
    return text;
}

QNumEntry::Evaluation QNumEntry::Evaluate(const QString& text) const
{
    Evaluation result;
    // Characters outside Latin-1 become '?', which makes the expression fail.
    const QByteArray latin1 = PrepareExpression(text).toLatin1();
    // muParser binds variables by pointer and lets an expression assign to them, so it gets a
    // copy: "m=3" cannot change m_factors. The copy has to live until Eval has run.
    double vars[5] = {m_factors[0], m_factors[1], m_factors[2], m_factors[3], m_factors[4]};
    try
    {
        mu::Parser parser;
        parser.DefineVar("m", &vars[0]);
        parser.DefineVar("c", &vars[1]);
        parser.DefineVar("i", &vars[2]);
        parser.DefineVar("f", &vars[3]);
        parser.DefineVar("p", &vars[4]);
        // What the engine the entry was written for also knew; "%" only
        // reaches it in plain-number mode, where it is the remainder.
        parser.DefineOprt("%", Remainder, mu::prMUL_DIV);
        parser.DefineConst("pi", 3.14159265358979323846);
        parser.DefineConst("e", 2.71828182845904523536);
        parser.DefineFun("floor", Floor);
        parser.DefineFun("ceil", Ceil);
        parser.SetExpr(std::string(latin1.constData(), size_t(latin1.size())));
        const double v = parser.Eval();
        // 1/0, 0/0 and sqrt(-1) would pass the clamp as the maximum or NaN.
        if (!std::isfinite(v))
            return result;
        // Beyond float's range the value only has to land on the range's end.
        constexpr double kLargest = double(std::numeric_limits<float>::max());
        result.ok = true;
        result.value = float(std::clamp(v, -kLargest, kLargest));
    }
    catch (const mu::Parser::exception_type& e)
    {
        result.errorPosition = e.GetPos();
    }
    return result;
}

QValidator::State QNumEntry::validate(QString&, int&) const
{
    // Half-typed arithmetic such as "3*" must stay typeable, so no input is refused here; the text
    // is judged when it is evaluated.
    return QValidator::Acceptable;
}

void QNumEntry::fixup(QString&) const {}

void QNumEntry::stepBy(int steps)
{
    const Evaluation e = Evaluate(lineEdit()->text());
    if (!e.ok)
        return;
    // Steps from the shown text, committed or not: "2in" in millimetre mode with a step of 1 goes
    // up to 51.8. The signal after it makes the step count as a finished edit.
    setValue(Clamp(float(double(e.value) + double(steps) * double(singleStep()))));
    emit editingFinished();
}

QAbstractSpinBox::StepEnabled QNumEntry::stepEnabled() const
{
    const Evaluation e = Evaluate(lineEdit()->text());
    if (!e.ok)
        return StepNone;
    StepEnabled enabled = StepNone;
    // The unclamped number is compared, so a text above the maximum leaves only the step down.
    if (e.value > minimum())
        enabled |= StepDownEnabled;
    if (e.value < maximum())
        enabled |= StepUpEnabled;
    return enabled;
}

void QNumEntry::lineEdit_textChanged(const QString& text)
{
    emit textChanged(text);
}

void QNumEntry::lineEdit_updateValueAfterEdit()
{
    // Comes before the signal, so that its receivers find the text already clamped and
    // reformatted.
    value(true);
    emit editingFinished();
}

bool QNumEntry::event(QEvent* event)
{
    // Caught here because QWidget's own event handling turns Backtab into a focus change before
    // keyPressEvent would see it.
    if (event->type() == QEvent::KeyPress && m_backTab &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backtab)
    {
        m_backTab->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride)
    {
        // Application shortcuts keep their keys while an entry has the focus.
        event->ignore();
        return false;
    }
    return QAbstractSpinBox::event(event);
}
