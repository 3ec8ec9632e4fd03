#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;

// The one-line machine state strip of the laser panel. The window pushes
// every value; the strip keeps no link to a driver. Stand-in until the panel
// is built: it shows the state word and the progress bar (busy only) and
// keeps the values it was given. GUI thread.
class LaserStatus : public QFrame
{
    Q_OBJECT

public:
    explicit LaserStatus(QWidget* parent = nullptr);

    // 0 disconnected, 1 ready, 2 busy, 3 framing; anything else unknown.
    void SetState(int state);
    // 0 to 1, shown on a 0 to 1000 bar.
    void SetProgress(float fraction);
    // Whole seconds after rounding; -1 for none.
    void SetTimes(float elapsed, float remaining);
    void SetAutoFeed(bool on);
    void SetPrintAndCut(bool enabled, bool scaled);
    void SetRotaryMirror(bool on);
    void UpdateDisplay();

    int State() const { return m_state; }
    int ProgressValue() const { return m_progress; }
    int ElapsedSeconds() const { return m_elapsed; }
    int RemainingSeconds() const { return m_remaining; }
    bool AutoFeed() const { return m_autoFeed; }
    QString Text() const;

private:
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    int m_state = -1;
    int m_progress = 0;
    int m_elapsed = 0;
    int m_remaining = 0;
    bool m_autoFeed = false;
    bool m_printAndCut = false;
    bool m_printAndCutScaled = false;
    bool m_mirror = false;
};
