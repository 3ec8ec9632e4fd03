/*
 * Runs the parts of a focus calibration that do not depend on the model. A derived constructor
 * calls AddConnectPage first, adds its own pages, then calls FinishPages, which starts the timer
 * that feeds CheckConnection. The reading page reaches the model's boxes through EnterReadingPage
 * and LeaveReadingPage, which find the wizard by a cast and call its virtual hooks.
 */
#include "camera/tools/CorvaneCalibrateWizard.h"
#include "camera/tools/CorvaneWizardParts.h"

#include <QDoubleSpinBox>
#include <QTimerEvent>

DeviceRecord* CorvaneCalibrateWizard::EnterReadingPage(QWizard* pageWizard)
{
    auto* owner = qobject_cast<CorvaneCalibrateWizard*>(pageWizard);
    // The cast gives null for a wizard of another type; the page then holds a null device, and
    // LeaveReadingPage stores nothing.
    if (!owner)
        return nullptr;
    owner->ShowStoredOffset(CorvaneStoredOffset(owner->device));
    return owner->device;
}

bool CorvaneCalibrateWizard::LeaveReadingPage(QWizard* pageWizard, DeviceRecord* device)
{
    auto* owner = qobject_cast<CorvaneCalibrateWizard*>(pageWizard);
    if (owner && device)
        owner->StoreReading(device);
    // The page can be left even when there was no device to store into.
    return true;
}

CorvaneCalibrateWizard::CorvaneCalibrateWizard(QWidget* parent, const char* name) : QWizard(parent)
{
    setObjectName(QLatin1StringView(name));
    resize(1019, 599);
    setMinimumSize(542, 566);
}

// Must come before the other pages: the link watch acts only on page id 0, and addPage numbers
// from there.
void CorvaneCalibrateWizard::AddConnectPage(const QString& status)
{
    QWizardPage* page = CorvanePage("wizardPage1", new QWizardPage(this));
    page->layout()->addWidget(
        CorvanePicture("label", ":/res/corvane/Calibration_Lineart_01.png", 745, 366, true, page));
    lblConnectStatus = CorvaneText("lblConnectStatus", status, true, true, page);
    lblConnectStatus->setMinimumHeight(20);
    page->layout()->addWidget(lblConnectStatus);
    addPage(page);
}

void CorvaneCalibrateWizard::FinishPages()
{
    // QWizard draws the background pixmap set below only in MacStyle.
    setWizardStyle(QWizard::MacStyle);
    m_timer = startTimer(250, Qt::CoarseTimer);
    // Next stays off until the first tick; statusShown is still false then, so that tick sets the
    // button and the text whichever state it finds.
    if (QAbstractButton* next = button(QWizard::NextButton))
        next->setEnabled(false);
    setPixmap(QWizard::BackgroundPixmap, QPixmap(QStringLiteral(":/res/corvane/vellor_bulb_blur.png")));
}

QDoubleSpinBox* CorvaneCalibrateWizard::ReadingBox(const char* name, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1StringView(name));
    box->setDecimals(1);
    box->setRange(-10.0, 15.0);
    box->setSingleStep(1.0);
    box->setValue(0.0);
    box->setAlignment(Qt::AlignCenter);
    box->setFont(CorvaneLargeFont());
    return box;
}

void CorvaneCalibrateWizard::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer)
        CheckConnection();
    else
        QWizard::timerEvent(event);
}

void CorvaneCalibrateWizard::CheckConnection()
{
    ShowCorvaneLinkState(this, lblConnectStatus, DetectedText(), NotDetectedText(), detected, statusShown);
}
