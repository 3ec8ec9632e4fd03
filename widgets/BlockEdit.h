#pragma once

#include <QPlainTextEdit>

// The editor of one custom G-code block. Its placeholder is the block's
// default: entering an empty editor puts the default in as text, so the
// user edits it, and leaving with the default unchanged empties it again, so
// an untouched block keeps using the default.
class BlockEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit BlockEdit(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
