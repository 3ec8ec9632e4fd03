#pragma once

#include <QList>

class Project;
class QIODevice;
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

private:
    Project& doc;
};
