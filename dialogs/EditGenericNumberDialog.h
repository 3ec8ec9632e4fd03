/*
 * Declares a small form that hands one float in and out, with a label and a range.
 */
#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class EditGenericNumberDialog;
}

// One labelled number, such as a device calibration value.
class EditGenericNumberDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EditGenericNumberDialog(QWidget* parent = nullptr);
    // Defined where Ui::EditGenericNumberDialog is complete, as unique_ptr needs the full type to
    // delete it.
    ~EditGenericNumberDialog() override;

    float value() const;
    void setValue(float value);
    void setLabel(const QString& text);
    void setRange(float minimum, float maximum);

private:
    std::unique_ptr<Ui::EditGenericNumberDialog> ui;
};
