#include "camera/tools/Corvane3CalibrateWizard.h"
#include "camera/tools/CorvaneLinkWatch.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace
{
const QLatin1StringView kOffsetKey("CalibrationZOffset");

QFont Large()
{
    QFont font;
    font.setPointSize(13);
    return font;
}

QLabel* Picture(const char* name, const char* file, int width, int height, bool centred, QWidget* parent)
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

QLabel* Text(const char* name, const QString& text, bool large, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1StringView(name));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    if (large)
        label->setFont(Large());
    return label;
}

QWizardPage* Page(const char* name, QWizardPage* page)
{
    page->setObjectName(QLatin1StringView(name));
    new QVBoxLayout(page);
    return page;
}
} // namespace

void Corvane3EnterCalibratePage::initializePage()
{
    auto* owner = qobject_cast<Corvane3CalibrateWizard*>(wizard());
    device = owner ? owner->device : nullptr;
    if (owner == nullptr)
        return;
    float offset = 0.0f;
    if (!device || !device->GetSettingFloat(kOffsetKey, offset) || offset != offset)
        offset = 0.0f;
    owner->sbCalibrate->setValue(double(offset));
}

bool Corvane3EnterCalibratePage::validatePage()
{
    auto* owner = qobject_cast<Corvane3CalibrateWizard*>(wizard());
    if (owner && device)
        device->SetSettingFloat(kOffsetKey, float(owner->sbCalibrate->value()));
    return true;
}

Corvane3CalibrateWizard::Corvane3CalibrateWizard(QWidget* parent) : QWizard(parent)
{
    setObjectName(QStringLiteral("Corvane3CalibrateWizard"));
    setWindowTitle(tr("Corvane Pro Calibration"));
    resize(1019, 599);
    setMinimumSize(542, 566);

    QWizardPage* page = Page("wizardPage1", new QWizardPage(this));
    page->layout()->addWidget(Picture("label", ":/res/corvane/Calibration_Lineart_01.png", 745, 366, true, page));
    lblConnectStatus = Text("lblConnectStatus",
                            tr("<html><head/><body><p>Corvane Pro not detected. Ensure it is turned on and "
                               "connected via USB.</p></body></html>"),
                            true, page);
    lblConnectStatus->setMinimumHeight(20);
    page->layout()->addWidget(lblConnectStatus);
    addPage(page);

    page = Page("wizardPage2", new QWizardPage(this));
    page->layout()->addWidget(Picture("label_2", ":/res/corvane/CPro_FocusBed.jpg", 654, 365, true, page));
    page->layout()->addWidget(Text(
        "label_3", tr("Position a focus calibration card in the centre of the cutting tray and close the lid."), true,
        page));
    addPage(page);

    page = Page("wizardPage3", new QWizardPage(this));
    page->layout()->addWidget(Picture("label_4", ":/res/corvane/CPro_FunctionButton.jpg", 600, 365, false, page));
    page->layout()->addWidget(Text("label_5", tr("Press the function button to start the calibration"), true, page));
    addPage(page);

    page = Page("wizardPage4", new Corvane3EnterCalibratePage(this));
    page->layout()->addWidget(Picture("label_6", ":/res/corvane/CPro_FocusCard.jpg", 597, 365, false, page));
    page->layout()->addWidget(
        Text("label_7", tr("Select the number above the thinnest section of the horizontal line:"), true, page));
    auto* row = new QHBoxLayout;
    QLabel* caption = Text("label_9", tr("Thinnest point:"), false, page);
    row->addWidget(caption);
    sbCalibrate = new QDoubleSpinBox(page);
    sbCalibrate->setObjectName(QStringLiteral("sbCalibrate"));
    sbCalibrate->setDecimals(1);
    sbCalibrate->setRange(-10.0, 15.0);
    sbCalibrate->setSingleStep(1.0);
    sbCalibrate->setValue(0.0);
    sbCalibrate->setAlignment(Qt::AlignCenter);
    sbCalibrate->setFont(Large());
    row->addWidget(sbCalibrate);
    static_cast<QVBoxLayout*>(page->layout())->addLayout(row);
    addPage(page);

    connect(this, &QWizard::currentIdChanged, this, &Corvane3CalibrateWizard::on_Corvane3CalibrateWizard_currentIdChanged);
    setWizardStyle(QWizard::MacStyle);
    m_timer = startTimer(250, Qt::CoarseTimer);
    if (QAbstractButton* next = button(QWizard::NextButton))
        next->setEnabled(false);
    setPixmap(QWizard::BackgroundPixmap, QPixmap(QStringLiteral(":/res/corvane/vellor_bulb_blur.png")));
}

Corvane3CalibrateWizard::~Corvane3CalibrateWizard() = default;

void Corvane3CalibrateWizard::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer)
        CheckConnection();
    else
        QWizard::timerEvent(event);
}

void Corvane3CalibrateWizard::CheckConnection()
{
    ShowCorvaneLinkState(this, lblConnectStatus, detected, statusShown);
}

void Corvane3CalibrateWizard::on_Corvane3CalibrateWizard_currentIdChanged(int id)
{
    if (id != 2)
        return;
    if (Protocol* driver = GetCurrentProtocol())
        driver->SendGCode(QByteArrayLiteral("M23 /system/focuscheck.bin"), false);
}
