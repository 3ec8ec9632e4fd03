// The edit commands' construction, the text tool bar's editor they
// register, and the small helpers their groups share.

#include "app/edit/EditCommands.h"

#include "app/canvas/tools/ToolEditors.h"
#include "app/edit/EditCommandsWindow.h"

#include "dialogs/shapeops/text/QTextOptions.h"

#include <QCursor>
#include <QMenu>
#include <QWidget>

// The window's text tool bar, asked for at each call: the bar is built
// after the commands.
class EditCommands::TextBarEditor : public TextOptionsEditor
{
public:
    explicit TextBarEditor(EditCommandsWindow& window) : m_window(window) {}

    TextShape* CreateTextShape() override
    {
        QTextOptions* bar = m_window.TextOptions();
        return bar ? bar->CreateTextShape() : nullptr;
    }
    void SetSelection(TextShape* text, bool editingExisting) override
    {
        if (QTextOptions* bar = m_window.TextOptions())
            bar->SetSelection(text, editingExisting);
    }

private:
    EditCommandsWindow& m_window;
};

EditCommands::EditCommands(const EditWidgets& widgets, EditCommandsWindow& window, QObject* parent)
    : QObject(parent), ui(widgets), m_window(window)
{
}

EditCommands::~EditCommands()
{
    RemoveTextEditing();
}

void EditCommands::InstallTextEditing()
{
    if (!m_textEditor)
        m_textEditor = std::make_unique<TextBarEditor>(m_window);
    SetTextOptionsEditor(m_textEditor.get());
}

void EditCommands::RemoveTextEditing()
{
    if (m_textEditor && GetTextOptionsEditor() == m_textEditor.get())
        SetTextOptionsEditor(nullptr);
}

QWidget* EditCommands::Parent()
{
    return m_window.Widget();
}

void EditCommands::RunActionMenu(const QList<QAction*>& actions)
{
    auto* menu = new QMenu(Parent());
    for (QAction* action : actions)
    {
        if (action)
            menu->addAction(action);
        else
            menu->addSeparator();
    }
    menu->exec(QCursor::pos());
    delete menu;
}
