#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class BooleanHelper;
}

// The boolean assistant: five buttons (union, intersection, the two
// subtractions and reset) with their captions, previewing the operation on
// the two selected shapes.
class BooleanHelper : public QDialog
{
    Q_OBJECT

public:
    explicit BooleanHelper(QWidget* parent = nullptr);
    ~BooleanHelper() override;

    // Every text of the form in the current language.
    void retranslateUi();

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::BooleanHelper> ui;
};
