#include "bufferplayback.h"

bufferPlayback::bufferPlayback(int, int, int) {}

bufferPlayback::~bufferPlayback() = default;

void bufferPlayback::writeAudio(const unsigned char *, int) {}
