#include "wizard/jpegpicture.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QResource>
#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

namespace tarvelin {

namespace {

// Rows decoded and drawn at a time: a band of a window-wide picture stays below the allocator's
// threshold for mapping fresh memory, so each paint reuses the same heap block.
constexpr int kBandRows = 16;

// libjpeg reports a fault by calling error_exit, which by default ends the process: here it
// jumps back to the call that met it instead. The calls that set the jump keep no C++ objects.
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

[[noreturn]] void EscapeFromFault(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

void IgnoreMessage(j_common_ptr /*info*/) {}

class Decoder
{
public:
    // The error exit is in place before the decoder is made: making it may fail too.
    explicit Decoder(const QByteArray& bytes) : bytes_(bytes)
    {
        info_.err = jpeg_std_error(&error_.base);
        error_.base.error_exit = EscapeFromFault;
        error_.base.output_message = IgnoreMessage;
        if (setjmp(error_.escape) == 0) {
            jpeg_create_decompress(&info_);
            created_ = true;
        }
    }
    ~Decoder()
    {
        if (created_) {
            jpeg_destroy_decompress(&info_);
        }
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool readHeader()
    {
        if (!created_ || setjmp(error_.escape) != 0) {
            return false;
        }
        // No bytes at all is a fault too.
        jpeg_mem_src(&info_, reinterpret_cast<const unsigned char*>(bytes_.constData()),
                     static_cast<unsigned long>(bytes_.size()));
        return jpeg_read_header(&info_, TRUE) == JPEG_HEADER_OK;
    }

    // Starts decoding into rows laid out as QImage::Format_RGB32.
    bool start() { return readHeader() && startDecompress(); }

    bool skipRows(JDIMENSION count)
    {
        if (setjmp(error_.escape) != 0) {
            return false;
        }
        return jpeg_skip_scanlines(&info_, count) == count;
    }

    bool readRows(JSAMPROW* rows, JDIMENSION count)
    {
        if (setjmp(error_.escape) != 0) {
            return false;
        }
        for (JDIMENSION done = 0; done < count;) {
            const JDIMENSION read = jpeg_read_scanlines(&info_, rows + done, count - done);
            if (read == 0) {
                return false;
            }
            done += read;
        }
        return true;
    }

    QSize size() const
    {
        return QSize(static_cast<int>(info_.image_width), static_cast<int>(info_.image_height));
    }

private:
    bool startDecompress()
    {
        if (setjmp(error_.escape) != 0) {
            return false;
        }
        info_.out_color_space = JCS_EXT_BGRX;
        return jpeg_start_decompress(&info_) == TRUE;
    }

    const QByteArray& bytes_;
    jpeg_decompress_struct info_{};
    ErrorManager error_{};
    bool created_ = false;
};

QByteArray PictureBytes(const QString& resource)
{
    // A picture compiled in is read where it lies.
    const QResource compiledIn(resource);
    if (compiledIn.isValid() && compiledIn.compressionAlgorithm() == QResource::NoCompression) {
        return QByteArray::fromRawData(reinterpret_cast<const char*>(compiledIn.data()),
                                       static_cast<qsizetype>(compiledIn.size()));
    }
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

JpegPicture::JpegPicture(const QString& resource) : bytes_(PictureBytes(resource))
{
    Decoder decoder(bytes_);
    if (decoder.readHeader()) {
        size_ = decoder.size();
    }
}

bool JpegPicture::draw(QPainter& painter, const QRect& target, const QRect& exposed) const
{
    // The bands are cut at the device's own rows: at a device-pixel ratio of 1.5, say, a
    // logical row falls across device rows, and bands cut at logical rows leave seams.
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    if (ratio == 1.0) {
        return drawInDevicePixels(painter, target, exposed);
    }
    const auto inDevicePixels = [ratio](const QRect& rect) {
        return QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toAlignedRect();
    };
    painter.save();
    painter.scale(1 / ratio, 1 / ratio);
    const bool drawn = drawInDevicePixels(painter, inDevicePixels(target), inDevicePixels(exposed));
    painter.restore();
    return drawn;
}

bool JpegPicture::drawInDevicePixels(QPainter& painter, const QRect& target,
                                     const QRect& exposed) const
{
    const QRect area = exposed & target;
    if (size_.isEmpty() || area.isEmpty()) {
        return !size_.isEmpty();
    }
    const int height = size_.height();
    const double scale = static_cast<double>(target.height()) / height;
    // The smooth stretch samples a target row between the two picture rows around its centre.
    const auto lowerRow = [&](int targetRow) {
        return static_cast<int>(std::floor((targetRow - target.top() + 0.5) / scale - 0.5));
    };
    // A band of picture rows [top, bottom) gives exactly the target rows whose both rows it
    // holds; the picture's first and last bands give the rows beyond its edges too.
    const auto firstTargetRow = [&](int top) {
        return top == 0 ? target.top()
                        : target.top() + static_cast<int>(std::ceil((top + 0.5) * scale - 0.5));
    };
    const int first = std::clamp(lowerRow(area.top()), 0, height - 1);
    const int end = std::clamp(lowerRow(area.bottom()) + 2, 1, height);
    Decoder decoder(bytes_);
    if (!decoder.start() || (first > 0 && !decoder.skipRows(static_cast<JDIMENSION>(first)))) {
        return false;
    }
    QImage band(size_.width(), kBandRows, QImage::Format_RGB32);
    std::array<JSAMPROW, kBandRows> rows{};
    for (int i = 0; i < kBandRows; ++i) {
        rows[static_cast<std::size_t>(i)] = band.scanLine(i);
    }
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Consecutive bands share a row, so that every target row finds both its rows in one band.
    int top = first;
    int filled = std::min(kBandRows, end - top);
    bool decoded = decoder.readRows(rows.data(), static_cast<JDIMENSION>(filled));
    while (decoded) {
        const int bottom = top + filled;
        const int fromRow = firstTargetRow(top);
        const int toRow = bottom == height ? target.bottom() + 1 : firstTargetRow(bottom - 1);
        painter.save();
        painter.setClipRect(QRect(target.left(), fromRow, target.width(), toRow - fromRow),
                            Qt::IntersectClip);
        painter.drawImage(
            QRectF(target.left(), target.top() + top * scale, target.width(), filled * scale), band,
            QRectF(0, 0, size_.width(), filled));
        painter.restore();
        if (bottom >= end) {
            break;
        }
        std::memcpy(band.scanLine(0), band.constScanLine(filled - 1),
                    static_cast<std::size_t>(band.bytesPerLine()));
        top = bottom - 1;
        const int fresh = std::min(kBandRows - 1, end - bottom);
        decoded = decoder.readRows(rows.data() + 1, static_cast<JDIMENSION>(fresh));
        filled = 1 + fresh;
    }
    painter.restore();
    return decoded;
}

} // namespace tarvelin
