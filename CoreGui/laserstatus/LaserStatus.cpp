#include "CoreGui/laserstatus/LaserStatus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

LaserStatus::LaserStatus(QWidget* parent) : QFrame(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    m_label = new QLabel(tr("Ready"), this);
    m_label->setObjectName(QStringLiteral("lblStatus"));
    m_label->setMinimumSize(0, 20);
    row->addWidget(m_label);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setMaximumHeight(20);
    row->addWidget(m_bar);
    outer->addLayout(row);
}

void LaserStatus::SetState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    UpdateDisplay();
}

void LaserStatus::SetProgress(float fraction)
{
    const int value = int(std::trunc(std::isfinite(fraction) ? double(fraction) * 1000.0 : 0.0));
    if (value == m_progress)
        return;
    m_progress = value;
    m_bar->setValue(value);
}

void LaserStatus::SetTimes(float elapsed, float remaining)
{
    const int e = std::isfinite(elapsed) ? int(std::lround(elapsed)) : -1;
    if (e == m_elapsed)
        return;
    m_elapsed = e;
    m_remaining = std::isfinite(remaining) ? int(std::lround(remaining)) : -1;
    UpdateDisplay();
}

void LaserStatus::SetAutoFeed(bool on)
{
    m_autoFeed = on;
    UpdateDisplay();
}

void LaserStatus::SetPrintAndCut(bool enabled, bool scaled)
{
    if (enabled == m_printAndCut && scaled == m_printAndCutScaled)
        return;
    m_printAndCut = enabled;
    m_printAndCutScaled = scaled;
    if (enabled)
        m_mirror = false;
    UpdateDisplay();
}

void LaserStatus::SetRotaryMirror(bool on)
{
    m_mirror = on;
    if (on)
        m_printAndCut = false;
    UpdateDisplay();
}

QString LaserStatus::Text() const
{
    return m_label->text();
}

void LaserStatus::UpdateDisplay()
{
    QString word;
    switch (m_state)
    {
    case 0:
        word = tr("Disconnected", "laser is not connected");
        break;
    case 1:
        word = tr("Ready", "laser is connected and idle");
        break;
    case 2:
        word = tr("Busy", "laser is busy or working");
        break;
    case 3:
        word = tr("Framing", "laser is moving in a frame around the job");
        break;
    default:
        word = tr("Unknown", "laser status is unknown");
        break;
    }
    m_bar->setVisible(m_state == 2);
    if (m_autoFeed)
        word += QStringLiteral("    ") + tr("(Auto Feed)", "automatic feed mode is enabled");
    m_label->setText(word);
}
