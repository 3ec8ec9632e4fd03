#pragma once

#include <QDialog>
#include <QFileInfoList>
#include <QString>

#include <memory>

class BackupHandler;
class QMenu;

namespace Ui
{
class BackupBrowser;
}

// Lets the user pick one time-stamped backup of a handler's kind (the
// preferences, or one device's controller settings): oldest at the top, the
// handler's description of the current one beside it. The dialog loads
// nothing; when accepted the caller loads SelectedPath(). GUI thread.
class BackupBrowser : public QDialog
{
    Q_OBJECT

public:
    // The handler is not owned and must outlive the dialog.
    explicit BackupBrowser(BackupHandler* handler, QWidget* parent = nullptr);
    ~BackupBrowser() override;

    // The absolute path of the backup last described; empty until one was.
    const QString& SelectedPath() const { return m_selectedPath; }
    // The backups the rows stand for, in row order.
    const QFileInfoList& Backups() const { return m_backups; }
    QMenu* ContextMenu() const { return m_menu.get(); }

public slots:
    void on_lstBackups_currentRowChanged(int row);
    void on_contextMenu(const QPoint& point);
    void on_CopyPath();
    void on_CopyContent();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillList();

    QString m_selectedPath;
    std::unique_ptr<Ui::BackupBrowser> ui;
    BackupHandler* m_handler;
    QFileInfoList m_backups;
    std::unique_ptr<QMenu> m_menu;
};
