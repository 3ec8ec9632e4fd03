/*
 * Builds a strip of a label and a progress bar and turns pushed values into one line of text. The
 * setters for state, times and modes drop a value that brings no change, store a new one and call
 * UpdateDisplay, which composes the whole line afresh from the stored fields. State and elapsed
 * time are compared with what was last drawn, the modes with their own fields. SetProgress only
 * moves the bar; whether the bar is visible is decided in UpdateDisplay.
 */
#include "CoreGui/laserstatus/LaserStatus.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace
{
// Translations are looked up by context, source text and comment together. Changing any of them
// loses the existing translation, and the English text appears instead.
const char* const kContext = "CoreGui/laserstatus";

QString Word(const char* text, const char* comment)
{
    return QCoreApplication::translate(kContext, text, comment);
}

// Halves away from zero; a value outside int (or not a number) reads as none.
int RoundSeconds(float value)
{
    // 2.5 becomes 3 and -0.5 becomes -1, which callers then read as no time.
    const double v = std::round(double(value));
    // Converting a double that int cannot hold is undefined, so the range is tested before the
    // cast.
    if (!std::isfinite(v) || v > double(std::numeric_limits<int>::max()) ||
        v < double(std::numeric_limits<int>::min()))
        return -1;
    return int(v);
}
} // namespace

LaserStatus::LaserStatus(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("LaserStatus"));
    resize(298, 22);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Raised);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(12);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lblStatus"));
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    m_label->setMinimumSize(0, 20);
    row->addWidget(m_label);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_bar->setMaximumHeight(20);
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setInvertedAppearance(false);
    row->addWidget(m_bar);
    outer->addLayout(row);
    // Needs m_label, so it runs after the widgets are made.
    Retranslate();
}

void LaserStatus::Retranslate()
{
    setWindowTitle(QCoreApplication::translate("LaserStatus", "Frame"));
    m_label->setText(QCoreApplication::translate("LaserStatus", "Ready"));
}

void LaserStatus::SetState(int state)
{
    // Compared with the state last drawn, which starts at -1 like m_state; pushing -1 to a new
    // strip therefore leaves the initial text standing.
    if (state == m_lastShownState)
        return;
    m_state = state;
    UpdateDisplay();
}

void LaserStatus::SetProgress(float fraction)
{
    // Cut off, not rounded: 0.4567 gives 456, and the bar reaches 1000 only at a full 1.0.
    const double scaled = std::trunc(double(fraction) * 1000.0);
    // Infinity, NaN and huge values count as 0, since their conversion to int would be undefined.
    const int value = (std::isfinite(scaled) && std::fabs(scaled) < 1e9) ? int(scaled) : 0;
    if (value == m_lastProgress)
        return;
    // Outside 0..1000 the bar keeps what it shows; the value is remembered.
    m_bar->setValue(value);
    m_lastProgress = value;
}

void LaserStatus::SetTimes(float elapsed, float remaining)
{
    const int e = RoundSeconds(elapsed);
    if (e == m_lastShownElapsed)
        return;
    m_elapsed = e;
    m_remaining = RoundSeconds(remaining);
    UpdateDisplay();
}

void LaserStatus::SetAutoFeed(bool on)
{
    if (on == m_autoFeed)
        return;
    m_autoFeed = on;
    UpdateDisplay();
}

void LaserStatus::SetPrintAndCut(bool enabled, bool scaled)
{
    if (enabled == m_printAndCut && scaled == m_printAndCutScaled)
        return;
    m_printAndCut = enabled;
    m_printAndCutScaled = scaled;
    // The other mode's field is cleared directly, not through its setter, so one redraw covers
    // both changes.
    if (enabled)
        m_mirror = false;
    UpdateDisplay();
}

void LaserStatus::SetRotaryMirror(bool on)
{
    if (on == m_mirror)
        return;
    m_mirror = on;
    if (on)
        m_printAndCut = false;
    UpdateDisplay();
}

QString LaserStatus::Text() const
{
    return m_label->text();
}

QString LaserStatus::FormatSeconds(int seconds)
{
    const int m = seconds / 60;
    const int h = m / 60;
    // For 3725 seconds m is 62 and h is 1, leaving s = 3725 - 3720 = 5 and the text "1:02:05"; 65
    // seconds give "1:05".
    const int s = seconds - 60 * m;
    if (h >= 1)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m - 60 * h, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

void LaserStatus::UpdateDisplay()
{
    QString word;
    switch (m_state)
    {
    case 0:
        word = Word("Disconnected", "laser is not connected");
        break;
    case 1:
        word = Word("Ready", "laser is connected and idle");
        break;
    case 2:
        word = Word("Busy", "laser is busy or working");
        break;
    case 3:
        word = Word("Framing", "laser is moving in a frame around the job");
        break;
    default:
        word = Word("Unknown", "laser status is unknown");
        break;
    }
    if (m_state == 2)
    {
        // The flag starts true because a new bar is visible; the first update in a state other
        // than busy hides it. Show and hide are called only on a change.
        if (!m_progressShown)
            m_bar->show();
        m_progressShown = true;
    }
    else
    {
        if (m_progressShown)
            m_bar->hide();
        m_progressShown = false;
    }

    QString text = word;
    if (m_elapsed != -1)
    {
        // A negative elapsed value other than -1 is not a job clock anyone
        // sends; show it as its size rather than as garbage digits.
        text = QStringLiteral("%1 : %2").arg(word, FormatSeconds(std::abs(m_elapsed)));
        if (m_remaining != -1)
        {
            // The sign is written apart because FormatSeconds takes no negative number: -75
            // becomes "(-1:15)". Exactly -1 means no remaining time and never gets here.
            const QString sign = m_remaining < 0 ? QStringLiteral("-") : QString();
            text += QStringLiteral(" (%1%2)").arg(sign, FormatSeconds(std::abs(m_remaining)));
        }
    }
    const QString gap = QStringLiteral("    ");
    // The print and cut and mirror notes give way to the clock and appear only without an elapsed
    // time; the auto feed note stays in both cases.
    if (m_printAndCut && m_elapsed == -1)
    {
        text += gap + Word("(Print & Cut)", "print and cut mode is enabled");
        if (!m_printAndCutScaled)
            text += QLatin1Char(' ') + Word("(Unscaled)", "print and cut scaling is disabled");
    }
    if (m_mirror && m_elapsed == -1)
        text += gap + Word("(Mirror output)", "Mirrored output enabled for rotary");
    if (m_autoFeed)
        text += gap + Word("(Auto Feed)", "automatic feed mode is enabled");
    m_label->setText(text);
    // Recorded only here, so the guards in SetState and SetTimes compare with what the label
    // really shows.
    m_lastShownState = m_state;
    m_lastShownElapsed = m_elapsed;
}
