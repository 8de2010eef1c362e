#pragma once

#include "zoq_hox.h"

#include <QString>

#include <cstdint>

// Text forms of the codes the module reports.
uint32_t widthOf(ResolutionCode code);
uint32_t heightOf(ResolutionCode code);
QString sizeText(ResolutionCode code);
QString formatName(int format);
