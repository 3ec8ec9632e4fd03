/*
 * Builds and replays the step that changes one parameter of a layer setting. Each constructor
 * stores its new value, as text or in the slot member of its type, and hands over to Init, which
 * reads the old value through the getter of the same type and then applies the new one. Undo and
 * Redo both go through Apply, which picks the typed writer from the parameter id. The writers
 * change the setting first and send events afterwards, so listeners read the new state.
 */
#include "CoreGui/undo/UndoCutSetting.h"

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/CutSetting.h"

#include <QDebug>

UndoChangeCutSetting::UndoChangeCutSetting(CutSetting* setting, int param, const QString& value, int subLayer)
    : m_setting(setting), m_param(param), m_newText(value), m_subLayer(subLayer)
{
    // The text already sits in m_newText from the initialiser list; the numeric slots stay unused
    // for this type.
    Init(CutParamGroup::String);
}

UndoChangeCutSetting::UndoChangeCutSetting(CutSetting* setting, int param, qint32 value, int subLayer)
    : m_setting(setting), m_param(param), m_subLayer(subLayer)
{
    m_new.i = value;
    Init(CutParamGroup::Int);
}

UndoChangeCutSetting::UndoChangeCutSetting(CutSetting* setting, int param, float value, int subLayer)
    : m_setting(setting), m_param(param), m_subLayer(subLayer)
{
    m_new.f = value;
    Init(CutParamGroup::Float);
}

UndoChangeCutSetting::UndoChangeCutSetting(CutSetting* setting, int param, bool value, int subLayer)
    : m_setting(setting), m_param(param), m_subLayer(subLayer)
{
    m_new.b = value;
    Init(CutParamGroup::Bool);
}

UndoChangeCutSetting::~UndoChangeCutSetting() = default;

void UndoChangeCutSetting::Init(CutParamGroup given)
{
    // The index is corrected before the old value is read, so that the recorded value and the
    // later writes refer to the same sub-layer.
    if (m_setting)
        CheckSubLayer();

    bool captured = false;
    const char* kindName = "";
    if (m_setting)
    {
        // The type of the last argument selects the getter overload, and its result tells whether
        // an old value was obtained. The numeric cases fill the slot member that Apply later reads
        // back.
        switch (given)
        {
        case CutParamGroup::String:
            kindName = "string";
            captured = GetCutSettingParam(*m_setting, m_param, m_subLayer, m_oldText);
            break;
        case CutParamGroup::Int:
            kindName = "int";
            captured = GetCutSettingParam(*m_setting, m_param, m_subLayer, m_old.i);
            break;
        case CutParamGroup::Float:
            kindName = "float";
            captured = GetCutSettingParam(*m_setting, m_param, m_subLayer, m_old.f);
            break;
        case CutParamGroup::Bool:
            kindName = "bool";
            captured = GetCutSettingParam(*m_setting, m_param, m_subLayer, m_old.b);
            break;
        case CutParamGroup::None:
            break;
        }
    }

    if (!captured)
    {
        // Without an old value undo has nothing to restore, so the step
        // stays inert rather than writing a value of another type.
        if (m_setting)
            qDebug().noquote()
                << QStringLiteral("UndoCutSetting constructor invalid %1 of type").arg(kindName) << m_param;
        return;
    }
    // Must be set before the call below, because Redo returns at once while the step is not valid.
    m_valid = true;
    Redo();
}

void UndoChangeCutSetting::CheckSubLayer()
{
    // With 3 sub-layers the indices 0 to 2 pass. An index of 5 is logged with "max is 2" and
    // becomes 0, and the step keeps that 0 from then on.
    const int count = m_setting->SubLayerCount();
    if (m_subLayer >= 0 && m_subLayer < count)
        return;
    qDebug().noquote()
        << QStringLiteral("Sub layer %1 specified, but max is %2").arg(m_subLayer).arg(count - 1);
    m_subLayer = 0;
}

QString UndoChangeCutSetting::GetName() const
{
    return CutSettingParamStepName(m_param, m_newText);
}

void UndoChangeCutSetting::Undo()
{
    if (m_valid)
        Apply(m_old, m_oldText);
}

void UndoChangeCutSetting::Redo()
{
    if (!m_valid)
        return;
    // The setting may have lost sub-layers since the step was made.
    CheckSubLayer();
    Apply(m_new, m_newText);
}

void UndoChangeCutSetting::Apply(const Slot& value, const QString& text)
{
    // The slot does not record which member was written. The parameter's group decides that here,
    // so it has to agree with the type the step was built with.
    switch (CutSettingParamGroup(m_param))
    {
    case CutParamGroup::String:
        ApplyString(text);
        break;
    case CutParamGroup::Int:
        ApplyInt(value.i);
        break;
    case CutParamGroup::Float:
        ApplyFloat(value.f);
        break;
    case CutParamGroup::Bool:
        ApplyBool(value.b);
        break;
    case CutParamGroup::None:
        break;
    }
}

void UndoChangeCutSetting::ApplyString(const QString& value)
{
    SetCutSettingParam(*m_setting, m_param, m_subLayer, value);
    LaserEvent::Send(LaserEvent_ShapesChanged);
    LaserEvent_Arg::Send(LaserEvent_SelectCutSetting, m_setting);
    // Sent for text parameters only; the three numeric writers leave the layer list event out.
    LaserEvent::Send(LaserEvent_LayersChanged);
}

void UndoChangeCutSetting::ApplyInt(qint32 value)
{
    SetCutSettingParam(*m_setting, m_param, m_subLayer, value);
    LaserEvent::Send(LaserEvent_ShapesChanged);
    LaserEvent_Arg::Send(LaserEvent_SelectCutSetting, m_setting);
}

void UndoChangeCutSetting::ApplyFloat(float value)
{
    SetCutSettingParam(*m_setting, m_param, m_subLayer, value);
    LaserEvent::Send(LaserEvent_ShapesChanged);
    LaserEvent_Arg::Send(LaserEvent_SelectCutSetting, m_setting);
}

void UndoChangeCutSetting::ApplyBool(bool value)
{
    SetCutSettingParam(*m_setting, m_param, m_subLayer, value);
    LaserEvent::Send(LaserEvent_ShapesChanged);
    LaserEvent_Arg::Send(LaserEvent_SelectCutSetting, m_setting);
}
