#include "CoreGui/foundation/DialogFeedback.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

namespace
{
// Clicks the button with `caption` in the next modal message box.
void ClickLater(const QString& caption)
{
    QTimer::singleShot(0,
                       [caption]()
                       {
                           auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                           QVERIFY(box);
                           for (QAbstractButton* button : box->buttons())
                           {
                               if (button->text().remove('&') == caption)
                               {
                                   button->click();
                                   return;
                               }
                           }
                           QFAIL(qPrintable("no button " + caption));
                       });
}

QProgressDialog* FindDialog(QWidget* parent)
{
    return parent->findChild<QProgressDialog*>();
}
} // namespace

class TestDialogFeedback : public QObject
{
    Q_OBJECT

private slots:
    void progressDialogSetUp();
    void progressReopenRestoresValue();
    void operationProgressOnlyOnTheWindowThread();
    void keepAnsweringDeliversEvents();
    void stepDialogOverTheFirst();
    void stepShownFirstBringsTheFirst();
    void choiceAnswersButtonIndex_data();
    void choiceAnswersButtonIndex();
    void yesNo_data();
    void yesNo();
};

void TestDialogFeedback::progressDialogSetUp()
{
    QWidget parent;
    DialogProgress progress(&parent);
    QProgressDialog* dialog = FindDialog(&parent);
    QVERIFY(dialog);
    QCOMPARE(dialog->minimumDuration(), 500);
    QCOMPARE(dialog->minimumWidth(), 300);
    QVERIFY(dialog->isModal() || dialog->windowModality() != Qt::NonModal);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));

    progress.SetRange(0, 2 * 5000);
    progress.SetLabel("Computing Inner/Outer shapes...");
    progress.SetValue(5001);
    QCOMPARE(dialog->maximum(), 10000);
    QCOMPARE(dialog->labelText(), QString("Computing Inner/Outer shapes..."));
    QCOMPARE(progress.Value(), 5001);
    QVERIFY(!progress.WasCancelled());
    dialog->cancel();
    QVERIFY(progress.WasCancelled());
}

void TestDialogFeedback::progressReopenRestoresValue()
{
    QWidget parent;
    DialogProgress progress(&parent);
    progress.SetRange(0, 5000);
    progress.SetValue(4000);
    progress.Close();
    QVERIFY(!FindDialog(&parent)->isVisible());
    progress.Reopen(4000);
    QCOMPARE(progress.Value(), 4000);
    QCOMPARE(FindDialog(&parent)->maximum(), 5000);
    QVERIFY(FindDialog(&parent)->isVisible());
    QVERIFY(!progress.WasCancelled());
}

// A geometry operation run by a worker (a file read that joins its shapes)
// gets no dialog: widgets made off the window's thread corrupt the
// application's widget list.
void TestDialogFeedback::operationProgressOnlyOnTheWindowThread()
{
    const int widgetsBefore = int(QApplication::allWidgets().size());
    {
        const std::unique_ptr<DialogProgress> here = MakeOperationProgress("Joining", 10, 500, true);
        QVERIFY(here);
        QVERIFY(here->Dialog());
    }
    // Atomic: the thread check cannot see the hand-over in QThread::wait.
    std::atomic<bool> madeOnWorker = true;
    std::unique_ptr<QThread> worker(QThread::create(
        [&madeOnWorker] { madeOnWorker = MakeOperationProgress("Joining", 10, 500, true) != nullptr; }));
    worker->start();
    QVERIFY(worker->wait(30000));
    QVERIFY(!madeOnWorker);
    QCOMPARE(int(QApplication::allWidgets().size()), widgetsBefore);
}

// A long stretch that changes no value still lets the window's events
// through: a timer's and a posted call's.
void TestDialogFeedback::keepAnsweringDeliversEvents()
{
    QWidget parent;
    DialogProgress progress(&parent);
    bool timerRan = false;
    QTimer::singleShot(0, &parent, [&] { timerRan = true; });
    bool posted = false;
    QMetaObject::invokeMethod(&parent, [&] { posted = true; }, Qt::QueuedConnection);
    progress.KeepAnswering();
    QVERIFY(timerRan);
    QVERIFY(posted);
}

