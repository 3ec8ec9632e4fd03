#include "CoreGui/laser/Protocol_Dummy.h"

QString Protocol_Dummy::GetName()
{
    return QStringLiteral("No Machine");
}
