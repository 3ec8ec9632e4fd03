#pragma once

// Recording stand-ins for the progress display and the question boxes, so
// that long operations run in tests without a window.

#include "CoreGui/foundation/UserFeedback.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class RecordingProgress : public ProgressSink
{
public:
    void SetRange(int min, int max) override
    {
        minimum = min;
        maximum = max;
        ranges.append({min, max});
    }
    void SetValue(int v) override
    {
        value = v;
        values.append(v);
        if (cancelAtValue >= 0 && v >= cancelAtValue)
            cancelled = true;
    }
    int Value() const override { return value; }
    void SetLabel(const QString& text) override
    {
        labels.append(text);
        if (!cancelAtLabel.isEmpty() && text == cancelAtLabel)
            cancelled = true;
    }
    bool WasCancelled() override
    {
        ++polls;
        return cancelled;
    }
    void Close() override { ++closes; }
    void Reopen(int v) override
    {
        ++reopens;
        cancelled = false;
        value = v;
    }

    int minimum = 0;
    int maximum = 0;
    int value = 0;
    QList<QPair<int, int>> ranges;
    QList<int> values;
    QStringList labels;
    bool cancelled = false;
    int polls = 0;
    int closes = 0;
    int reopens = 0;
    // The user presses Cancel once this label is shown or this value reached.
    QString cancelAtLabel;
    int cancelAtValue = -1;
};

// Answers from a script, in order, and records every question; without a
// scripted answer it takes the first button, or Yes where Yes is the default.
class ScriptedPrompter : public UserPrompter
{
public:
    struct Question
    {
        QString kind; // "choice", "yesno", "critical", "name"
        QString title;
        QString text;
        QStringList buttons;
    };

    int Choose(const QString& title, const QString& text, const QStringList& buttons) override
    {
        asked.append({"choice", title, text, buttons});
        return choices.isEmpty() ? 0 : choices.takeFirst();
    }
    bool AskYesNo(const QString& title, const QString& text, bool yesIsDefault) override
    {
        asked.append({"yesno", title, text, {}});
        return answers.isEmpty() ? yesIsDefault : answers.takeFirst();
    }
    void ShowCritical(const QString& title, const QString& text) override
    {
        asked.append({"critical", title, text, {}});
    }

    // The name offered comes back unchanged unless `names` holds an answer;
    // a null string there cancels. `overwriteAnswers` sets the box as the
    // user leaves it.
    bool AskTargetName(const QString& title, const QString& label, int maxLength, QString& name,
                       bool& overwrite, bool offerFileCheck) override
    {
        asked.append({"name",
                      title,
                      label,
                      {name, QString::number(maxLength), overwrite ? "overwrite" : "",
                       offerFileCheck ? "files" : ""}});
        if (!overwriteAnswers.isEmpty())
            overwrite = overwriteAnswers.takeFirst();
        if (names.isEmpty())
            return true;
        const QString answer = names.takeFirst();
        if (answer.isNull())
            return false;
        name = answer;
        return true;
    }

    QList<int> choices;
    QList<bool> answers;
    QList<QString> names;
    QList<bool> overwriteAnswers;
    QList<Question> asked;
};
