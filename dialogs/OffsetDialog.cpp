/*
 * Copies seven offset values from the preferences when constructed and back when StoreSettings is
 * called; changes in between stay in the dialog.
 */
#include "dialogs/OffsetDialog.h"

#include "CoreGui/settings/AppPrefs.h"

OffsetDialog::OffsetDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OffsetDialog"));
    setWindowTitle(tr("Offset Shapes"));
    // Without preferences the defaults from the class stay, such as a distance of 5.
    if (const AppPrefs* prefs = GetAppPrefs())
    {
        distance = prefs->OffsetDistance;
        corners = prefs->OffsetCorners;
        direction = prefs->OffsetDirection;
        outerOnly = prefs->OffsetOuterOnly;
        optimize = prefs->OffsetOptimizeOutput;
        deleteOriginals = prefs->OffsetDeleteOriginals;
        selectOutput = prefs->OffsetSelectOutput;
    }
}

void OffsetDialog::StoreSettings() const
{
    AppPrefs* prefs = GetAppPrefs();
    // Without preferences there is nowhere to store, so the values are silently dropped.
    if (!prefs)
        return;
    prefs->OffsetDistance = distance;
    prefs->OffsetCorners = corners;
    prefs->OffsetDirection = direction;
    prefs->OffsetOuterOnly = outerOnly;
    prefs->OffsetOptimizeOutput = optimize;
    prefs->OffsetDeleteOriginals = deleteOriginals;
    prefs->OffsetSelectOutput = selectOutput;
}
