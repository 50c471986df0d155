/*
 * Has the session file written to a temporary file, then copies its bytes into the sink block by
 * block. The temporary name is removed on success and on failure alike.
 */
#include "export/session_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/sigrok_session_file.h"

namespace zap {

namespace {

// libsigrok writes a session file under a name of its own; the bytes then
// go where the output asked for them.
std::string temporaryFolder() {
    // An empty TMPDIR counts as unset; otherwise the pattern would land in the root folder.
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace

bool SessionWriter::writeTo(const Capture& capture, ExportSink& out, std::string& error) const {
    std::string pattern = temporaryFolder() + "/zapla-export.XXXXXX";
    // mkstemp puts the chosen name into pattern itself and creates the file, which reserves the
    // name.
    const int made = mkstemp(pattern.data());
    if (made < 0) {
        error = std::string("no temporary file: ") + std::strerror(errno);
        return false;
    }
    close(made);
    const std::string temporary = pattern;
    const SaveOutcome saved = writeSigrokSessionFile(temporary, CaptureSettings{}, capture, names_.value_or(ChannelNames{}));
    if (saved.status != SaveStatus::Saved) {
        unlink(temporary.c_str());
        error = saved.problem;
        return false;
    }
    const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    // An open file stays readable after its name is gone, so the returns below have no file to
    // clean up.
    unlink(temporary.c_str());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is tried again, not taken for a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) error = std::strerror(errno);
            // Zero is the end of the file, the only good way out of the loop.
            ok = n == 0;
            break;
        }
        if (!out.append(std::string_view(buffer, static_cast<std::size_t>(n)))) {
            error.clear();
            ok = false;
            break;
        }
    }
    close(fd);
    return ok;
}

}  // namespace zap
