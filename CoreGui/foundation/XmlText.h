#pragma once

#include <QString>

// Characters XML 1.0 cannot carry, not even as character references (control
// characters other than tab, line feed and carriage return, unpaired
// surrogates, U+FFFE and U+FFFF), dropped from `text`. The XML writer stops
// at the first such character and leaves the rest of the file unwritten, so
// every text that a user typed goes through here on its way into a file.
QString XmlSafeText(const QString& text);
