/* An FX2 logic analyzer running the fx2lafw firmware, as libsigrok's fx2lafw
 * driver sees one, made of a FunctionFS function in a USB gadget.
 *
 *   fx2lafw_gadget FFS_DIR [--seed S] [--period P] [--stop-after BYTES]
 *                  [--unpaced] [--fault NAME]
 *
 * FFS_DIR is a mounted functionfs; the gadget around it (ids, strings, the
 * UDC) is the caller's. The samples repeat a pseudo-random pattern of P
 * samples (prime, so that no transfer size lines up with it): sample k is
 * bits 8..23 of x(k+1), where x(0) = S and x(n+1) = 16807 x(n) mod 2^31 - 1.
 * A 16-bit capture sends the 16 bits, low byte first; an 8-bit one the low
 * byte. The samples go out at the rate the host asked for, unless
 * --unpaced, and each capture starts again at sample 0. With --stop-after
 * the board sends only that many bytes of each capture and then nothing,
 * like a board whose sampling stopped. SIGUSR2 sends the rest of the
 * capture running unpaced, for a test that has seen what it waited for.
 *
 * --fault makes the board wrong on purpose, to see the tests fail:
 *   off-by-one      each capture starts at sample 1
 *   big-endian      16-bit samples high byte first
 *   keep-stale      a write left from the last capture is not taken back
 *   take-back-always  every version request stops the stream, even one
 *                   from a second program while a capture runs
 *   no-stop         --stop-after is ignored
 *   accept-upload   firmware uploads are taken, as by a board without it
 *   exit-on-unplug  the program ends when the gadget is unbound
 *
 * It logs what the host asks, and the end of each stream, to stderr.
 */
#define _GNU_SOURCE

#include <endian.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/aio_abi.h>
#include <linux/usb/functionfs.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum {
    REQUEST_FIRMWARE_UPLOAD = 0xa0, /* what an unconfigured board is sent */
    REQUEST_GET_VERSION = 0xb0,
    REQUEST_START = 0xb1,
    REQUEST_GET_REVISION = 0xb2,
    START_FLAG_48MHZ = 0x40,
    START_FLAG_16BIT = 0x20,
    SAMPLE_ENDPOINT = 0x82,
    ENDPOINT_COUNT = 4,
    FIRMWARE_MAJOR = 1,
    FIRMWARE_MINOR = 4,
    REVISION_FX2LP = 1,
    PACKET = 512,
    MAX_CHUNK = 65536,
};

/* A write the host's queued transfers would take within a frame or two;
 * one left waiting this long has no host reading it. Well inside the
 * 100 ms the host's version request waits. */
static const int STALLED_MS = 20;

static const char *const FAULT_NAMES[] = {
    "off-by-one", "big-endian", "keep-stale", "take-back-always", "no-stop", "exit-on-unplug", "accept-upload",
};
enum Fault {
    FAULT_OFF_BY_ONE,
    FAULT_BIG_ENDIAN,
    FAULT_KEEP_STALE,
    FAULT_TAKE_BACK_ALWAYS,
    FAULT_NO_STOP,
    FAULT_EXIT_ON_UNPLUG,
    FAULT_ACCEPT_UPLOAD,
    FAULT_NONE
};

static struct {
    uint32_t seed;
    uint32_t period;
    uint64_t stopAfter; /* 0: never */
    bool paced;
    enum Fault fault;
} options = {.seed = 1, .period = 10007, .stopAfter = 0, .paced = true, .fault = FAULT_NONE};

/* The stream, shared by the control thread and the one that writes. The
 * writes are asynchronous, one at a time, so that the control thread sees
 * the kernel complete one (the eventfd) however late the writer runs, and
 * can cancel one, which FunctionFS dequeues. */
static struct {
    pthread_mutex_t lock;
    pthread_cond_t changed;
    int endpoint;          /* the file of endpoint 0x82, -1 until enabled */
    bool streaming;
    unsigned generation;   /* a new start or a stop makes the writer let go */
    unsigned sampleBytes;
    double bytesPerSecond;
    aio_context_t aio;
    int completed;         /* an eventfd the kernel counts completions on */
    struct iocb request;
    bool writing;          /* request is queued */
    bool takenBack;
    uint64_t writesDone;   /* counts the writes the host has read */
    int64_t lastProgress;
} stream = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, -1, false, 0, 1, 0, 0, -1, {0}, false, false, 0, 0};

