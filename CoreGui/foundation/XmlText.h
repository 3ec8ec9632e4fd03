#pragma once

#include <QString>
#include <QStringView>

// Characters XML 1.0 cannot carry, not even as character references (control
// characters other than tab, line feed and carriage return, unpaired
// surrogates, U+FFFE and U+FFFF), written as the noncharacter U+FDD0 followed
// by the code unit in four upper-case hex digits; U+FDD0 itself is written
// the same way. The XML writer stops at the first character it cannot carry
// and leaves the rest of the file unwritten, so every text that a user typed
// or a file supplied goes through here on its way into a file, and through
// XmlRestoredText on its way back. Texts without such characters are written
// unchanged.
QString XmlSafeText(const QString& text);
// The text XmlSafeText was given: each U+FDD0 followed by four hex digits
// becomes that code unit again; anything else, a lone U+FDD0 included, stays.
QString XmlRestoredText(QStringView text);
