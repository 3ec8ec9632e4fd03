/*
 * Drives a three-page wizard from the page id. Entering page 1 stores the devices present at that
 * moment in `before` and starts a timer that refills `after`; the first poll that shows a new
 * device moves on to page 2, where the two lists become the report text. The user can also press
 * Next without waiting for a poll. BuildReport sets driverPage, which decides whether the driver
 * button shows and what it opens.
 */
#include "dialogs/devicesetup/discovery/USBDeviceFinderWizard.h"

#include "dialogs/devicesetup/discovery/DiscoveredDevice.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimerEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <QWizardPage>

namespace
{
// Looks texts up under one fixed context, so the rule tables below can hold plain source strings
// that are translated only when the report is built.
QString T(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("USBDeviceFinderWizard", text, comment);
}

QLabel* AddLabel(QWidget* page, QVBoxLayout* layout, const char* name, const char* text)
{
    auto* label = new QLabel(page);
    label->setObjectName(QLatin1String(name));
    label->setText(T(text));
    layout->addWidget(label);
    return label;
}

// Vendor and product must both match: 0x1A86 stands in both tables, with product 0x7523 for a
// driver hint and 0x5512 for a controller text.
struct DriverRule
{
    quint16 vendor;
    quint16 product;
    const char* hint;
    const char* page;
};

// The makers' own driver pages.
const DriverRule kDriverRules[] = {
    {0x1D50, 0x6015, "The connected device uses Smoothieware firmware, but you appear to be missing a driver.",
     "http://smoothieware.org/windows-drivers"},
    {0x1A86, 0x7523, "The connected device uses a CH340 USB connection, but you appear to be missing a driver.",
     "https://www.wch-ic.com/downloads/CH341SER_EXE.html"},
    {0x0483, 0x5740, "The connected device uses an STM32 chip, but you appear to be missing a driver.",
     "https://www.st.com/en/development-tools/stsw-stm32102.html"},
    {0x0403, 0x6001, "The connected device uses an FTDI USB chip, but you appear to be missing a driver.",
     "https://ftdichip.com/drivers/vcp-drivers/"},
};

struct ControllerRule
{
    quint16 vendor;
    quint16 product;
    const char* text;
};

const ControllerRule kControllerRules[] = {
    {0x1A86, 0x5512, "The connected device is an M2 Nano controller, and is not supported by Kerfwerks."},
    {0x1FC9, 0x0083, "The connected device is a Trocen controller"},
    {0x1FC9, 0x0085, "The connected device is a Trocen controller"},
    {0x1FC9, 0x201E, "The connected device is a TopWisdom controller"},
    {0x9588, 0x9899, "The connected device is a BJJCZ controller"},
    {0x9588, 0x9990, "The connected device is a BJJCZ controller"},
};
} // namespace

// Page ids follow the order of the addPage calls, 0 to 2. The page slot and timerEvent test those
// numbers, so inserting a page means changing both.
USBDeviceFinderWizard::USBDeviceFinderWizard() : QWizard(nullptr)
{
    setObjectName(QStringLiteral("USBDeviceFinderWizard"));
    resize(683, 347);
    setWizardStyle(QWizard::ModernStyle);
    setWindowTitle(T("Wizard"));

    auto* first = new QWizardPage();
    first->setObjectName(QStringLiteral("pg1_Preface"));
    auto* layout = new QVBoxLayout(first);
    label = AddLabel(first, layout, "label", "Make sure your device is NOT connected to your computer.");
    label_2 = AddLabel(first, layout, "label_2", "Click Next when ready");
    addPage(first);

    auto* second = new QWizardPage();
    second->setObjectName(QStringLiteral("pg2_Connect"));
    layout = new QVBoxLayout(second);
    label_3 = AddLabel(second, layout, "label_3", "Plug in your device and make sure it is powered.");
    label_4 = AddLabel(second, layout, "label_4", "Click Next when ready");
    addPage(second);

    auto* third = new QWizardPage();
    third->setObjectName(QStringLiteral("pg3_Found"));
    layout = new QVBoxLayout(third);
    label_5 = AddLabel(third, layout, "label_5", "Here's what we found:");
    teText = new QTextEdit(third);
    teText->setObjectName(QStringLiteral("teText"));
    teText->setReadOnly(true);
    layout->addWidget(teText);
    pbOpenDriver = new QPushButton(T("Open Driver Page"), third);
    pbOpenDriver->setObjectName(QStringLiteral("pbOpenDriver"));
    layout->addWidget(pbOpenDriver);
    addPage(third);
    connect(pbOpenDriver, &QPushButton::clicked, this,
            [this]
            {
                if (!driverPage.isEmpty())
                    QDesktopServices::openUrl(QUrl(driverPage));
            });

    setPixmap(QWizard::BackgroundPixmap, QPixmap(QStringLiteral(":/res/icons/logo-blur.png")));
    setButtonText(QWizard::NextButton, T("Next", "go to the next page"));
    // Finds the page slot through the object name set at the top, so that name and the slot's name
    // must change together.
    QMetaObject::connectSlotsByName(this);
}

