/*
 * Reads sample files through libsigrok into a SampleSink and writes its session files. Each reader
 * does its work in a function ending in Here, run through readInChildProcess; there receivePacket
 * and a Feed on the stack turn the library's packets into sink calls. A session file is driven by
 * the library's session run, other formats by a loop that pushes chunks into an input module. The
 * writer goes the other way: its methods send packets to an output that fills a temporary file,
 * which finish renames to the target.
 */
#include "platform/sigrok/sigrok_files.h"

#include <fcntl.h>
#include <libsigrok/libsigrok.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>

#include "platform/sigrok/sigrok_child_reader.h"
#include "platform/sigrok/sigrok_library.h"
#include "platform/sigrok/sigrok_session_metadata.h"

namespace zap {

namespace {

constexpr std::size_t READ_CHUNK = 4 * 1024 * 1024;

struct SessionFree {
    void operator()(sr_session* session) const { sr_session_destroy(session); }
};
using Session = std::unique_ptr<sr_session, SessionFree>;

struct InputFree {
    void operator()(const sr_input* input) const { sr_input_free(input); }
};
using Input = std::unique_ptr<const sr_input, InputFree>;

struct HashTableFree {
    void operator()(GHashTable* table) const { g_hash_table_destroy(table); }
};
using OptionTable = std::unique_ptr<GHashTable, HashTableFree>;

struct StringFree {
    void operator()(GString* text) const { g_string_free(text, TRUE); }
};

struct FdClose {
    int fd;
    ~FdClose() {
        if (fd >= 0) close(fd);
    }
};

// What a data feed tells, handed on to a receiver.
struct Feed {
    explicit Feed(SampleSink& to) : receiver(to) {}
    SampleSink& receiver;
    // Set where the library runs the session, so that a stop can be passed to it. It stays null
    // when an input module is fed by hand; that loop looks at stopping instead.
    sr_session* session = nullptr;
    SampleStreamInfo info;
    bool started = false;
    bool ended = false;
    bool stopping = false;

