/*
 * Logs only while DebugLogEnabled is set; the parent is held in a QPointer, which turns null when
 * that widget is destroyed.
 */
#include "widgets/ModelessDialog.h"

#include "CoreGui/foundation/DebugLog.h"

#include <QDebug>

ModelessDialog::ModelessDialog(QWidget* parent) : QDialog(parent), m_parent(parent) {}

ModelessDialog::~ModelessDialog()
{
    if (DebugLogEnabled)
        qDebug() << "ModelessDialog Destroy";
}

void ModelessDialog::showEvent(QShowEvent* event)
{
    if (DebugLogEnabled)
        qDebug() << "ModelessDialog Show";
    QDialog::showEvent(event);
}
