#include "formats/RuidaReader.h"

#include "CoreGui/foundation/DspValues.h"

QByteArray RuidaReader::Take(qsizetype count)
{
    QByteArray bytes(count, '\0');
    for (qsizetype i = 0; i < count; ++i)
        bytes[i] = char(ReadByte());
    return bytes;
}

qint32 RuidaReader::ReadNumber35()
{
    return UnpackValue35(Take(5).constData());
}

qint32 RuidaReader::ReadSigned14()
{
    return UnpackSigned14(Take(2).constData());
}
