#pragma once

#include <QWidget>

// The image preview of the trace dialog (object "pwPreview"), with its drag
// rectangle. The trace dialog's own code gives it the picture; here it is the
// form's placeholder widget that takes all extra height.
class PreviewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewWidget(QWidget* parent = nullptr);
};
