#pragma once

// Message boxes answered from a script: each box is recorded as BoxRecorder
// records it; questions take the next scripted yes/no, choice boxes the next
// scripted button; without one left they answer as BoxRecorder does (No,
// the third button).

#include "support/BoxRecorder.h"

#include <QList>

class ScriptedBoxes : public BoxRecorder
{
public:
    bool Message(const QString& title, const QString& text, AlertPicture picture, bool question,
                 bool defaultYes, QWidget* parent) override
    {
        BoxRecorder::Message(title, text, picture, question, defaultYes, parent);
        if (!question)
            return true;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    int Choice(const QString& title, const QString& text, const QString& first, const QString& second,
               const QString& third, int defaultIndex, AlertPicture picture, QWidget* parent) override
    {
        BoxRecorder::Choice(title, text, first, second, third, defaultIndex, picture, parent);
        buttons.append(QStringList{first, second, third});
        return choices.isEmpty() ? 2 : choices.takeFirst();
    }

    QList<bool> answers;
    QList<int> choices;
    QList<QStringList> buttons;
};
