#include "app/window/ControllerSlots.h"

#include <QDebug>
#include <QHash>
#include <QMetaMethod>
#include <QObject>

int ConnectControllerSlots(QObject* controller, QObject* root)
{
    if (!controller || !root)
        return 0;
    // Names are unique in the form; the first object of a name wins, as in Qt.
    QHash<QByteArray, QObject*> byName;
    const QList<QObject*> children = root->findChildren<QObject*>();
    for (QObject* child : children)
    {
        const QByteArray name = child->objectName().toLatin1();
        if (!name.isEmpty() && !byName.contains(name))
            byName.insert(name, child);
    }

    int made = 0;
    const QMetaObject* mo = controller->metaObject();
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
    {
        const QMetaMethod slot = mo->method(i);
        if (slot.methodType() != QMetaMethod::Slot)
            continue;
        const QByteArray signature = slot.methodSignature();
        if (!signature.startsWith("on_"))
            continue;
        // Object names may hold underscores: try each split from the right.
        const QByteArray name = slot.name();
        bool connected = false;
        for (qsizetype cut = name.lastIndexOf('_'); cut > 3 && !connected; cut = name.lastIndexOf('_', cut - 1))
        {
            QObject* sender = byName.value(name.mid(3, cut - 3));
            if (!sender)
                continue;
            const QByteArray signalName = name.mid(cut + 1);
            const QMetaObject* smo = sender->metaObject();
            for (int s = 0; s < smo->methodCount(); ++s)
            {
                const QMetaMethod signal = smo->method(s);
                if (signal.methodType() != QMetaMethod::Signal || signal.name() != signalName)
                    continue;
                if (!QMetaObject::checkConnectArgs(signal, slot))
                    continue;
                if (QObject::connect(sender, signal, controller, slot))
                {
                    ++made;
                    connected = true;
                }
                break;
            }
        }
        if (!connected)
            qDebug() << "ConnectControllerSlots: no signal for" << mo->className() << signature;
    }
    return made;
}
