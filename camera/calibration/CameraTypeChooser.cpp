#include "camera/calibration/CameraTypeChooser.h"

#include "ui_CameraTypeChooser.h"

CameraTypeChooser::CameraTypeChooser(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CameraTypeChooser>())
{
    ui->setupUi(this);
}

CameraTypeChooser::~CameraTypeChooser() = default;

void CameraTypeChooser::on_pbOverhead_clicked()
{
    m_choice = Choice_Overhead;
    accept();
}

void CameraTypeChooser::on_pbHeadMounted_clicked()
{
    m_choice = Choice_HeadMounted;
    accept();
}
