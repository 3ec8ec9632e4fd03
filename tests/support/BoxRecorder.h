/*
 * Registers itself as the message box sink for as long as it lives, so a test creates it before
 * the code that raises boxes and reads the record afterwards. The three overrides each append one
 * entry to both lists and return a fixed answer without waiting for input.
 */
#pragma once

// Takes the place of the real message boxes: each box becomes one line
// "<picture> | <title> | <text>" and is answered at once.

#include "CoreGui/foundation/MessageBoxes.h"

#include <QString>
#include <QStringList>

class BoxRecorder : public MessageBoxSink
{
public:
    BoxRecorder() { SetMessageBoxSink(this); }
    // Leaves no sink set instead of restoring an earlier one, so recorders must not overlap.
    ~BoxRecorder() override { SetMessageBoxSink(nullptr); }
    // A copy's destructor would clear the sink while the original still lives.
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    static QString PictureName(AlertPicture picture)
    {
        switch (picture)
        {
        case AlertPicture_Information:
            return QStringLiteral("information");
        case AlertPicture_Question:
            return QStringLiteral("question");
        case AlertPicture_Warning:
            return QStringLiteral("warning");
        case AlertPicture_Critical:
            return QStringLiteral("critical");
        case AlertPicture_Success:
            return QStringLiteral("success");
        default:
            return QStringLiteral("none");
        }
    }

    bool Message(const QString& title, const QString& text, AlertPicture picture, bool question, bool,
                 QWidget* parent) override
    {
        // The three-argument arg() substitutes in one pass, so a "%1" inside a title or text stays
        // as it is.
        boxes.append(QStringLiteral("%1 | %2 | %3").arg(PictureName(picture), title, text));
        parents.append(parent);
        // A question gets false, a plain message true.
        return !question;
    }
    bool Action(const QString& title, const QString& text, const QString&, AlertPicture picture, bool,
                QWidget* parent) override
    {
        boxes.append(QStringLiteral("%1 | %2 | %3").arg(PictureName(picture), title, text));
        parents.append(parent);
        return true;
    }
    int Choice(const QString& title, const QString& text, const QString&, const QString&, const QString&, int,
               AlertPicture picture, QWidget* parent) override
    {
        boxes.append(QStringLiteral("%1 | %2 | %3").arg(PictureName(picture), title, text));
        parents.append(parent);
        return 2;
    }

    QStringList boxes;
    // Entry i belongs to boxes[i]; the pointers are not owned and may outlive their widgets.
    QList<QWidget*> parents;
};
