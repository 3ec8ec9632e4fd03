/*
 * Lets the user choose a render style and a resolution for turning shapes into a bitmap, with a
 * preview rendered again on every change. Setup binds the caller's settings object and has to run
 * first; until then the preview methods return without doing anything. The controls write straight
 * into that object as they change, not when the dialog is accepted. Slider and spin box both go
 * through SetDPI, the radio buttons through UpdateRenderMode, and all of them end in
 * UpdatePreview. That method keeps the full-size picture, which RescalePreview fits to the view
 * whenever the window changes size.
 */
#include "dialogs/image/ConvertToBitmapDialog.h"

#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/raster/BitmapRender.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

ConvertToBitmapDialog::ConvertToBitmapDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConvertToBitmapDialog"));
    setWindowTitle(tr("Convert to Bitmap"));
    setWindowFlags(windowFlags() | Qt::Window);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(828, 881);

    auto* layout = new QVBoxLayout(this);
    auto* previewGroup = new QGroupBox(this);
    previewGroup->setObjectName(QStringLiteral("groupBox_2"));
    auto* previewLayout = new QVBoxLayout(previewGroup);
    graphicsView = new QGraphicsView(previewGroup);
    graphicsView->setObjectName(QStringLiteral("graphicsView"));
    previewLayout->addWidget(graphicsView);
    layout->addWidget(previewGroup, 1);

    auto* controls = new QHBoxLayout();
    auto* renderType = new QGroupBox(tr("Render Type"), this);
    renderType->setObjectName(QStringLiteral("verticalGroupBox"));
    auto* renderLayout = new QVBoxLayout(renderType);
    // Creates one render type button, adds it to the group and returns it. Sharing a parent makes
    // the three buttons exclusive.
    auto radio = [renderType, renderLayout](const char* name, const QString& text, const QString& tip)
    {
        auto* button = new QRadioButton(text, renderType);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(tip);
        renderLayout->addWidget(button);
        return button;
    };
    rbRender_NoFill = radio("rbRender_NoFill", tr("Outlines"), tr("Only render shape outlines"));
    rbRender_FillAll = radio("rbRender_FillAll", tr("Fill All"), tr("Fill all shapes completely"));
    rbRender_UseCuts = radio("rbRender_UseCuts", tr("Use Cut Settings"),
                             tr("Use current cut settings to render either filled or as outline"));
    rbRender_FillAll->setChecked(true);
    controls->addWidget(renderType);

    auto* dpiGroup = new QGroupBox(this);
    dpiGroup->setObjectName(QStringLiteral("verticalGroupBox1"));
    dpiGroup->setAlignment(Qt::AlignHCenter);
    auto* dpiLayout = new QVBoxLayout(dpiGroup);
    auto* dpiRow = new QHBoxLayout();
    QFont big = font();
    big.setPointSize(14);
    sbDPI = new QSpinBox(dpiGroup);
    sbDPI->setObjectName(QStringLiteral("sbDPI"));
    sbDPI->setButtonSymbols(QAbstractSpinBox::NoButtons);
    sbDPI->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sbDPI->setFont(big);
    sbDPI->setMaximumWidth(60);
    sbDPI->setGroupSeparatorShown(false);
    // The maximum must be raised before the value is set, because a spin box starts with a limit
    // of 99 and would cut the value down to it.
    sbDPI->setMaximum(15000);
    sbDPI->setValue(9999);
    lblDPI = new QLabel(tr("DPI"), dpiGroup);
    lblDPI->setObjectName(QStringLiteral("lblDPI"));
    lblDPI->setFont(big);
    lblDPI->setAlignment(Qt::AlignCenter);
    dpiRow->addStretch();
    dpiRow->addWidget(sbDPI);
    dpiRow->addWidget(lblDPI);
    dpiRow->addStretch();
    dpiLayout->addLayout(dpiRow);
    auto* sliderRow = new QHBoxLayout();
    lblDPI_Min = new QLabel(tr("Min"), dpiGroup);
    lblDPI_Min->setObjectName(QStringLiteral("lblDPI_Min"));
    sliderDPI = new QSlider(Qt::Horizontal, dpiGroup);
    sliderDPI->setObjectName(QStringLiteral("sliderDPI"));
    sliderDPI->setRange(10, 9000);
    sliderDPI->setValue(254);
    lblDPI_Max = new QLabel(tr("Max"), dpiGroup);
    lblDPI_Max->setObjectName(QStringLiteral("lblDPI_Max"));
    sliderRow->addWidget(lblDPI_Min);
    sliderRow->addWidget(sliderDPI, 1);
    sliderRow->addWidget(lblDPI_Max);
    dpiLayout->addLayout(sliderRow);
    controls->addWidget(dpiGroup, 1);
    layout->addLayout(controls);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);

    // Connected last, so the starting values set above do not run the handlers.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(sliderDPI, &QSlider::valueChanged, this, &ConvertToBitmapDialog::on_sliderDPI_valueChanged);
    connect(sbDPI, &QSpinBox::valueChanged, this, &ConvertToBitmapDialog::on_sbDPI_valueChanged);
    // The buttons use clicked, which setChecked does not emit, so Setup can select a style without
    // starting a render for it.
    connect(rbRender_FillAll, &QRadioButton::clicked, this,
            &ConvertToBitmapDialog::on_rbRender_FillAll_clicked);
    connect(rbRender_NoFill, &QRadioButton::clicked, this,
            &ConvertToBitmapDialog::on_rbRender_NoFill_clicked);
    connect(rbRender_UseCuts, &QRadioButton::clicked, this,
            &ConvertToBitmapDialog::on_rbRender_UseCuts_clicked);
}

