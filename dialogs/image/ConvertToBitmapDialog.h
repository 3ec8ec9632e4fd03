#pragma once

#include <QDialog>
#include <QList>
#include <QPixmap>

struct BitmapRenderSettings;
class QDialogButtonBox;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QRadioButton;
class QSlider;
class QSpinBox;
class Shape;

// The convert-to-bitmap dialog: a preview of the selection rendered into one
// bitmap, with the resolution and render type to choose. The resolution is
// kept where the bitmap stays within 2^30 pixels, 32768 pixels a side and
// 2000 DPI; a resolution that cannot be rendered becomes the maximum.
class ConvertToBitmapDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ConvertToBitmapDialog(QWidget* parent = nullptr);
    ~ConvertToBitmapDialog() override;

    // Called once before the dialog runs; renders the first preview.
    void Setup(BitmapRenderSettings* settings, const QList<Shape*>& shapes);
    // The largest allowed resolution for bounds of w x h millimetres.
    static int MaximumDpi(float w, float h);

    void SetDPI(int dpi);
    void SetMaxDPI(int maximum);
    void UpdateRenderMode();
    void UpdatePreview();
    void RescalePreview();

    BitmapRenderSettings* renderSettings = nullptr; // not owned
    QList<Shape*> sourceShapes;                     // not owned
    QPixmap preview;                                // the last render or the failure picture
    int renderCount = 0;                            // renders since construction

    QGraphicsView* graphicsView = nullptr;
    QRadioButton* rbRender_NoFill = nullptr;
    QRadioButton* rbRender_FillAll = nullptr;
    QRadioButton* rbRender_UseCuts = nullptr;
    QSpinBox* sbDPI = nullptr;
    QLabel* lblDPI = nullptr;
    QLabel* lblDPI_Min = nullptr;
    QSlider* sliderDPI = nullptr;
    QLabel* lblDPI_Max = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void on_sliderDPI_valueChanged(int arg1);
    void on_sbDPI_valueChanged(int arg1);
    void on_rbRender_FillAll_clicked();
    void on_rbRender_NoFill_clicked();
    void on_rbRender_UseCuts_clicked();

protected:
    void resizeEvent(QResizeEvent* evt) override;
    void showEvent(QShowEvent* ev) override;

private:
    static QPixmap FailurePicture();

    QGraphicsScene* scene = nullptr;
    QGraphicsPixmapItem* item = nullptr;
};
