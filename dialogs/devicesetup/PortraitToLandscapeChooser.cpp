/*
 * Builds a dialog with three picture buttons and keeps the chosen turn in rotation. The
 * constructor creates the buttons with text; each show then draws the icons from the current
 * mirror flags and checks the button that matches rotation. Clicks reach the slots through their
 * object names and end in Choose, which updates the number and the buttons together. Cancel does
 * not restore rotation, so its value counts only after OK.
 */
#include "dialogs/devicesetup/PortraitToLandscapeChooser.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTransform>

namespace
{
// The object name matters beyond styling: connectSlotsByName finds the click slots through it.
QPushButton* Choice(QWidget* parent, const char* name, const QString& text, QSize minimum)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1StringView(name));
    button->setCheckable(true);
    button->setMinimumSize(minimum);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QLabel* Picture(QWidget* parent, const char* name, const QString& path)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1StringView(name));
    // Fits the picture into a 50 by 50 box without distortion: 100 by 50 becomes 50 by 25.
    label->setPixmap(QPixmap(path).scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    label->setAlignment(Qt::AlignCenter);
    return label;
}
} // namespace

PortraitToLandscapeChooser::PortraitToLandscapeChooser(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PortraitToLandscapeChooser"));
    setWindowTitle(tr("Choose Orientation"));
    resize(541, 234);
    auto* grid = new QGridLayout(this);
    auto* heading = new QLabel(tr("Choose the new orientation for your machine:"), this);
    heading->setObjectName(QStringLiteral("label_3"));
    grid->addWidget(heading, 0, 0, 1, 4);
    auto* spacer = new QLabel(this);
    spacer->setObjectName(QStringLiteral("label_spacer"));
    grid->addWidget(spacer, 1, 0);
    pbOrig = Choice(this, "pbOrig", tr("Original"), QSize(70, 130));
    // The upright button spans rows 1 to 3, so the turned choices and their arrows in row 2 sit
    // beside its middle.
    grid->addWidget(pbOrig, 1, 2, 3, 1);
    pbCCW = Choice(this, "pbCCW", tr("Counter-Clockwise 90"), QSize(130, 70));
    grid->addWidget(pbCCW, 2, 0);
    grid->addWidget(Picture(this, "label", QStringLiteral(":/res/icons/ccw-2-128.png")), 2, 1);
    grid->addWidget(Picture(this, "label_2", QStringLiteral(":/res/icons/cw-2-128.png")), 2, 3);
    pbCW = Choice(this, "pbCW", tr("Clockwise 90"), QSize(130, 70));
    grid->addWidget(pbCW, 2, 4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttons, 4, 1, 1, 4);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setTabOrder(pbOrig, pbCCW);
    setTabOrder(pbCCW, pbCW);
    // Connects slots named on_, object name, underscore, signal, such as on_pbCW_clicked. It
    // searches existing children, so it must come after the buttons are created and named.
    QMetaObject::connectSlotsByName(this);
}

void PortraitToLandscapeChooser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Mirroring comes before the rotation, so all three icons show the same corner of the device.
    // Flags changed while the dialog is open have no effect until the next show.
    const QImage image =
        QImage(QStringLiteral(":/res/graphics/PortraitOrientation.png")).mirrored(mirrorX, mirrorY);
    pbOrig->setIcon(QIcon(QPixmap::fromImage(image)));
    pbOrig->setIconSize(image.size());
    // A quarter turn swaps the sides: a 60 by 100 image needs a 100 by 60 icon.
    const QSize turned = image.size().transposed();
    pbCW->setIcon(QIcon(QPixmap::fromImage(image.transformed(QTransform().rotate(90)))));
    pbCW->setIconSize(turned);
    pbCCW->setIcon(QIcon(QPixmap::fromImage(image.transformed(QTransform().rotate(-90)))));
    pbCCW->setIconSize(turned);
    for (QPushButton* button : {pbOrig, pbCW, pbCCW})
    {
        // The text moves to the tooltip before it is cleared. On a second show it is already
        // empty, and this test keeps the tooltip from being wiped.
        if (!button->text().isEmpty())
            button->setToolTip(button->text());
        button->setText(QString());
    }
    pbCCW->setChecked(rotation == -1);
    pbCW->setChecked(rotation == 1);
    pbOrig->setChecked(rotation != -1 && rotation != 1);
}

// A click has already toggled the checkable button, so clicking the chosen one again would leave
// it unchecked. Setting all three states repairs that: 1 checks pbCW and clears the other two.
// setChecked emits no clicked signal, so the slots are not re-entered.
void PortraitToLandscapeChooser::Choose(int value)
{
    rotation = value;
    pbOrig->setChecked(value == 0);
    pbCW->setChecked(value == 1);
    pbCCW->setChecked(value == -1);
}

void PortraitToLandscapeChooser::on_pbOrig_clicked(bool)
{
    Choose(0);
}

void PortraitToLandscapeChooser::on_pbCW_clicked(bool)
{
    Choose(1);
}

void PortraitToLandscapeChooser::on_pbCCW_clicked(bool)
{
    Choose(-1);
}
