/*
 * Loads a bar code into two sets of values, edited and opened. SettingsChanged compares the two
 * and ApplyTo writes only the edited set, so SetShape comes first.
 */
#include "dialogs/BarCodeWidget.h"

#include "CoreGui/document/BarCodeShape.h"

BarCodeWidget::BarCodeWidget(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BarCodeWidget"));
    setWindowTitle(tr("Bar Code"));
}

void BarCodeWidget::SetShape(BarCodeShape* code)
{
    shape = code;
    // A null shape is stored, but both sets keep their previous values.
    if (!code)
        return;
    content = openedContent = code->Content;
    evalMode = openedEvalMode = code->VariableTextEval;
    variableOffset = openedVariableOffset = code->VariableOffset;
    symbol = openedSymbol = BarCodeSymbolSettings::Of(code);
}

bool BarCodeWidget::SettingsChanged() const
{
    return content != openedContent || evalMode != openedEvalMode || variableOffset != openedVariableOffset ||
           !(symbol == openedSymbol);
}

void BarCodeWidget::ApplyTo(BarCodeShape* code) const
{
    if (!code)
        return;
    code->Content = content;
    code->SetVariableTextEval(evalMode);
    code->VariableOffset = variableOffset;
    symbol.ApplyTo(code);
    // Last, so that the rebuild sees every new value.
    code->InvalidateContent();
}