static uint8_t *patterns[2]; /* the pattern as 8-bit and as 16-bit samples, period + MAX_CHUNK bytes */

static void say(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    fputs("fx2lafw_gadget: ", stderr);
    vfprintf(stderr, format, arguments);
    fputc('\n', stderr);
    va_end(arguments);
}

static int64_t now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static void make_patterns(void) {
    size_t samples = options.period + MAX_CHUNK;
    uint16_t *values = malloc(options.period * sizeof *values);
    patterns[0] = malloc(samples);
    patterns[1] = malloc(2 * samples);
    if (!values || !patterns[0] || !patterns[1]) {
        say("out of memory");
        exit(1);
    }
    uint64_t x = options.seed;
    for (uint32_t k = 0; k < options.period; k++) {
        x = x * 16807 % 2147483647;
        values[k] = (uint16_t)(x >> 8);
    }
    /* Repeated past one period so that any chunk is one contiguous run. */
    uint32_t first = options.fault == FAULT_OFF_BY_ONE ? 1 : 0;
    for (size_t i = 0; i < samples; i++) {
        uint16_t value = values[(i + first) % options.period];
        patterns[0][i] = (uint8_t)value;
        uint8_t low = (uint8_t)value, high = (uint8_t)(value >> 8);
        patterns[1][2 * i] = options.fault == FAULT_BIG_ENDIAN ? high : low;
        patterns[1][2 * i + 1] = options.fault == FAULT_BIG_ENDIAN ? low : high;
    }
    free(values);
}

static atomic_int hurried; /* this capture's stream goes unpaced; lock-free, so a handler may set it */
static void on_hurry(int signal_number) {
    (void)signal_number;
    atomic_store(&hurried, 1);
}

/* The writer's wait until the bytes it is about to send are due. */
static bool wait_until_due(uint64_t sentAfter, int64_t started, unsigned generation) {
    if (!options.paced || atomic_load(&hurried))
        return true;
    int64_t due = started + (int64_t)((double)sentAfter / stream.bytesPerSecond * 1e9);
    struct timespec until = {(time_t)(due / 1000000000), (long)(due % 1000000000)};
    while (stream.generation == generation && !atomic_load(&hurried) && now_ns() < due)
        if (pthread_cond_clockwait(&stream.changed, &stream.lock, CLOCK_MONOTONIC, &until) == ETIMEDOUT)
            break;
    return stream.generation == generation;
}

/* Queues LENGTH bytes at DATA on the endpoint and waits for the host to
 * take them, or for a cancel; the bytes written, or -errno. Called with the
 * lock held; drops it while it waits. */
static long write_once(int endpoint, const uint8_t *data, size_t length) {
    stream.request = (struct iocb){
        .aio_lio_opcode = IOCB_CMD_PWRITE,
        .aio_fildes = (uint32_t)endpoint,
        .aio_buf = (uint64_t)(uintptr_t)data,
        .aio_nbytes = length,
        .aio_flags = IOCB_FLAG_RESFD,
        .aio_resfd = (uint32_t)stream.completed,
    };
    struct iocb *requests[1] = {&stream.request};
    if (syscall(SYS_io_submit, stream.aio, 1L, requests) != 1)
        return -errno;
    stream.writing = true;
    stream.takenBack = false;
    pthread_mutex_unlock(&stream.lock);
    struct io_event event;
    long got;
    do
        got = syscall(SYS_io_getevents, stream.aio, 1L, 1L, &event, NULL);
    while (got < 0 && errno == EINTR);
    uint64_t count;
    if (read(stream.completed, &count, sizeof count) < 0)
        say("eventfd: %s", strerror(errno));
    pthread_mutex_lock(&stream.lock);
    stream.writing = false;
    pthread_cond_broadcast(&stream.changed);
    return got == 1 ? (long)event.res : -EIO;
}

