/*
 * Leads the user through burning a focus pattern and entering the reading from it. The constructor
 * builds the pages in order; reaching the page with id 4 sends the pattern program, adapted to the
 * support chosen earlier. The two reading boxes start from the stored offset, and their mean is
 * written to the device record when StoreReading runs. The offset held before the first store is
 * remembered, and done puts it back unless the wizard is accepted.
 */
#include "camera/tools/Corvane2CalibrateWizard.h"
#include "camera/tools/CorvaneWizardParts.h"

#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QTimerEvent>
#include <QVBoxLayout>

Corvane2CalibrateWizard::Corvane2CalibrateWizard(QWidget* parent)
    : CorvaneCalibrateWizard(parent, "Corvane2CalibrateWizard")
{
    setWindowTitle(tr("Corvane2 Calibration"));
    AddConnectPage(tr("<html><head/><body><p>Corvane 2 not detected. Ensure it is turned on and connected "
                      "via USB.</p></body></html>"));

    QWizardPage* page = CorvanePage("wizardPage2", new QWizardPage(this));
    page->layout()->addWidget(
        CorvanePicture("label_13", ":/res/corvane/Calibration_Lineart_02.png", 745, 365, false, page));
    QLabel* text = CorvaneText("label_14", tr("Remove the rubber aperture nozzle."), true, false, page);
    text->setAlignment(Qt::AlignCenter);
    text->setMinimumWidth(450);
    page->layout()->addWidget(text);
    addPage(page);

    page = CorvanePage("wizardPage3", new QWizardPage(this));
    page->layout()->addWidget(
        CorvanePicture("label_2", ":/res/corvane/Calibration_Lineart_03.png", 745, 365, true, page));
    auto* supportRow = new QGridLayout;
    supportRow->addWidget(
        CorvaneText("label_8", tr("Choose the type of support you are using:"), true, false, page), 0, 0);
    cbSupportHeight = new QComboBox(page);
    cbSupportHeight->setObjectName(QStringLiteral("cbSupportHeight"));
    // The order of the entries matters: index 1 is taken as the metal tray when the program is
    // sent.
    cbSupportHeight->addItem(tr("Silicone Mats (10mm)"));
    cbSupportHeight->addItem(tr("Metal Cutting Tray (26mm)"));
    cbSupportHeight->setCurrentIndex(0);
    supportRow->addWidget(cbSupportHeight, 1, 0);
    supportRow->addWidget(
        CorvaneText("label_3", tr("Position a FOCUS calibration card in the center of your workspace."), true,
                    false, page),
        0, 1);
    // addLayout belongs to the box layout and not to QLayout, hence the cast. It is unchecked and
    // relies on CorvanePage giving the page a QVBoxLayout. The page's layout takes over the grid,
    // which was created without a parent.
    static_cast<QVBoxLayout*>(page->layout())->addLayout(supportRow);
    addPage(page);

    page = CorvanePage("wizardPage4", new QWizardPage(this));
    page->layout()->addWidget(
        CorvanePicture("label_4", ":/res/corvane/Calibration_Lineart_04.png", 745, 365, false, page));
    text = CorvaneText("label_5",
                       tr("Close the lid and press the laser 'Enable' button on the right corner.") +
                           QLatin1Char('\n') + tr("It will light up RED when enabled."),
                       true, false, page);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    page->layout()->addWidget(text);
    addPage(page);

    // addPage hands out ascending ids, so with the connect page as 0 this page gets id 4, the one
    // the page-change slot tests for. A page inserted before it would shift that number.
    page = CorvanePage("wizardPage5", new CorvaneEnterCalibratePage(this));
    page->layout()->addWidget(
        CorvanePicture("label_6", ":/res/corvane/Calibration_Lineart_05.png", 745, 365, false, page));
    page->layout()->addWidget(CorvaneText(
        "label_7",
        tr("Choose the numbers that correspond with the thinnest lines and enter their values below:"), true,
        false, page));
    auto* entries = new QGridLayout;
    entries->addWidget(CorvaneText("label_9", tr("Thinnest vertical line"), false, false, page), 0, 0);
    sbCalibrateVertical = ReadingBox("sbCalibrateVertical", page);
    entries->addWidget(sbCalibrateVertical, 1, 0);
    entries->addWidget(CorvaneText("label_12", tr("Thinnest horizontal line"), false, false, page), 0, 1);
    sbCalibrateHorizontal = ReadingBox("sbCalibrateHorizontal", page);
    entries->addWidget(sbCalibrateHorizontal, 1, 1);
    static_cast<QVBoxLayout*>(page->layout())->addLayout(entries);
    lblComputedCalibration =
        CorvaneText("lblComputedCalibration", tr("Computed calibration value:"), false, false, page);
    page->layout()->addWidget(lblComputedCalibration);
    addPage(page);

    page = CorvanePage("wizardPage6", new QWizardPage(this));
    page->layout()->addWidget(
        CorvanePicture("label_10", ":/res/corvane/Calibration_Lineart_06.png", 745, 365, false, page));
    text = CorvaneText("label_11", tr("Re-attach the aperture nozzle."), true, false, page);
    text->setAlignment(Qt::AlignCenter);
    page->layout()->addWidget(text);
    addPage(page);

    // Connected after both reading boxes and the label exist, since ShowComputed uses all three.
    connect(this, &QWizard::currentIdChanged, this,
            &Corvane2CalibrateWizard::on_Corvane2CalibrateWizard_currentIdChanged);
    connect(sbCalibrateVertical, &QDoubleSpinBox::valueChanged, this,
            &Corvane2CalibrateWizard::on_sbCalibrateVertical_valueChanged);
    connect(sbCalibrateHorizontal, &QDoubleSpinBox::valueChanged, this,
            &Corvane2CalibrateWizard::on_sbCalibrateHorizontal_valueChanged);
    FinishPages();
}

