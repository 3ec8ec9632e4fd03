#pragma once

// Value parsing shared by the DXF readers: a value that does not parse, or
// parses to an infinite or NaN number, counts as 0.

#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/foundation/NumberText.h"

#include <QByteArrayView>
#include <QString>

#include <cfloat>
#include <cmath>

namespace DxfValues
{
inline double ToDouble(QByteArrayView v)
{
    bool ok = false;
    const double d = NumberText::QtDouble(v, &ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

inline qint32 ToInt(QByteArrayView v)
{
    bool ok = false;
    const int i = v.toInt(&ok, 10);
    return ok ? i : 0;
}

inline QString ToText(QByteArrayView v)
{
    return QString::fromUtf8(v.data(), v.size());
}

// The float a shape keeps of a value; `held` turns false, and 0 comes back,
// when the value lies beyond `limit` (or is no number).
inline float Narrow(double v, bool& held, double limit = double(FLT_MAX))
{
    if (!(std::fabs(v) <= limit))
    {
        held = false;
        return 0.0f;
    }
    return float(v);
}

// A vertex that only begins or ends lines: the default handles.
inline PathVertex LineVertex(const Point2& p)
{
    const Point2 unit(1.0f, 0.0f);
    return PathVertex(p, unit, unit);
}
} // namespace DxfValues
