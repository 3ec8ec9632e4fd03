#pragma once

#include <QLineEdit>
#include <QStringList>

// The console's command line with a history browsed by Up and Down,
// newest first, kept for the run only.
class ConsoleLineEdit : public QLineEdit
{
public:
    explicit ConsoleLineEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    ~ConsoleLineEdit() override;

    static constexpr int kHistorySize = 33;
    const QStringList& History() const { return m_history; }
    int HistoryPosition() const { return m_position; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringList m_history;
    int m_position = -1;
};
