#pragma once

#include <QDialog>
#include <QThread>

#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QShowEvent;

// Work that frames something on a thread of its own: it reports how many of
// its steps are done and that it completed, and looks at its stop flag
// between steps.
class FrameThread : public QThread
{
    Q_OBJECT

public:
    using QThread::QThread;

    std::atomic<bool> stopFlag{false};

signals:
    void progress(int count);
    void complete();
};

// A small modal window over a FrameThread: "n of total" with a progress
// bar, and Abort, which asks the thread to stop. GUI thread.
class FramingDialog : public QDialog
{
    Q_OBJECT

public:
    // The thread is not started here and not owned.
    FramingDialog(FrameThread* thread, int total, QWidget* parent = nullptr);
    ~FramingDialog() override;

    bool IsCompleted() const { return completed; }
    int Total() const { return total; }

public slots:
    void on_pbAbort_clicked();
    void Run();
    void on_progress(int count);
    void on_complete();

protected:
    void showEvent(QShowEvent* event) override;

private:
    FrameThread* thread = nullptr;
    int total = 0;
    bool completed = false;
    QLabel* lblStatus = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* pbAbort = nullptr;
};
