/*
 * Builds a centred row of two labels once; SetStatus then only swaps their picture and text.
 */
#include "widgets/StatusWidget.h"

#include "CoreGui/foundation/BuiltInResources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

StatusWidget::StatusWidget(QWidget* parent) : QWidget(parent)
{
    m_icon = new QLabel(this);
    m_text = new QLabel(this);
    m_text->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px;"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    // Works only once the row is in the column, as the layout looks it up among its own items.
    column->setAlignment(row, Qt::AlignHCenter);
}

void StatusWidget::SetStatus(const QString& text, int level)
{
    static const char* const kIcons[] = {
        ":/res/icons/icoAlertInformation64.png", ":/res/icons/icoAlertQuestion64.png",
        ":/res/icons/icoAlertWarning64.png",     ":/res/icons/icoAlertCritical64.png",
        ":/res/icons/icoAlertTick64.png",
    };
    // The bound 5 is the length of kIcons and has to change with it.
    if (level >= 0 && level < 5)
    {
        // Precedes the load, since a resource path that is not registered yields a null pixmap.
        RegisterBuiltInResources();
        const QPixmap picture(QString::fromLatin1(kIcons[level]));
        m_icon->setPixmap(picture.scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    m_text->setText(text);
}
