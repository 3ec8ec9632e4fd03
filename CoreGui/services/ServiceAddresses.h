#pragma once

#include <QString>

class QUrl;

// Where the program's few network contacts live. Built-in defaults, replaced
// for the run by whoever needs others (tests point them at a loopback
// server). GUI thread.
struct ServiceAddresses
{
    // The documentation site's start page: opened for unknown keys.
    QString docsHome;
    // Static-file host and path that serves the documentation index of each
    // version.
    QString docsIndexBase;
    // Host (with a port when not the default) of the release-file server: the
    // version document and the installers.
    QString releaseFileHost;
    // Host of the release server, which keeps the change logs.
    QString releaseHost;

    static ServiceAddresses Defaults();
};

const ServiceAddresses& GetServiceAddresses();
void SetServiceAddresses(const ServiceAddresses& addresses);

// An absolute http or https address (scheme in any letter case) with a host:
// the only kind handed to the browser or followed by a download. Anything
// else (file:, qrc:, data:, a program's own scheme) could start or read
// something local.
bool IsWebUrl(const QUrl& url);
