/*
 * Collects three head positions through TakePoint, each with a valid flag, and works out the
 * circle through them in ComputeCenter. The buttons read from `pLaserComm`, report errors and turn
 * the pages; the SetTarget slots take a driver from the caller and only store the point. The flags
 * in `m_points` choose the page, while `m_centerValid` guards both the jog and the guide circle.
 * Taking a new point or resetting drops the centre, so it has to be computed again before either
 * can use it.
 */
#include "dialogs/jobrun/CenterFinderDialog.h"

#include "ui_CenterFinderDialog.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/undo/UndoCreateSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QDebug>

#include <cmath>

namespace
{
// Closer points than this give too poor a centre.
constexpr double kMinimumSeparation = 4.0;
// The first of the two tool layers: guides that are never cut.
constexpr qint32 kGuideLayer = 30;

double Distance(const CenterFinderDialog::CirclePoint& a, const CenterFinderDialog::CirclePoint& b)
{
    return std::hypot(double(a.x) - double(b.x), double(a.y) - double(b.y));
}
} // namespace

CenterFinderDialog::CenterFinderDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CenterFinderDialog>())
{
    ui->setupUi(this);
    const QString head = tr("laser head");
    ui->lb_inst1->setText(tr("Move %1 to a point on the outside of the circle.").arg(head));
    ui->lb_inst2->setText(
        tr("Move %1 to a new point on the outside of the circle.  Separation helps accuracy.").arg(head));
    ui->lb_inst3->setText(
        tr("Move %1 to a third point on the outside of the circle.  Separation helps accuracy.").arg(head));
    Reset();
    ui->stackedWidget->setCurrentIndex(0);
}

CenterFinderDialog::~CenterFinderDialog() = default;

// Clears the flags only: the coordinates and `m_center` keep their old numbers and mean nothing
// until the flags are set again.
void CenterFinderDialog::Reset()
{
    for (CirclePoint& p : m_points)
        p.valid = false;
    m_secondFarEnough = true;
    m_thirdFarEnough = true;
    m_centerValid = false;
}

// Reads the head position into point `index`, which must be 0 to 2. The result tells only whether
// the position was read: a point too close to the one before it still returns true and stays
// valid, with its far-enough flag down, so callers have to look at that flag as well.
bool CenterFinderDialog::TakePoint(int index, Protocol* driver)
{
    CirclePoint& point = m_points[index];
    float x = 0.0f;
    float y = 0.0f;
    point.valid = driver && driver->GetPositionXY(x, y);
    if (point.valid)
    {
        point.x = x;
        point.y = y;
        const DeviceRecord* device = GetCurrentDevice();
        bool offset = false;
        // With the offset enabled the stored point is the reported position less the offset: a
        // reported x of 100 with an offset of 12 is kept as 88.
        if (device && device->GetSettingBool(QLatin1StringView("EnableProcessOffset"), offset) && offset)
        {
            float ox = 0.0f;
            float oy = 0.0f;
            device->GetSettingFloat(QLatin1StringView("ProcessOffsetX"), ox);
            device->GetSettingFloat(QLatin1StringView("ProcessOffsetY"), oy);
            point.x -= ox;
            point.y -= oy;
        }
        // A new point makes the last centre stale.
        m_centerValid = false;
        if (index > 0)
        {
            bool& farEnough = index == 1 ? m_secondFarEnough : m_thirdFarEnough;
            // Each point is measured against the one taken before it; a distance of exactly 4
            // still passes.
            farEnough = Distance(point, m_points[index - 1]) >= kMinimumSeparation;
            if (!farEnough)
                qDebug().noquote() << QStringLiteral("-- Not enough separation - aborted");
        }
    }
    if (DebugLogEnabled)
    {
        static const char* const names[3] = {"1st", "2nd", "3rd"};
        qDebug().noquote() << QStringLiteral("%1 Actual:").arg(QLatin1String(names[index])) << point.x
                           << point.y;
        qDebug().noquote() << QStringLiteral("%1 Valid:").arg(QLatin1String(names[index])) << point.valid;
    }
    return point.valid;
}

void CenterFinderDialog::SetTargetA(Protocol* driver)
{
    TakePoint(0, driver);
}

void CenterFinderDialog::SetTargetB(Protocol* driver)
{
    TakePoint(1, driver);
}

void CenterFinderDialog::SetTargetC(Protocol* driver)
{
    TakePoint(2, driver);
}

// Picks the page by how many points are present in order. A gap, such as a second point without a
// first, matches no case and leaves the current page up.
void CenterFinderDialog::ShowProgressPage()
{
    const bool a = m_points[0].valid;
    const bool b = m_points[1].valid;
    const bool c = m_points[2].valid;
    int page = -1;
    if (!a && !b && !c)
        page = 0;
    else if (a && !b && !c)
        page = 1;
    else if (a && b && !c)
        page = 2;
    else if (a && b && c)
        page = 3;
    if (page >= 0)
        ui->stackedWidget->setCurrentIndex(page);
}

void CenterFinderDialog::ReadFailed()
{
    ShowCriticalMessage(tr("Communication failed"),
                        tr("Unable to query the current position of the machine"));
}

