/*
 * Puts scripted objects in the place of the message boxes, the main window and the file dialog for
 * as long as they live. Each constructor registers its object through a free setter function and
 * the destructor clears that registration, so a test creates the fake before it runs the widget
 * code. Calls then land in public lists in the order they came, which the test reads afterwards.
 * Scripted answers are queues filled beforehand and used up from the front, and an empty queue
 * falls back to a fixed reply, so nothing waits for a user.
 */
#pragma once

// Stand-ins for what the shared widgets reach outside themselves: the
// message boxes, the main window and Qt's file dialog. Each records what it
// was asked and answers from a script.

#include "CoreGui/foundation/DocumentHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "widgets/FileDialog.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class RecordingBoxes : public MessageBoxSink
{
public:
    struct Box
    {
        QString kind; // "message", "action", "choice"
        QString title;
        QString text;
        AlertPicture picture = AlertPicture_None;
        QStringList buttons;
        // For a message, -1 marks a plain notice and 0 or 1 the default of a question; for an
        // action it is defaultOk as 0 or 1, and for a choice the index passed in.
        int defaultIndex = -1;
    };

    RecordingBoxes() { SetMessageBoxSink(this); }
    ~RecordingBoxes() override { SetMessageBoxSink(nullptr); }
    // The registered sink is this object's own address, which a copy would not take over, and a
    // copy's destructor would clear the registration early.
    RecordingBoxes(const RecordingBoxes&) = delete;
    RecordingBoxes& operator=(const RecordingBoxes&) = delete;

    bool Message(const QString& title, const QString& text, AlertPicture picture, bool question,
                 bool defaultYes, QWidget*) override
    {
        boxes.append({QStringLiteral("message"), title, text, picture, {}, question ? int(defaultYes) : -1});
        if (!question)
            return true;
        // Only questions use up an answer: with yesNo holding {false}, a notice returns true and
        // leaves it there, and the next question returns false.
        return yesNo.isEmpty() ? defaultYes : yesNo.takeFirst();
    }
    bool Action(const QString& title, const QString& text, const QString& actionText, AlertPicture picture,
                bool defaultOk, QWidget*) override
    {
        boxes.append({QStringLiteral("action"), title, text, picture, {actionText}, int(defaultOk)});
        // There is no script for this kind: the action is accepted even when defaultOk is false.
        return true;
    }
    int Choice(const QString& title, const QString& text, const QString& first, const QString& second,
               const QString& third, int defaultIndex, AlertPicture picture, QWidget*) override
    {
        boxes.append({QStringLiteral("choice"), title, text, picture, {first, second, third}, defaultIndex});
        return choices.isEmpty() ? defaultIndex : choices.takeFirst();
    }

    QStringList Titles() const
    {
        QStringList titles;
        for (const Box& b : boxes)
            titles.append(b.title);
        return titles;
    }

    QList<Box> boxes;
    QList<bool> yesNo;  // answers to questions, in order
    QList<int> choices; // buttons pressed in three-way boxes, in order
};

// The main window as the widgets see it.
class RecordingWindow : public MainWindowHooks, public DocumentHooks
{
public:
    struct Paste
    {
        QByteArray document;
        bool centre = false;
        bool useGivenPoint = false;
        Point2 point;
    };

    RecordingWindow()
    {
        SetMainWindowHooks(this);
        SetDocumentHooks(this);
    }
    ~RecordingWindow() override
    {
        // Clears a hook only while it still points here, so a window registered later keeps its
        // place when this one goes first.
        if (GetDocumentHooks() == this)
            SetDocumentHooks(nullptr);
        if (GetMainWindowHooks() == this)
            SetMainWindowHooks(nullptr);
    }
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    QWidget* WindowWidget() override { return widget; }
    void OpenProject(const QString& path, bool, bool, bool) override { opened.append(path); }
    void QueueMessage(const QString& text, qint32 code) override { messages.append({text, code}); }
    Point2 ViewCenter() override { return viewCentre; }
    void PasteShapeDocument(const QByteArray& document, bool centre, bool useGivenPoint,
                            const Point2& point) override
    {
        pastes.append({document, centre, useGivenPoint, point});
    }

    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const auto& m : messages)
            texts.append(m.first);
        return texts;
    }

    // Null until a test sets it; this class never deletes it.
    QWidget* widget = nullptr;
    QStringList opened;
    QList<QPair<QString, qint32>> messages;
    Point2 viewCentre;
    QList<Paste> pastes;
};

// Qt's file dialog: records each request and answers with the next scripted
// answer (files and chosen filter); without one it cancels.
class ScriptedFileDialog
{
public:
    struct Answer
    {
        QStringList files;
        int filter = 0;
    };

    ScriptedFileDialog()
    {
        SetQtFileDialogRunner(
            [this](const FileDialogRequest& request, QStringList& files, int& filter)
            {
                requests.append(request);
                // The request is already recorded here, and files and filter stay as the caller
                // passed them.
                if (answers.isEmpty())
                    return false;
                const Answer answer = answers.takeFirst();
                files = answer.files;
                // With selectedFilter 2, a scripted -1 gives 2 and a scripted 0 gives 0.
                filter = answer.filter < 0 ? request.selectedFilter : answer.filter;
                return true;
            });
    }
    ~ScriptedFileDialog() { SetQtFileDialogRunner({}); }
    ScriptedFileDialog(const ScriptedFileDialog&) = delete;
    ScriptedFileDialog& operator=(const ScriptedFileDialog&) = delete;

    // A negative filter keeps the preselected one.
    void Reply(const QStringList& files, int filter = -1) { answers.append({files, filter}); }

    QList<FileDialogRequest> requests;
    QList<Answer> answers;
};
