#include "CoreGui/laser/transport/NetEndpoint.h"

#include <QDebug>

void NetEndpoint::SetHost(const QString& text)
{
    host = QHostAddress(text);
    if (localPort == 0)
        qDebug() << "Connection failed - ports not set";
}
