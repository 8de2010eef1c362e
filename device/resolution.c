#include "zoq_hox.h"

/* Exported by the program: the library and plug-ins look it up by name. */
void ZOQ_Video_AnalysisResolu(int32_t code, int32_t *width, int32_t *height)
{
    *width = (code >> 16) & 0xFFFF;
    *height = code & 0xFFFF;
}
