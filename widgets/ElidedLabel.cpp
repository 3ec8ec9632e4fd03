/*
 * Elides and paints its own single line in place of QLabel's painting. ShownText cuts the text to
 * the width of TextRect, and both the paint and the tooltip check use it, so the whole text is
 * offered only when the drawn one is cut.
 */
#include "widgets/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace
{
// What the label asks for at least: room for a few characters and the
// ellipsis.
constexpr int kLeastCharacters = 8;
} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored makes layouts disregard the width of sizeHint; the minimum from minimumSizeHint
    // still holds.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize full = QLabel::minimumSizeHint();
    const QMargins frame = contentsMargins();
    // A text narrower than this asks for its own width only; at 7 pixels a character, without
    // margins, the cap is 56.
    const int least = fontMetrics().averageCharWidth() * kLeastCharacters + 2 * margin() + frame.left() +
                      frame.right();
    return QSize(qMin(full.width(), least), full.height());
}

QSize ElidedLabel::sizeHint() const
{
    return QSize(minimumSizeHint().width(), QLabel::sizeHint().height());
}

QRect ElidedLabel::TextRect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QString ElidedLabel::ShownText() const
{
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return fontMetrics().elidedText(line, Qt::ElideMiddle, TextRect().width());
}

bool ElidedLabel::event(QEvent* e)
{
    // A tooltip of its own stays; otherwise a cut text shows whole.
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty())
    {
        auto* help = static_cast<QHelpEvent*>(e);
        // Both sides have line breaks turned into spaces, so a break alone does not count as a
        // cut.
        if (!text().isEmpty() && ShownText() != QString(text()).replace(QLatin1Char('\n'), QLatin1Char(' ')))
            QToolTip::showText(help->globalPos(), text(), this);
        else
        {
            QToolTip::hideText();
            e->ignore();
        }
        return true;
    }
    return QLabel::event(e);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    // visualAlignment swaps left and right in right-to-left layouts.
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine;
    style()->drawItemText(&painter, TextRect(), flags, palette(), isEnabled(), ShownText(), foregroundRole());
}
