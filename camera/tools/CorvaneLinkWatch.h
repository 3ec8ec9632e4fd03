#pragma once

#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/Protocol.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QWizard>

// The Corvane calibration wizards' first page: Next only while the current
// driver's connection is open, and the status line says so. The text is
// rewritten only when the state changes, so the coarse timer can call this
// freely.
inline void ShowCorvaneLinkState(QWizard* wizard, QLabel* status, bool& detected, bool& statusShown)
{
    if (wizard->currentId() != 0)
        return;
    Protocol* driver = GetCurrentProtocol();
    Connection* link = driver ? driver->connection : nullptr;
    const bool present = link != nullptr && link->IsOpen();
    QAbstractButton* next = wizard->button(QWizard::NextButton);
    if (present)
    {
        if (!(detected && statusShown))
        {
            detected = true;
            if (next)
                next->setEnabled(true);
            status->setText(QCoreApplication::translate(
                "CorvaneCalibrateWizard", "Corvane detected. You are ready to start the calibration process."));
        }
    }
    else if (detected || !statusShown)
    {
        detected = false;
        status->setText(QCoreApplication::translate(
            "CorvaneCalibrateWizard", "Corvane not detected. Ensure it is turned on and connected via USB."));
        if (next)
            next->setEnabled(false);
    }
    statusShown = true;
}
