/*
 * Names the dialog and deletes whatever copies are still listed on destruction.
 */
#include "dialogs/CopyAlongPathDialog.h"

#include "CoreGui/document/Shape.h"

CopyAlongPathDialog::CopyAlongPathDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CopyAlongPathDialog"));
    setWindowTitle(tr("Copy Along Path"));
}

CopyAlongPathDialog::~CopyAlongPathDialog()
{
    // A caller keeping the copies must empty the list first.
    qDeleteAll(copies);
}
