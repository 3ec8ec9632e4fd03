#pragma once

class QXmlStreamReader;
class QXmlStreamWriter;
struct AutoFeedPrefs;
struct UIPrefsRecord;

// The "UIPrefs" element. The selection fields are written only while the
// preference "SaveSelectionPrefsToProject" is on, the job-origin fields only
// with "SaveJobOriginPrefsToProject"; a file that carries them applies them
// either way, the job origin also to the preferences (a value that does not
// parse gives 0 there).
void WriteXml(QXmlStreamWriter& xml, const UIPrefsRecord& prefs);
void ReadXml(QXmlStreamReader& xml, UIPrefsRecord& prefs);

// The "AutoFeedPrefs" element; the distance type is saved by its name.
void WriteXml(QXmlStreamWriter& xml, const AutoFeedPrefs& feed);
void ReadXml(QXmlStreamReader& xml, AutoFeedPrefs& feed);
