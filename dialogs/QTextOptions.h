#pragma once

#include <QFrame>

#include <memory>

namespace Ui
{
class QTextOptions;
}

// The text tool bar: font, height, spacing, alignment, style switches and
// variable-text settings of the text being edited. This holds its form; the
// handlers that apply the controls to text shapes come with the text tools.
class QTextOptions : public QFrame
{
    Q_OBJECT

public:
    explicit QTextOptions(QWidget* parent = nullptr);
    ~QTextOptions() override;

    // Shows the values of the selected text, or the defaults (the handlers
    // come with the text tools).
    void UpdateControls() {}

private:
    std::unique_ptr<Ui::QTextOptions> ui;
};
