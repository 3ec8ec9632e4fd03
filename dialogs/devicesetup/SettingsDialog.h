#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QKWFontComboBox;
class QLabel;
class QNumEntry;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;

// The application preferences on five pages. Controls load from the live
// preferences record and OK stores them back; a few act while the dialog is
// open (node size, move increments, icon-size preview, font size on
// release, design units, the SHX folder). The main window's hooks must be
// registered before the dialog is built: its slots run while it loads.
// GUI thread.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // Chooses one folder: (parent, caption, start folder, Qt's own dialog,
    // selected folders) → accepted. Tests script it; empty restores the
    // real chooser.
    using FolderChooser = std::function<bool(QWidget* parent, const QString& caption, const QString& start,
                                             bool nonNative, QStringList& selected)>;
    static void SetFolderChooser(FolderChooser chooser);

    // Every control is a child of the dialog under its object name.
    template <typename T> T* Control(const char* name) const
    {
        return findChild<T*>(QLatin1StringView(name));
    }

public slots:
    void on_hsCurveQuality_valueChanged(int value);
    void on_buttonBox_accepted();
    void on_rbUnitMM_clicked();
    void on_rbUnitIN_clicked();
    void UpdateUnits(int units);
    void on_sbControlIncrement_valueChanged(double value);
    void on_sbNormalIncrement_valueChanged(double value);
    void on_sbShiftIncrement_valueChanged(double value);
    void on_hsNodeSize_valueChanged(int value);
    void on_hsIconSize_valueChanged(int value);
    void on_hsFontSize_valueChanged(int value);
    void on_hsFontSize_sliderReleased();
    void on_pbSetSHXPath_clicked();
    void on_pbClearSHXFonts_clicked();
    // The nesting page address is checked as it is typed: OK waits for an
    // http or https address, or none.
    void on_leNestingPageUrl_textChanged(const QString& text);

private:
    void BuildForm();
    QWidget* BuildEditorPage();
    QWidget* BuildUnitsPage();
    QWidget* BuildDisplayPage();
    QWidget* BuildImportPage();
    QWidget* BuildCameraPage();
    void LoadControls();
    void ShowLengths(const float (&mm)[5]);
    void ReadLengths(float (&mm)[5]) const;
    float LengthFactor() const;
    bool HighDpi() const;

    int m_nodeCursorSize = 0;
    QTabWidget* tabWidget = nullptr;
};
