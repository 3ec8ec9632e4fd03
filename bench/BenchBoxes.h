#pragma once

// The program's message boxes answered at once in a benchmark, each told on
// stderr: a run never waits for a click. Questions take their default
// answer, choice boxes their default button (the last without one).

#include "CoreGui/foundation/MessageBoxes.h"

#include <QString>

#include <cstdio>

class BenchBoxes : public MessageBoxSink
{
public:
    BenchBoxes() { SetMessageBoxSink(this); }
    ~BenchBoxes() override { SetMessageBoxSink(nullptr); }
    BenchBoxes(const BenchBoxes&) = delete;
    BenchBoxes& operator=(const BenchBoxes&) = delete;

    bool Message(const QString& title, const QString& text, AlertPicture, bool question, bool defaultYes,
                 QWidget*) override
    {
        Tell(title, text);
        return !question || defaultYes;
    }
    bool Action(const QString& title, const QString& text, const QString&, AlertPicture, bool defaultOk,
                QWidget*) override
    {
        Tell(title, text);
        return defaultOk;
    }
    int Choice(const QString& title, const QString& text, const QString&, const QString&, const QString&,
               int defaultIndex, AlertPicture, QWidget*) override
    {
        Tell(title, text);
        return defaultIndex >= 0 && defaultIndex <= 2 ? defaultIndex : 2;
    }

    // How many boxes were answered.
    int count = 0;

private:
    void Tell(const QString& title, const QString& text)
    {
        ++count;
        std::fprintf(stderr, "  box \"%s\" answered: %s\n", qPrintable(title), qPrintable(text.left(300)));
    }
};