void CenterFinderDialog::TooClose()
{
    ShowCriticalMessage(tr("Unable to Calculate"), tr("Not enough separation between points"));
}

void CenterFinderDialog::on_pbSetFirst_clicked()
{
    if (!TakePoint(0, pLaserComm))
        ReadFailed();
    ShowProgressPage();
}

void CenterFinderDialog::on_pbSetSecond_clicked()
{
    const bool read = TakePoint(1, pLaserComm);
    // The distance is looked at before the read result, because a point that is too close was
    // still read successfully.
    if (!m_secondFarEnough)
    {
        // The page stays: the point is taken again.
        TooClose();
        return;
    }
    if (!read)
        ReadFailed();
    ShowProgressPage();
}

void CenterFinderDialog::on_pbSetThird_clicked()
{
    const bool read = TakePoint(2, pLaserComm);
    if (!m_thirdFarEnough)
    {
        TooClose();
        return;
    }
    if (!read)
    {
        ReadFailed();
        ShowProgressPage();
        return;
    }
    // The last page comes up first; if the calculation then fails, ComputeCenter itself goes back
    // to page 0.
    ShowProgressPage();
    ComputeCenter();
}

// Needs three taken points, as it does not look at their valid flags. Each chord turned by a right
// angle gives the direction of its bisector. For (60, 50), (50, 60) and (40, 50) the midpoints are
// (55, 55) and (45, 55), the directions (10, 10) and (10, -10), and the bisectors meet at (50,
// 50).
void CenterFinderDialog::ComputeCenter()
{
    const CirclePoint& p1 = m_points[0];
    const CirclePoint& p2 = m_points[1];
    const CirclePoint& p3 = m_points[2];
    // In double: the bisectors meet far from the midpoints when the points
    // are close together, where float would lose the centre's last digits.
    const QPointF d1(double(p2.y) - p1.y, -(double(p2.x) - p1.x));
    const QPointF d2(double(p2.y) - p3.y, -(double(p2.x) - p3.x));
    const QPointF m1((double(p1.x) + p2.x) / 2.0, (double(p1.y) + p2.y) / 2.0);
    const QPointF m2((double(p2.x) + p3.x) / 2.0, (double(p2.y) + p3.y) / 2.0);
    if (DebugLogEnabled)
    {
        qDebug().noquote() << QStringLiteral("test1:") << d1;
        qDebug().noquote() << QStringLiteral("test2:") << d2;
        qDebug().noquote() << QStringLiteral("mid1:") << m1;
        qDebug().noquote() << QStringLiteral("mid2:") << m2;
    }
    QPointF centre;
    // Three points on one straight line have parallel bisectors and so no centre; the user starts
    // again with the first point.
    if (!IntersectLines(m1, m1 + d1, m2, m2 + d2, &centre))
    {
        ShowCriticalMessage(tr("Center Finder Failed"), tr("Unable to calculate center"));
        Reset();
        ui->stackedWidget->setCurrentIndex(0);
        return;
    }
    m_center = Point2(float(centre.x()), float(centre.y()));
    m_centerValid = true;
    if (DebugLogEnabled)
        qDebug().noquote() << QStringLiteral("center:") << m_center.x << m_center.y;
    ui->lb_coord->setText(QString::asprintf("X: %0.1f, Y: %0.1f", double(m_center.x), double(m_center.y)));
}

void CenterFinderDialog::StartOver()
{
    Reset();
    LaserEvent::Send(LaserEvent_Repaint);
    ShowProgressPage();
}

void CenterFinderDialog::on_pbReset_clicked()
{
    StartOver();
}

void CenterFinderDialog::on_pbJogToCenter_clicked()
{
    const Point2 area = GetAppGlobals().workspace.workAreaSize;
    // The edges count as outside: on a bed 400 wide, a centre at x = 0 or x = 400 is refused. A
    // refusal, or a missing centre, also discards all three points.
    const bool inside =
        m_centerValid && m_center.x > 0.0f && m_center.x < area.x && m_center.y > 0.0f && m_center.y < area.y;
    if (!inside)
    {
        StartOver();
        ShowCriticalMessage(tr("Definition Error"), tr("Cannot move to calculated center"));
        return;
    }
    if (Core_MachineControl* control = GetMachineControl())
        control->SetLaserPosition(m_center);
}

void CenterFinderDialog::on_buttonBox_accepted()
{
    // Only a centre of the three present points makes a circle: after a
    // restart the old points are stale.
    if (!ui->checkBox->isChecked() || !m_centerValid)
        return;
    // The radius is the mean distance of the three points from the centre, which evens out
    // rounding; the ellipse takes the full width and height, so a radius of 10 gives a size of 20.
    double radius = 0.0;
    for (const CirclePoint& p : m_points)
        radius += std::hypot(double(p.x) - double(m_center.x), double(p.y) - double(m_center.y));
    radius /= 3.0;
    const float size = float(radius * 2.0);
    if (UndoStack* stack = GetUndoStack())
        stack->Push(new UndoCreateEllipse(m_center, Point2(size, size), kGuideLayer));
}
