#include "CoreGui/laser/gcode/GCodeTemplateSet.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/gcode/GCodeFlavor.h"
#include "CoreGui/laser/gcode/GCodeNumber.h"

#include <QDebug>
#include <QSet>

namespace
{
// Flavours whose controllers take no unit commands.
bool SkipsUnitRestore(qint32 flavor)
{
    return flavor == GCodeFlavor_Uccnc;
}

const char* const kRestoreComments[] = {"", "Restore absolute mode", "Restore relative mode",
                                        "Restore metric mode", "Restore imperial mode"};

// Appends `text` with every "%1" replaced by `value`.
void AppendReplaced(QByteArray& out, const QByteArray& text, const QByteArray& value)
{
    qsizetype from = 0;
    for (qsizetype at = text.indexOf("%1"); at >= 0; at = text.indexOf("%1", from))
    {
        out.append(text.constData() + from, at - from);
        out.append(value);
        from = at + 2;
    }
    out.append(text.constData() + from, text.size() - from);
}
} // namespace

QByteArray GCodeTemplateSet::Number(double value, qint32 decimals) const
{
    QByteArray text;
    GCodeNumberFormatCustom(value, decimals, text, omitLeadingZero);
    return text;
}

QByteArray GCodeTemplateSet::VariableText(qint32 id, float value, const GCodeVarTable& vars) const
{
    if (id >= GCodeVar_FirstText)
    {
        const QString text = vars.texts.value(id - GCodeVar_FirstText);
        return text.isEmpty() ? Number(0.0, lengthDecimals) : text.toUtf8();
    }
    const Units& units = GetAppGlobals().units;
    switch (id)
    {
    case GCodeVar_Power:
        return Number(value, powerDecimals);
    case GCodeVar_Speed:
    {
        double perMinute = double(value) * 60.0;
        // Systems 4 and 5 show inches with metric speeds.
        perMinute =
            units.system == 4 || units.system == 5 ? perMinute / 25.4 : perMinute * units.lengthFactor;
        return Number(perMinute, lengthDecimals - 1);
    }
    case GCodeVar_Rotary:
        // The rotary axis keeps its own units (degrees) in either display.
        return Number(value, lengthDecimals);
    default:
        if (id >= GCodeVar_X && id <= GCodeVar_ZProbe)
            return Number(double(value) * units.lengthFactor, lengthDecimals);
        return Number(value, lengthDecimals);
    }
}

bool GCodeTemplateSet::ExpandBlock(const QString& name, QByteArray& out, GCodeVarTable& vars, bool force)
{
    const auto it = compiled.constFind(name);
    if (it == compiled.constEnd())
        return false;
    const GCodeTemplate* block = &it.value();
    if (block->entries.isEmpty())
    {
        const auto other = compiled.constFind(fallback.value(name));
        if (other != compiled.constEnd())
            block = &other.value();
    }
    return Expand(*block, out, vars, force);
}

