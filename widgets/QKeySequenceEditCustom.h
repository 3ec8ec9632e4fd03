#pragma once

#include <QKeySequenceEdit>

class QLineEdit;

// A key-sequence editor that shows the theme's highlight while it has the
// focus ("KeySeqEditActive", else "KeySeqEditInactive").
class QKeySequenceEditCustom : public QKeySequenceEdit
{
    Q_OBJECT

public:
    explicit QKeySequenceEditCustom(QWidget* parent = nullptr);

    QLineEdit* InnerLineEdit() const { return m_lineEdit; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ApplyStyle(const QString& name);

    QLineEdit* m_lineEdit = nullptr;
};
