/*
 * Holds the preview copies of the array in a list and in the current project, and takes them out
 * of both at the end.
 */
#include "dialogs/RadialArrayDialog.h"

#include "ui_RadialArrayDialog.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/BuiltInResources.h"

RadialArrayDialog::RadialArrayDialog(QWidget* parent)
    : QDialog(parent), sources(CurrentSelection()), ui(std::make_unique<Ui::RadialArrayDialog>())
{
    RegisterBuiltInResources(); // the window icon
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

RadialArrayDialog::~RadialArrayDialog()
{
    Project* doc = GetCurrentProject();
    for (Shape* copy : std::as_const(copies))
    {
        // A copy that has already left the project is not removed again, but the list still owns
        // it and it is deleted below.
        if (doc && doc->ContainsShape(copy))
            doc->RemoveShape(copy, true);
        delete copy;
    }
}

void RadialArrayDialog::AddPreviewCopy(Shape* copy)
{
    if (!copy)
        return;
    copies.append(copy);
    // With no current project the copy just stays in the list.
    if (Project* doc = GetCurrentProject())
        doc->AppendShape(copy, true);
}

void RadialArrayDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LoadSettings();
}

void RadialArrayDialog::LoadSettings() {}
