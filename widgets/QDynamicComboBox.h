#pragma once

#include <QComboBox>

// A combo box that tells its owner just before its list opens, so that the
// owner can refill the list and the refilled one is what the user sees.
class QDynamicComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit QDynamicComboBox(QWidget* parent = nullptr);

    void showPopup() override;

signals:
    void popupShown();
};
