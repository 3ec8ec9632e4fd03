#pragma once

#include <QWizard>
#include <QWizardPage>

// A step page that moves the laser unit: leaving it forward sends its
// step's sequence, leaving it backward (Back, or closing the wizard) the one
// that undoes the step's earlier move.
class CorvaneClean_SendGCode : public QWizardPage
{
    Q_OBJECT

public:
    explicit CorvaneClean_SendGCode(QWidget* parent = nullptr) : QWizardPage(parent) {}

    void cleanupPage() override;
    bool validatePage() override;

    // The page id it serves; -1 sends nothing.
    qint32 stepId = -1;

    // The sequences of a step, forward and backward.
    static QByteArray ForwardSequence(qint32 step);
    static QByteArray BackSequence(qint32 step);
};

// Cleaning the lens of the first-generation Corvane 2 lens housing, one
// photographed step per page; the device raises and lowers its laser unit
// while the housing is out. Continue on the first page waits for the link.
class CorvaneLensCleanWizard : public QWizard
{
    Q_OBJECT

public:
    explicit CorvaneLensCleanWizard(QWidget* parent = nullptr);
    ~CorvaneLensCleanWizard() override;

    // One tick of the link watch on page 0 (the 250 ms timer runs it).
    void CheckConnection();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool wasConnected = true;
    bool stateKnown = false;
    int m_timer = 0;
};
