#pragma once

#include <QDockWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The "Variable Text" dock: the serial counter (Start, End, Current,
// Advance by), auto-advance after jobs, the CSV file of merge texts, Test
// (evaluated texts while held) and Bake (variable text into fixed text,
// one undo step). Every control writes through to the document's
// variable-text settings at once.
class VariableTextWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit VariableTextWidget(QWidget* parent = nullptr);

    void Retranslate();
    // The settings into the controls.
    void UpdateFromState();

public slots:
    void on_sbCurrent_valueChanged(int value);
    void on_sbStart_valueChanged(int value);
    void on_sbEnd_valueChanged(int value);
    void on_sbIncrement_valueChanged(int value);
    void on_pbPrev_clicked();
    void on_pbNext_clicked();
    void on_pbReset_clicked();
    void on_pbClear_clicked();
    void on_pbBrowse_clicked();
    void on_pbTest_pressed();
    void on_pbTest_released();
    void on_cbAutoAdvance_stateChanged(int state);
    void on_pbBake_clicked();

private:
    void ShowCurrent();
    void ShowFile();

    bool m_updating = true;
    QLabel* m_labels[4] = {};
    QSpinBox* m_current = nullptr;
    QSpinBox* m_start = nullptr;
    QSpinBox* m_end = nullptr;
    QSpinBox* m_increment = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_bake = nullptr;
    QCheckBox* m_autoAdvance = nullptr;
    QGroupBox* m_csvGroup = nullptr;
    QLabel* m_fileName = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_clear = nullptr;
};
