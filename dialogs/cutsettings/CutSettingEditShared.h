#pragma once

// What the gantry and the galvo layer settings dialogs have in common: the
// working copies and the editing copy, the palette of layers, the sub-layer
// tab bar, the tab controls with the live tab preview, the defaults and the
// sub-layer buttons, the linked number boxes and the two previews. Written
// once over the form type; CutSettingEdit and CutSettingEditGalvo add their
// own loading and storing and the controls only one form has.

#include "CoreGui/settings/CutSetting.h"
#include "dialogs/cutsettings/CutSettingEditForms.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

#include <memory>
#include <type_traits>

class Protocol;
class QDialog;
class QDoubleSpinBox;
class QSpinBox;
class QGridLayout;
class QStackedWidget;
class QKeyEvent;
class Shape;
struct DeviceRecord;

// The dialog as its callers see it, whichever form it has.
class CutSettingEditApi
{
public:
    virtual ~CutSettingEditApi() = default;

    virtual QDialog* Dialog() = 0;
    // Edit one setting (a library entry, a wizard's setting): the palette is
    // hidden and library links are not resolved. The tab preview and the
    // tabs-cleared flag of `setting` are written while the dialog runs.
    virtual void SetCutSetting(CutSetting& setting, Protocol* driver) = 0;
    // Edit several layers, showing the one at `index`.
    virtual void SetCutSettings(const QList<CutSetting*>& settings, int index, Protocol* driver) = 0;
    // Set before loading: hides the output switch and the default buttons.
    virtual void SetLibraryEntry(bool on) = 0;

    // The results once exec() returned Accepted: the editing copy (one
    // setting) or the working copies (several layers, in the caller's order).
    virtual CutSetting& EditingCopy() = 0;
    virtual QList<CutSetting>& WorkingCopies() = 0;
    virtual int CurrentIndex() const = 0;
    virtual int CurrentSubLayer() const = 0;
};

template <class Form>
class CutSettingEditShared : public CutSettingEditApi
{
public:
    static constexpr bool kGalvo = std::is_same_v<Form, Ui::CutSettingEditGalvo>;
    static constexpr int kMaxSubLayers = 11;

    ~CutSettingEditShared() override;

    QDialog* Dialog() override { return m_dialog; }
    void SetCutSetting(CutSetting& setting, Protocol* driver) override;
    void SetCutSettings(const QList<CutSetting*>& settings, int index, Protocol* driver) override;
    void SetLibraryEntry(bool on) override { m_libraryEntry = on; }
    CutSetting& EditingCopy() override { return m_editing; }
    QList<CutSetting>& WorkingCopies() override { return m_working; }
    int CurrentIndex() const override { return m_currentIndex; }
    int CurrentSubLayer() const override { return m_currentSubLayer; }

    // Clear All Tabs: asks first when the layer's shapes show any tab; true
    // when the tabs are gone (or there were none).
    bool ClearTabs();

protected:
    explicit CutSettingEditShared(QDialog* dialog);

    // The constructor's steps after setupUi; the derived constructor runs it
    // once its own slots exist, so that no slot runs during the build.
    void BuildForm();

    // The two directions between the editing copy and the controls.
    virtual void RefreshControls() = 0;
    virtual void StoreControls() = 0;
    // The page of the type pane for the current sub-layer's type.
    virtual void ShowTypePane() = 0;
    // Gantry: the overscan distance labels.
    virtual void UpdateOverscanLabels() {}
    // Galvo: the clean-up pass follows the image mode.
    virtual void UpdateCleanupPass() {}

    // --- the steps both forms load and store alike
    // The link line, the sub-layer tabs and the current sub-layer; true
    // when the setting is linked to a library entry.
    bool ShowLinkAndTabs();
    // Loading begins: the colour swatch and the name.
    void BeginLoading();
    // Storing begins: the name; returns a copy of the current sub-layer to
    // store into and commit.
    CutSubLayer BeginStoring();
    // The interval boxes and labels in the display length from `minimum`;
    // false (nothing changed) when intervals stay in millimetres.
    bool ShowIntervalUnits(float minimum);
    // A spacing or a count that places no tabs is repaired in the setting.
    void RepairTabPlacement();
    int LineSubLayerCount() const;
    // The types a vector sub-layer can take, or the image type alone.
    void FillCutModeBox(const CutSubLayer& sub);
    void UpdateScanForType(const CutSubLayer& sub);
    // The tab spacing's floor, the tab controls, the link's lock and the
    // sub-layer's name and output switch.
    void FinishTabsAndSubLayer(const CutSubLayer& sub, bool linked);
    // The scan, ramp, tab and perforation controls into `sub` and the
    // editing copy; then the image mode, interval, angle and halftone.
    void StoreScanAndTabs(CutSubLayer& sub, bool image);
    void StoreImageCommon(CutSubLayer& sub, bool image, float intervalFactor);
    // `sub` back into the editing copy and the working copy.
    void CommitSub(const CutSubLayer& sub);

