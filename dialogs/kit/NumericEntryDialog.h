#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class NumericEntryDialog;
}

// A whole-number question laid out for the page choice of multi-page
// documents. The caller reads Accepted and Value after the dialog has run.
class NumericEntryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NumericEntryDialog(QWidget* parent = nullptr);
    ~NumericEntryDialog() override;

    bool Accepted() const { return m_accepted; }
    int Value() const { return m_value; }

    // The spin box's range, the entry label, the spin box's value, and its
    // text selected (so typing replaces it).
    void setRange(int minimum, int maximum);
    void setLabel(const QString& text);
    void setValue(int value);
    void selectText();

public slots:
    void on_NumericEntryDialog_accepted();

private:
    std::unique_ptr<Ui::NumericEntryDialog> ui;
    bool m_accepted = false;
    int m_value = 0;
};
