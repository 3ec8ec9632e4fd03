/*
 * Shows five fixed instruction pages, all built in the constructor from a table of caption,
 * picture and text. There are no page subclasses, timer or overrides, so QWizard's own Back, Next
 * and Finish handling runs the whole flow, and Continue does not depend on a connection.
 */
#include "camera/tools/CorvaneLensCleanWizard2.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWizardPage>

namespace
{
// The two parts are joined without a space, so "Step 1" and ": Remove the lens" read "Step 1:
// Remove the lens".
QString Caption(const QString& step, const QString& title)
{
    return QStringLiteral("<html><head/><body><p><span style=\" font-size:10pt; font-weight:700;\">%1</span>"
                          "<span style=\" font-size:10pt;\">%2</span></p></body></html>")
        .arg(step, title);
}

QString Body(const QString& text)
{
    return QStringLiteral("<html><head/><body><p><span style=\" font-size:10pt;\">%1</span></p></body></html>")
        .arg(text);
}
} // namespace

CorvaneLensCleanWizard2::CorvaneLensCleanWizard2(QWidget* parent) : QWizard(parent)
{
    setObjectName(QStringLiteral("CorvaneLensCleanWizard2"));
    setWindowTitle(tr("Corvane 2 Lens Clean Wizard (Gen 2)"));
    setFixedSize(970, 560);
    struct Step
    {
        QString caption;
        // File name under the resource folder that the loop prefixes; steps 2 and 4 share one
        // picture.
        const char* picture;
        QString instruction;
    };
    // Pages appear in the order of this list, and their object names are numbered from it.
    const QList<Step> steps = {
        {Caption(tr("Step 1"), tr(": Remove the lens")), "c2_cleanG2_1.jpg",
         Body(tr("Remove the silicone nozzle, then unscrew the lens cap clockwise."))},
        {Caption(tr("Step 2:"), tr("Lens orientation")), "c2_cleanG2_2.jpg",
         Body(tr("Note the lens orientation, and position of the O-ring."))},
        {Caption(tr("Step 3"), tr(": Clean the lens")), "c2_cleanG2_3.jpg",
         Body(tr("Clean the lens gently with a fresh lens wipe. Once dry, remove any residue with lens tissue."))},
        {Caption(tr("Step 4"), tr(": Reassemble the lens cap.")), "c2_cleanG2_2.jpg",
         Body(tr("Put the O-ring and the lens back into the cap, curved side as shown."))},
        {Caption(tr("Step 5"), tr(": Reinstall lens.")), "c2_cleanG2_5.jpg",
         Body(tr("Screw the cap counter-clockwise into the lens housing without over-tightening, then refit the "
                 "silicone nozzle."))},
    };
    for (int id = 0; id < steps.size(); ++id)
    {
        auto* page = new QWizardPage(this);
        // Two digits, padded with zero and counted from 1: id 0 gives "wp_Page_01" and id 4 gives
        // "wp_Page_05".
        page->setObjectName(QStringLiteral("wp_Page_%1").arg(id + 1, 2, 10, QChar(u'0')));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(3, 1, 3, 1);
        auto* caption = new QLabel(steps.at(id).caption, page);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        layout->addWidget(caption);
        auto* image = new QLabel(page);
        image->setMaximumSize(745, 365);
        // Stretches the picture to the label, which the line above keeps within 745 by 365 so that
        // the caption and instruction still fit the fixed window.
        image->setScaledContents(true);
        image->setPixmap(QPixmap(QStringLiteral(":/res/corvane/") + QString::fromLatin1(steps.at(id).picture)));
        layout->addWidget(image);
        auto* instruction = new QLabel(steps.at(id).instruction, page);
        instruction->setAlignment(Qt::AlignCenter);
        instruction->setWordWrap(true);
        layout->addWidget(instruction);
        addPage(page);
    }
    // MacStyle is needed for the background pixmap set below, which QWizard's other styles do not
    // draw.
    setWizardStyle(QWizard::MacStyle);
    setButtonText(QWizard::NextButton, QStringLiteral("Continue"));
    // Naming the buttons leaves out Cancel; the stretch in front pushes the rest to the right.
    setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton});
    setPixmap(QWizard::BackgroundPixmap, QPixmap(QStringLiteral(":/res/corvane/vellor_bulb_blur.png")));
}

CorvaneLensCleanWizard2::~CorvaneLensCleanWizard2() = default;
