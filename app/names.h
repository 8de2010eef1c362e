#pragma once

#include "zoq_hox.h"

#include <QString>

#include <cstdint>

// Text forms of the codes the module reports.
uint32_t widthOf(ResolutionCode code);
uint32_t heightOf(ResolutionCode code);
QString sizeText(ResolutionCode code);
QString formatName(int format);

// `path` if no file has that name yet, else the first free of "<stem>_2.<suffix>", "_3", ...
QString nextFreeName(const QString &path);
// True when an H.264 payload (Annex B) holds a sequence parameter set: a decoder can start there.
bool h264CanStartAt(const unsigned char *data, uint32_t length);