    // Called ahead of samples, trigger and end, so a feed that opens with samples still gives a
    // header first. A rate already taken from metadata wins; the device is asked only while the
    // rate is 0.
    void ensureHeader(const sr_dev_inst* sdi) {
        if (started) return;
        started = true;
        info.channelNames = sigrokLogicChannelNames(sdi);
        if (info.sampleRate == 0) info.sampleRate = sigrokConfiguredRate(sdi);
        receiver.header(info);
    }
};

// Runs inside the library's calls, such as sr_session_run and sr_input_send, once for each packet.
// data is the Feed on the reader's stack, so the session must send nothing after that function
// returns.
void receivePacket(const sr_dev_inst* sdi, const sr_datafeed_packet* packet, void* data) {
    Feed& feed = *static_cast<Feed*>(data);
    if (feed.ended || feed.stopping) return;
    switch (packet->type) {
        case SR_DF_HEADER: feed.ensureHeader(sdi); break;
        case SR_DF_META: {
            const auto* meta = static_cast<const sr_datafeed_meta*>(packet->payload);
            for (const GSList* l = meta->config; l != nullptr; l = l->next) {
                const auto* config = static_cast<const sr_config*>(l->data);
                if (config->key != SR_CONF_SAMPLERATE) continue;
                feed.info.sampleRate = g_variant_get_uint64(config->data);
                // Before the header a rate is only stored: metadata of 1000000 followed by samples
                // gives one header with that rate. Metadata after the header gives a further
                // header, so a receiver must accept more than one.
                if (feed.started) feed.receiver.header(feed.info);
            }
            break;
        }
        case SR_DF_LOGIC: {
            feed.ensureHeader(sdi);
            const auto* logic = static_cast<const sr_datafeed_logic*>(packet->payload);
            feed.receiver.logic(static_cast<const std::uint8_t*>(logic->data), logic->length, logic->unitsize);
            break;
        }
        case SR_DF_TRIGGER:
            feed.ensureHeader(sdi);
            feed.receiver.trigger();
            break;
        case SR_DF_END:
            feed.ensureHeader(sdi);
            feed.ended = true;
            feed.receiver.end();
            break;
        default: break;
    }
    // A stop is only a request to the session: packets may still arrive after it, and the check at
    // the top drops them, an end packet included.
    if (!feed.ended && feed.receiver.stopRequested()) {
        feed.stopping = true;
        if (feed.session != nullptr) sr_session_stop(feed.session);
    }
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: runs.d/trace has no extension,
    // runs.d/trace.VCD has vcd.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return lowered(path.substr(dot + 1));
}

std::string variantText(GVariant* value) {
    if (value == nullptr) return {};
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return g_variant_get_string(value, nullptr);
    gchar* printed = g_variant_print(value, FALSE);
    std::string text(printed);
    g_free(printed);
    return text;
}

// The module's options, typed from their defaults; false with the reason.
bool optionTable(const sr_input_module* module, const std::vector<SigrokOption>& given, OptionTable& table,
                 std::string& problem) {
    // The table owns what goes in: keys are freed with g_free and so must be g_strdup copies,
    // values are unreferenced and so must hold a reference of their own.
    table.reset(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, reinterpret_cast<GDestroyNotify>(g_variant_unref)));
    const sr_option** options = sr_input_options_get(module);
    const auto freeOptions = [&] {
        if (options != nullptr) sr_input_options_free(options);
    };
    for (const auto& [name, value] : given) {
        const sr_option* found = nullptr;
        for (int i = 0; options != nullptr && options[i] != nullptr; ++i)
            if (name == options[i]->id) found = options[i];
        if (found == nullptr) {
            std::string known;
            for (int i = 0; options != nullptr && options[i] != nullptr; ++i)
                known += std::string(known.empty() ? "" : ", ") + options[i]->id;
            problem = std::string(sr_input_id_get(module)) + " has no option " + name +
                      (known.empty() ? " (it takes none)" : " (it takes " + known + ")");
            freeOptions();
            return false;
        }
        GVariant* typed = nullptr;
        char* end = nullptr;
        // strtoul and strtol set errno on overflow but do not clear it, so it starts at 0 for each
        // option.
        errno = 0;
        if (g_variant_is_of_type(found->def, G_VARIANT_TYPE_UINT64)) {
            std::uint64_t size = 0;
            if (sr_parse_sizestring(value.c_str(), &size) == SR_OK) typed = g_variant_new_uint64(size);
        } else if (g_variant_is_of_type(found->def, G_VARIANT_TYPE_UINT32)) {
            const unsigned long n = std::strtoul(value.c_str(), &end, 10);
            // The number must fill the whole text: 12x leaves end at the x, an empty value leaves
            // it at the start, and both are refused.
            if (end != value.c_str() && *end == '\0' && errno == 0 && n <= UINT32_MAX)
                typed = g_variant_new_uint32(static_cast<guint32>(n));
        } else if (g_variant_is_of_type(found->def, G_VARIANT_TYPE_INT32)) {
            const long n = std::strtol(value.c_str(), &end, 10);
            if (end != value.c_str() && *end == '\0' && errno == 0 && n >= INT32_MIN && n <= INT32_MAX)
                typed = g_variant_new_int32(static_cast<gint32>(n));
        } else if (g_variant_is_of_type(found->def, G_VARIANT_TYPE_DOUBLE)) {
            const double n = std::strtod(value.c_str(), &end);
            if (end != value.c_str() && *end == '\0' && std::isfinite(n)) typed = g_variant_new_double(n);
        } else if (g_variant_is_of_type(found->def, G_VARIANT_TYPE_BOOLEAN)) {
            const std::string v = lowered(value);
            if (v == "true" || v == "yes" || v == "1" || v == "on") typed = g_variant_new_boolean(TRUE);
            if (v == "false" || v == "no" || v == "0" || v == "off") typed = g_variant_new_boolean(FALSE);
        } else if (g_variant_is_of_type(found->def, G_VARIANT_TYPE_STRING)) {
            typed = g_variant_new_string(value.c_str());
        }
        // Still null for text that did not parse and for a default of a type not handled above;
        // both are refused here.
        if (typed == nullptr) {
            problem = std::string(sr_input_id_get(module)) + ": " + name + "=" + value + " is not a value of its kind (" +
                      variantText(found->def) + " is)";
            freeOptions();
            return false;
        }
        // New variants are floating; ref_sink gives the table a reference to drop. A name given
        // twice keeps its last value, as the insert replaces the earlier one.
        g_hash_table_insert(table.get(), g_strdup(name.c_str()), g_variant_ref_sink(typed));
    }
    freeOptions();
    return true;
}

// The name is in the target's own directory, so that the later rename stays within one file
// system.
std::string temporaryNameBeside(const std::string& path) {
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string name = path + ".zapsr.";
    for (int i = 0; i < 6; ++i) name += LETTERS[random() % (sizeof LETTERS - 1)];
    return name;
}

}  // namespace

