#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;

// The one-line machine state strip of the laser panel. The window pushes
// every value; the strip keeps no link to a driver and redraws only when a
// pushed value differs from what it shows. GUI thread.
class LaserStatus : public QFrame
{
    Q_OBJECT

public:
    explicit LaserStatus(QWidget* parent = nullptr);

    // 0 disconnected, 1 ready, 2 busy, 3 framing; anything else unknown.
    void SetState(int state);
    // 0 to 1, shown on a 0 to 1000 bar; never redraws the text.
    void SetProgress(float fraction);
    // Rounded to whole seconds; -1 for none. The remaining time is taken
    // only when the elapsed second changes.
    void SetTimes(float elapsed, float remaining);
    void SetAutoFeed(bool on);
    // Print and cut and mirrored rotary output exclude each other.
    void SetPrintAndCut(bool enabled, bool scaled);
    void SetRotaryMirror(bool on);
    // Rebuilds the text; also after a change of language.
    void UpdateDisplay();

    int State() const { return m_state; }
    int ProgressValue() const { return m_lastProgress; }
    int ElapsedSeconds() const { return m_elapsed; }
    int RemainingSeconds() const { return m_remaining; }
    bool AutoFeed() const { return m_autoFeed; }
    bool PrintAndCut() const { return m_printAndCut; }
    bool MirrorOutput() const { return m_mirror; }
    QString Text() const;
    // "m:ss", or "h:mm:ss" from an hour on; seconds >= 0.
    static QString FormatSeconds(int seconds);

private:
    void Retranslate();

    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    int m_state = -1;
    int m_elapsed = 0;
    int m_remaining = 0;
    bool m_printAndCut = false;
    bool m_printAndCutScaled = false;
    bool m_autoFeed = false;
    bool m_mirror = false;
    bool m_progressShown = true;
    int m_lastShownState = -1;
    int m_lastProgress = 0;
    int m_lastShownElapsed = 0;
};
