#include "app/window/HelpCommandsWindowAdapter.h"

#include "app/window/MainWindow.h"

#include "CoreGui/laser/ProtocolMsgCallback.h"

QWidget* HelpCommandsWindowAdapter::Widget()
{
    return &w;
}

bool HelpCommandsWindowAdapter::OpenHelpUnderPointer()
{
    return w.OpenHelpUnderPointer();
}

bool HelpCommandsWindowAdapter::HelpStartsOnUsage()
{
    return w.showHelpAtFirstShow;
}

bool HelpCommandsWindowAdapter::OpenDocsPage(const QString& key)
{
    return w.OpenDocsPage(key);
}

void HelpCommandsWindowAdapter::ShowStatus(const QString& text)
{
    w.QueueMessage(text, ProtocolMsgCallback::Code_StatusLabel);
}
