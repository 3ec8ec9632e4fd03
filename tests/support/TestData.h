#pragma once

#include <QString>

// The tests' data folder (tests/data of the source tree) followed by `path`
// ("/project/links.kwrk"). Only the library behind this names the folder,
// so that the test programs compile alike in every checkout and the build
// of another checkout takes them from the compiler cache.
QString TestDataPath(const QString& path = QString());
