/*
 * Walks the user through the lens cleaning on twelve pages and moves the laser unit as some of
 * them are left. The constructor builds eleven pages from a table and a closing one by hand, then
 * gives the sending pages their ids. Next and Finish reach validatePage, Back and cancelling reach
 * cleanupPage, and both look up a G-code sequence by that id and pass it to Send. Separately, a
 * timer drives CheckConnection, which holds Continue on the first page until the connection is
 * open.
 */
#include "camera/tools/CorvaneLensCleanWizard.h"

#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/transport/Connection.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSpacerItem>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace
{
// The raise and lower moves are shared by both directions, so going Back sends exactly the text of
// the opposite forward move.
const char kRaise[] = "G0Z60\nG28.3Z50\n";
const char kLower[] = "G0Z-10\nG28.3Z0\n";

void Send(const QByteArray& text)
{
    // An empty sequence means that the step has no move in this direction.
    if (text.isEmpty())
        return;
    // With no hooks the text is dropped without notice, and the page change still goes ahead.
    if (JobRoadHooks* hooks = GetJobRoadHooks())
        hooks->SendRawCommand(text, true, false, false);
}

QString Caption(const QString& step, const QString& title)
{
    return QStringLiteral("<html><head/><body><p><span style=\" font-size:10pt; font-weight:700;\">%1</span>"
                          "<span style=\" font-size:10pt;\"> %2</span></p></body></html>")
        .arg(step, title);
}

QString Body(const QString& text)
{
    return QStringLiteral(
               "<html><head/><body><p><span style=\" font-size:10pt;\">%1</span></p></body></html>")
        .arg(text);
}

// Caption, picture and instruction, top to bottom.
void FillStep(QWizardPage* page, const QString& caption, const QString& picture, const QString& instruction,
              bool wrap)
{
    // Giving the page to the layout installs it there; page and layout then own the widgets, so
    // nothing is deleted by hand.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(3, 1, 3, 1);
    auto* top = new QLabel(caption, page);
    top->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(top);
    auto* image = new QLabel(page);
    image->setMaximumSize(745, 365);
    // The picture is stretched to fill the label, whatever its own size, so the maximum above also
    // bounds what is drawn.
    image->setScaledContents(true);
    image->setPixmap(QPixmap(QStringLiteral(":/res/corvane/") + picture));
    layout->addWidget(image);
    auto* bottom = new QLabel(instruction, page);
    bottom->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bottom->setWordWrap(wrap);
    layout->addWidget(bottom);
}
} // namespace

// Keyed by the page being left: leaving 2 raises the unit for taking the housing out, and leaving
// 9 lowers it over the housing again. Pages 3 and 10 also send, but only backward, so they fall to
// the default here.
QByteArray CorvaneClean_SendGCode::ForwardSequence(qint32 step)
{
    switch (step)
    {
    case 0:
        return QByteArrayLiteral("G0X250Y150\nG0Z-10\nG28.3Z0\n");
    case 2:
        return QByteArray(kRaise);
    case 9:
        return QByteArray(kLower);
    // The last page is left by Finish, which validates it like Next does, so this goes out once
    // the user finishes.
    case 11:
        return QByteArrayLiteral("G0Z60\nG28.3Z50\nG0X0Y300\n");
    default:
        return QByteArray();
    }
}

// Keyed by the page being left backward, one higher than the page whose move it undoes: Back from
// 3 lowers after the raise of 2, and Back from 10 raises after the lowering of 9. The moves of 0
// and 11 have no counterpart.
QByteArray CorvaneClean_SendGCode::BackSequence(qint32 step)
{
    switch (step)
    {
    case 3:
        return QByteArray(kLower);
    case 10:
        return QByteArray(kRaise);
    default:
        return QByteArray();
    }
}

bool CorvaneClean_SendGCode::validatePage()
{
    Send(ForwardSequence(stepId));
    return true;
}

