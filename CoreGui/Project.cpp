/*
 * Keeps the current project and one table of link records as process-wide state, and sets up and
 * tears down a Project.
 */
#include "CoreGui/Project.h"

#include "CoreGui/AppVersion.h"

namespace
{
Project* g_currentProject = nullptr;
QList<LinkRecordTable::Record> g_linkRecords;
} // namespace

Project* GetCurrentProject()
{
    return g_currentProject;
}

// Stores the pointer without taking ownership.
void SetCurrentProject(Project* project)
{
    g_currentProject = project;
}

void LinkRecordTable::Clear()
{
    g_linkRecords.clear();
}

void LinkRecordTable::Add(Shape* shape, qint32 linkId)
{
    g_linkRecords.append(Record{shape, nullptr, linkId});
}

// The first match wins. The pointer leads into the list, so a later Add or Clear can invalidate
// it.
LinkRecordTable::Record* LinkRecordTable::Find(qint32 linkId)
{
    for (Record& record : g_linkRecords)
        if (record.linkId == linkId)
            return &record;
    return nullptr;
}

const QList<LinkRecordTable::Record>& LinkRecordTable::Records()
{
    return g_linkRecords;
}

Project::Project() : appVersion(AppVersion::VersionText())
{
    uiPrefs.CopyFromPreferences();
}

Project::~Project()
{
    // Front to back; each shape leaves the list before it is deleted.
    shapes.Clear();
    if (g_currentProject == this)
        g_currentProject = nullptr;
}