static void *write_samples(void *unused) {
    (void)unused;
    /* The hurry signal is for the control thread. */
    sigset_t hurry;
    sigemptyset(&hurry);
    sigaddset(&hurry, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &hurry, NULL);
    pthread_mutex_lock(&stream.lock);
    for (;;) {
        while (!stream.streaming)
            pthread_cond_wait(&stream.changed, &stream.lock);
        unsigned generation = stream.generation;
        unsigned sampleBytes = stream.sampleBytes;
        const uint8_t *pattern = patterns[sampleBytes - 1];
        size_t periodBytes = (size_t)options.period * sampleBytes;
        /* About 5 ms of samples a write, in whole packets. */
        size_t chunk = (size_t)(stream.bytesPerSecond / 200) / PACKET * PACKET;
        chunk = chunk < PACKET ? PACKET : chunk > MAX_CHUNK ? MAX_CHUNK : chunk;
        uint64_t limit = options.fault == FAULT_NO_STOP ? 0 : options.stopAfter;
        uint64_t sent = 0;
        size_t position = 0;
        int64_t started = now_ns();
        stream.lastProgress = started;
        const char *ending = "stopped";
        for (;;) {
            size_t length = chunk;
            if (limit && limit - sent < length)
                length = (size_t)(limit - sent);
            if (length == 0) {
                ending = "sent all it was told to";
                break;
            }
            if (!wait_until_due(sent + length, started, generation))
                break;
            long written = stream.endpoint < 0 ? -ENODEV : write_once(stream.endpoint, pattern + position, length);
            if (written < 0) {
                ending = stream.takenBack ? "taken back" : strerror((int)-written);
                break;
            }
            sent += (uint64_t)written;
            position = (position + (size_t)written) % periodBytes;
            stream.lastProgress = now_ns();
            stream.writesDone++;
            if (stream.generation != generation)
                break;
        }
        /* How fast the host took them: from the start to the last write it read. */
        double seconds = (double)(stream.lastProgress - started) / 1e9;
        say("stream %s: %llu bytes went out in %.3f s (%.1f MB/s)", ending, (unsigned long long)sent, seconds,
            seconds > 0 ? (double)sent / seconds / 1e6 : 0.0);
        if (stream.generation == generation)
            stream.streaming = false;
    }
    return NULL;
}

/* Ends the stream and takes back a write the host is not reading. Called
 * with the lock held. */
static void stop_stream(void) {
    stream.streaming = false;
    stream.generation++;
    pthread_cond_broadcast(&stream.changed);
    if (stream.writing) {
        /* Dequeued before io_cancel returns, so the host's next transfers
         * cannot have it; the writer sees it end later. */
        struct io_event event;
        stream.takenBack = true;
        syscall(SYS_io_cancel, stream.aio, &stream.request, &event);
    }
}

static void start_stream(uint8_t flags, unsigned delay) {
    double clock = flags & START_FLAG_48MHZ ? 48e6 : 30e6;
    pthread_mutex_lock(&stream.lock);
    stop_stream();
    stream.sampleBytes = flags & START_FLAG_16BIT ? 2 : 1;
    stream.bytesPerSecond = clock / (delay + 1) * stream.sampleBytes;
    stream.streaming = true;
    stream.generation++;
    stream.lastProgress = now_ns();
    atomic_store(&hurried, 0);
    pthread_cond_broadcast(&stream.changed);
    pthread_mutex_unlock(&stream.lock);
    say("start: flags 0x%02x delay %u: %.0f Hz, %u-bit samples", flags, delay, clock / (delay + 1),
        8 * (flags & START_FLAG_16BIT ? 2 : 1));
}

/* Whether the host reads the stream: its queued write completes soon.
 * Between writes it is paced, and was read. Called with the lock held. */
static bool stream_is_read(void) {
    if (!stream.writing)
        return true;
    uint64_t before = stream.writesDone;
    pthread_mutex_unlock(&stream.lock);
    struct pollfd completion = {.fd = stream.completed, .events = POLLIN};
    int ready = poll(&completion, 1, STALLED_MS);
    pthread_mutex_lock(&stream.lock);
    return ready > 0 || stream.writesDone != before;
}

