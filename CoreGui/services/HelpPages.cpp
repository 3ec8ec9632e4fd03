/*
 * Keeps one process-wide opener and hands each help key to it, or logs the key while no opener is
 * set.
 */
#include "CoreGui/services/HelpPages.h"

#include <QDebug>

namespace
{
HelpPageOpener& Opener()
{
    static HelpPageOpener opener;
    return opener;
}
} // namespace

void SetHelpPageOpener(HelpPageOpener opener)
{
    Opener() = std::move(opener);
}

bool OpenHelpPage(const QString& key)
{
    if (Opener())
        return Opener()(key);
    qDebug().noquote() << "Help page requested without a documentation service:" << key;
    return false;
}