// The step's dialog: made over the first each time the step opens it, with
// its label and count, shown after 500 ms, cancelled by itself, gone on
// Close; without a step under way it shows nothing.
void TestDialogFeedback::stepDialogOverTheFirst()
{
    QWidget parent;
    DialogProgress build(&parent);
    StepDialogProgress step(build);
    QVERIFY(!step.Dialog());
    step.SetValue(3);
    QVERIFY(!step.WasCancelled());

    step.Reopen(0);
    step.SetRange(0, 60);
    step.SetLabel("Generating 3D slices...");
    step.SetValue(0);
    QProgressDialog* first = step.Dialog();
    QVERIFY(first);
    QCOMPARE(first->parentWidget(), build.Dialog());
    QCOMPARE(first->minimumDuration(), 500);
    QCOMPARE(first->minimumWidth(), 300);
    QCOMPARE(first->windowModality(), Qt::WindowModal);
    QVERIFY(!(first->windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(first->maximum(), 60);
    QCOMPARE(first->labelText(), QString("Generating 3D slices..."));
    QVERIFY(!first->isVisible());
    first->cancel();
    QVERIFY(step.WasCancelled());
    QVERIFY(!build.WasCancelled());

    QPointer<QProgressDialog> gone(first);
    step.Close();
    QVERIFY(gone.isNull());
    QVERIFY(!step.WasCancelled());
    // The next bitmap's slices: a new dialog, not cancelled.
    step.Reopen(0);
    QVERIFY(step.Dialog());
    QVERIFY(!step.WasCancelled());
}

// A step whose dialog shows while the first has not shown yet: the first
// shows with it, and the step's sits over it, not in the screen's corner.
void TestDialogFeedback::stepShownFirstBringsTheFirst()
{
    QWidget parent;
    parent.setGeometry(200, 150, 900, 700);
    parent.show();
    DialogProgress build(&parent);
    QVERIFY(!build.Dialog()->isVisible());
    StepDialogProgress step(build);
    step.Reopen(0);
    QProgressDialog* dialog = step.Dialog();
    QVERIFY(dialog);
    dialog->show();
    QVERIFY(build.Dialog()->isVisible());
    const QPoint apart = dialog->frameGeometry().center() - build.Dialog()->frameGeometry().center();
    QVERIFY2(apart.manhattanLength() <= 2, qPrintable(QStringLiteral("%1, %2 apart").arg(apart.x()).arg(apart.y())));
    QVERIFY(parent.geometry().contains(dialog->frameGeometry().center()));
}

void TestDialogFeedback::choiceAnswersButtonIndex_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("index");
    QTest::newRow("first") << "Continue" << 0;
    QTest::newRow("second") << "Show me" << 1;
    QTest::newRow("third") << "Cancel" << 2;
}

void TestDialogFeedback::choiceAnswersButtonIndex()
{
    QFETCH(QString, caption);
    QFETCH(int, index);
    MessageBoxPrompter prompter(nullptr);
    ClickLater(caption);
    QCOMPARE(prompter.Choose("Duplicate shapes found", "text", {"Continue", "Show me", "Cancel"}), index);
}

void TestDialogFeedback::yesNo_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes") << "Yes" << true;
    QTest::newRow("no") << "No" << false;
}

void TestDialogFeedback::yesNo()
{
    QFETCH(QString, caption);
    QFETCH(bool, answer);
    MessageBoxPrompter prompter(nullptr);
    ClickLater(caption);
    QCOMPARE(prompter.AskYesNo("Troubleshooting", "Do you wish to continue?", true), answer);
}

QTEST_MAIN(TestDialogFeedback)
#include "tst_dialogfeedback.moc"