/* Every open asks the version first. The host queues its transfers only
 * after it, so a write still waiting from the last capture would reach the
 * new one first: take it back. A stream the host is still reading belongs
 * to a capture another program runs; a second program's open leaves it
 * alone. */
static void on_version_request(void) {
    pthread_mutex_lock(&stream.lock);
    bool stalled = stream.streaming && !stream_is_read();
    if (stream.streaming && options.fault != FAULT_KEEP_STALE && (stalled || options.fault == FAULT_TAKE_BACK_ALWAYS)) {
        say("version asked: the last capture's stream is taken back");
        stop_stream();
    } else if (stream.streaming) {
        say("version asked while a capture is read: it goes on");
    } else {
        say("version asked");
    }
    pthread_mutex_unlock(&stream.lock);
}

static void find_sample_endpoint(const int endpoints[ENDPOINT_COUNT]) {
    pthread_mutex_lock(&stream.lock);
    stream.endpoint = -1;
    for (int i = 0; i < ENDPOINT_COUNT; i++) {
        struct usb_endpoint_descriptor descriptor;
        if (ioctl(endpoints[i], FUNCTIONFS_ENDPOINT_DESC, &descriptor) == 0 &&
            descriptor.bEndpointAddress == SAMPLE_ENDPOINT)
            stream.endpoint = endpoints[i];
    }
    int found = stream.endpoint;
    pthread_mutex_unlock(&stream.lock);
    if (found < 0)
        say("enabled, but no endpoint is 0x%02x: no samples can go out", SAMPLE_ENDPOINT);
    else
        say("enabled, samples on 0x%02x", SAMPLE_ENDPOINT);
}

static void end_on_disable(const char *what) {
    pthread_mutex_lock(&stream.lock);
    if (stream.streaming)
        say("%s during a capture", what);
    stop_stream();
    stream.endpoint = -1;
    pthread_mutex_unlock(&stream.lock);
}

/* The data stage of a control request, or a stall: FunctionFS stalls on a
 * read for an IN request and on a write for an OUT one. */
static void answer(int ep0, const void *data, size_t length) {
    if (write(ep0, data, length) < 0)
        say("answer: %s", strerror(errno));
}
static void stall(int ep0, const struct usb_ctrlrequest *setup) {
    uint8_t ignored;
    ssize_t result = setup->bRequestType & USB_DIR_IN ? read(ep0, &ignored, 0) : write(ep0, &ignored, 0);
    (void)result;
}

static void on_setup(int ep0, const struct usb_ctrlrequest *setup) {
    uint16_t length = le16toh(setup->wLength);
    bool vendor = (setup->bRequestType & USB_TYPE_MASK) == USB_TYPE_VENDOR;
    if (vendor && setup->bRequest == REQUEST_GET_VERSION && (setup->bRequestType & USB_DIR_IN)) {
        on_version_request();
        uint8_t version[2] = {FIRMWARE_MAJOR, FIRMWARE_MINOR};
        answer(ep0, version, length < sizeof version ? length : sizeof version);
    } else if (vendor && setup->bRequest == REQUEST_GET_REVISION && (setup->bRequestType & USB_DIR_IN)) {
        uint8_t revision = REVISION_FX2LP;
        answer(ep0, &revision, length < 1 ? length : 1);
    } else if (vendor && setup->bRequest == REQUEST_START && !(setup->bRequestType & USB_DIR_IN) && length == 3) {
        uint8_t command[3];
        if (read(ep0, command, sizeof command) != (ssize_t)sizeof command) {
            say("start: %s", strerror(errno));
            return;
        }
        start_stream(command[0], (unsigned)command[1] << 8 | command[2]);
    } else if (vendor && setup->bRequest == REQUEST_FIRMWARE_UPLOAD && !(setup->bRequestType & USB_DIR_IN) &&
               options.fault == FAULT_ACCEPT_UPLOAD) {
        static uint8_t ignored[4096];
        if (read(ep0, ignored, length < sizeof ignored ? length : sizeof ignored) < 0)
            say("firmware upload: %s", strerror(errno));
    } else {
        /* Among them the firmware upload: this board has its firmware. */
        say("request 0x%02x type 0x%02x value 0x%04x length %u: stalled", setup->bRequest,
            setup->bRequestType, le16toh(setup->wValue), length);
        stall(ep0, setup);
    }
}

