#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace tarvelin {

// A JPEG picture from the resources, drawn stretched over a rectangle straight from its
// compressed bytes: each paint decodes the rows it needs band by band into the painter, and no
// decoded copy is kept, which for a window-sized background saves 3 MB while its page shows.
class JpegPicture
{
public:
    explicit JpegPicture(const QString& resource);

    // The picture's own size; empty when its bytes are not a JPEG picture.
    QSize size() const { return size_; }

    // Draws the part of the picture that falls on `exposed`, the picture being stretched over
    // `target` (smoothly). False when the picture cannot be decoded; nothing more is drawn then.
    bool draw(QPainter& painter, const QRect& target, const QRect& exposed) const;

private:
    // `draw` with the painter's coordinates one to one with the device's pixels.
    bool drawInDevicePixels(QPainter& painter, const QRect& target, const QRect& exposed) const;

    QByteArray bytes_;
    QSize size_;
};

} // namespace tarvelin
