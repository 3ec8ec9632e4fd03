/*
 * Builds a circular array by cloning the source shapes once per step and moving each clone round a
 * centre. BuildCopies drops the previous copies, settles the step, centre and reference point,
 * then gives each clone its transform and adds it to `copies`. Shapes still in that list are
 * deleted by the next build or by the destructor, so a caller that keeps them must take them out
 * first.
 */
#include "CoreGui/document/RadialArray.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeCloner.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/settings/AppPrefs.h"

#include <cmath>

RadialArray::~RadialArray()
{
    ClearCopies();
}

void RadialArray::ClearCopies()
{
    Project* document = GetCurrentProject();
    const QList<Shape*> doomed = copies;
    // The member is emptied before the loop, so `copies` holds no deleted pointer while the shapes
    // go.
    copies.clear();
    for (Shape* copy : doomed)
    {
        // The link entries go first, while the pointer still refers to a live shape.
        if (document)
            document->RemoveShapeLinks(copy);
        delete copy;
    }
}

void RadialArray::BuildCopies()
{
    ClearCopies();
    if (numCopies < 1 || sources.isEmpty())
        return;
    // With 0 to 360 degrees and 12 copies the step is 30; k = 12 would give 360, so the loop stops
    // after 11. From 0 to 90 with 3 copies, the steps 30, 60 and 90 all stay.
    const float step = (endAngle - startAngle) / float(numCopies);
    Point2 centre(centerX, centerY);
    QList<Shape*> toCopy = sources;
    if (useLastAsCenter && toCopy.size() >= 2)
    {
        centre = toCopy.last()->GetBounds().Center();
        toCopy.removeLast();
    }
    // The point carried round the circle when copies keep their orientation.
    Point2 reference = centre;
    for (Shape* source : std::as_const(toCopy))
        reference = source->GetBounds().Center();
    const bool fullCircle = std::fmod(endAngle - startAngle, 360.0f) == 0.0f;
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    // Mirroring one axis reverses the sense of rotation, so the angle is negated; mirroring both
    // is a half turn and leaves it alone.
    const float sign = mirrorX != mirrorY ? -1.0f : 1.0f;
    const Point2 arm(reference.x - centre.x, reference.y - centre.y);

    ShapeCloner cloner;
    cloner.document = GetCurrentProject();
    for (int k = 1; k <= numCopies; ++k)
    {
        if (fullCircle && k == numCopies)
            break;
        const float a = (float(k) * step + startAngle) * 0.017453292f * sign;
        const float c = std::cos(a);
        const float s = std::sin(a);
        const XForm rotation(c, -s, s, c, 0.0f, 0.0f);
        const Point2 turnedArm = rotation.MapVector(arm);
        cloner.CloneShapes(toCopy, incVariableText ? qint32(k) * incAmount : 0);
        cloner.RelinkClones();
        for (Shape* clone : std::as_const(cloner.clones))
        {
            XForm xf = clone->transform;
            if (rotateCopies && !clone->TestFlag(Shape::UsesLink))
            {
                // Turning about the reference and then shifting by turnedArm - arm equals one
                // rotation about the centre. Without the turn, the shift alone carries the clone
                // and its orientation stays.
                xf *= XForm::FromTranslation(Point2(-reference.x, -reference.y));
                xf *= rotation;
                xf *= XForm::FromTranslation(reference);
            }
            xf *= XForm::FromTranslation(Point2(turnedArm.x - arm.x, turnedArm.y - arm.y));
            clone->SetTransform(xf);
            copies.append(clone);
        }
        cloner.clones.clear();
    }
}
