/*
 * Fills a list with a handler's backups and shows the handler's description of the current row.
 * The rows and m_backups are built together and share their indexes, so a row number is all the
 * slots need to find a file. A change of the current row, by the user or by showEvent, updates
 * both the description and the path the caller reads after accepting. The context menu's two
 * commands work from the current row instead of that stored path.
 */
#include "app/shell/BackupBrowser.h"

#include "ui_BackupBrowser.h"

#include "CoreGui/settings/PrefsBackups.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>

BackupBrowser::BackupBrowser(BackupHandler* handler, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::BackupBrowser>()), m_handler(handler)
{
    ui->setupUi(this);
    ui->buttonBox->addButton(tr("Load", "load file button"), QDialogButtonBox::AcceptRole);
    ui->buttonBox->addButton(QDialogButtonBox::Cancel);
    setWindowTitle(m_handler->Title());
    FillList();
    ui->txtBackupDetails->setHtml(
        m_backups.isEmpty()
            ? tr("<br/><br/><br/><center><b>No valid backups found.</b></center>",
                 "backup browser message stating no backups found")
            : tr("<br/><br/><br/><center><b>Select any item to the left to view details.</b></center>",
                 "backup browser instructions"));
    ui->lstBackups->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->lstBackups->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->lstBackups->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->lstBackups, &QWidget::customContextMenuRequested, this, &BackupBrowser::on_contextMenu);

    // The menu has no parent widget, so the unique_ptr alone owns it.
    m_menu = std::make_unique<QMenu>();
    connect(m_menu->addAction(tr("Copy Backup Path", "Menu item to copy the path where prefs backups are "
                                                     "located onto the clipboard")),
            &QAction::triggered, this, &BackupBrowser::on_CopyPath);
    connect(m_menu->addAction(
                tr("Copy Backup Content", "menu item to copy the content of a preferences backup to the clipboard")),
            &QAction::triggered, this, &BackupBrowser::on_CopyContent);
}

// Defined here because the unique_ptr members need the complete Ui::BackupBrowser and QMenu types
// to delete them.
BackupBrowser::~BackupBrowser() = default;

void BackupBrowser::FillList()
{
    m_backups.clear();
    QStringList rows;
    for (const QFileInfo& file : ListBackups(*m_handler))
    {
        // A file without a display name is left out of both lists, which keeps row and index
        // equal.
        const QString name = BackupDisplayName(file);
        if (name.isEmpty())
            continue;
        m_backups.append(file);
        rows.append(QStringLiteral("%1 (%2)").arg(
            name, locale().formattedDataSize(file.size(), 2, QLocale::DataSizeIecFormat)));
    }
    ui->lstBackups->clear();
    ui->lstBackups->addItems(rows);
}

void BackupBrowser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_backups.isEmpty())
        return;
    // Selects the last row at each showing: with three backups, row 2. The row change then
    // replaces the instructions and sets the selected path.
    ui->lstBackups->setCurrentRow(int(m_backups.size()) - 1);
    ui->lstBackups->scrollToBottom();
}

void BackupBrowser::on_lstBackups_currentRowChanged(int row)
{
    // The row is -1 when the list has no current item; the last description and path then stay.
    if (row < 0 || row >= m_backups.size())
        return;
    const QFileInfo& file = m_backups.at(row);
    ui->txtBackupDetails->setHtml(m_handler->Describe(file));
    m_selectedPath = file.absoluteFilePath();
}

void BackupBrowser::on_contextMenu(const QPoint& point)
{
    m_menu->popup(ui->lstBackups->mapToGlobal(point));
}

void BackupBrowser::on_CopyPath()
{
    const int row = ui->lstBackups->currentRow();
    if (row < 0 || row >= m_backups.size())
        return;
    QGuiApplication::clipboard()->setText(m_backups.at(row).absoluteFilePath());
}

void BackupBrowser::on_CopyContent()
{
    const int row = ui->lstBackups->currentRow();
    if (row < 0 || row >= m_backups.size())
        return;
    QFile file(m_backups.at(row).absoluteFilePath());
    // A file that cannot be opened leaves the clipboard as it was.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()));
}