bool GCodeTemplateSet::Expand(const GCodeTemplate& block, QByteArray& out, GCodeVarTable& vars, bool force)
{
    if (!block.ok)
    {
        if (DebugLogEnabled)
            qDebug().noquote() << "GCode block not compiled:" << block.error;
        return false;
    }
    QByteArray text;

    if (curImperial != wantImperial)
        RestoreMode(wantImperial ? GCodeMode_Imperial : GCodeMode_Metric, text, vars);
    if (curAbsolute != wantAbsolute)
        RestoreMode(wantAbsolute ? GCodeMode_Absolute : GCodeMode_Relative, text, vars);

    auto ignored = [&](qint32 id) { return relativePositions && id <= GCodeVar_ZProbe; };

    // Lines holding wildcard variables are left out when none of those
    // variables changed.
    QSet<qint32> dropped;
    if (!force)
    {
        QMap<qint32, QList<qint32>> wildcards;
        for (const GCodeTemplateEntry& e : block.entries)
            if (e.hasVariable && e.wildcard)
                wildcards[e.line].append(e.variableId);
        for (auto it = wildcards.constBegin(); it != wildcards.constEnd(); ++it)
        {
            bool changed = false;
            for (const qint32 id : it.value())
            {
                if (id >= GCodeVar_FirstText || id < 0 || id >= GCodeVar_SlotCount)
                {
                    changed = true;
                    break;
                }
                const GCodeVarSlot& s = vars.varSlots[id];
                const bool ignore = ignored(id);
                const float value = s.hasValue && !ignore ? s.value : 0.0f;
                if (s.hasOverride || (!ignore && s.hasValue && (!s.hasLast || value != s.last)))
                {
                    changed = true;
                    break;
                }
            }
            if (!changed)
                dropped.insert(it.key());
        }
    }

    const GCodeVarSlot& distance = vars.varSlots[GCodeVar_DistanceMode];
    for (const GCodeTemplateEntry& e : block.entries)
    {
        if (dropped.contains(e.line) || (e.isComment && suppressComments))
            continue;
        const bool ignore = ignored(e.variableId);

        if (e.isRestore)
        {
            QString word;
            if (e.restoreMode == GCodeMarker_Rel)
            {
                if (force || (distance.hasValue && distance.value != 0.0f))
                    word = QStringLiteral("G91");
            }
            else if (e.restoreMode == GCodeMarker_Abs)
            {
                if (force || !(distance.hasValue && distance.value == 1.0f))
                    word = QStringLiteral("G90");
            }
            else
                word = distance.hasValue && distance.value != 0.0f ? QStringLiteral("G90")
                                                                   : QStringLiteral("G91");
            if (!word.isEmpty())
                AppendReplaced(text, e.utf8, word.toLatin1());
            continue;
        }

        const bool numeric = e.hasVariable && e.variableId < GCodeVar_FirstText;
        const bool slotted = numeric && e.variableId >= 0 && e.variableId < GCodeVar_SlotCount;
        bool writeIt = true;
        bool hasValue = false;
        bool hasLast = false;
        bool armed = true;
        float value = 0.0f;
        float last = 0.0f;
        if (slotted)
        {
            GCodeVarSlot& s = vars.varSlots[e.variableId];
            value = s.hasValue && !ignore ? s.value : 0.0f;
            writeIt = force;
            if (s.hasOverride)
            {
                value = s.override;
                writeIt = true;
                s.override = 0.0f;
                s.hasOverride = false;
            }
            hasValue = s.hasValue;
            hasLast = s.hasLast;
            last = s.last;
            armed = s.armed;
        }

        const float motion = vars.Get(GCodeVar_MotionMode);
        const bool redundant = !vars.verbose && !force && vars.motionKnown &&
                               ((e.commandMode == GCodeMode_Rapid && motion == 0.0f) ||
                                (e.commandMode == GCodeMode_Cut && motion == 1.0f));
        if (redundant)
            writeIt = false;
        if (redundant || !writeIt)
        {
            if (!ignore && hasValue && (!e.optional || !hasLast || value != last))
                writeIt = true;
        }
        if (slotted && !armed)
        {
            vars.varSlots[e.variableId].armed = true;
            continue;
        }
        if (!writeIt)
            continue;

        if (e.commandMode == GCodeMode_Rapid || e.commandMode == GCodeMode_Cut)
        {
            vars.SetVar(GCodeVar_MotionMode, e.commandMode == GCodeMode_Cut ? 1.0f : 0.0f);
            vars.motionKnown = true;
        }
        if (!e.hasVariable)
            text.append(e.utf8);
        else
        {
            AppendReplaced(text, e.utf8, VariableText(e.variableId, value, vars));
            if (slotted)
                vars.SetLast(e.variableId, value);
        }
        switch (e.commandMode)
        {
        case GCodeMode_Absolute:
            curAbsolute = true;
            break;
        case GCodeMode_Relative:
            curAbsolute = false;
            break;
        case GCodeMode_Metric:
            curImperial = false;
            break;
        case GCodeMode_Imperial:
            curImperial = true;
            break;
        default:
            break;
        }
    }

    // GRBL's real-time commands take no line end.
    const bool realtime = (flavorId == GCodeFlavor_Grbl || flavorId == GCodeFlavor_GrblM3) &&
                          (text.startsWith('~') || text.startsWith('!'));
    if (!text.isEmpty() && !text.endsWith('\n') && !realtime)
        text.append('\n');
    out.append(text);
    return true;
}

bool GCodeTemplateSet::RestoreMode(qint32 mode, QByteArray& out, GCodeVarTable& vars)
{
    QByteArray text;
    switch (mode)
    {
    case GCodeMode_Absolute:
        curAbsolute = wantAbsolute = true;
        vars.SetVar(GCodeVar_DistanceMode, 1.0f);
        text = "G90";
        break;
    case GCodeMode_Relative:
        curAbsolute = wantAbsolute = false;
        vars.SetVar(GCodeVar_DistanceMode, 0.0f);
        text = "G91";
        break;
    case GCodeMode_Metric:
        if (SkipsUnitRestore(flavorId))
            return true;
        curImperial = wantImperial = false;
        lengthDecimals = 3;
        text = "G21";
        break;
    case GCodeMode_Imperial:
        if (SkipsUnitRestore(flavorId))
            return true;
        curImperial = wantImperial = true;
        lengthDecimals = 4;
        text = "G20";
        break;
    case GCodeMode_Rapid:
        vars.SetMotionRapid();
        text = "G0";
        break;
    case GCodeMode_Cut:
        vars.SetMotionCut();
        text = "G1";
        break;
    default:
        return false;
    }
    if (mode <= GCodeMode_Imperial)
        text.append(MakeComment(QString::fromLatin1(kRestoreComments[mode])));
    if (!text.endsWith('\n'))
        text.append(mode <= GCodeMode_Imperial ? '\n' : ' ');
    out.append(text);
    return true;
}