    // --- life cycle
    void LoadEffectiveSetting(const CutSetting& setting);
    void UpdateTabPreview();
    void RefreshPalette();
    void SetLinkedEditable(bool enabled);
    void RebuildSubLayerTabs(int select);
    void RetitleTabs();
    void SizeOnShow();
    // Narrows the dialog to `limit` pixels where its rows allow: the bottom
    // buttons go under each other in two rows, and the first column of the
    // fill and image pages' grids moves below the others (the galvo fill
    // page's left block of three).
    void FitWidth(int limit);
    // The dialog's minimum width with `page` of the type pane as the page shown.
    int MinimumWidthWith(QWidget* page);
    void Relayout();
    // Moves the items that lie in the first `columns` columns to new rows
    // below the grid, shifted right by `columns`, keeping their places
    // among each other.
    static void MoveColumnsBelow(QGridLayout* grid, int columns);
    // Only the page shown asks for room: the others would keep the dialog
    // as wide and as tall as the largest page.
    static void FitStackToPage(QStackedWidget* stack);
    bool HelpKey(QKeyEvent* event);
    void MoveSubLayer(int from, int to);

    // --- type, scan and image controls
    void CutModeChanged(int index);
    void UpdateScanPattern(bool isImageScan, bool isOffset);
    void UpdateDitherPreview();
    // The halftone boxes redraw the preview; loading draws it once at its end.
    void HalftoneChanged()
    {
        if (!m_refreshing)
            UpdateDitherPreview();
    }
    void ImageModeChanged(int index);
    void ImageDpiChanged(int dpi);
    void ImageIntervalChanged(double interval);
    void LinesPerInchChanged(double linesPerInch);
    void IntervalChanged(double interval);
    void MaxPowerFinished(QDoubleSpinBox* maxBox, QDoubleSpinBox* minBox, bool secondLaser);
    void MinPowerFinished(QDoubleSpinBox* maxBox, QDoubleSpinBox* minBox, bool secondLaser);
    void PassThroughClicked(bool checked);
    void UpdateKerfLabel(double kerf);
    void PaletteRowChanged(int row);
    void Unlink();

    // --- tab controls
    void TabsClicked();
    void TabGenChanged(bool tabsEnabled, bool manualTabs, bool clearingTabs = false);
    void TabsTypeChanged();
    void TabSizeChanged(double size);
    void TabSpacingChanged(double spacing);
    void TabCountChanged(int count);
    void TabCountMaxChanged(int count);
    void TabsLimitMaxClicked(bool checked);
    void TabsUpdateLimits();
    void UpdateTabsUI();

    // --- defaults and sub-layers
    void ResetToDefault();
    void MakeDefault();
    void MakeDefaultForAll();
    void AddSubLayer();
    void RemoveSubLayer();
    void CloneSubLayer();
    void SubLayerNameChanged(const QString& text);
    void CurrentTabChanged(int index);
    void SubOutputToggled(bool checked);

    // --- helpers
    // The current sub-layer of the editing copy; an index out of range falls
    // back to sub-layer 0.
    CutSubLayer& CurrentSub();
    CutSetting* SourceSetting() const;
    QList<Shape*> SourceShapes() const;
    void MarkSourceShapes() const;
    QString Text(const char* text, const char* comment = nullptr) const;
    QString TabTitle(int position, const CutSubLayer& sub) const;
    QIcon TypeIcon(qint32 type) const;
    bool BeginnerMode() const;
    bool DeviceFlag(const char* key) const;
    // The device default of this layer in the list its first sub-layer
    // chooses; null without a device or default.
    const CutSetting* DeviceDefault() const;
    void SetBoxGuarded(QDoubleSpinBox* box, double value);
    static void Repaint();

    // Loading notes what each number box was given, so that storing tells a
    // box the user left alone: it keeps its field exactly as it was, instead
    // of the box's rounding or truncation of it. A box whose loaded value lay
    // outside its range shows and stores the nearest end.
    void Load(QDoubleSpinBox* box, double shown);
    void Load(QSpinBox* box, int shown);
    bool Untouched(const QDoubleSpinBox* box) const;
    bool Untouched(const QSpinBox* box) const;
    // field = box / factor unless the box is untouched.
    void StoreScaled(float& field, const QDoubleSpinBox* box, float factor = 1.0f) const;
    // A float shown truncated in a whole-number box.
    void StoreWhole(float& field, const QSpinBox* box) const;

    QDialog* m_dialog;
    std::unique_ptr<Form> ui;

    bool m_libraryEntry = false;
    QList<CutSetting> m_working;
    QList<CutSetting*> m_sources;
    int m_currentIndex = 0;
    bool m_refreshing = false;
    bool m_buttonsStacked = false;
    unsigned m_columnsMoved = 0; // one bit per page whose grid's first column moved
    CutSetting m_editing;
    Protocol* m_driver = nullptr;
    QPixmap m_ditherPixmap;
    QImage m_ditherSource;
    QList<QWidget*> m_lockList;
    bool m_singleSetting = false;
    // Set while the current sub-layer changes: the tab bar is not rebuilt.
    bool m_switchingSubLayer = false;
    int m_currentSubLayer = 0;
    bool m_tabMoved = false;
    QIcon m_typeIcons[4];
    QHash<const QObject*, double> m_loaded;
};

// The dialog each form runs in: the shared editor with the help key and
// the size on showing.
template <class Form> class CutSettingEditDialog : public QDialog, public CutSettingEditShared<Form>
{
protected:
    explicit CutSettingEditDialog(QWidget* parent) : QDialog(parent), CutSettingEditShared<Form>(this) {}

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!this->HelpKey(event))
            QDialog::keyPressEvent(event);
    }
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        this->SizeOnShow();
    }
};

// Float fields shown in whole-number boxes: the shown value, truncated
// toward zero and held to the integer range (NaN shows 0).
int TruncatedForBox(float value);
// Rounds halves away from zero and holds the result to [minimum, maximum].
int RoundIntoRange(double value, int minimum, int maximum);
