/*
 * Decodes JPEG bytes with libjpeg-turbo into an RGBX QImage, and loads the named artwork from the
 * resource folder through that decoder. Every failure throws a SetupError naming the file: a
 * missing resource, an unreadable header, a failed image allocation or a failed decode. The
 * decoder handle is held in a unique_ptr whose deleter calls tjDestroy, so it is released on every
 * exit, including a throw.
 */
#include "app/JpegPicture.h"

#include <turbojpeg.h>

#include <QFile>
#include <memory>

#include "app/UiText.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/SetupError.h"

namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboHandle = std::unique_ptr<void, HandleCloser>;

[[noreturn]] void Refuse(const QString& name) {
    throw core::SetupError(core::error_texts::PictureNotDecoded(Gbk(name)));
}

}  // namespace

QImage DecodeJpeg(const QByteArray& jpeg, const QString& name) {
    TurboHandle handle(tjInitDecompress());
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const auto size = static_cast<unsigned long>(jpeg.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    // The header is read first: its width and height size the image that the pixels are decoded
    // into.
    if (!handle || tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling,
                                       &colourspace) != 0)
        Refuse(name);
    // R, G, B, X in memory whatever the byte order of the machine.
    QImage image(width, height, QImage::Format_RGBX8888);
    // A null image means the allocation failed, for example for zero or oversized dimensions; the
    // decode is then never attempted.
    if (image.isNull() ||
        tjDecompress2(handle.get(), data, size, image.bits(), width,
                      static_cast<int>(image.bytesPerLine()), height, TJPF_RGBX, 0) != 0)
        Refuse(name);
    return image;
}

QImage LoadArtwork(const QString& fileName) {
    QFile file(QStringLiteral(":/artwork/") + fileName);
    if (!file.open(QIODevice::ReadOnly)) Refuse(fileName);
    return DecodeJpeg(file.readAll(), fileName);
}
