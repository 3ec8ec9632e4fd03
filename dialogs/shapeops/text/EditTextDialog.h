#pragma once

#include <QDialog>
#include <QTextEdit>
#include <QTimer>

#include <memory>

class QDialogButtonBox;
class QGroupBox;
class QTextOptions;
class TextShape;

// The text box of the edit-text dialog: a paste turns tabs into spaces up
// to the next multiple of four columns; data without text inserts nothing.
class KWTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit KWTextEdit(QWidget* parent = nullptr) : QTextEdit(parent) {}

    // The text a paste of `text` at `column` inserts.
    static QString ExpandTabs(const QString& text, int column);

protected:
    void insertFromMimeData(const QMimeData* source) override;
};

// Edits one text shape in a window of its own; every keystroke shows on the
// canvas at once (the weld waits until typing pauses for 400 ms), property
// changes go straight into the shape. The window's close callback turns an
// accepted edit into one undo step and puts the shape back from the backup
// otherwise.
class EditTextDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kRenderDelayMs = 400;

    explicit EditTextDialog(QWidget* parent = nullptr);
    ~EditTextDialog() override;

    // Keeps the shape, makes the backup copy and shows the text.
    void SetShape(TextShape* shape);
    TextShape* Shape() const { return m_shape; }
    // The shape as it was when it was set.
    const TextShape* Backup() const { return m_backup.get(); }
    QTextEdit* TextBox() const { return m_textEdit; }
    QTextOptions* Options() const { return m_options; }
    bool RenderPending() const { return m_renderTimer.isActive(); }

    // Finishes a pending render first, so the close callback sees the
    // shape fully laid out and welded.
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_textEdit_textChanged();
    void on_render_timer();

private:
    QGroupBox* m_group = nullptr;
    KWTextEdit* m_textEdit = nullptr;
    QTextOptions* m_options = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    TextShape* m_shape = nullptr;
    std::unique_ptr<TextShape> m_backup;
    QString m_textBefore;
    bool m_previewBefore = false;
    QTimer m_renderTimer;
};