/* Interface 0 with four bulk IN endpoints: dummy_udc hands out ep1in,
 * ep6in and ep11in first, so the fourth is the one that becomes 0x82. */
static int write_descriptors(int ep0) {
    struct Interface {
        struct usb_interface_descriptor interface;
        struct usb_endpoint_descriptor_no_audio endpoints[ENDPOINT_COUNT];
    } __attribute__((packed)) full, high;
    struct {
        struct usb_functionfs_descs_head_v2 header;
        uint32_t fullCount, highCount;
        struct Interface full, high;
    } __attribute__((packed)) descriptors;
    memset(&full, 0, sizeof full);
    full.interface = (struct usb_interface_descriptor){
        .bLength = USB_DT_INTERFACE_SIZE,
        .bDescriptorType = USB_DT_INTERFACE,
        .bNumEndpoints = ENDPOINT_COUNT,
        .bInterfaceClass = USB_CLASS_VENDOR_SPEC,
        .iInterface = 1,
    };
    for (int i = 0; i < ENDPOINT_COUNT; i++)
        full.endpoints[i] = (struct usb_endpoint_descriptor_no_audio){
            .bLength = USB_DT_ENDPOINT_SIZE,
            .bDescriptorType = USB_DT_ENDPOINT,
            .bEndpointAddress = (uint8_t)((i + 1) | USB_DIR_IN),
            .bmAttributes = USB_ENDPOINT_XFER_BULK,
            .wMaxPacketSize = htole16(64),
        };
    high = full;
    for (int i = 0; i < ENDPOINT_COUNT; i++)
        high.endpoints[i].wMaxPacketSize = htole16(PACKET);
    descriptors.header.magic = htole32(FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    descriptors.header.length = htole32(sizeof descriptors);
    descriptors.header.flags = htole32(FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC | FUNCTIONFS_ALL_CTRL_RECIP);
    descriptors.fullCount = descriptors.highCount = htole32(1 + ENDPOINT_COUNT);
    descriptors.full = full;
    descriptors.high = high;

    static const char name[] = "fx2lafw";
    struct {
        struct usb_functionfs_strings_head header;
        uint16_t language;
        char text[sizeof name];
    } __attribute__((packed)) strings;
    strings.header.magic = htole32(FUNCTIONFS_STRINGS_MAGIC);
    strings.header.length = htole32(sizeof strings);
    strings.header.str_count = htole32(1);
    strings.header.lang_count = htole32(1);
    strings.language = htole16(0x0409);
    memcpy(strings.text, name, sizeof name);

    if (write(ep0, &descriptors, sizeof descriptors) != (ssize_t)sizeof descriptors ||
        write(ep0, &strings, sizeof strings) != (ssize_t)sizeof strings) {
        say("writing the descriptors: %s", strerror(errno));
        return -1;
    }
    return 0;
}

static unsigned long long number(const char *text, const char *what) {
    char *end;
    errno = 0;
    unsigned long long value = strtoull(text, &end, 0);
    if (errno || *end || !*text) {
        say("%s: not a number: %s", what, text);
        exit(2);
    }
    return value;
}

static int is_prime(uint32_t n) {
    if (n < 2)
        return 0;
    for (uint32_t d = 2; d <= n / d; d++)
        if (n % d == 0)
            return 0;
    return 1;
}

int main(int argc, char **argv) {
    const char *directory = NULL;
    for (int i = 1; i < argc; i++) {
        const char *argument = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : NULL;
        if (!strcmp(argument, "--unpaced")) {
            options.paced = false;
        } else if (argument[0] == '-' && !value) {
            say("%s needs a value", argument);
            return 2;
        } else if (!strcmp(argument, "--seed")) {
            options.seed = (uint32_t)number(value, argument);
            i++;
        } else if (!strcmp(argument, "--period")) {
            options.period = (uint32_t)number(value, argument);
            i++;
        } else if (!strcmp(argument, "--stop-after")) {
            options.stopAfter = number(value, argument);
            i++;
        } else if (!strcmp(argument, "--fault")) {
            size_t count = sizeof FAULT_NAMES / sizeof FAULT_NAMES[0];
            for (size_t f = 0; f < count; f++)
                if (!strcmp(value, FAULT_NAMES[f]))
                    options.fault = (enum Fault)f;
            if (options.fault == FAULT_NONE) {
                say("no such fault: %s", value);
                return 2;
            }
            i++;
        } else if (argument[0] != '-' && !directory) {
            directory = argument;
        } else {
            say("usage: fx2lafw_gadget FFS_DIR [--seed S] [--period P] [--stop-after BYTES] [--unpaced] "
                "[--fault NAME]");
            return 2;
        }
    }
    if (options.seed == 0 || options.seed >= 2147483647u || !is_prime(options.period)) {
        say("the seed must be 1 to 2^31 - 2 and the period a prime");
        return 2;
    }
    make_patterns();
    if (!directory) {
        say("no functionfs directory given");
        return 2;
    }

    char path[4096];
    snprintf(path, sizeof path, "%s/ep0", directory);
    int ep0 = open(path, O_RDWR);
    if (ep0 < 0) {
        say("%s: %s", path, strerror(errno));
        return 1;
    }
    if (write_descriptors(ep0) < 0)
        return 1;
    int endpoints[ENDPOINT_COUNT];
    for (int i = 0; i < ENDPOINT_COUNT; i++) {
        snprintf(path, sizeof path, "%s/ep%d", directory, i + 1);
        /* Not enabled, a write fails at once instead of waiting. */
        endpoints[i] = open(path, O_RDWR | O_NONBLOCK);
        if (endpoints[i] < 0) {
            say("%s: %s", path, strerror(errno));
            return 1;
        }
    }

    struct sigaction hurry;
    memset(&hurry, 0, sizeof hurry);
    hurry.sa_handler = on_hurry;
    hurry.sa_flags = SA_RESTART; /* control requests carry on */
    sigaction(SIGUSR2, &hurry, NULL);
    /* A board answers at once however busy the host is; the host waits
     * 100 ms for an answer, which a loaded guest can miss. Both threads. */
    struct sched_param priority = {.sched_priority = 10};
    if (sched_setscheduler(0, SCHED_FIFO, &priority) != 0)
        say("no real-time priority (%s): answers may come late on a busy machine", strerror(errno));
    stream.completed = eventfd(0, 0);
    if (stream.completed < 0 || syscall(SYS_io_setup, 1L, &stream.aio) < 0) {
        say("asynchronous writes: %s", strerror(errno));
        return 1;
    }
    pthread_t writer;
    if (pthread_create(&writer, NULL, write_samples, NULL) != 0) {
        say("cannot start the writer");
        return 1;
    }
    say("ready: seed %u, period %u samples%s", options.seed, options.period, options.paced ? "" : ", unpaced");

    for (;;) {
        struct usb_functionfs_event events[8];
        ssize_t got = read(ep0, events, sizeof events);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            say("ep0: %s", strerror(errno));
            return 1;
        }
        for (size_t i = 0; i < (size_t)got / sizeof events[0]; i++) {
            switch (events[i].type) {
            case FUNCTIONFS_ENABLE:
                find_sample_endpoint(endpoints);
                break;
            case FUNCTIONFS_DISABLE:
                end_on_disable("disabled");
                break;
            case FUNCTIONFS_UNBIND:
                end_on_disable("unbound");
                say("unbound");
                if (options.fault == FAULT_EXIT_ON_UNPLUG)
                    return 0;
                break;
            case FUNCTIONFS_SETUP:
                on_setup(ep0, &events[i].u.setup);
                break;
            default:
                break;
            }
        }
    }
}
