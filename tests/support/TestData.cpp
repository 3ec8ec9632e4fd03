/*
 * Appends the path to a folder fixed at compile time, adding no separator.
 */
#include "support/TestData.h"

QString TestDataPath(const QString& path)
{
    return QStringLiteral(KW_TEST_DATA_DIR) + path;
}
