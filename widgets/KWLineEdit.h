#pragma once

#include <QLineEdit>

#include <functional>

// A line edit whose owner supplies a validator: every edit, commit and text
// set by the program is reported with the validator's verdict. Without a
// validator nothing is reported.
class KWLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    enum Event
    {
        Edited = 0,   // typed by the user
        Finished = 1, // editing finished
        Set = 2,      // set by the program
    };
    Q_ENUM(Event)

    using Validator = std::function<bool(const QString&)>;

    explicit KWLineEdit(QWidget* parent = nullptr);

    void SetValidator(Validator validator) { m_validator = std::move(validator); }
    // Nothing when the text is shown already.
    void setText(const QString& text);

signals:
    void lineEditChanged(bool valid, KWLineEdit::Event event);

public slots:
    void onTextEdited(const QString& text);
    void onEditingDone();

private:
    Validator m_validator;
};
