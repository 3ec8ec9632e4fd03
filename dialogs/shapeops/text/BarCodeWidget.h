#pragma once

#include "CoreGui/document/BarCodeTypes.h"
#include "CoreGui/undo/UndoPropertySteps.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>

class BarCodeShape;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QSpinBox;
class QTabWidget;
class QDialogButtonBox;
class QTimer;

// The content of the Wi-Fi and contact pages: the usual WIFI: and MECARD:
// forms. Values escape "\", ";", ",", ":" and '"' with a backslash (phones
// read an unescaped ";" as the end of the value); a parse undoes it.
namespace BarCodeContent
{
struct Wifi
{
    QString ssid;
    QString password;
    int auth = 0; // 0 WPA, 1 WEP, 2 none
    bool hidden = false;
};
struct Contact
{
    QString first, last, address, phone, email, note, url;
};

QByteArray Escape(const QString& value);
QByteArray ComposeWifi(const Wifi& wifi);
QByteArray ComposeContact(const Contact& contact);
// Splits after `prefix` at unescaped ";" and gives the pieces with their
// escapes kept (a name piece is split again at unescaped ",").
QList<QByteArray> SplitUnescaped(const QByteArray& text, char separator);
QString Unescape(const QByteArray& piece);
} // namespace BarCodeContent

// The modeless "Bar Code Properties" dialog of one bar code: type, content
// (raw, or from the Wi-Fi and contact pages), variable text, per-type
// options, human-readable text and input mode. Every change goes to the
// shape at once so the canvas shows the real symbol with the library's
// error; OK keeps it (the close callbacks make the undo step), Cancel puts
// the shape back as it was.
class BarCodeWidget : public QDialog
{
    Q_OBJECT

public:
    explicit BarCodeWidget(QWidget* parent = nullptr);
    ~BarCodeWidget() override;

    void SetShape(BarCodeShape* shape);
    // The edited values differ from those at opening.
    bool IsChanged() const;
    bool SettingsChanged() const { return IsChanged(); }
    // The edited values into the shape, which is rebuilt; no undo step.
    void ApplyTo(BarCodeShape* shape) const;

    void done(int result) override;

    // --- state the close callbacks read ---
    BarCodeShape* shape = nullptr; // not owned; compared with the document before use
    QByteArray content;
    qint32 evalMode = 0;
    qint32 variableOffset = 0;
    BarCodeSymbolSettings symbol;
    QByteArray openedContent;
    qint32 openedEvalMode = 0;
    qint32 openedVariableOffset = 0;
    BarCodeSymbolSettings openedSymbol;

    const BarCodeSettings& TypeSettings() const { return m_type; }
    bool UnknownType() const { return m_unknownType; }

    // The evaluated-text label's rich text for a content.
    static QString EvaluatedHtml(const QString& text);

    void ComposeWifi();
    void ComposeContact();
    bool ParseWifi();
    bool ParseContact();

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    void on_teContent_textChanged();
    void on_teLine_textChanged(QString arg1);
    void on_sbVariableOffset_valueChanged(int arg1);
    void on_leSSID_editingFinished();
    void on_lePassword_editingFinished();
    void on_cbHidden_stateChanged(int arg1);
    void on_cbAuthType_currentIndexChanged(int index);
    void on_twTabs_tabBarClicked(int index);
    void on_leFirstName_editingFinished();
    void on_leLastName_editingFinished();
    void on_leAddress_editingFinished();
    void on_lePhone_editingFinished();
    void on_leEmail_editingFinished();
    void on_leNote_editingFinished();
    void on_leURL_editingFinished();
    void on_cmbBarcodeType_currentIndexChanged(int index);
    void on_cbShowText_toggled(bool checked);
    void opt1_checked(bool state);
    void opt2_checked(bool state);
    void opt3_checked(bool state);
    void opt1_slide(int val);
    void opt2_slide(int val);
    void opt3_slide(int val);
    void on_cbEvalType_currentIndexChanged(int index);
    void on_cbProcessControlChars_toggled(bool checked);
    void on_cbInputMode_currentIndexChanged(int index);

private:
    void BuildForm();
    void FillTypeList();
    void ApplyType();
    void RebuildOptionControls();
    void AddOptionControl(int n);
    void OnOptionChecked(int n, bool state);
    void OnOptionSlid(int n, int value);
    void SetContentText(const QString& text, QWidget* sender);
    int UpdateCharacterCount(const QString& text);
    void UpdatePreview();
    void LoadFromShape();
    void PushParams();
    void SetContent(const QByteArray& bytes);
    // The shape is still in the document (an undo may have taken it out).
    bool ShapeAlive() const;
    void CheckShape();
    qint32* Option(int n);

    bool m_loading = false;
    bool m_unknownType = false;
    BarCodeSettings m_type;
    QLabel* m_valueLabels[3] = {};

    QLabel* lblBarCodeType = nullptr;
    QComboBox* cmbBarcodeType = nullptr;
    QTabWidget* twTabs = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QLineEdit* teLine = nullptr;
    QPlainTextEdit* teContent = nullptr;
    QLabel* lCharactersRemaining = nullptr;
    QLabel* lblError = nullptr;
    QGroupBox* grpEvaluated = nullptr;
    QLabel* lblEvaluatedText = nullptr;
    QLabel* lblTextEval = nullptr;
    QComboBox* cbEvalType = nullptr;
    QLabel* label_2 = nullptr;
    QSpinBox* sbVariableOffset = nullptr;
    QLabel* label_11 = nullptr;
    QComboBox* cbInputMode = nullptr;
    QCheckBox* cbProcessControlChars = nullptr;
    QCheckBox* cbShowText = nullptr;
    QHBoxLayout* layOpt[3] = {};
    QLineEdit* leSSID = nullptr;
    QLineEdit* lePassword = nullptr;
    QCheckBox* cbHidden = nullptr;
    QComboBox* cbAuthType = nullptr;
    QLineEdit* leFirstName = nullptr;
    QLineEdit* leLastName = nullptr;
    QLineEdit* leAddress = nullptr;
    QLineEdit* lePhone = nullptr;
    QLineEdit* leNote = nullptr;
    QLineEdit* leEmail = nullptr;
    QLineEdit* leURL = nullptr;
    QTimer* m_watch = nullptr;
};
