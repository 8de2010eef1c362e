// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef IMAGEDECODER_H
#define IMAGEDECODER_H

#include "displaygate.h"
#include "zoq_hox.h"

#include <QSize>

#include <QImage>
#include <QMetaType>
#include <QObject>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

Q_DECLARE_METATYPE(ZOQ_VIDEO_FRAME_S *)

class DisplayTarget;

// Decodes frames routed to it on its own thread and hands each shown picture to the display.
class ImageDecoder : public QObject {
    Q_OBJECT

public:
    explicit ImageDecoder(QObject *parent = nullptr);
    ~ImageDecoder() override;

    static constexpr std::size_t kWorkBufferSize = 20971520;

    // Shared by both decoders, so both channels together stay at 25 shown pictures a second.
    // Never reset while the program runs.
    static DisplayGate gate;

    // With a target, pictures come out at the size the display paints and in the screen's format,
    // and frames of channels the view does not show are released undecoded. Without one, every
    // picture has the frame's own size (RGB888 or RGB16).
    void setDisplayTarget(const DisplayTarget *target) { displayTarget.store(target); }

    // The size a JPEG of `jpeg` is decoded at for a picture of `target`: the smallest of
    // TurboJPEG's halving sizes that covers the target in width and in height, else the full size.
    static QSize decodeSizeFor(QSize jpeg, QSize target);
    // TurboJPEG's flags for a picture of `jpeg` decoded at `decoded` for the display.
    static int displayFlags(QSize jpeg, QSize decoded);

public slots:
    void imageDecode(uint handler, ZOQ_VIDEO_FRAME_S *videopacket);

signals:
    void imagetoDisplay(QImage *image, int index, int format, int w, int h, int fps);

private:
    QImage *decode(const ZOQ_VIDEO_FRAME_S *frame);
    bool readJpegHeader(
        const ZOQ_VIDEO_FRAME_S *frame, int &w, int &h, int *subsamp = nullptr, int *colorspace = nullptr);
    // The JPEG decoded at sw x sh into planes in the work buffer, then converted to the target.
    bool decodePlanes(const ZOQ_VIDEO_FRAME_S *frame, int sw, int sh, int subsamp, int flags, uint32_t *bits,
        QSize target, std::size_t pitch);
    bool clearUncovered(const ZOQ_VIDEO_FRAME_S *frame, unsigned char *target, std::size_t pitch);
    QImage *decodeScaled(const ZOQ_VIDEO_FRAME_S *frame, QSize target, QImage::Format screenFormat);

    struct FreeDeleter {
        void operator()(unsigned char *p) const;
    };
    std::unique_ptr<unsigned char[], FreeDeleter> workBuffer;
    void *jpegHandle = nullptr;
    std::atomic<const DisplayTarget *> displayTarget { nullptr };
    int32_t width = 0;
    int32_t height = 0;
};

#endif
