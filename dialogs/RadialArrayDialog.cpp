#include "dialogs/RadialArrayDialog.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"

RadialArrayDialog::RadialArrayDialog(QWidget* parent) : QDialog(parent), sources(CurrentSelection())
{
    setObjectName(QStringLiteral("RadialArrayDialog"));
    setWindowTitle(tr("Circular Array"));
}

RadialArrayDialog::~RadialArrayDialog()
{
    Project* doc = GetCurrentProject();
    for (Shape* copy : std::as_const(copies))
    {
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
    if (Project* doc = GetCurrentProject())
        doc->AppendShape(copy, true);
}
