/*
 * Keeps the two registered editors as plain pointers that are never deleted here, and creates new
 * text shapes through the tool bar or, without one, from fixed settings.
 */
#include "app/canvas/tools/ToolEditors.h"

#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>

namespace
{
TextOptionsEditor* g_textOptions = nullptr;
BarCodeEditor* g_barCodeEditor = nullptr;
} // namespace

void SetTextOptionsEditor(TextOptionsEditor* editor)
{
    g_textOptions = editor;
}

TextOptionsEditor* GetTextOptionsEditor()
{
    return g_textOptions;
}

TextShape* CreateToolBarTextShape()
{
    if (g_textOptions)
        return g_textOptions->CreateTextShape();
    auto* text = new TextShape;
    text->H = 25.0f;
    text->Ah = TextShape::AlignMiddle;
    text->Av = TextShape::AlignCentre;
    text->Weld = true;
    const AppPrefs* prefs = GetAppPrefs();
    // With EnableRTL on, the keyboard's language sets the direction: an Arabic layout gives
    // right-to-left. Otherwise the shape keeps the value it was constructed with.
    if (prefs && prefs->EnableRTL)
    {
        if (QInputMethod* input = QGuiApplication::inputMethod())
            text->RTL = input->locale().textDirection() == Qt::RightToLeft;
    }
    return text;
}

void SetBarCodeEditor(BarCodeEditor* editor)
{
    g_barCodeEditor = editor;
}

BarCodeEditor* GetBarCodeEditor()
{
    return g_barCodeEditor;
}