// Cancelling makes QWizard clean up the visited pages from last to first. Closed on page 10, the
// wizard therefore sends the raise for 10 and then the lowering for 3; closed on page 5, only the
// lowering.
void CorvaneClean_SendGCode::cleanupPage()
{
    Send(BackSequence(stepId));
}

CorvaneLensCleanWizard::CorvaneLensCleanWizard(QWidget* parent) : QWizard(parent)
{
    setObjectName(QStringLiteral("CorvaneLensCleanWizard"));
    setWindowTitle(tr("Corvane 2 Lens Clean Wizard"));
    setFixedSize(970, 560);

    struct Step
    {
        const char* name;
        // True for a page that sends G-code in at least one direction.
        bool sends;
        QString caption;
        const char* picture;
        QString instruction;
    };
    // An entry's position becomes its page id, one less than the number in its name: "wp_Page_03"
    // is id 2. Inserting or moving an entry shifts the ids that ForwardSequence, BackSequence, the
    // wrap range and the stepId loop below rely on.
    const QList<Step> steps = {
        {"wpTitle_01", true, Body(tr("This wizard will guide you through cleaning your Corvane 2 lens.")),
         "000_Title.png",
         QStringLiteral("<html><head/><body><p><span style=\" font-size:10pt; font-weight:700;\">%1</span>"
                        "<span style=\" font-size:10pt;\"> %2</span></p></body></html>")
             .arg(tr("IMPORTANT"), tr("Before you can proceed, your Corvane 2 must be powered on and "
                                      "connected to Kerfwerks."))},
        {"wp_Page_02", false, Caption(tr("STEP 1:"), tr("Detach the lens housing.")), "002_Step_02.jpg",
         Body(tr("Loosen the set screw on the back of the laser unit with the 1.5 mm hex tool."))},
        {"wp_Page_03", true, Caption(tr("STEP 2:"), tr("Remove the lens housing.")), "003_Step_03.jpg",
         Body(tr("Support the lens housing with one hand.") + QStringLiteral("<br/>") +
              tr("Press Continue to raise the Laser Unit and release the Lens Housing."))},
        {"wp_Page_04", true, Caption(tr("STEP 3:"), tr("Protect the lens housing.")), "004_Step_04.jpg",
         Body(tr("Wrap the lens housing in lens tissue, then remove the silicone aperture nozzle."))},
        {"wp_Page_05", false, Caption(tr("STEP 4:"), tr("Remove the Achromatic Lens.")), "005_Step_05.jpg",
         Body(tr("Unscrew the retaining ring with the lens removal tool. Hold the lens by its sides only."))},
        {"wp_Page_06", false, Caption(tr("STEP 5:"), tr("Examine the Achromatic Lens.")), "006_Step_06.jpg",
         Body(tr("Look for scratches or discoloration, and note which side of the lens is flatter."))},
        {"wp_Page_07", false, Caption(tr("STEP 6:"), tr("Clean the Achromatic Lens.")), "007_Step_07.jpg",
         Body(tr("Clean the lens with a fresh lens wipe, then remove any residue with the pad of the lens "
                 "pen."))},
        {"wp_Page_08", false, Caption(tr("STEP 7:"), tr("Re-Install the Achromatic Lens.")),
         "008_Step_08.jpg",
         Body(tr("Put the lens back with its flatter side outward and fasten the retaining ring."))},
        {"wp_Page_09", false, Caption(tr("STEP 8:"), tr("Re-Install the Aperture Nozzle.")),
         "009_Step_09.jpg", Body(tr("Seat the nozzle evenly in its groove."))},
        {"wp_Page_10", true, Caption(tr("STEP 9:"), tr("Re-Insert the Lens Housing")), "010_Step_10.jpg",
         Body(tr("Hold the lens housing by the nozzle and return it into the laser unit.") +
              QStringLiteral("<br/>") + tr("Press Continue to lower the Laser Unit over the Lens Housing."))},
        {"wp_Page_11", true, Caption(tr("STEP 10:"), tr("Re-Attach the Lens Housing")), "011_Step_11.jpg",
         Body(tr(
             "Align the set screw with its recess, push the lens housing up against the laser unit, fasten "
             "the screw, remove the hex tool and press Continue."))},
    };
    for (int id = 0; id < steps.size(); ++id)
    {
        const Step& step = steps.at(id);
        QWizardPage* page = step.sends ? new CorvaneClean_SendGCode(this) : new QWizardPage(this);
        page->setObjectName(QLatin1StringView(step.name));
        // Only the instructions of pages 5 to 10 wrap; the earlier ones stay on the lines their
        // own breaks give them.
        FillStep(page, step.caption, QString::fromLatin1(step.picture), step.instruction,
                 id >= 5 && id <= 10);
        if (id == 0)
        {
            // Runs after FillStep, since it re-aligns the labels created there.
            for (QLabel* label : page->findChildren<QLabel*>())
                label->setAlignment(Qt::AlignCenter);
        }
        addPage(page);
    }
    // Gets id 11, after the table's 0 to 10.
    auto* last = new CorvaneClean_SendGCode(this);
    last->setObjectName(QStringLiteral("wp_Page_12"));
    {
        auto* layout = new QVBoxLayout(last);
        layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        auto* done = new QLabel(
            QStringLiteral(
                "<html><head/><body><p><span style=\" font-size:12pt;\">%1</span></p></body></html>")
                .arg(tr("Well done! The cleaning of your lens is complete. An optics (focus) calibration is "
                        "recommended after each cleaning, as the focal point may have shifted.")),
            last);
        done->setAlignment(Qt::AlignCenter);
        done->setWordWrap(true);
        layout->addWidget(done);
        layout->addItem(new QSpacerItem(20, 158, QSizePolicy::Minimum, QSizePolicy::Expanding));
    }
    addPage(last);

    setWizardStyle(QWizard::MacStyle);
    setButtonText(QWizard::NextButton, QStringLiteral("Continue"));
    // An explicit layout leaves out Cancel, so the wizard is abandoned by closing its window.
    setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton});
    // These ids must match the entries marked as sending, plus the last page. A sending page left
    // out would keep stepId -1 and send nothing.
    for (int id : {0, 2, 3, 9, 10, 11})
    {
        if (auto* sender = qobject_cast<CorvaneClean_SendGCode*>(page(id)))
            sender->stepId = id;
    }
    wasConnected = true;
    // Makes the first tick set the button in either state, although wasConnected starts out true.
    stateKnown = false;
    m_timer = startTimer(250, Qt::CoarseTimer);
    if (QAbstractButton* next = button(QWizard::NextButton))
        next->setEnabled(false);
    setPixmap(QWizard::BackgroundPixmap, QPixmap(QStringLiteral(":/res/corvane/vellor_bulb_blur.png")));
}

CorvaneLensCleanWizard::~CorvaneLensCleanWizard() = default;

void CorvaneLensCleanWizard::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer)
        CheckConnection();
    else
        QWizard::timerEvent(event);
}

void CorvaneLensCleanWizard::CheckConnection()
{
    // The link matters only before the first move; losing it on a later page does not change the
    // button here.
    if (currentId() != 0)
        return;
    Protocol* driver = GetCurrentProtocol();
    Connection* link = driver ? driver->connection : nullptr;
    const bool open = link != nullptr && link->IsOpen();
    QAbstractButton* next = button(QWizard::NextButton);
    if (open)
    {
        // Acts only on a change: the first open tick enables Continue, further open ticks do
        // nothing, a drop disables it once, and reopening enables it again.
        if (!(wasConnected && stateKnown))
        {
            wasConnected = true;
            if (next)
                next->setEnabled(true);
        }
    }
    else if (wasConnected || !stateKnown)
    {
        wasConnected = false;
        if (next)
            next->setEnabled(false);
    }
    stateKnown = true;
}
