// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the fuzz entry point over the corpus with any compiler, and checks that every message named
// bad_* is refused and every good_* one accepted.
#include "wire.h"

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The entry point returns 0 whether or not its input decodes, so main learns nothing from its
// result; a broken round trip aborts the process instead, before the summary is printed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus dir>\n", argv[0]);
        return 2;
    }
    DIR *dir = opendir(argv[1]);
    if (!dir) {
        std::perror(argv[1]);
        return 2;
    }
    int files = 0, failures = 0, bad = 0, good = 0;
    while (dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        // Skips the "." and ".." entries as well as hidden files.
        if (name[0] == '.')
            continue;
        std::ifstream in(std::string(argv[1]) + "/" + name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++files;
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        zoqwire::Message m;
        // Decodes the file again as one whole datagram, because the accept or refuse verdict does
        // not come out of the entry point.
        zoqwire::Error err = zoqwire::decode(bytes.data(), bytes.size(), m);
        // rfind from position 0 can match only at the start, so this is a prefix test. Names with
        // neither prefix are replayed and counted as files but carry no expected verdict.
        if (name.rfind("bad_", 0) == 0) {
            ++bad;
            if (err == zoqwire::Error::Ok) {
                std::fprintf(stderr, "%s: accepted\n", name.c_str());
                ++failures;
            }
        } else if (name.rfind("good_", 0) == 0) {
            ++good;
            if (err != zoqwire::Error::Ok) {
                std::fprintf(stderr, "%s: refused (%s)\n", name.c_str(), zoqwire::errorText(err));
                ++failures;
            }
        }
    }
    closedir(dir);
    std::printf("%d files (%d bad, %d good), %d failures\n", files, bad, good, failures);
    // A corpus lacking either kind fails too: 5 good files, 0 bad and 0 failures still return 1.
    return (failures || bad == 0 || good == 0) ? 1 : 0;
}
