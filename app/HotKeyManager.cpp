#include "app/HotKeyManager.h"

namespace HotKeyManager
{
void RegisterActions(QWidget*) {}
} // namespace HotKeyManager
