/*
 * Stores a trigger's sample number in a session file's zip archive and reads it back. Both
 * directions take the whole metadata text through metadataOf. Writing appends a group to that text
 * and puts the result in the member's place; the file changes when zip_close succeeds, and an
 * earlier return discards the archive with its changes. Reading hands the text to GLib's key file
 * parser.
 */
#include "platform/sigrok/sigrok_session_metadata.h"

#include <glib.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace zap {

namespace {

constexpr const char* METADATA = "metadata";
constexpr const char* GROUP = "zapla";
constexpr const char* TRIGGER_KEY = "trigger sample";
// Far more than any metadata libsigrok writes: a bigger member is not one.
constexpr zip_uint64_t LONGEST_METADATA = 1u << 20;

struct ArchiveDiscard {
    // Closes without writing, which is what an early return needs: a half-made change does not
    // reach the file.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;

struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

std::optional<std::string> metadataOf(zip_t* archive) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size counts only if libzip marks it valid, and it is checked against the limit before
    // memory is taken for it.
    if (zip_stat(archive, METADATA, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > LONGEST_METADATA)
        return std::nullopt;
    zip_file_t* member = zip_fopen(archive, METADATA, 0);
    if (member == nullptr) return std::nullopt;
    std::string text(static_cast<std::size_t>(stat.size), '\0');
    const zip_int64_t read = zip_fread(member, text.data(), stat.size);
    zip_fclose(member);
    // Catches a short read as well as the -1 of a failed one.
    if (read != static_cast<zip_int64_t>(stat.size)) return std::nullopt;
    return text;
}

}  // namespace

bool addSessionTriggerSample(const std::string& path, std::int64_t sample, std::string& problem) {
    int error = 0;
    zip_t* opened = zip_open(path.c_str(), 0, &error);
    if (opened == nullptr) {
        problem = "the session file could not be opened to keep its trigger";
        return false;
    }
    Archive archive(opened);
    std::optional<std::string> text = metadataOf(archive.get());
    if (!text) {
        problem = "the session file has no metadata to keep its trigger in";
        return false;
    }
    // With this a blank line stands before the group whether or not the text ended in a newline.
    if (!text->empty() && text->back() != '\n') *text += '\n';
    *text += "\n[" + std::string(GROUP) + "]\n" + TRIGGER_KEY + "=" + std::to_string(sample) + "\n";
    // libzip frees the copy once the archive is written.
    void* copy = std::malloc(text->size());
    if (copy == nullptr) {
        problem = "no memory for the session file's metadata";
        return false;
    }
    std::memcpy(copy, text->data(), text->size());
    // The last argument hands copy over to the source. Until that succeeds copy is freed here;
    // afterwards it goes with the source.
    zip_source_t* source = zip_source_buffer(archive.get(), copy, text->size(), 1);
    if (source == nullptr) {
        std::free(copy);
        problem = "no memory for the session file's metadata";
        return false;
    }
    const zip_int64_t index = zip_name_locate(archive.get(), METADATA, 0);
    if (index < 0 || zip_file_replace(archive.get(), static_cast<zip_uint64_t>(index), source, 0) != 0) {
        // A successful replace gives the source to the archive, so it is freed here only on
        // failure.
        zip_source_free(source);
        problem = "the session file's metadata could not be rewritten";
        return false;
    }
    if (zip_close(archive.get()) != 0) {
        problem = std::string("the session file could not be written: ") + zip_strerror(archive.get());
        return false;
    }
    // A successful zip_close has already freed the archive; without the release the deleter would
    // free it again. After a failed close the archive is still owned and gets discarded.
    archive.release();
    return true;
}

std::optional<std::int64_t> sessionTriggerSample(const std::string& path) {
    int error = 0;
    zip_t* opened = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (opened == nullptr) return std::nullopt;
    const Archive archive(opened);
    const std::optional<std::string> text = metadataOf(archive.get());
    if (!text) return std::nullopt;
    const std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), text->data(), text->size(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
    GError* problem = nullptr;
    const gint64 sample = g_key_file_get_int64(file.get(), GROUP, TRIGGER_KEY, &problem);
    // A failed lookup returns 0, which is also a valid sample, so the error pointer decides.
    if (problem != nullptr) {
        g_error_free(problem);
        return std::nullopt;
    }
    return sample;
}

}  // namespace zap
