#include "dialogs/jobrun/rotary/RotarySetupParts.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/VendorBranding.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>

QString RotaryTypePicture(bool chuck)
{
    const bool partner = IsVendorBrandingEnabled(QStringLiteral("Carvessa"));
    if (chuck)
        return partner ? QStringLiteral(":/res/graphics/ChuckRotary-Carva.png")
                       : QStringLiteral(":/res/graphics/ChuckRotary.png");
    return partner ? QStringLiteral(":/res/graphics/RollerRotary-Carva.png")
                   : QStringLiteral(":/res/graphics/RollerRotary.png");
}

QDoubleSpinBox* RotaryNumberBox(QWidget* parent, const char* name)
{
    auto* box = RotaryNamed<QDoubleSpinBox>(parent, name);
    box->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    return box;
}

float BoxMillimetres(const QDoubleSpinBox* box)
{
    return float(box->value()) / GetAppGlobals().units.lengthFactor;
}

void SetBoxMillimetres(QDoubleSpinBox* box, float mm)
{
    box->setValue(double(mm * GetAppGlobals().units.lengthFactor));
}

QString LengthSuffix()
{
    return QLatin1Char(' ') + GetAppGlobals().units.lengthAbbrev;
}

void ShowAxisUnits(QLabel* label, QDoubleSpinBox* steps, qint32 units, QWidget* dialog)
{
    const char* context = dialog ? dialog->metaObject()->className() : "RotarySetupDialog";
    steps->setEnabled(units != 1);
    switch (units)
    {
    case 0:
        label->setText(QCoreApplication::translate(context, "mm per rotation"));
        break;
    case 1:
        label->setText(QCoreApplication::translate(context, "degrees per rotation"));
        steps->setValue(360.0);
        break;
    case 2:
        label->setText(QCoreApplication::translate(context, "steps per rotation"));
        break;
    default:
        break;
    }
}

void ShowRotaryType(const RotaryTypeRows& rows, bool chuck, float objDiameter, QWidget* dialog)
{
    const char* context = dialog ? dialog->metaObject()->className() : "RotarySetupDialog";
    if (chuck)
    {
        rows.lblDiameter->setText(QCoreApplication::translate(context, "Object Diameter"));
        rows.lblRollerDisclaimer->hide();
        rows.lblDiameter_2->hide();
        rows.sbDiameter_2->hide();
        const QSignalBlocker quiet(rows.sbDiameter_2);
        SetBoxMillimetres(rows.sbDiameter_2, objDiameter);
    }
    else
    {
        rows.lblDiameter->setText(QCoreApplication::translate(context, "Roller Diameter"));
        rows.lblRollerDisclaimer->show();
        rows.lblDiameter_2->setText(QCoreApplication::translate(context, "Object Diameter"));
        rows.lblDiameter_2->show();
        rows.sbDiameter_2->show();
    }
    rows.lblRotaryImage->setPixmap(QPixmap(RotaryTypePicture(chuck)));
    if (dialog)
        dialog->update();
}

void RunRotaryCalculator(const RotaryTypeRows& rows, bool chuck, bool diameterDrives, float& diameter,
                         float& objDiameter)
{
    if (diameterDrives)
    {
        diameter = BoxMillimetres(rows.sbDiameter);
        if (chuck)
        {
            SetBoxMillimetres(rows.sbCircumference, RotaryPi * diameter);
        }
        else
        {
            objDiameter = BoxMillimetres(rows.sbDiameter_2);
            SetBoxMillimetres(rows.sbCircumference, RotaryPi * objDiameter);
        }
        return;
    }
    const float d = BoxMillimetres(rows.sbCircumference) / RotaryPi;
    if (chuck)
    {
        diameter = d;
        SetBoxMillimetres(rows.sbDiameter, d);
    }
    else
    {
        // The roller keeps its own diameter.
        diameter = BoxMillimetres(rows.sbDiameter);
        SetBoxMillimetres(rows.sbDiameter_2, d);
        objDiameter = d;
    }
}
