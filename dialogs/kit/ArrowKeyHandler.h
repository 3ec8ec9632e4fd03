#pragma once

#include <QObject>

class QDialog;

// Installed on a dialog's buttons and check boxes, which would otherwise
// move the keyboard focus with the arrow keys: an arrow-key press on them
// goes to the dialog's own key handling instead. A child of its dialog.
class ArrowKeyHandler : public QObject
{
    Q_OBJECT

public:
    explicit ArrowKeyHandler(QDialog* dialog);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog* dialog = nullptr; // the parent
};