// A graphics view does not own the scene it shows, and this one has no parent. Deleting it also
// deletes the pixmap item.
ConvertToBitmapDialog::~ConvertToBitmapDialog()
{
    delete scene;
}

// Finds the highest resolution for bounds of w by h mm that stays within 1073741824 pixels in all,
// 32768 pixels per side and 2000 DPI. For 1000 by 500 mm the area allows 1177, rounded down to
// 1170, and the longer side allows 832, so the result is 832.
int ConvertToBitmapDialog::MaximumDpi(float w, float h)
{
    // Single precision as the limits are stated; zero-sized bounds give
    // infinities, which are capped before any conversion to int.
    constexpr float mmPerInch = 25.4f;
    constexpr float cap = 2000.0f;
    float a = std::sqrt(1073741824.0f / (w * h)) * mmPerInch;
    // Written as a negated comparison so that NaN is capped along with infinity; converting either
    // to int would be undefined.
    if (!(a < cap * 10.0f))
        a = cap * 10.0f;
    // Rounds down to a multiple of ten; the side limit below is only truncated. At 1000 by 1000 mm
    // this gives 830 against 832, so 830 is returned.
    int b = (int(a) / 10) * 10;
    b = std::min(b, int(cap));
    float c = std::min(32768.0f / w, 32768.0f / h) * mmPerInch;
    if (!(c < cap))
        c = cap;
    return std::min(b, int(c));
}

// Keeps the settings pointer and writes through it later, so the object must outlive the dialog's
// use. Calling it again rebuilds the scene for the new shapes.
void ConvertToBitmapDialog::Setup(BitmapRenderSettings* settings, const QList<Shape*>& shapes)
{
    sourceShapes = shapes;
    renderSettings = settings;
    if (!renderSettings)
        return;
    switch (renderSettings->style)
    {
    case 0:
        rbRender_NoFill->setChecked(true);
        break;
    case 1:
        rbRender_FillAll->setChecked(true);
        break;
    case 2:
        rbRender_UseCuts->setChecked(true);
        break;
    default:
        break;
    }
    // Takes the previous pixmap item with it, which is why a new item is created right after.
    delete scene;
    scene = new QGraphicsScene();
    item = new QGraphicsPixmapItem();
    scene->addItem(item);
    graphicsView->setScene(scene);

    Rect2 bounds;
    // Shapes without bounds count as zero-sized, for which MaximumDpi returns its cap of 2000.
    if (!ShapeListBounds(bounds, sourceShapes))
        bounds = Rect2(0, 0, 0, 0);
    const int maximum = MaximumDpi(bounds.width, bounds.height);
    for (QAbstractSlider* slider : {static_cast<QAbstractSlider*>(sliderDPI)})
    {
        // Raising the minimum can move the current value, and the signal from that would start a
        // render before the setup is complete.
        const bool was = slider->blockSignals(true);
        slider->setMinimum(10);
        slider->blockSignals(was);
    }
    {
        const bool was = sbDPI->blockSignals(true);
        sbDPI->setMinimum(10);
        sbDPI->blockSignals(was);
    }
    lblDPI_Min->setText(QStringLiteral("10"));
    // The limit goes first, since the controls clamp any value to their current range. With a
    // limit of 832, stored settings of 1200 DPI are lowered to 832.
    SetMaxDPI(maximum);
    SetDPI(std::min(renderSettings->dotsPerInch, maximum));
    UpdatePreview();
}

// Keeps slider, spin box and settings on the same value. Signals are blocked because each
// control's handler calls this method and would otherwise be triggered by the other control's
// change. The earlier blocking state is put back rather than simply cleared.
void ConvertToBitmapDialog::SetDPI(int dpi)
{
    const bool sliderWas = sliderDPI->blockSignals(true);
    const bool boxWas = sbDPI->blockSignals(true);
    if (renderSettings)
        renderSettings->dotsPerInch = dpi;
    sliderDPI->setValue(dpi);
    sbDPI->setValue(dpi);
    sliderDPI->blockSignals(sliderWas);
    sbDPI->blockSignals(boxWas);
}

