// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Where a recording's bytes go: a file made new for it (an existing name is never replaced unless
// the caller asks), a pipe or device named by the caller, or standard output.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace recorder {

// Makes `path` through `create`, which makes exactly the name it is given and answers 0 or an
// errno (EEXIST when the name is taken). A taken name moves on to the next of numberedName()
// when `numbered`, is unlinked and made again when `replace` and it is a regular file, and is
// refused with EEXIST otherwise. `taken` receives the name made. Answers 0 or an errno.
int createNew(const std::string &path, bool numbered, bool replace,
    const std::function<int(const std::string &)> &create, std::string &taken);

struct OpenedOutput {
    int fd = -1;
    bool owned = false; // closed by the recording (not standard output)
    bool created = false; // made by the recording: it may remove it again
    std::string path; // the name opened, "-" for standard output
};

// Opens "-" (standard output), an existing pipe, terminal or device as it is (nothing there is
// replaced), or a new file as createNew() does. Answers 0 or an errno.
int openOutput(const std::string &path, bool numbered, bool replace, OpenedOutput &out);

// Writes `length` bytes as a whole new file: first into a temporary file beside `path`, every write
// checked, then given its name, so no name ever shows a part of the data. A taken name is handled
// as createNew() does, but `replace` swaps the old file for the new one in a single step. `taken`
// receives the name written. Answers 0 or an errno; on failure nothing is left behind.
int writeNewFile(
    const std::string &path, const void *data, size_t length, bool numbered, bool replace, std::string &taken);

// True for "-" and for an existing name that is not a regular file.
bool isStreamTarget(const std::string &path);

} // namespace recorder
