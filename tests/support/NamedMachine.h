#pragma once

// A fake driver plays the machine its name names: it answers the machine's
// own questions (partner model, job queue, high/low air, ...) as the real
// driver of that name does, so that a test sets only the name.

#include "CoreGui/laser/Protocol.h"

#include <QString>

template <class Base> class PlaysNamedMachine : public Base
{
public:
    using Base::Base;

    PartnerMachine GetPartnerMachine() override
    {
        const QString name = this->GetName();
        if (name == QLatin1String("Corvane 1 A3") || name == QLatin1String("Corvane 1 A4"))
            return PartnerMachine::Corvane1;
        if (name == QLatin1String("Corvane 2 / Core"))
            return PartnerMachine::Corvane2;
        if (name == QLatin1String("Corvane Pro"))
            return PartnerMachine::CorvanePro;
        if (name == QLatin1String("iLaser"))
            return PartnerMachine::ILaser;
        return PartnerMachine::None;
    }
    bool QueuesJobsInStorage() override { return Named("Corvane Pro"); }
    bool HasHighPowerMode() override { return Named("Corvane Pro"); }
    // Ruida models 6 and 7 switch the air; model 14 is the cloud controller.
    bool SupportsHighLowAir() override
    {
        return Named("Ruida") && (this->GetControllerModel() == 6 || this->GetControllerModel() == 7);
    }
    bool WarnsOnZeroMaterialThickness() override { return Named("Ruida") && this->GetControllerModel() == 14; }
    bool StateQueriesNeedLink() override { return Named("Ruida"); }
    bool RotaryChangeNeedsReset() override { return Named("Ruida"); }
    bool SupportsOriginModeQuery() override { return Named("Trocen-AWC"); }
    bool SupportsMachineSignature() override { return Named("TopWisdom"); }
    bool SupportHeightIsFocusHeight() override { return Named("SnapMaker"); }
    bool SupportsMachineInfo() override { return Named("iLaser"); }
    bool KeepsCameraCalibration() override
    {
        return IsCorvaneNet(GetPartnerMachine()) || GetPartnerMachine() == PartnerMachine::ILaser;
    }

private:
    bool Named(const char* name) { return this->GetName() == QLatin1String(name); }
};
