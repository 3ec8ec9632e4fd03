#pragma once

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWizard>
#include <QWizardPage>

// What the Corvane calibration wizards build their pages from.

inline const QLatin1StringView kCorvaneOffsetKey("CalibrationZOffset");

// The device's stored focus offset; 0 when missing or not a number.
inline float CorvaneStoredOffset(const DeviceRecord* device)
{
    float value = 0.0f;
    if (device == nullptr || !device->GetSettingFloat(kCorvaneOffsetKey, value) || value != value)
        value = 0.0f;
    return value;
}

inline QFont CorvaneLargeFont()
{
    QFont font;
    font.setPointSize(13);
    return font;
}

inline QLabel* CorvanePicture(const char* name, const char* file, int width, int height, bool centred,
                              QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1StringView(name));
    label->setPixmap(QPixmap(QString::fromLatin1(file)));
    label->setScaledContents(true);
    label->setMaximumSize(width, height);
    if (centred)
        label->setAlignment(Qt::AlignCenter);
    return label;
}

inline QLabel* CorvaneText(const char* name, const QString& text, bool large, bool centred, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1StringView(name));
    label->setWordWrap(true);
    if (centred)
        label->setAlignment(Qt::AlignCenter);
    if (large)
        label->setFont(CorvaneLargeFont());
    return label;
}

// A page with an empty column layout, named for the tests.
inline QWizardPage* CorvanePage(const char* name, QWizardPage* page)
{
    page->setObjectName(QLatin1StringView(name));
    new QVBoxLayout(page);
    return page;
}

// The Corvane calibration wizards' first page: Next only while the current
// driver's connection is open, and the status line says so. The text is
// rewritten only when the state changes, so the coarse timer can call this
// freely.
inline void ShowCorvaneLinkState(QWizard* wizard, QLabel* status, const QString& detectedText,
                                 const QString& notDetectedText, bool& detected, bool& statusShown)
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
            status->setText(detectedText);
        }
    }
    else if (detected || !statusShown)
    {
        detected = false;
        status->setText(notDetectedText);
        if (next)
            next->setEnabled(false);
    }
    statusShown = true;
}
