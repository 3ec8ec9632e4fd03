#include "dialogs/jobrun/framing/FrameContinuous.h"

#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/Protocol.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QTimerEvent>

#include <cmath>

Q_LOGGING_CATEGORY(lcFramingPosition, "kerfwerks.framing.position", QtInfoMsg)

namespace
{
// The head has come to rest when it moved less than this between ticks.
constexpr float RestDistanceMm = 0.1f;

QString Tr(const char* text)
{
    return QCoreApplication::translate("FrameContinuous", text);
}
} // namespace

struct FrameContinuousForm
{
    QLabel* label_2 = nullptr;
    QLabel* label = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* d)
    {
        d->setObjectName(QStringLiteral("FrameContinuous"));
        d->resize(337, 106);
        auto* grid = new QGridLayout(d);
        grid->setObjectName(QStringLiteral("gridLayout"));
        label_2 = new QLabel(d);
        label_2->setObjectName(QStringLiteral("label_2"));
        label_2->setAlignment(Qt::AlignCenter);
        grid->addWidget(label_2, 0, 0);
        label = new QLabel(d);
        label->setObjectName(QStringLiteral("label"));
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, 1, 0);
        buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, d);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        grid->addWidget(buttonBox, 2, 0);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, d, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, d, &QDialog::reject);
        d->setWindowTitle(Tr("Framing"));
        label_2->setText(Tr("Framing"));
        label->setText(Tr("Press OK When Finished"));
        QMetaObject::connectSlotsByName(d);
    }
};

FrameContinuous::FrameContinuous(QWidget* parent)
    : QDialog(parent), form(std::make_unique<FrameContinuousForm>())
{
    form->setupUi(this);
    frameTimer = startTimer(0, Qt::CoarseTimer);
}

FrameContinuous::~FrameContinuous()
{
    if (frameTimer != 0)
        killTimer(frameTimer);
    frameTimer = 0;
}

void FrameContinuous::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != frameTimer)
    {
        QDialog::timerEvent(event);
        return;
    }
    if (!driver || !driver->IsReady())
    {
        // The machine went away: nothing more to frame. A timer stays off
        // once the dialog has been told to close.
        killTimer(frameTimer);
        frameTimer = 0;
        reject();
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    if (!driver->GetPositionXY(x, y))
        return;
    qCDebug(lcFramingPosition) << "Position:" << x << y;
    const Point2 position(x, y);
    if (hasLast && std::hypot(position.x - last.x, position.y - last.y) < RestDistanceMm)
    {
        // At rest: the previous pass is over (a busy driver refuses a frame
        // sent too early, which changes nothing).
        static const JobOptions defaults;
        driver->Frame(outline, options ? *options : defaults, speed, power, fire, false);
        ++frames;
    }
    last = position;
    hasLast = true;
}
