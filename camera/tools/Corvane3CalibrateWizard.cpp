/*
 * Builds the four Corvane Pro calibration pages and supplies the hooks that the shared base class
 * calls. The constructor adds the link page first, then the card, button and reading pages, so
 * their ids run 0 to 3, and calls FinishPages once they are all in. Reaching page 2 sends the
 * device a command, and the reading page goes through the base's static helpers back to
 * ShowStoredOffset and StoreReading here.
 */
#include "camera/tools/Corvane3CalibrateWizard.h"
#include "camera/tools/CorvaneWizardParts.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimerEvent>
#include <QVBoxLayout>

Corvane3CalibrateWizard::Corvane3CalibrateWizard(QWidget* parent)
    : CorvaneCalibrateWizard(parent, "Corvane3CalibrateWizard")
{
    setWindowTitle(tr("Corvane Pro Calibration"));
    AddConnectPage(tr("<html><head/><body><p>Corvane Pro not detected. Ensure it is turned on and "
                      "connected via USB.</p></body></html>"));

    QWizardPage* page = CorvanePage("wizardPage2", new QWizardPage(this));
    page->layout()->addWidget(
        CorvanePicture("label_2", ":/res/corvane/CPro_FocusBed.jpg", 654, 365, true, page));
    page->layout()->addWidget(CorvaneText(
        "label_3",
        tr("Position a focus calibration card in the centre of the cutting tray and close the lid."), true,
        true, page));
    addPage(page);

    page = CorvanePage("wizardPage3", new QWizardPage(this));
    page->layout()->addWidget(
        CorvanePicture("label_4", ":/res/corvane/CPro_FunctionButton.jpg", 600, 365, false, page));
    page->layout()->addWidget(
        CorvaneText("label_5", tr("Press the function button to start the calibration"), true, true, page));
    addPage(page);

    // This page type, unlike the plain ones before it, loads the stored offset on entry and saves
    // the reading when Finish validates it.
    page = CorvanePage("wizardPage4", new Corvane3EnterCalibratePage(this));
    page->layout()->addWidget(
        CorvanePicture("label_6", ":/res/corvane/CPro_FocusCard.jpg", 597, 365, false, page));
    page->layout()->addWidget(
        CorvaneText("label_7", tr("Select the number above the thinnest section of the horizontal line:"),
                    true, true, page));
    auto* row = new QHBoxLayout;
    QLabel* caption = CorvaneText("label_9", tr("Thinnest point:"), false, true, page);
    row->addWidget(caption);
    sbCalibrate = ReadingBox("sbCalibrate", page);
    row->addWidget(sbCalibrate);
    // The cast holds because CorvanePage gave the page a QVBoxLayout; QLayout itself has no
    // addLayout.
    static_cast<QVBoxLayout*>(page->layout())->addLayout(row);
    addPage(page);

    connect(this, &QWizard::currentIdChanged, this,
            &Corvane3CalibrateWizard::on_Corvane3CalibrateWizard_currentIdChanged);
    FinishPages();
}

Corvane3CalibrateWizard::~Corvane3CalibrateWizard() = default;

QString Corvane3CalibrateWizard::DetectedText() const
{
    return tr("Corvane detected. You are ready to start the calibration process.");
}

QString Corvane3CalibrateWizard::NotDetectedText() const
{
    return tr("Corvane not detected. Ensure it is turned on and connected via USB.");
}

// The box rounds to one decimal and clamps to its range, so a stored 2.34 shows as 2.3 and 17 as
// 15.0. StoreReading later writes the shown value.
void Corvane3CalibrateWizard::ShowStoredOffset(float offset)
{
    sbCalibrate->setValue(double(offset));
}

void Corvane3CalibrateWizard::StoreReading(DeviceRecord* record)
{
    record->SetSettingFloat(kCorvaneOffsetKey, float(sbCalibrate->value()));
}

void Corvane3CalibrateWizard::on_Corvane3CalibrateWizard_currentIdChanged(int id)
{
    // Ids follow the addPage order, so 2 is the function button page. Coming Back to it from the
    // reading page sends the command again.
    if (id != 2)
        return;
    if (Protocol* driver = GetCurrentProtocol())
        driver->SendGCode(QByteArrayLiteral("M23 /system/focuscheck.bin"), false);
}