// Lowering the limit may pull the controls' values down silently; the settings are not updated
// here.
void ConvertToBitmapDialog::SetMaxDPI(int maximum)
{
    const bool sliderWas = sliderDPI->blockSignals(true);
    const bool boxWas = sbDPI->blockSignals(true);
    sliderDPI->setMaximum(maximum);
    sbDPI->setMaximum(maximum);
    lblDPI_Max->setText(QString::number(maximum));
    sliderDPI->blockSignals(sliderWas);
    sbDPI->blockSignals(boxWas);
}

// The numbers must match the ones Setup reads: 0 for outlines, 1 for fill all, 2 for cut settings.
void ConvertToBitmapDialog::UpdateRenderMode()
{
    if (renderSettings)
    {
        if (rbRender_FillAll->isChecked())
            renderSettings->style = 1;
        else if (rbRender_NoFill->isChecked())
            renderSettings->style = 0;
        else if (rbRender_UseCuts->isChecked())
            renderSettings->style = 2;
    }
    UpdatePreview();
}

QPixmap ConvertToBitmapDialog::FailurePicture()
{
    QPixmap picture(1024, 1024);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(48);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    const double lineHeight = metrics.height();
    const QString first = tr("Unable to render at this size.");
    const QString second = tr("Please decrease DPI.");
    // The vertical position is the text's baseline, so the two lines sit 1.2 line heights above
    // and below the centre. A text 700 pixels wide starts at (1024 - 700) / 2 = 162.
    painter.drawText(int((1024 - metrics.horizontalAdvance(first)) / 2), int(512 - 1.2 * lineHeight), first);
    painter.drawText(int((1024 - metrics.horizontalAdvance(second)) / 2), int(512 + 1.2 * lineHeight),
                     second);
    return picture;
}

// Renders at the full chosen resolution on the calling thread. An exception from the renderer is
// treated like a null image: both lead to the failure picture.
void ConvertToBitmapDialog::UpdatePreview()
{
    if (!renderSettings)
        return;
    ++renderCount;
    QImage image;
    try
    {
        image = RenderShapesToBitmap(*renderSettings, sourceShapes);
    }
    catch (const std::exception&)
    {
        if (DebugLogEnabled)
            qDebug() << "ConvertToBitmap: RenderBitmap threw an exception";
        image = QImage();
    }
    try
    {
        QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
        if (image.isNull())
        {
            // The resolution that failed becomes the new upper limit, so the user can only go down
            // from it. OK stays disabled until a later render succeeds.
            SetMaxDPI(renderSettings->dotsPerInch);
            if (ok)
                ok->setEnabled(false);
            preview = FailurePicture();
        }
        else
        {
            preview = QPixmap::fromImage(image);
            if (ok)
                ok->setEnabled(true);
        }
        RescalePreview();
    }
    catch (const std::exception&)
    {
        if (DebugLogEnabled)
            qDebug() << "ConvertToBitmap: PixmapFromImage or Resize threw an exception";
    }
}

// Scales from the stored full-size picture each time, so repeated resizing does not add up to a
// loss of quality.
void ConvertToBitmapDialog::RescalePreview()
{
    if (!item || preview.isNull())
        return;
    // Leaves a small margin: a view 800 pixels wide gives a target of 784.
    const QSize target(int(graphicsView->width() * 0.98), int(graphicsView->height() * 0.98));
    if (target.width() < 1 || target.height() < 1)
        return;
    item->setPixmap(preview.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Set explicitly because a scene's automatic rectangle grows with its items but never shrinks
    // again.
    scene->setSceneRect(item->boundingRect());
}

void ConvertToBitmapDialog::on_sliderDPI_valueChanged(int arg1)
{
    SetDPI(arg1);
    UpdatePreview();
}

void ConvertToBitmapDialog::on_sbDPI_valueChanged(int arg1)
{
    SetDPI(arg1);
    UpdatePreview();
}

void ConvertToBitmapDialog::on_rbRender_FillAll_clicked()
{
    UpdateRenderMode();
}

void ConvertToBitmapDialog::on_rbRender_NoFill_clicked()
{
    UpdateRenderMode();
}

void ConvertToBitmapDialog::on_rbRender_UseCuts_clicked()
{
    UpdateRenderMode();
}

// Only refits the existing picture; the shapes are not rendered again.
void ConvertToBitmapDialog::resizeEvent(QResizeEvent*)
{
    RescalePreview();
}

// Setup may have run before the layout gave the view its real size, so the picture is fitted again
// on showing.
void ConvertToBitmapDialog::showEvent(QShowEvent*)
{
    RescalePreview();
}
