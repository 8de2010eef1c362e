// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Small helpers for AVI tests: a real JPEG of a given size and what ffprobe reads from a file.
#pragma once

#include <turbojpeg.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

inline std::vector<unsigned char> makeJpeg(int w, int h, int shade, size_t padTo = 0)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>((i / 3 % static_cast<size_t>(w)) + shade);
    tjhandle tj = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_422, 80, 0);
    std::vector<unsigned char> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    if (jpeg.size() < padTo)
        jpeg.resize(padTo, 0); // bytes after the end marker are ignored by decoders
    return jpeg;
}

struct Probe {
    std::map<std::string, std::string> fields;
    std::string errors;
    std::string operator[](const std::string &k) const
    {
        auto it = fields.find(k);
        return it == fields.end() ? std::string("<missing>") : it->second;
    }
};

inline Probe probe(const std::string &path, bool countFrames = true)
{
    const std::string err = path + ".err";
    const std::string cmd = std::string("ffprobe -v error ") + (countFrames ? "-count_frames " : "-count_packets ")
        + "-show_entries stream=codec_name,codec_tag_string,width,height,r_frame_rate,nb_frames,"
        + (countFrames ? "nb_read_frames" : "nb_read_packets") + " -of default=nw=1 '" + path + "' 2>'" + err + "'";
    Probe p;
    FILE *f = popen(cmd.c_str(), "r");
    if (!f)
        return p;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        std::string s = line;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        auto eq = s.find('=');
        if (eq != std::string::npos)
            p.fields[s.substr(0, eq)] = s.substr(eq + 1);
    }
    pclose(f);
    if (FILE *e = fopen(err.c_str(), "r")) {
        while (fgets(line, sizeof line, e))
            p.errors += line;
        fclose(e);
    }
    std::remove(err.c_str());
    return p;
}
