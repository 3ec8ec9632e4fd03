#pragma once

#include <QBrush>
#include <QDockWidget>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class ArtLibrary;
class QListWidgetItem;
class QMimeData;
class QTreeWidgetItem;

namespace Ui
{
class ArtBrowser;
}

// The "Art Library" dock: the open art libraries, the graphics of the
// selected one as thumbnails with a search box and an icon-size slider, and
// the commands that create, open and close libraries, add the canvas
// selection or drawing files, rename, delete and place graphics, and move or
// copy them between libraries by drag and drop. Every change is saved at
// once; a save that fails is reported and the library read again from its
// file. GUI thread.
class ArtBrowser : public QDockWidget
{
    Q_OBJECT

public:
    explicit ArtBrowser(QWidget* parent = nullptr);
    ~ArtBrowser() override;

    // A row for a library of ArtLibraries at its place there; false when the
    // library is not in the list.
    bool AddLibraryItem(ArtLibrary* library, bool select);
    // Rebuilds the graphics list from the current library.
    void RefreshContents();
    // Closes every library and opens those of the preference "ArtLibraries".
    void ReloadFromPrefs();
    // Whether the canvas selection holds a shape.
    void SetSelectionAvailable(bool hasSelection);
    bool IsGraphicsListSource(QObject* object) const;
    // The uncompressed shape-list document of the first dragged graphic the
    // current library can read.
    bool DraggedGraphicData(const QMimeData* data, QByteArray& bytes) const;
    // Imports drawing files into the current library, with a progress
    // dialog; saves whenever the pending bytes pass 16 MiB, and at the end.
    void ImportFiles(const QStringList& paths);
    // The art library's name prompt over the main window.
    bool PromptForName(const QString& title, const QString& prompt, int maxLength, QString& name);
    void AddEntryItem(ArtLibrary* library, const QString& entryName, bool scrollTo);
    // Gives the highlighted row its own background back and paints `row`
    // (none: nothing) in the drop highlight.
    void HighlightLibraryRow(QTreeWidgetItem* row);

    ArtLibrary* CurrentLibrary() const { return m_current; }
    // The graphic (row of the current library) that is selected, or -1.
    int SelectedGraphic() const;

    static constexpr qint64 ImportSaveThreshold = 16777216;

public slots:
    void on_hsIconSize_valueChanged(int value);
    void on_twLibs_itemSelectionChanged();
    void on_pbNewLibrary_clicked();
    void on_pbLoadLibrary_clicked();
    void on_pbUnloadLibrary_clicked();
    void on_pbDeleteLibrary_clicked();
    void on_pbAddToProject_clicked();
    void on_pbImportFromProject_clicked();
    void on_pbImportFromFile_clicked();
    void on_pbDeleteGraphic_clicked();
    void on_lwContent_itemSelectionChanged();
    void on_lwContent_itemDoubleClicked(QListWidgetItem* item);
    void on_lwContent_customContextMenuRequested(const QPoint& position);
    void on_leSearch_textChanged(const QString& text);
    // The context menu's Rename.
    void RenameSelectedGraphic();
    // Deletes the selected graphic; asks first unless told not to.
    void DeleteSelectedGraphic(bool ask);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The widget a drag comes from; tests stand in for a real drag here.
    virtual QObject* DragSource(const QDropEvent* event) const;

private:
    QTreeWidgetItem* LibraryRowAt(const QPoint& position) const;
    bool OverGraphicsList(const QPoint& position) const;
    bool IsOwnGraphicDrag(const QDropEvent* event) const;
    QList<int> DraggedRows(const QMimeData* data) const;
    QTreeWidgetItem* RowOf(const ArtLibrary* library) const;
    // Saves; a failure is reported and the library read again from its file.
    bool SaveOrReload(ArtLibrary* library);
    void ReportAndReload(ArtLibrary* library, const QString& text);
    void AddSelectionToLibrary();
    bool Matches(const QString& name) const;

    std::unique_ptr<Ui::ArtBrowser> ui;
    ArtLibrary* m_current = nullptr;
    QString m_search;
    QTreeWidgetItem* m_highlighted = nullptr;
    QBrush m_highlightedBackground;
    bool m_hasSelection = false;
};
