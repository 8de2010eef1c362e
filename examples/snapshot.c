// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: MIT
/* Connects to a module, asks it for one picture and saves the picture to a file.
 *
 *     snapshot [ADDRESS[:PORT]] [FILE]        (defaults: 127.0.0.1 and snapshot.jpg)
 *
 * Try it against the module emulator: zoqhox-emu --address 127.0.0.1 & snapshot */
#include <resolution_code.h>
#include <stdio.h>
#include <zoq_hox.h>

int main(int argc, char **argv)
{
    const char *address = argc > 1 ? argv[1] : "127.0.0.1";
    const char *path = argc > 2 ? argv[2] : "snapshot.jpg";

    DeviceHandle handle = 0;
    int status = ZOQ_HOX_ConnectDevice(&handle, address);
    if (status != ZOQ_OK) {
        fprintf(stderr, "cannot connect to %s (status %d)\n", address, status);
        return 1;
    }
    status = ZOQ_HOX_Video_SnapShot(handle);
    if (status != ZOQ_OK) {
        fprintf(stderr, "the module refused the snapshot (status %d)\n", status);
        ZOQ_HOX_Disconnect(handle);
        return 1;
    }

    /* The picture arrives as a poll event; wait for it up to 10 s, passing over any other event. */
    int type = -1;
    for (int tries = 0; tries < 20 && type != POLL_PICTURE; ++tries) {
        status = ZOQ_HOX_Poll(handle, &type, 0, 500);
        if (status == ZOQ_ERR_REMOTE_DISCONNECT)
            break;
        if (status != ZOQ_OK)
            type = -1;
    }
    ZOQ_VIDEO_FRAME_S *picture = NULL;
    if (type != POLL_PICTURE || ZOQ_HOX_Video_RequestPicData(handle, &picture) != ZOQ_OK) {
        fprintf(stderr, "no picture came from %s\n", address);
        ZOQ_HOX_Disconnect(handle);
        return 1;
    }

    FILE *file = fopen(path, "wb");
    int saved = file && fwrite(picture->data, 1, picture->length, file) == picture->length;
    if (file && fclose(file) != 0)
        saved = 0;
    if (saved)
        printf("saved a %ux%u picture, %u bytes, to %s\n",
            (unsigned)zoq_resolution_width((uint32_t)picture->resolution),
            (unsigned)zoq_resolution_height((uint32_t)picture->resolution), (unsigned)picture->length, path);
    else
        fprintf(stderr, "cannot write %s\n", path);
    ZOQ_HOX_Video_ReleaseVideoData(handle, picture);
    ZOQ_HOX_Disconnect(handle);
    return saved ? 0 : 1;
}
