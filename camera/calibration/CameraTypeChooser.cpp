/*
 * Fills the camera type dialog and records which of its two buttons was pressed; each slot stores
 * the choice before it accepts the dialog, so the caller finds it set once the dialog has closed.
 */
#include "camera/calibration/CameraTypeChooser.h"

#include "CoreGui/foundation/BuiltInResources.h"

#include "ui_CameraTypeChooser.h"

#include <QIcon>

CameraTypeChooser::CameraTypeChooser(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CameraTypeChooser>())
{
    // Comes first because the icons below are loaded from resource paths.
    RegisterBuiltInResources();
    ui->setupUi(this);
    ui->pbOverhead->setIcon(QIcon(QStringLiteral(":/res/graphics/Cam-OverheadMount.png")));
    ui->pbHeadMounted->setIcon(QIcon(QStringLiteral(":/res/graphics/Cam-HeadMount.png")));
}

CameraTypeChooser::~CameraTypeChooser() = default;

void CameraTypeChooser::on_pbOverhead_clicked()
{
    choice = Choice_Overhead;
    accept();
}

void CameraTypeChooser::on_pbHeadMounted_clicked()
{
    choice = Choice_HeadMounted;
    accept();
}
