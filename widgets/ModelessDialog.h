#pragma once

#include <QDialog>
#include <QPointer>

// Base of the dialogs that stay open beside the window; showing and
// destruction are noted in the debug log.
class ModelessDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ModelessDialog(QWidget* parent = nullptr);
    ~ModelessDialog() override;

    QWidget* ParentWidget() const { return m_parent; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> m_parent;
};