USBDeviceFinderWizard::~USBDeviceFinderWizard()
{
    StopTimer();
}

void USBDeviceFinderWizard::Fill(QList<UsbDeviceInfo>& list)
{
    UsbDeviceList::Enumerate(list, source.get());
}

void USBDeviceFinderWizard::StopTimer()
{
    // Zero means no timer, which lets this be called repeatedly and is what Polling() tests.
    if (m_timerId != 0)
    {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void USBDeviceFinderWizard::on_USBDeviceFinderWizard_currentIdChanged(int id)
{
    if (id == 0)
        StopTimer();
    else if (id == 1)
    {
        // The baseline is taken on entering this page, so a device plugged in earlier counts as
        // already present.
        Fill(before);
        if (m_timerId == 0)
            m_timerId = startTimer(DiscoveryTiming::Current().usbPoll, Qt::CoarseTimer);
    }
    else if (id == 2)
    {
        // Next pressed before the first poll leaves `after` empty, so the list is read here.
        if (after.isEmpty())
            Fill(after);
        StopTimer();
        // Has to run before the button line, because BuildReport is what fills driverPage.
        teText->setPlainText(BuildReport());
        pbOpenDriver->setVisible(!driverPage.isEmpty());
    }
}

void USBDeviceFinderWizard::timerEvent(QTimerEvent* event)
{
    // Timers other than the poll go to QWizard, and so does a poll tick that arrives after the
    // page has changed.
    if (event->timerId() != m_timerId || currentId() != 1)
    {
        QWizard::timerEvent(event);
        return;
    }
    Fill(after);
    UsbDeviceInfo found;
    // next() changes the page id to 2, and the page slot then stops the timer and reports from
    // this same `after`.
    if (FindNewDevice(before, after, found))
        next();
}

bool USBDeviceFinderWizard::FindNewDevice(const QList<UsbDeviceInfo>& before, const QList<UsbDeviceInfo>& after,
                                          UsbDeviceInfo& found)
{
    if (after.isEmpty() || after.size() == before.size())
        return false;
    bool any = false;
    for (const UsbDeviceInfo& entry : after)
    {
        if (!before.contains(entry))
        {
            // A later match overwrites an earlier one: with A, B before and A, B, C, D after, the
            // result is D.
            found = entry;
            any = true;
        }
    }
    return any;
}

QString USBDeviceFinderWizard::BuildReport()
{
    UsbDeviceInfo device;
    if (!FindNewDevice(before, after, device))
        return T("No new devices were discovered.") + QLatin1Char('\n') +
               T("Be sure that the USB connection is secure and try again.") + QLatin1Char('\n');
    // The ids are printed in decimal, unlike the hex of the tables: 0x1D50 reads 7504.
    QString report = T("Vendor Id:") + QLatin1Char(' ') + QString::number(device.vendorId) + QLatin1Char('\n');
    report += T("Product Id:") + QLatin1Char(' ') + QString::number(device.productId) + QLatin1Char('\n');
    // Driver hints are only looked up for a device without a serial port; one that has a port gets
    // the port's name instead.
    if (!device.portName.isEmpty())
        report += T("Serial port:") + QLatin1Char(' ') + QString::fromLatin1(device.portName) + QLatin1Char('\n');
    else
    {
        for (const DriverRule& rule : kDriverRules)
        {
            if (rule.vendor != device.vendorId || rule.product != device.productId)
                continue;
            driverPage = QLatin1String(rule.page);
            report += T(rule.hint) + QLatin1Char('\n');
            report += T("Click the button below to be taken to:") + QLatin1Char(' ') + driverPage + QLatin1Char('\n');
            break;
        }
    }
    // Runs with or without a port, so 0x1A86/0x5512 gets its text here although no driver rule
    // matches it.
    for (const ControllerRule& rule : kControllerRules)
    {
        if (rule.vendor == device.vendorId && rule.product == device.productId)
        {
            report += T(rule.text);
            break;
        }
    }
    return report;
}
