#include "dialogs/TraceImageDialog.h"

#include "CoreGui/document/PathShape.h"

TraceImageDialog::TraceImageDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TraceImageDialog"));
    setWindowTitle(tr("Trace Image"));
}

TraceImageDialog::~TraceImageDialog()
{
    qDeleteAll(tracedPaths);
}
