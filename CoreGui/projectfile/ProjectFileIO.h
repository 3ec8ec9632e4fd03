#pragma once

#include <QList>
#include <QString>

class MinList;
class Project;
class QIODevice;
class QXmlStreamAttributes;
class QXmlStreamReader;
class QXmlStreamWriter;
class Shape;

// Reads and writes the files of a document: works on the project it is given
// and keeps nothing of its own between calls.
class ProjectFileIO
{
public:
    explicit ProjectFileIO(Project& project) : doc(project) {}

    // --- shape lists (ShapeListFile.cpp) ---
    void WriteShapes(QIODevice* device, const QList<Shape*>& list);
    // Appends the shapes of a shape-list document (or of a project file) to
    // the document. False when the stream holds no such document.
    bool ReadShapes(QIODevice* device, bool takeLayerRefs);

    // --- project files (ProjectFile.cpp) ---
    // The file's application version and device name, from its first element.
    void PeekHeader(QIODevice* device, QString& versionOut, QString& deviceNameOut);
    static void ReadHeaderAttributes(const QXmlStreamAttributes& attrs, QString& versionOut,
                                     QString& deviceNameOut);
    // Both versions hold exactly three dot-separated decimal numbers and
    // `version` is not below `minimum`; anything else counts as older.
    static bool VersionAtLeast(const QString& version, const QString& minimum);
    // Older files kept tabs on while their layers said nothing of them.
    static void EnableLegacyLayerTabs(const MinList& list);
    void WriteNotes(QXmlStreamWriter& xml);
    // Tells, in saveMessages, that the write dissolved groups nested too deep.
    void NoteFlattenedGroups();

    // --- shape records (ShapeRecords.cpp) ---
    // Adds the reader's error with its line to the load warnings.
    void NoteReaderError(const QXmlStreamReader& xml);
    // Takes a shape the reader drops out of every reader table.
    void ForgetReadShape(Shape* shape);

private:
    Project& doc;
};
