#pragma once

#include <QByteArray>
#include <QString>

struct AppPrefs;
class JsonTreeModel;

// Support data: a snapshot of the build, the preferences and the system for
// a support request, as Base64 of the Qt-compressed compact JSON document
// {"build", "prefs", "system"}.

QString BuildSupportData(const QString& versionText, const AppPrefs& prefs);
// The JSON bytes of a support-data text; empty for text that is not
// compressed support data (plain JSON included), for corrupt data and for
// data that declares more than kSupportDataLimit bytes.
QByteArray DecodeSupportData(const QString& text);
inline constexpr qint64 kSupportDataLimit = qint64(64) * 1024 * 1024;
// A new tree model of the decoded document, owned by the caller; empty
// (with the debug line "Unable to load Support Data JSON!") when the text
// does not decode.
JsonTreeModel* LoadSupportDataModel(const QString& text);

// The support data built at start-up for the crash log; empty before.
QString SupportDataText();
void SetSupportDataText(const QString& text);
