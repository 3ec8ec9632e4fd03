#pragma once

#include <QAbstractSpinBox>
#include <QChar>
#include <QString>

// The first character of the system locale's decimal point and group
// separator; the main window sets both when it loads its translations and
// on every locale change. The number entry reads them when it evaluates.
extern QChar LocaleDecimalPoint;   // initially '.'
extern QChar LocaleGroupSeparator; // initially ','

// The number box of the dialogs, panels and tool bars. The text is free: the
// user may type arithmetic with unit words ("2in+5mm", "3*12.5"), evaluated
// when the edit is committed. One float value in one of three unit modes
// (0 millimetres, 1 inches, 2 plain number), with separate ranges for the
// metric and the inch mode so that callers set both once and then only
// switch units. A text that does not evaluate keeps the value and the text;
// values outside the range are clamped. GUI thread.
class QNumEntry : public QAbstractSpinBox
{
    Q_OBJECT

public:
    enum UnitsCode
    {
        Millimetres = 0,
        Inches = 1,
        NoUnits = 2,
    };

    // Result of evaluating a text.
    struct Evaluation
    {
        bool ok = false;
        float value = 0.0f;
        // Where the expression engine stopped in the prepared text (0-based),
        // -1 when it names no place (an empty text, a result that is not a
        // finite number).
        int errorPosition = -1;
    };

    explicit QNumEntry(QWidget* parent = nullptr);

    // Stores the range in the metric range for units 0 and 2, in the inch
    // range for 1 (any other code stores nothing); neither clamps nor
    // reformats the value.
    void setRange(float minimum, float maximum, float step, int decimals, int units);
    void setUnits(int units);
    int units() const { return m_units; }
    void setValue(float value);
    void setValueInUnits(float value, int valueUnits);
    // The shown text evaluated and clamped, in the entry's units; with
    // `rewrite` the text is reformatted when it differs.
    float value(bool rewrite = false);
    float valueInUnits(int wantedUnits, bool rewrite = false);
    void setSuffix(const QString& suffix);
    QString suffix() const { return m_suffix; }

    // Receives the focus on Shift+Tab; set by containers that lay several
    // entries out in a row.
    void setBackTabTarget(QWidget* target) { m_backTab = target; }
    QWidget* backTabTarget() const { return m_backTab; }

    // The text evaluated with the current units and locale characters.
    Evaluation Evaluate(const QString& text) const;
    // The text after unit words and separators were rewritten for the
    // expression engine.
    QString PrepareExpression(const QString& text) const;

    // The text setValue would show for `value` (clamped), with the suffix.
    QString FormatValue(float value) const;
    float minimum() const;
    float maximum() const;
    float singleStep() const;
    int decimals() const;

    // The inner line edit, for owners that select or read its text.
    using QAbstractSpinBox::lineEdit;

    QValidator::State validate(QString& input, int& pos) const override;
    StepEnabled stepEnabled() const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;

signals:
    void textChanged(const QString& text);

public slots:
    void lineEdit_textChanged(const QString& text);
    void lineEdit_updateValueAfterEdit();

protected:
    bool event(QEvent* event) override;

private:
    float Clamp(float v) const;
    void SetFactors();
    void UpdateMinimumWidth(int units);

    float m_metricMin = 0.0f;
    float m_metricMax = 10000000.0f;
    float m_metricStep = 1.0f;
    int m_metricDecimals = 2;
    float m_inchMin = 0.0f;
    float m_inchMax = 1000000.0f;
    float m_inchStep = 0.0625f;
    int m_inchDecimals = 4;
    float m_value = 0.0f;
    QString m_shownText;
    int m_units = Millimetres;
    // A millimetre, a centimetre, an inch, a foot and the plain factor in
    // the current units: the variables "m", "c", "i", "f", "p".
    double m_factors[5] = {1.0, 10.0, 25.4, 304.8, 1.0};
    QString m_suffix;
    QWidget* m_backTab = nullptr;
};
