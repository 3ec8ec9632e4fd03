/*
 * Checks the blocking message, action and choice boxes and the short variants built on them. For
 * real boxes a BoxDriver is armed first; its timer fires inside the box's own event loop, records
 * what is shown and then presses a key or clicks, which lets the blocked call return its answer.
 * The variants are tested without any box, through a sink that writes down the arguments and gives
 * fixed answers. Main window hooks, sink and profile manager runner are global, so a test that
 * sets one also takes it back.
 */
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace
{
// Acts on the box once it is up: the nested loop of exec() runs the timer.
// Gives up (and records it) when no box appears.
struct BoxDriver
{
    // Set this before Arm(): Poll() calls it without a check, and an empty std::function throws.
    // It also has to close the box, or the blocked call never returns.
    std::function<void(QMessageBox*)> action;
    bool seen = false;
    QStringList buttonTexts;
    bool hadDefault = false;
    QWidget* parent = nullptr;
    QString title;
    bool pictureNull = true;

    // Call this before the function that shows the box, since that one returns only when the box
    // is closed. The timer keeps a pointer to the driver, which must therefore outlive the
    // polling.
    void Arm()
    {
        QTimer::singleShot(0, [this] { Poll(0); });
    }
    // Tries again every 10 ms, up to 200 times or about 2 seconds, and then leaves seen at false
    // for the test to notice.
    void Poll(int tries)
    {
        // The cast gives null for no modal widget and for one of another kind; both count as not
        // there yet.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
        {
            if (tries < 200)
                QTimer::singleShot(10, [this, tries] { Poll(tries + 1); });
            return;
        }
        // Everything is recorded before the action runs, because the action closes the box.
        seen = true;
        title = box->windowTitle();
        parent = box->parentWidget();
        pictureNull = box->iconPixmap().isNull();
        for (QAbstractButton* b : box->buttons())
        {
            buttonTexts.append(b->text());
            if (auto* p = qobject_cast<QPushButton*>(b); p && p->isDefault())
                hadDefault = true;
        }
        // A default can be marked on the button or set through the box. Both are asked, as
        // choiceWithoutDefault() needs to be sure that there is none.
        if (box->defaultButton())
            hadDefault = true;
        action(box);
    }
};

// The key goes to the box itself and not to a chosen button, so the box has to find the matching
// button. It is an int because the data tables hold it as one.
void Press(QMessageBox* box, int key)
{
    QTest::keyClick(box, Qt::Key(key));
}

// Provides a main window that is never shown; the tests only compare the address of its widget
// with the parent that was passed on.
class FakeWindow : public MainWindowHooks
{
public:
    QWidget widget;
    QWidget* WindowWidget() override { return &widget; }
};

// Records what the picture variants hand on, and answers as scripted.
class ScriptedBoxes : public MessageBoxSink
{
public:
    // The latest call as one line, so that one comparison covers all its arguments. "message T x 3
    // 1 0 0" means title T, text x, picture 3, a question, default No, no parent.
    QString last;
    bool Message(const QString& title, const QString& text, AlertPicture picture, bool question,
                 bool defaultYes, QWidget* parent) override
    {
        last = QStringLiteral("message %1 %2 %3 %4 %5 %6")
                   .arg(title, text)
                   .arg(int(picture))
                   .arg(question)
                   .arg(defaultYes)
                   .arg(parent != nullptr);
        // variantsPassThrough() asks with question set to true, so the message variants have to
        // come back as 1, whereas the action variants get false and come back as 0.
        return question;
    }
    bool Action(const QString& title, const QString& text, const QString& actionText, AlertPicture picture,
                bool defaultOk, QWidget* parent) override
    {
        last = QStringLiteral("action %1 %2 %3 %4 %5 %6")
                   .arg(title, text, actionText)
                   .arg(int(picture))
                   .arg(defaultOk)
                   .arg(parent != nullptr);
        return false;
    }
    int Choice(const QString& title, const QString& text, const QString& first, const QString& second,
               const QString& third, int defaultIndex, AlertPicture picture, QWidget* parent) override
    {
        last = QStringLiteral("choice %1 %2 %3 %4 %5 %6 %7 %8")
                   .arg(title, text, first, second, third)
                   .arg(defaultIndex)
                   .arg(int(picture))
                   .arg(parent != nullptr);
        // Differs from the default index 2 that the test passes, so a variant that returned the
        // default instead of this answer would fail.
        return 1;
    }
};
} // namespace

class TestMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void messageKeys_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addColumn<bool>("defaultYes");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("expected");
        QTest::newRow("question, Escape") << true << true << int(Qt::Key_Escape) << false;
        QTest::newRow("question, Enter, default Yes") << true << true << int(Qt::Key_Return) << true;
        QTest::newRow("question, Enter, default No") << true << false << int(Qt::Key_Return) << false;
        // Y is tried with No as the default and N with Yes, so the letter has to decide and not
        // the default.
        QTest::newRow("question, Y") << true << false << int(Qt::Key_Y) << true;
        QTest::newRow("question, N") << true << true << int(Qt::Key_N) << false;
        // Without a question there is nothing to refuse, so Escape and Enter both give true.
        QTest::newRow("message, Escape") << false << false << int(Qt::Key_Escape) << true;
        QTest::newRow("message, Enter") << false << false << int(Qt::Key_Return) << true;
    }

    void messageKeys()
    {
        QFETCH(bool, question);
        QFETCH(bool, defaultYes);
        QFETCH(int, key);
        QFETCH(bool, expected);
        BoxDriver driver;
        driver.action = [key](QMessageBox* box) { Press(box, key); };
        driver.Arm();
        const bool answer = ShowMessageBox(QStringLiteral("Title"), QStringLiteral("Text"),
                                           AlertPixmap(AlertPicture_Question), question, defaultYes, nullptr);
        QVERIFY(driver.seen);
        QCOMPARE(driver.title, QStringLiteral("Title"));
        QCOMPARE(answer, expected);
        // Compared as a set, because the order of the buttons depends on the platform. The
        // ampersand marks the shortcut letter. The outer parentheses keep the comma inside the
        // braces from splitting the macro's arguments.
        if (question)
            QCOMPARE(QSet<QString>(driver.buttonTexts.begin(), driver.buttonTexts.end()),
                     (QSet<QString>{QStringLiteral("&Yes"), QStringLiteral("&No")}));
        QVERIFY(!driver.pictureNull);
    }

    // The default is Yes here, so a close that simply took the default would return true and fail.
    void closeButtonCountsAsNo()
    {
        BoxDriver driver;
        driver.action = [](QMessageBox* box) { box->close(); };
        driver.Arm();
        QVERIFY(!ShowMessageBox(QStringLiteral("T"), QStringLiteral("x"), QPixmap(), true, true, nullptr));
    }

    void actionKeys_data()
    {
        QTest::addColumn<bool>("defaultOk");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("expected");
        // In this box true stands for the Ok button and false for the action, so Escape has to
        // count as Ok and must not start the action.
        QTest::newRow("Escape") << false << int(Qt::Key_Escape) << true;
        QTest::newRow("Enter on the action") << false << int(Qt::Key_Return) << false;
        QTest::newRow("Enter on OK") << true << int(Qt::Key_Return) << true;
        QTest::newRow("O") << false << int(Qt::Key_O) << true;
    }

    void actionKeys()
    {
        QFETCH(bool, defaultOk);
        QFETCH(int, key);
        QFETCH(bool, expected);
        BoxDriver driver;
        int minimumWidth = 0;
        driver.action = [&](QMessageBox* box)
        {
            // Read before the key press, which closes the box.
            minimumWidth = box->width();
            Press(box, key);
        };
        driver.Arm();
        const bool answer = ShowActionBox(QStringLiteral("Library load failed"), QStringLiteral("Text"),
                                          QStringLiteral("Unlink Library"), QPixmap(), defaultOk, nullptr);
        QCOMPARE(answer, expected);
        QVERIFY2(minimumWidth >= 400, qPrintable(QString::number(minimumWidth)));
        QCOMPARE(QSet<QString>(driver.buttonTexts.begin(), driver.buttonTexts.end()),
                 (QSet<QString>{QStringLiteral("&Ok"), QStringLiteral("Unlink Library")}));
    }

    void choiceKeys_data()
    {
        QTest::addColumn<int>("defaultIndex");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        // The default is the first button here, so a result of 2 shows that Escape picks the third
        // button whatever the default is.
        QTest::newRow("Escape") << 0 << int(Qt::Key_Escape) << 2;
        QTest::newRow("Enter, default 0") << 0 << int(Qt::Key_Return) << 0;
        QTest::newRow("Enter, default 1") << 1 << int(Qt::Key_Return) << 1;
        QTest::newRow("Enter, default 2") << 2 << int(Qt::Key_Return) << 2;
    }

    void choiceKeys()
    {
        QFETCH(int, defaultIndex);
        QFETCH(int, key);
        QFETCH(int, expected);
        BoxDriver driver;
        driver.action = [key](QMessageBox* box) { Press(box, key); };
        driver.Arm();
        const int answer = ShowChoiceBox(QStringLiteral("Save Project?"), QStringLiteral("Text"),
                                         QStringLiteral("&Save"), QStringLiteral("&Discard"),
                                         QStringLiteral("&Cancel"), defaultIndex, QPixmap(), nullptr);
        QCOMPARE(answer, expected);
        QVERIFY(driver.hadDefault);
    }

    void choiceButtonsByClick_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("expected");
        QTest::newRow("first") << "&Save" << 0;
        QTest::newRow("second") << "&Discard" << 1;
        QTest::newRow("third") << "&Cancel" << 2;
    }

    void choiceButtonsByClick()
    {
        QFETCH(QString, button);
        QFETCH(int, expected);
        BoxDriver driver;
        int minimumWidth = 0;
        driver.action = [&](QMessageBox* box)
        {
            minimumWidth = box->width();
            // buttons() returns its list by value, so the loop can run on after the click has
            // closed the box. The texts are compared with their ampersands.
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button)
                    QTest::mouseClick(b, Qt::LeftButton);
        };
        driver.Arm();
        QCOMPARE(ShowChoiceBox(QStringLiteral("T"), QStringLiteral("x"), QStringLiteral("&Save"),
                               QStringLiteral("&Discard"), QStringLiteral("&Cancel"), 0, QPixmap(), nullptr),
                 expected);
        QVERIFY2(minimumWidth >= 500, qPrintable(QString::number(minimumWidth)));
    }

    void choiceWithoutDefault_data()
    {
        QTest::addColumn<int>("defaultIndex");
        // 3 and -1 lie just outside the button indexes 0 to 2. Neither may mark a button as
        // default, and Escape still has to give 2.
        QTest::newRow("3") << 3;
        QTest::newRow("-1") << -1;
    }

    void choiceWithoutDefault()
    {
        QFETCH(int, defaultIndex);
        BoxDriver driver;
        driver.action = [](QMessageBox* box) { Press(box, Qt::Key_Escape); };
        driver.Arm();
        QCOMPARE(ShowChoiceBox(QStringLiteral("T"), QStringLiteral("x"), QStringLiteral("A"),
                               QStringLiteral("B"), QStringLiteral("C"), defaultIndex, QPixmap(), nullptr),
                 2);
        QVERIFY(driver.seen);
        QVERIFY(!driver.hadDefault);
    }

    void missingPictureStillShowsTheBox()
    {
        BoxDriver driver;
        driver.action = [](QMessageBox* box) { Press(box, Qt::Key_Return); };
        driver.Arm();
        // A path that leads to no picture gives a null pixmap. The box has to appear and answer
        // without it.
        QVERIFY(ShowMessageBox(QStringLiteral("T"), QStringLiteral("x"),
                               QPixmap(QStringLiteral(":/res/icons/missing.png")), false, false, nullptr));
        QVERIFY(driver.seen);
        QVERIFY(driver.pictureNull);
    }

    void parentIsTheMainWindowWhenNoneGiven()
    {
        {
            // First without a known main window: the box then has no parent at all.
            BoxDriver driver;
            driver.action = [](QMessageBox* box) { Press(box, Qt::Key_Escape); };
            driver.Arm();
            ShowMessageBox(QStringLiteral("T"), QStringLiteral("x"), QPixmap(), false, false, nullptr);
            QVERIFY(driver.seen);
            QCOMPARE(driver.parent, nullptr);
        }
        FakeWindow window;
        SetMainWindowHooks(&window);
        BoxDriver driver;
        driver.action = [](QMessageBox* box) { Press(box, Qt::Key_Escape); };
        driver.Arm();
        ShowCriticalMessage(QStringLiteral("T"), QStringLiteral("x"));
        // Taken back before the comparison, because a failing QCOMPARE leaves the function at once
        // and the hooks would keep pointing to the local window.
        SetMainWindowHooks(nullptr);
        QCOMPARE(driver.parent, &window.widget);
    }

    void alertPicturesLoad_data()
    {
        QTest::addColumn<int>("picture");
        // Relies on the pictures being numbered without gaps. The number goes into the row name,
        // so a failure tells which picture it was.
        for (int p = AlertPicture_Information; p <= AlertPicture_Success; ++p)
            QTest::addRow("picture %d", p) << p;
    }

    void alertPicturesLoad()
    {
        QFETCH(int, picture);
        // Kept as a reference, since the address check below asks for the same object and not just
        // for an equal picture.
        const QPixmap& pixmap = AlertPixmap(AlertPicture(picture));
        QCOMPARE(pixmap.size(), QSize(64, 64));
        // Loaded once, then reused.
        QCOMPARE(&AlertPixmap(AlertPicture(picture)), &pixmap);
        QVERIFY(AlertPixmap(AlertPicture_None).isNull());
    }

    void variantsPassThrough_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("expected");
        // The numbers are picture, question, defaultYes and whether a parent was passed. The test
        // gives true and then false for the two flags, so swapping them would show as 0 1.
        QTest::newRow("info") << 0 << "message T x 1 1 0 0";
        QTest::newRow("question") << 1 << "message T x 2 1 0 0";
        QTest::newRow("warning") << 2 << "message T x 3 1 0 0";
        QTest::newRow("critical") << 3 << "message T x 4 1 0 0";
        QTest::newRow("success") << 4 << "message T x 5 1 0 0";
        QTest::newRow("no icon") << 5 << "message T x 0 1 0 0";
        // Here the numbers are picture, defaultOk and whether a parent was passed.
        QTest::newRow("warning action") << 6 << "action T x Go 3 1 1";
        QTest::newRow("critical action") << 7 << "action T x Go 4 1 1";
        // Here the numbers are default index, picture and whether a parent was passed. The first
        // two are equal in this row; the next two rows, with pictures 3 and 4, tell them apart.
        QTest::newRow("question choice") << 8 << "choice T x A B C 2 2 0";
        QTest::newRow("warning choice") << 9 << "choice T x A B C 2 3 0";
        QTest::newRow("critical choice") << 10 << "choice T x A B C 2 4 0";
    }

    void variantsPassThrough()
    {
        QFETCH(int, variant);
        QFETCH(QString, expected);
        ScriptedBoxes script;
        // With a sink set the calls end there and no box opens, so no BoxDriver is needed.
        SetMessageBoxSink(&script);
        QWidget parent;
        const QString t = QStringLiteral("T");
        const QString x = QStringLiteral("x");
        const QString a = QStringLiteral("A");
        const QString b = QStringLiteral("B");
        const QString c = QStringLiteral("C");
        // No variant may answer -1, so a row without a matching case can't pass.
        int result = -1;
        switch (variant)
        {
        case 0:
            result = ShowInfoMessage(t, x, true, false);
            break;
        case 1:
            result = ShowQuestionMessage(t, x, true, false);
            break;
        case 2:
            result = ShowWarningMessage(t, x, true, false);
            break;
        case 3:
            result = ShowCriticalMessage(t, x, true, false);
            break;
        case 4:
            result = ShowSuccessMessage(t, x, true, false);
            break;
        case 5:
            result = ShowMessageBoxNoIcon(t, x, true, false);
            break;
        case 6:
            result = ShowWarningAction(t, x, QStringLiteral("Go"), true, &parent);
            break;
        case 7:
            result = ShowCriticalAction(t, x, QStringLiteral("Go"), true, &parent);
            break;
        case 8:
            result = ShowQuestionChoice(t, x, a, b, c, 2);
            break;
        case 9:
            result = ShowWarningChoice(t, x, a, b, c, 2);
            break;
        case 10:
            result = ShowCriticalChoice(t, x, a, b, c, 2);
            break;
        }
        // Taken back before anything is compared, as a failed comparison returns early and script
        // is a local object.
        SetMessageBoxSink(nullptr);
        QCOMPARE(script.last, expected);
        // The sink's answer comes back unchanged.
        QCOMPARE(result, variant < 6 ? 1 : variant < 8 ? 0 : 1);
    }

    void profileManagerRunner()
    {
        // Without a runner the call answers false. This has to be checked before one is set below.
        QVERIFY(!RunProfileManagerDialog(true));
        FakeWindow window;
        SetMainWindowHooks(&window);
        // Starts as the opposite of the value passed in, so finding true proves that the runner
        // was called with it.
        bool sawStartup = false;
        QWidget* sawParent = nullptr;
        SetProfileManagerRunner(
            [&](bool startup, QWidget* parent)
            {
                sawStartup = startup;
                sawParent = parent;
                return true;
            });
        QVERIFY(RunProfileManagerDialog(true));
        SetProfileManagerRunner(nullptr);
        SetMainWindowHooks(nullptr);
        QVERIFY(sawStartup);
        // The call itself names no parent; this widget comes from the hooks set above.
        QCOMPARE(sawParent, &window.widget);
    }
};

// Widgets and pixmaps need a QApplication, which this macro creates and the guiless one does not.
QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