Corvane2CalibrateWizard::~Corvane2CalibrateWizard() = default;

QString Corvane2CalibrateWizard::DetectedText() const
{
    return tr("Corvane detected. You are ready to start the calibration process.");
}

QString Corvane2CalibrateWizard::NotDetectedText() const
{
    return tr("Corvane not detected. Ensure it is turned on and connected via USB.");
}

// With the same number in both boxes the mean equals that number, so leaving the page without an
// edit does not shift the offset, apart from rounding in the boxes.
void Corvane2CalibrateWizard::ShowStoredOffset(float offset)
{
    sbCalibrateVertical->setValue(double(offset));
    sbCalibrateHorizontal->setValue(double(offset));
}

// Stores the mean of the two readings: 2 and 3 give 2.5. The old offset has to be noted before the
// record is overwritten, or a cancel would restore the new value.
void Corvane2CalibrateWizard::StoreReading(DeviceRecord* record)
{
    const float value = (float(sbCalibrateVertical->value()) + float(sbCalibrateHorizontal->value())) * 0.5f;
    NoteStoredOffset(CorvaneStoredOffset(record));
    record->SetSettingFloat(kCorvaneOffsetKey, value);
}

// Copies the program byte by byte and adds 16, the height difference between the 26 mm tray and
// the 10 mm mats, to the whole number after each Z. "G1 Z12 F600" becomes "G1 Z28 F600", while Z50
// stays. Only the digits directly after the letter are changed, so Z12.5 becomes Z28.5.
QByteArray Corvane2CalibrateWizard::SupportProgram(const QByteArray& program, bool metalTray)
{
    if (!metalTray)
        return program;
    QByteArray out;
    // Leaves room for numbers that gain a digit, such as Z9 turning into Z25. It is only a hint;
    // the array still grows if that is too little.
    out.reserve(program.size() + program.size() / 8);
    qsizetype i = 0;
    while (i < program.size())
    {
        const char c = program.at(i++);
        out.append(c);
        if (c != 'Z')
            continue;
        const qsizetype start = i;
        while (i < program.size() && program.at(i) >= '0' && program.at(i) <= '9')
            ++i;
        // No digit follows, as in "Z-3" or a Z at the very end: the letter is already copied, and
        // the loop carries on with the next byte unchanged.
        if (i == start)
            continue;
        bool ok = false;
        // ok is false when the digits do not fit into 64 bits; they are then copied as they stand.
        const qlonglong n = program.mid(start, i - start).toLongLong(&ok);
        // The final lift to Z50 is the same for both supports.
        if (!ok || n == 50)
            out.append(program.mid(start, i - start));
        else
            out.append(QByteArray::number(n + 16));
    }
    return out;
}

// Sends the pattern when the reading page comes up, so the user can read the card while that page
// is open. If the resource cannot be opened or there are no hooks, nothing is sent and the page
// still shows.
void Corvane2CalibrateWizard::on_Corvane2CalibrateWizard_currentIdChanged(int id)
{
    if (id != 4)
        return;
    QFile file(QStringLiteral(":/res/corvane/corvane2-calibration.gc"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray program = SupportProgram(file.readAll(), cbSupportHeight->currentIndex() == 1);
    if (JobRoadHooks* hooks = GetJobRoadHooks())
        hooks->SendRawCommand(program, true, false, false);
}

// Uses the same formula as StoreReading; the two have to change together, or the label would
// announce a value other than the stored one.
void Corvane2CalibrateWizard::ShowComputed()
{
    const float value = (float(sbCalibrateVertical->value()) + float(sbCalibrateHorizontal->value())) * 0.5f;
    // Fixed notation: one significant digit would show another number than
    // the one stored (2.5 as "2", -10 as "-1e+01").
    lblComputedCalibration->setText(tr("Computed calibration value: %1 mm").arg(double(value), 0, 'f', 1));
}

void Corvane2CalibrateWizard::on_sbCalibrateVertical_valueChanged(double)
{
    ShowComputed();
}

void Corvane2CalibrateWizard::on_sbCalibrateHorizontal_valueChanged(double)
{
    ShowComputed();
}

// Only the first call counts. The reading page can be left more than once, and by then the record
// holds the wizard's own value: with 1.0 at the start, then 2.5 and 3.0 stored, a cancel must
// still return to 1.0.
void Corvane2CalibrateWizard::NoteStoredOffset(float previous)
{
    if (!m_offsetStored)
        m_previousOffset = previous;
    m_offsetStored = true;
}

// QDialog brings both accepting and rejecting through done, so this one place covers every result.
// The record is restored before the base class closes the wizard.
void Corvane2CalibrateWizard::done(int result)
{
    // Cancelled after the offset was stored: nothing reaches the device, so
    // the record keeps what the device holds.
    if (result != QDialog::Accepted && m_offsetStored && device)
    {
        device->SetSettingFloat(kCorvaneOffsetKey, m_previousOffset);
        // Cleared so that a second call does not write the old offset again.
        m_offsetStored = false;
    }
    QWizard::done(result);
}
