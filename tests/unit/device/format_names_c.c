// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
/* The format table compiled as C, the language of the library's public headers. */
#include "format_names.h"

const char *format_name_from_c(int32_t format);
int32_t format_code_from_c(const char *text);

const char *format_name_from_c(int32_t format)
{
    return zoq_format_name(format);
}

int32_t format_code_from_c(const char *text)
{
    return zoq_format_code(text);
}
