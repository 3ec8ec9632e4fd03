#pragma once

// Image files made in memory for tests, and the images a text document
// holds.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

// A PNG file of w x h pixels of one colour.
inline QByteArray PngBytes(int w, int h, const QColor& colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The image a document holds or loads for a name, in any of the forms Qt's
// image handler takes (an image, a pixmap, encoded bytes); null when none.
inline QImage DocumentImage(QTextDocument* document, const QUrl& name)
{
    const QVariant v = document->resource(QTextDocument::ImageResource, name);
    if (v.userType() == QMetaType::QImage)
        return v.value<QImage>();
    if (v.userType() == QMetaType::QPixmap)
        return v.value<QPixmap>().toImage();
    QImage image;
    if (v.userType() == QMetaType::QByteArray)
        image.loadFromData(v.toByteArray());
    return image;
}
