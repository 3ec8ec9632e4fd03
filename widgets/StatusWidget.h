#pragma once

#include <QWidget>

class QLabel;

// An icon and a bold text in one centred row: the status strips of the
// panels and dialogs.
class StatusWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StatusWidget(QWidget* parent = nullptr);

    // Levels: 0 information, 1 question, 2 warning, 3 critical, 4 success;
    // any other level keeps the icon shown before.
    void SetStatus(const QString& text, int level);

    QLabel* IconLabel() const { return m_icon; }
    QLabel* TextLabel() const { return m_text; }

private:
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
};