std::vector<SigrokInputFormat> sigrokInputFormats() {
    std::vector<SigrokInputFormat> formats;
    std::string problem;
    if (sigrokContext(problem) == nullptr) return formats;
    const sr_input_module** modules = sr_input_list();
    for (int i = 0; modules != nullptr && modules[i] != nullptr; ++i) {
        SigrokInputFormat format;
        format.id = sr_input_id_get(modules[i]);
        format.description = sr_input_description_get(modules[i]);
        if (const char* const* extensions = sr_input_extensions_get(modules[i]))
            for (int k = 0; extensions[k] != nullptr; ++k) format.extensions.emplace_back(extensions[k]);
        if (const sr_option** options = sr_input_options_get(modules[i])) {
            for (int k = 0; options[k] != nullptr; ++k)
                format.options.push_back(std::string(options[k]->id) + "=" + variantText(options[k]->def));
            sr_input_options_free(options);
        }
        formats.push_back(std::move(format));
    }
    return formats;
}

bool looksLikeSigrokSession(const std::string& path) {
    // O_NONBLOCK keeps open from waiting when path is a FIFO that has no writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const FdClose closer{fd};
    unsigned char head[4] = {};
    return read(fd, head, sizeof head) == 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4;
}

namespace {

SigrokReadResult readSigrokSessionHere(const std::string& path, SampleSink& receiver) {
    SigrokReadResult result;
    sr_context* context = sigrokContext(result.problem);
    if (context == nullptr) return result;
    // Messages below quote the first error logged; one left from an earlier call would be taken
    // for this file's.
    clearSigrokLog();
    sr_session* loaded = nullptr;
    if (const int code = sr_session_load(context, path.c_str(), &loaded); code != SR_OK) {
        result.problem = sigrokMessageOr("not a sigrok session file", code);
        return result;
    }
    const Session session(loaded);
    Feed feed(receiver);
    feed.session = session.get();
    sr_session_datafeed_callback_add(session.get(), receivePacket, &feed);
    if (const int code = sr_session_start(session.get()); code != SR_OK) {
        result.problem = sigrokMessageOr("the session file did not start", code);
        return result;
    }
    if (const int code = sr_session_run(session.get()); code != SR_OK) {
        result.problem = sigrokMessageOr("the session file could not be read", code);
        return result;
    }
    // The run can return success though the data broke off. Without an end packet or a requested
    // stop the samples are incomplete, and the read fails.
    if (!feed.ended && !feed.stopping) {
        // With an empty fallback the message is the logged error or, when none was logged, a
        // colon, a space and the code's text. A leading colon therefore means the library gave no
        // reason.
        const std::string said = sigrokMessageOr("", SR_ERR);
        result.problem = said.rfind(": ", 0) == 0 ? "the session file ended before its end" : said;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace

SigrokReadResult readSigrokSession(const std::string& path, SampleSink& receiver) {
    return readInChildProcess([&](SampleSink& sink) { return readSigrokSessionHere(path, sink); }, receiver);
}

std::string sigrokInputFormatFor(const std::string& path, const std::string& format) {
    std::string problem;
    if (sigrokContext(problem) == nullptr) return {};
    if (!format.empty()) {
        // sr_input_find takes a pointer to non-const char, hence the copy. An unknown name gives
        // an empty result, not a guess.
        std::string id = format;
        return sr_input_find(id.data()) != nullptr ? format : std::string();
    }
    // Every module's look at the file's first bytes, away from the program.
    const std::string scanned = textFromChildProcess([&]() -> std::string {
        const sr_input* input = nullptr;
        clearSigrokLog();
        if (sr_input_scan_file(path.c_str(), &input) != SR_OK || input == nullptr) return {};
        const Input held(input);
        return sr_input_id_get(sr_input_module_get(input));
    });
    if (!scanned.empty()) return scanned;
    const std::string extension = extensionOf(path);
    if (extension.empty()) return {};
    // The first module in the library's order wins when several claim the extension. Both sides
    // are lowered, so trace.VCD finds a module that claims vcd.
    for (const SigrokInputFormat& candidate : sigrokInputFormats())
        for (const std::string& claimed : candidate.extensions)
            if (lowered(claimed) == extension) return candidate.id;
    return {};
}

namespace {

// Pushes the file through an input module by hand. The session is never run: it only gives the
// module's packets a callback to reach, from within sr_input_send and sr_input_end.
SigrokReadResult readWithSigrokInputHere(const std::string& path, const std::string& format,
                                         const std::vector<SigrokOption>& options, SampleSink& receiver) {
    SigrokReadResult result;
    sr_context* context = sigrokContext(result.problem);
    if (context == nullptr) return result;
    std::string id = format;
    const sr_input_module* module = sr_input_find(id.data());
    if (module == nullptr) {
        result.problem = "no input format " + format;
        return result;
    }
    OptionTable table;
    if (!optionTable(module, options, table, result.problem)) return result;
    clearSigrokLog();
    const Input input(sr_input_new(module, table.get()));
    if (!input) {
        result.problem = sigrokMessageOr(format + " did not start", SR_ERR);
        return result;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.problem = std::strerror(errno);
        return result;
    }
    const FdClose closer{fd};
    sr_session* made = nullptr;
    if (const int code = sr_session_new(context, &made); code != SR_OK) {
        result.problem = sigrokMessageOr("no session", code);
        return result;
    }
    // Declared after input and so destroyed before it: the session refers to the input's device
    // once that has been added.
    const Session session(made);
    Feed feed(receiver);
    sr_session_datafeed_callback_add(session.get(), receivePacket, &feed);
    const std::unique_ptr<GString, StringFree> buffer(g_string_sized_new(READ_CHUNK));
    bool added = false;
    for (;;) {
        // Back to full size, since the last pass cut the string to what it had read, and read
        // needs room for a whole chunk.
        g_string_set_size(buffer.get(), READ_CHUNK);
        const ssize_t n = read(fd, buffer->str, READ_CHUNK);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.problem = std::strerror(errno);
            return result;
        }
        if (n == 0) break;
        g_string_set_size(buffer.get(), static_cast<gsize>(n));
        if (const int code = sr_input_send(input.get(), buffer.get()); code != SR_OK) {
            result.problem = sigrokMessageOr(format + " could not read the file", code);
            return result;
        }
        // The module offers no device until it has seen enough of the file, so this is asked after
        // each chunk until it succeeds. Packets reach receivePacket only through the session, so
        // the device must be added before the module sends its samples.
        if (!added)
            if (sr_dev_inst* sdi = sr_input_dev_inst_get(input.get())) {
                if (const int code = sr_session_dev_add(session.get(), sdi); code != SR_OK) {
                    result.problem = sigrokMessageOr("the file's device could not be used", code);
                    return result;
                }
                added = true;
            }
        // There is no session run to stop, so a stop ends the reading here. The input is still
        // ended below, and what it sends then is dropped.
        if (feed.stopping) break;
    }
    // A module may still hold data here and send it now; a small file that came in one chunk can
    // have its samples sent only by this call.
    if (const int code = sr_input_end(input.get()); code != SR_OK) {
        result.problem = sigrokMessageOr(format + " could not finish the file", code);
        return result;
    }
    if (!feed.started) {
        const std::string said = sigrokMessageOr("", SR_ERR);
        result.problem = said.rfind(": ", 0) == 0 ? "no samples in the file for " + format : said;
        return result;
    }
    // Reached when the module sent no end packet, or after a stop, when receivePacket drops it.
    // The receiver gets one end() in either case.
    if (!feed.ended) {
        feed.ended = true;
        receiver.end();
    }
    result.ok = true;
    return result;
}

}  // namespace

SigrokReadResult readWithSigrokInput(const std::string& path, const std::string& format,
                                     const std::vector<SigrokOption>& options, SampleSink& receiver) {
    return readInChildProcess([&](SampleSink& sink) { return readWithSigrokInputHere(path, format, options, sink); },
                              receiver);
}

struct SigrokSessionWriter::State {
    sr_dev_inst* device = nullptr;
    const sr_output* output = nullptr;
    std::string target;
    std::string temporary;
    int unitSize = 1;
    // True from a successful open until finish begins. Outside that time write, trigger and finish
    // return false and leave problem as it was.
    bool open = false;
    std::optional<std::int64_t> triggerSample;

    bool send(const sr_datafeed_packet& packet, std::string& problem) {
        GString* out = nullptr;
        // An output may hand back text for its caller to store. The session writer fills the named
        // file itself, so such text is only freed, also after an error.
        const int code = sr_output_send(output, &packet, &out);
        if (out != nullptr) g_string_free(out, TRUE);
        if (code != SR_OK) {
            problem = sigrokMessageOr("the session file could not be written", code);
            return false;
        }
        return true;
    }
    // The device made for the writer stays: the library offers no way to
    // free a user device, and it is a few hundred bytes.
    void close() {
        if (output != nullptr) sr_output_free(output);
        output = nullptr;
    }
};

SigrokSessionWriter::SigrokSessionWriter() : state_(new State) {}

SigrokSessionWriter::~SigrokSessionWriter() {
    state_->close();
    // The name is still set unless finish got through its rename, so an abandoned or failed file
    // goes away. Unlinking a name that was never made does no harm.
    if (!state_->temporary.empty()) unlink(state_->temporary.c_str());
    delete state_;
}

bool SigrokSessionWriter::open(const std::string& path, const SampleStreamInfo& info, int unitSize, std::string& problem) {
    sr_context* context = sigrokContext(problem);
    if (context == nullptr) return false;
    char id[] = "srzip";
    const sr_output_module* module = sr_output_find(id);
    if (module == nullptr) {
        problem = "this libsigrok writes no session files";
        return false;
    }
    State& s = *state_;
    s.target = path;
    s.unitSize = unitSize;
    s.temporary = temporaryNameBeside(path);
    s.device = sr_dev_inst_user_new("ZAP", "zapla", nullptr);
    for (std::size_t k = 0; k < info.channelNames.size(); ++k)
        sr_dev_inst_channel_add(s.device, static_cast<int>(k), SR_CHANNEL_LOGIC, info.channelNames[k].c_str());
    clearSigrokLog();
    s.output = sr_output_new(module, nullptr, s.device, s.temporary.c_str());
    if (s.output == nullptr) {
        problem = sigrokMessageOr("the session file could not be made", SR_ERR);
        return false;
    }
    const sr_datafeed_header header{1, {0, 0}};
    if (!s.send(sr_datafeed_packet{SR_DF_HEADER, &header}, problem)) return false;
    // The variant's reference is held here across the send and dropped after it. The list points
    // at this local config, so only its nodes are freed.
    sr_config rate{SR_CONF_SAMPLERATE, g_variant_new_uint64(info.sampleRate)};
    g_variant_ref_sink(rate.data);
    GSList* configs = g_slist_append(nullptr, &rate);
    const sr_datafeed_meta meta{configs};
    const bool sent = s.send(sr_datafeed_packet{SR_DF_META, &meta}, problem);
    g_slist_free(configs);
    g_variant_unref(rate.data);
    s.open = sent;
    return sent;
}

bool SigrokSessionWriter::write(const std::uint8_t* bytes, std::size_t length, std::string& problem) {
    State& s = *state_;
    if (!s.open) return false;
    // length counts bytes, not samples: with a unitSize of 2, 8 bytes are 4 samples. The packet's
    // field is not const, hence the cast.
    sr_datafeed_logic logic{length, static_cast<std::uint16_t>(s.unitSize), const_cast<std::uint8_t*>(bytes)};
    return s.send(sr_datafeed_packet{SR_DF_LOGIC, &logic}, problem);
}

bool SigrokSessionWriter::trigger(std::string& problem) {
    State& s = *state_;
    if (!s.open) return false;
    return s.send(sr_datafeed_packet{SR_DF_TRIGGER, nullptr}, problem);
}

void SigrokSessionWriter::keepTriggerSample(std::int64_t sample) { state_->triggerSample = sample; }

bool SigrokSessionWriter::finish(std::string& problem) {
    State& s = *state_;
    if (!s.open) return false;
    // Cleared first, so that finish runs once whatever its result and no write can follow the end
    // packet.
    s.open = false;
    const bool ended = s.send(sr_datafeed_packet{SR_DF_END, nullptr}, problem);
    // The output is let go before the file is used by name below: the trigger metadata and the
    // sync need it complete.
    s.close();
    if (!ended) return false;
    if (s.triggerSample && !addSessionTriggerSample(s.temporary, *s.triggerSample, problem)) return false;
    // On the disk before it takes the target's place.
    if (const int fd = ::open(s.temporary.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        const bool synced = fsync(fd) == 0;
        ::close(fd);
        if (!synced) {
            problem = std::strerror(errno);
            return false;
        }
    }
    // rename replaces an existing target in one step, so a reader finds the old file or the new
    // one whole. On failure the target is as it was.
    if (rename(s.temporary.c_str(), s.target.c_str()) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    s.temporary.clear();
    return true;
}

}  // namespace zap
