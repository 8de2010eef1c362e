// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "resolution_code.h"
#include "zoq_hox.h"

/* Exported by the program: the library and plug-ins look it up by name. */
void ZOQ_Video_AnalysisResolu(int32_t code, int32_t *width, int32_t *height)
{
    *width = (int32_t)zoq_resolution_width((uint32_t)code);
    *height = (int32_t)zoq_resolution_height((uint32_t)code);
}
