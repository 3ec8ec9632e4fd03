#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class NumericEntryDialog;
}

// The page choice for multi-page documents. The caller reads Accepted and
// Value after the dialog has run.
class NumericEntryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NumericEntryDialog(QWidget* parent = nullptr);
    ~NumericEntryDialog() override;

    bool Accepted() const { return m_accepted; }
    int Value() const { return m_value; }

public slots:
    void on_NumericEntryDialog_accepted();

private:
    std::unique_ptr<Ui::NumericEntryDialog> ui;
    bool m_accepted = false;
    int m_value = 0;
};
