#pragma once

// Closes every bundle import dialog that opens while it lives, recording
// the bundle each was opened on, so a test can run the window's commands
// that start one.

#include "dialogs/bundle/BundleImportDialog.h"

#include <QApplication>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

struct BundleImportWatch
{
    QStringList paths;
    QList<bool> devicesOnly;
    QTimer timer;

    BundleImportWatch()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout,
                         [this]
                         {
                             for (QWidget* w : QApplication::topLevelWidgets())
                             {
                                 auto* dialog = qobject_cast<BundleImportDialog*>(w);
                                 if (!dialog || !dialog->isVisible() || dialog->property("kwWatched").toBool())
                                     continue;
                                 dialog->setProperty("kwWatched", true);
                                 paths.append(dialog->BundlePath());
                                 devicesOnly.append(dialog->DevicesOnly());
                                 dialog->reject();
                             }
                         });
        timer.start();
    }
};
