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
    ~EditGenericNumberDialog() override;

    float value() const;
    void SetValue(float value);
    // The same, under the name its first callers use.
    void setValue(float value) { SetValue(value); }
    void setLabel(const QString& text);
    void setRange(float minimum, float maximum);

private:
    std::unique_ptr<Ui::EditGenericNumberDialog> ui;
};
