#pragma once

#include <QDockWidget>

// The main window's dock of the variable-text settings. Stand-in until the panel is built: an
// empty dock under its title.
class VariableTextWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit VariableTextWidget(QWidget* parent = nullptr) : QDockWidget(parent)
    {
        setObjectName(QStringLiteral("VariableTextWidget"));
        Retranslate();
    }

    void Retranslate() { setWindowTitle(tr("Variable Text")); }
    // Re-reads the variable-text settings; nothing to show yet.
    void UpdateFromState() {}
};
