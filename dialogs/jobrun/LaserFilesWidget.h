#pragma once

#include <QByteArray>
#include <QDockWidget>

#include <functional>

class QPushButton;
class QTreeWidget;

// The main window's dock of the job files stored in the current
// controller: refresh, start (or queue), upload, delete, delete all and run
// time. The tree is the list; each row keeps the name's bytes as the
// controller sent them, so the by-name operations get them back unchanged.
// Every action works on the current driver. GUI thread; driver calls block.
class LaserFilesWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit LaserFilesWidget(QWidget* parent = nullptr);

    void EnableControls(bool enable);
    // "Queue" on the Corvane Pro, else "Start".
    void UpdateForDevice();
    void Retranslate();

    // First selected row's index, or -1.
    int SelectedFileIndex() const;
    // First selected row's name bytes, or empty.
    QByteArray SelectedFileName() const;

    QTreeWidget* Tree() const { return twFiles; }

    // The pause after each deletion and after a time calculation; tests
    // record them instead of waiting.
    using Pause = std::function<void(int ms)>;
    static void SetPause(Pause pause);

public slots:
    void on_pbRefresh_clicked();
    void on_pbUpload_clicked();
    void on_twFiles_itemSelectionChanged();
    void on_pbDelete_clicked();
    void on_pbRun_clicked();
    void on_pbDeleteAll_clicked();
    void on_pbCalcTime_clicked();

private:
    QWidget* content = nullptr;
    QTreeWidget* twFiles = nullptr;
    QPushButton* pbRefresh = nullptr;
    QPushButton* pbRun = nullptr;
    QPushButton* pbUpload = nullptr;
    QPushButton* pbDelete = nullptr;
    QPushButton* pbCalcTime = nullptr;
    QPushButton* pbDeleteAll = nullptr;
};
