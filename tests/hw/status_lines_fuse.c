/* A parallel port for QEMU's pass-through mode on a machine without one.
 *
 *   status_lines_fuse MOUNTPOINT STEP_MS BYTE...
 *
 * Mounts a FUSE file system holding one file, MOUNTPOINT/port, that answers
 * the ppdev ioctls QEMU issues (`-chardev parallel,path=MOUNTPOINT/port`).
 * PPRSTATUS returns the BYTEs in turn, each for STEP_MS milliseconds from
 * the mount, round and round; the data and control registers keep what was
 * written. Runs in the foreground until unmounted (fusermount3 -u) or sent
 * SIGTERM, then prints how many status reads it answered.
 *
 * Written in C because libfuse is a C interface and the tests/ folders of
 * C++ sources each become one GoogleTest program.
 */
#define FUSE_USE_VERSION 35

#include <errno.h>
#include <fuse.h>
#include <sys/ioctl.h>
/* after sys/ioctl.h, which defines the _IO macros it uses */
#include <linux/ppdev.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#define MAX_STEPS 64

static const char PORT_PATH[] = "/port";

static struct {
    unsigned char steps[MAX_STEPS];
    int stepCount;
    int64_t stepNanoseconds;
    int64_t startNanoseconds;
    unsigned char data;
    unsigned char control;
    int claimed;
    long statusReads;
    int64_t firstReadNanoseconds;
    int64_t lastReadNanoseconds;
} port;

static int64_t monotonicNanoseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

static unsigned char currentStatus(void) {
    const int64_t elapsed = monotonicNanoseconds() - port.startNanoseconds;
    return port.steps[(elapsed / port.stepNanoseconds) % port.stepCount];
}

static int portGetattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    (void)fi;
    memset(st, 0, sizeof *st);
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (strcmp(path, PORT_PATH) == 0) {
        st->st_mode = S_IFREG | 0666;
        st->st_nlink = 1;
        return 0;
    }
    return -ENOENT;
}

static int portReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                       enum fuse_readdir_flags flags) {
    (void)offset;
    (void)fi;
    (void)flags;
    if (strcmp(path, "/") != 0) return -ENOENT;
    fill(buffer, ".", NULL, 0, 0);
    fill(buffer, "..", NULL, 0, 0);
    fill(buffer, PORT_PATH + 1, NULL, 0, 0);
    return 0;
}

static int portOpen(const char* path, struct fuse_file_info* fi) {
    (void)fi;
    return strcmp(path, PORT_PATH) == 0 ? 0 : -ENOENT;
}

static int portRead(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* fi) {
    (void)path;
    (void)buffer;
    (void)size;
    (void)offset;
    (void)fi;
    return 0;
}

static int portWrite(const char* path, const char* buffer, size_t size, off_t offset, struct fuse_file_info* fi) {
    (void)path;
    (void)buffer;
    (void)offset;
    (void)fi;
    return (int)size;
}

static int portIoctl(const char* path, unsigned int cmd, void* arg, struct fuse_file_info* fi, unsigned int flags,
                     void* data) {
    (void)arg;
    (void)fi;
    (void)flags;
    if (strcmp(path, PORT_PATH) != 0) return -ENOTTY;
    unsigned char* byte = data;
    switch (cmd) {
        case PPCLAIM:
            port.claimed = 1;
            return 0;
        case PPRELEASE:
            port.claimed = 0;
            return 0;
        case PPRSTATUS: {
            const int64_t now = monotonicNanoseconds();
            if (port.statusReads++ == 0) port.firstReadNanoseconds = now;
            port.lastReadNanoseconds = now;
            *byte = currentStatus();
            return 0;
        }
        case PPRCONTROL:
            *byte = port.control;
            return 0;
        case PPWCONTROL:
            port.control = *byte;
            return 0;
        case PPRDATA:
            *byte = port.data;
            return 0;
        case PPWDATA:
            port.data = *byte;
            return 0;
        case PPDATADIR:
        case PPSETMODE:
            return 0;
        default:
            return -ENOTTY;
    }
}

static void portDestroy(void* privateData) {
    (void)privateData;
    const double seconds = (double)(port.lastReadNanoseconds - port.firstReadNanoseconds) / 1e9;
    fprintf(stderr, "status_lines_fuse: %ld status reads", port.statusReads);
    if (port.statusReads > 1 && seconds > 0) {
        fprintf(stderr, " in %.3f s (%.0f per second)", seconds, (double)(port.statusReads - 1) / seconds);
    }
    fprintf(stderr, "\n");
}

static const struct fuse_operations PORT_OPERATIONS = {
    .getattr = portGetattr,
    .readdir = portReaddir,
    .open = portOpen,
    .read = portRead,
    .write = portWrite,
    .ioctl = portIoctl,
    .destroy = portDestroy,
};

static int parseByte(const char* text, unsigned char* byte) {
    char* end = NULL;
    errno = 0;
    const long value = strtol(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 255) return 0;
    *byte = (unsigned char)value;
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 4 || argc - 3 > MAX_STEPS) {
        fprintf(stderr, "usage: %s MOUNTPOINT STEP_MS BYTE... (at most %d bytes)\n", argv[0], MAX_STEPS);
        return 2;
    }
    char* end = NULL;
    const long stepMilliseconds = strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || stepMilliseconds <= 0) {
        fprintf(stderr, "%s: bad step time '%s'\n", argv[0], argv[2]);
        return 2;
    }
    port.stepNanoseconds = (int64_t)stepMilliseconds * 1000000;
    port.stepCount = argc - 3;
    for (int i = 0; i < port.stepCount; ++i) {
        if (!parseByte(argv[3 + i], &port.steps[i])) {
            fprintf(stderr, "%s: bad byte '%s'\n", argv[0], argv[3 + i]);
            return 2;
        }
    }
    port.startNanoseconds = monotonicNanoseconds();

    /* Foreground, one thread: the status sequence is the only state. */
    char* fuseArguments[] = {argv[0], "-f", "-s", "-o", "auto_unmount", argv[1], NULL};
    return fuse_main(6, fuseArguments, &PORT_OPERATIONS, NULL);
}
