#include "dialogs/jobrun/framing/FramingDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

FramingDialog::FramingDialog(FrameThread* frameThread, int frameTotal, QWidget* parent)
    : QDialog(parent), thread(frameThread), total(frameTotal)
{
    setObjectName(QStringLiteral("FramingDialog"));
    setWindowTitle(tr("Framing"));
    auto* layout = new QVBoxLayout(this);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, std::max(0, total));
    progressBar->setValue(0);
    pbAbort = new QPushButton(tr("Abort"), this);
    pbAbort->setObjectName(QStringLiteral("pbAbort"));
    layout->addWidget(lblStatus);
    layout->addWidget(progressBar);
    layout->addWidget(pbAbort);
    connect(pbAbort, &QPushButton::clicked, this, &FramingDialog::on_pbAbort_clicked);
    if (thread)
    {
        connect(thread, &FrameThread::progress, this, &FramingDialog::on_progress);
        connect(thread, &FrameThread::complete, this, &FramingDialog::on_complete);
    }
}

FramingDialog::~FramingDialog() = default;

void FramingDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
}

void FramingDialog::on_pbAbort_clicked()
{
    lblStatus->setText(tr("Stopping..."));
    if (thread)
        thread->stopFlag = true;
}

void FramingDialog::Run()
{
    if (thread)
        thread->start(QThread::InheritPriority);
}

void FramingDialog::on_progress(int count)
{
    lblStatus->setText(QString::number(count) + tr(" of ") + QString::number(total));
    progressBar->setValue(count);
}

void FramingDialog::on_complete()
{
    completed = true;
    close();
}
