#pragma once

#include "CoreGui/settings/CutSettingParam.h"
#include "CoreGui/undo/UndoNode.h"

#include <QString>
#include <QtGlobal>

class CutSetting;

// Changes one parameter (CutSettingParam) of one layer setting; a sub-layer
// parameter in the given sub-layer. The constructor records the old value
// and applies the new one; the caller pushes the step. Never merges.
//
// A constructor whose value type does not match the id's group logs it and
// builds a step that changes nothing and sends nothing.
class UndoChangeCutSetting : public UndoNode
{
public:
    UndoChangeCutSetting(CutSetting* setting, int param, const QString& value, int subLayer);
    UndoChangeCutSetting(CutSetting* setting, int param, qint32 value, int subLayer);
    UndoChangeCutSetting(CutSetting* setting, int param, float value, int subLayer);
    UndoChangeCutSetting(CutSetting* setting, int param, bool value, int subLayer);
    // A text literal would otherwise pick the bool constructor.
    UndoChangeCutSetting(CutSetting* setting, int param, const char* value, int subLayer)
        : UndoChangeCutSetting(setting, param, QString::fromUtf8(value), subLayer)
    {
    }
    ~UndoChangeCutSetting() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override;

    int SubLayer() const { return m_subLayer; }
    // False for a step built with a value of the wrong type.
    bool IsValid() const { return m_valid; }

private:
    // One 32-bit value of the id's group.
    union Slot
    {
        qint32 i;
        float f;
        bool b;
    };

    // `given` is the group of the constructor's value type.
    void Init(CutParamGroup given);
    void CheckSubLayer();
    void Apply(const Slot& value, const QString& text);
    void ApplyString(const QString& value);
    void ApplyInt(qint32 value);
    void ApplyFloat(float value);
    void ApplyBool(bool value);

    CutSetting* m_setting;
    qint32 m_param;
    Slot m_old{0};
    Slot m_new{0};
    QString m_oldText;
    QString m_newText;
    qint32 m_subLayer;
    bool m_valid = false;
};
