/*
 * Sets up the trace form, opens the help page on F1 and deletes the traced paths that are still in
 * the list at the end.
 */
#include "dialogs/TraceImageDialog.h"

#include "ui_TraceImageDialog.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/services/Core_Docs.h"
#include "widgets/SwitchStyle.h"

#include <QKeyEvent>

TraceImageDialog::TraceImageDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TraceImageDialog>())
{
    ui->setupUi(this);
    for (QCheckBox* box : {ui->cbTraceTransparency, ui->cbSketchTrace, ui->cbDeleteImageAfterTrace})
        ApplySwitchStyle(box);
}

TraceImageDialog::~TraceImageDialog()
{
    // Needs the complete PathShape type from its header; whoever takes the paths must empty the
    // list first, or they are deleted here.
    qDeleteAll(tracedPaths);
}

bool TraceImageDialog::DeleteSource() const
{
    return ui->cbDeleteImageAfterTrace->isChecked();
}

void TraceImageDialog::SetDeleteSource(bool on)
{
    ui->cbDeleteImageAfterTrace->setChecked(on);
}

void TraceImageDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1)
    {
        GetCoreDocs().GetUrl(QStringLiteral("Trace"));
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
