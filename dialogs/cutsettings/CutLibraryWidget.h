#pragma once

#include "CoreGui/settings/CutSetting.h"

#include <QDockWidget>
#include <QIcon>

class CutLibraryEntry;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QNumEntry;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The "Material Library" dock: the current material library as a tree of
// materials, thicknesses and entries, the entry actions on the selected
// layer, and the choice of library with its link to the current device.
class CutLibraryWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit CutLibraryWidget(QWidget* parent = nullptr);
    ~CutLibraryWidget() override;

    bool event(QEvent* e) override;
    void Retranslate();

    // --- the tree ---
    QTreeWidgetItem* FindOrCreateItem(QTreeWidgetItem* parent, const CutLibraryEntry* entry, int level, bool create,
                                      bool expand);
    void AddEntryItem(CutLibraryEntry* entry, bool select, bool expand);
    QTreeWidgetItem* FindEntryItem(const CutLibraryEntry* entry);
    CutLibraryEntry* SelectedEntry() const;
    void RebuildTree(bool expand);
    void RemoveEmptyNodes();
    void SetEntryIcon(const CutLibraryEntry* entry, QTreeWidgetItem* item);
    void RelabelThicknessItems();
    // The display units changed: the thickness entry's ranges and unit, the
    // unit label and the thickness nodes follow.
    void UpdateUnits();
    // A thickness in millimetres as a node shows it in the current units.
    static QString ThicknessText(float thickness, const QString& noThicknessTitle);
    static bool FormatFractionalInches(double inches, QString& text);

    bool CreateEntryFromEditArea();
    void ApplyEntry(bool link);

    // --- library choice, files and the device link ---
    void LoadLibrary(const QString& path);
    bool SaveLibrary(bool saveAs);
    // False, keeping the library, when its save failed.
    bool UnloadLibrary(bool ask);
    void ForgetLibraryPath(const QString& path);
    void LinkLibraryToDevice(const QString& path);
    void UpdateLibraryChoices();
    void SyncLibraryChoice();
    QString DefaultLibraryFolder() const;
    void SetRenameMode(bool on);
    // The save after an entry change: only into the library's own file, and
    // never over a file that was read damaged.
    void SaveAfterChange();

    // Set by the window while it switches devices.
    bool deviceSwitchActive = false;
    bool loadFailureReported = false;
    int editMode = 0; // 0 none, 1 creating, 2 editing

public slots:
    void on_pbCreate_clicked();
    void on_pbAssign_clicked() { ApplyEntry(false); }
    void on_pbLink_clicked() { ApplyEntry(true); }
    void on_pbEditMat_clicked();
    void on_pbEditDesc_clicked();
    void on_pbDelete_clicked();
    void on_pbOK_clicked();
    void on_pbCancel_clicked();
    void on_twCuts_itemSelectionChanged();
    void on_pbDuplicate_clicked();
    void on_actionLoad_Library_triggered();
    void on_actionSave_Library_triggered() { SaveLibrary(false); }
    void on_actionSave_Library_As_triggered() { SaveLibrary(true); }
    void on_leDescription_returnPressed() { on_pbOK_clicked(); }
    void on_cbNoThickness_clicked(bool checked);
    void on_actionCreate_New_Library_triggered();
    void on_actionMerge_Library_With_triggered();
    void on_twCuts_itemDoubleClicked(QTreeWidgetItem* item, int column);
    void on_cmbLibraryChoice_currentIndexChanged(int index);
    void on_pbUnload_clicked() { UnloadLibrary(true); }
    void on_pbRename_clicked();
    void on_txtLibName_returnPressed();
    void on_cmbLibraryChoice_customContextMenuRequested(const QPoint& point);
    void on_pbManageLibrary_clicked();

private:
    void BuildForm();
    CutSetting* SelectedLayer() const;
    void RekeyEntry(CutLibraryEntry* entry, const QString& oldKey);
    void ReportDamage(const QString& path);

public:
    // The form, by the object names it is known under.
    QComboBox* cmbLibraryChoice = nullptr;
    QLineEdit* txtLibName = nullptr;
    QPushButton* pbRename = nullptr;
    QPushButton* pbUnload = nullptr;
    QTreeWidget* twCuts = nullptr;
    QPushButton* pbManageLibrary = nullptr;
    QStackedWidget* swPanes = nullptr;
    QGroupBox* groupBox = nullptr;
    QPushButton* pbAssign = nullptr;
    QPushButton* pbLink = nullptr;
    QPushButton* pbCreate = nullptr;
    QPushButton* pbEditMat = nullptr;
    QPushButton* pbEditDesc = nullptr;
    QPushButton* pbDuplicate = nullptr;
    QPushButton* pbDelete = nullptr;
    QLineEdit* leMaterial = nullptr;
    QCheckBox* cbNoThickness = nullptr;
    QNumEntry* neThickness = nullptr;
    QLabel* lblUnits = nullptr;
    QLabel* lblNoThickTitle = nullptr;
    QLineEdit* leNoThickTitle = nullptr;
    QLineEdit* leDescription = nullptr;
    QPushButton* pbOK = nullptr;
    QPushButton* pbCancel = nullptr;
    QAction* actionLoad_Library = nullptr;
    QAction* actionSave_Library = nullptr;
    QAction* actionSave_Library_As = nullptr;
    QAction* actionCreate_New_Library = nullptr;
    QAction* actionMerge_Library_With = nullptr;

private:
    QLabel* m_selectLabel = nullptr;
    QLabel* m_materialLabel = nullptr;
    QLabel* m_thicknessLabel = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    CutSetting editSetting;
    QIcon m_imageIcon;
    QIcon m_fillIcon;
    QIcon m_lineIcon;
    bool fillingChoices = false;
    bool renaming = false;
};
