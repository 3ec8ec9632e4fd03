#pragma once

#include "CoreGui/undo/UndoPropertySteps.h"

#include <QByteArray>
#include <QDialog>

class BarCodeShape;

// The bar-code dialog as the main window uses it: modeless, loaded from one
// bar code, whose content, variable-text mode and offset and symbol
// settings it keeps twice: as edited and as they were at opening. This
// stand-in has no form; a caller (tests) edits the values and accepts or
// rejects.
class BarCodeWidget : public QDialog
{
    Q_OBJECT

public:
    explicit BarCodeWidget(QWidget* parent = nullptr);

    void SetShape(BarCodeShape* shape);
    // The edited values differ from those at opening.
    bool SettingsChanged() const;
    // The edited values into the shape, which is rebuilt; no undo step.
    void ApplyTo(BarCodeShape* shape) const;

    BarCodeShape* shape = nullptr; // not owned
    QByteArray content;
    qint32 evalMode = 0;
    qint32 variableOffset = 0;
    BarCodeSymbolSettings symbol;
    QByteArray openedContent;
    qint32 openedEvalMode = 0;
    qint32 openedVariableOffset = 0;
    BarCodeSymbolSettings openedSymbol;
};
