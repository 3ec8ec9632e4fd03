#pragma once

#include <QWidget>

// The text tool bar: font, height, spacing and alignment of the text being
// drawn or edited. Stand-in until the text dialogs are built: an empty
// widget.
class QTextOptions : public QWidget
{
    Q_OBJECT

public:
    explicit QTextOptions(QWidget* parent = nullptr) : QWidget(parent) {}

    // Shows the values of the selected text, or the defaults.
    void UpdateControls() {}
};
