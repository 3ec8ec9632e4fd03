#pragma once

#include <QList>
#include <QString>

class Connection;

// One connection kind: its saved name, label, icon, type id and factory.
struct ConnectionKind
{
    using Factory = Connection* (*)(bool asynchronous);

    QString key;   // stored in device records; compared exactly
    QString label; // translated in the context "Connection"
    QString icon;  // resource path
    qint32 type = 0;
    Factory factory = nullptr; // null: creating the kind gives null
};

// The process-wide list of connection kinds, in registration order. Filled
// once on the GUI thread at start-up and only read afterwards.
namespace ConnectionRegistry
{
// Appends the eight kinds in their fixed order (after translations are
// loaded, so the labels are translated). Does not clear the list first.
void RegisterKinds();
// The first kind with that type id, or null.
const ConnectionKind* FindKind(qint32 type);
// A new connection of that type, owned by the caller; null when no kind
// has the id or its transport is not available. Only the serial kind looks
// at `asynchronous` (threaded rather than blocking transport).
Connection* CreateConnection(qint32 type, bool asynchronous);
const QList<ConnectionKind>& Kinds();
// Replaces the factory of the kind with that type id and answers the one it
// had (null also when no kind has the id, which changes nothing). Lets tests
// play a kind's transport.
ConnectionKind::Factory SetFactory(qint32 type, ConnectionKind::Factory factory);
} // namespace ConnectionRegistry
