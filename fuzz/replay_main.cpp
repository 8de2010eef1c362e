// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a fuzz entry point over every file of the corpus folders given, with any compiler. The
// entry point aborts on a broken property, so reaching the end means every input held.
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus dir>...\n", argv[0]);
        return 2;
    }
    int files = 0;
    for (int a = 1; a < argc; ++a) {
        DIR *dir = opendir(argv[a]);
        if (!dir) {
            std::perror(argv[a]);
            return 2;
        }
        while (dirent *e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.empty() || name[0] == '.' || name == "README")
                continue;
            std::ifstream in(std::string(argv[a]) + "/" + name, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++files;
        }
        closedir(dir);
    }
    std::printf("%d inputs replayed\n", files);
    return files ? 0 : 1;
}
