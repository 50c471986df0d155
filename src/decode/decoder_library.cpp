#include "decode/decoder_library.h"

#include <libsigrokdecode/libsigrokdecode.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

#include "decode/quiet_stderr.h"

namespace zap {

namespace {

// The first error the library logged since the last clear: its own words for
// what went wrong, of which the first line is kept.
class LibraryLog {
public:
    static int receive(void*, int level, const char* format, va_list args) {
        if (level > SRD_LOG_ERR) return SRD_OK;
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        std::string line(text);
        line = line.substr(0, line.find('\n'));
        std::lock_guard lock(instance().mutex_);
        if (instance().firstError_.empty()) instance().firstError_ = line;
        return SRD_OK;
    }
    static LibraryLog& instance() {
        static LibraryLog log;
        return log;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        firstError_.clear();
    }
    std::string messageOr(const char* fallback, int code) {
        std::lock_guard lock(mutex_);
        if (!firstError_.empty()) return firstError_;
        return std::string(fallback) + ": " + srd_strerror(code);
    }

private:
    std::mutex mutex_;
    std::string firstError_;
};

std::vector<std::string> stringList(const GSList* list) {
    std::vector<std::string> out;
    for (const GSList* l = list; l != nullptr; l = l->next) out.emplace_back(static_cast<const char*>(l->data));
    return out;
}

std::vector<std::string> channelIds(const GSList* list) {
    std::vector<std::string> out;
    for (const GSList* l = list; l != nullptr; l = l->next) out.emplace_back(static_cast<const srd_channel*>(l->data)->id);
    return out;
}

OptionKind kindOf(const GVariant* value) {
    if (value == nullptr) return OptionKind::Text;
    if (g_variant_is_of_type(const_cast<GVariant*>(value), G_VARIANT_TYPE_INT64)) return OptionKind::Integer;
    if (g_variant_is_of_type(const_cast<GVariant*>(value), G_VARIANT_TYPE_DOUBLE)) return OptionKind::Real;
    return OptionKind::Text;
}

std::string variantText(GVariant* value) {
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT64)) return std::to_string(g_variant_get_int64(value));
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return g_variant_get_string(value, nullptr);
    gchar* printed = g_variant_print(value, FALSE);
    std::string text(printed);
    g_free(printed);
    return text;
}

DecoderInfo describe(const srd_decoder& decoder) {
    DecoderInfo info;
    info.id = decoder.id;
    info.name = decoder.longname != nullptr ? decoder.longname : decoder.name;
    info.inputs = stringList(decoder.inputs);
    info.outputs = stringList(decoder.outputs);
    info.channels = channelIds(decoder.channels);
    info.optionalChannels = channelIds(decoder.opt_channels);
    for (const GSList* l = decoder.options; l != nullptr; l = l->next) {
        const auto* option = static_cast<const srd_decoder_option*>(l->data);
        DecoderOptionInfo out{option->id, kindOf(option->def), {}};
        for (const GSList* v = option->values; v != nullptr; v = v->next)
            out.allowedValues.push_back(variantText(static_cast<GVariant*>(v->data)));
        info.options.push_back(std::move(out));
    }
    return info;
}

struct Library {
    bool started = false;
    std::string problem;
    std::vector<DecoderInfo> decoders;
};

std::atomic<bool> libraryTried{false};

Library& library() {
    static Library instance;
    static std::once_flag once;
    std::call_once(once, [] {
        QuietStderr quiet;
        srd_log_callback_set(LibraryLog::receive, nullptr);
        srd_log_loglevel_set(SRD_LOG_ERR);
        LibraryLog::instance().clear();
        if (const int code = srd_init(nullptr); code != SRD_OK) {
            instance.problem = LibraryLog::instance().messageOr("the decoder library did not start", code);
            return;
        }
        if (const int code = srd_decoder_load_all(); code != SRD_OK) {
            instance.problem = LibraryLog::instance().messageOr("the decoders did not load", code);
            return;
        }
        for (const GSList* l = srd_decoder_list(); l != nullptr; l = l->next)
            instance.decoders.push_back(describe(*static_cast<const srd_decoder*>(l->data)));
        std::sort(instance.decoders.begin(), instance.decoders.end(),
                  [](const DecoderInfo& a, const DecoderInfo& b) { return a.id < b.id; });
        if (instance.decoders.empty()) instance.problem = "no protocol decoders are installed";
        instance.started = instance.problem.empty();
    });
    libraryTried = true;
    return instance;
}

struct HashTableFree {
    void operator()(GHashTable* table) const { g_hash_table_destroy(table); }
};
using VariantTable = std::unique_ptr<GHashTable, HashTableFree>;

VariantTable variantTable() {
    return VariantTable(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, reinterpret_cast<GDestroyNotify>(g_variant_unref)));
}

void put(GHashTable* table, const std::string& key, GVariant* value) {
    g_hash_table_insert(table, g_strdup(key.c_str()), g_variant_ref_sink(value));
}

struct SessionFree {
    void operator()(srd_session* session) const {
        srd_session_terminate_reset(session);
        srd_session_destroy(session);
    }
};

// One decoder of the session and where its rows begin among all rows.
struct Instance {
    const srd_decoder_inst* handle;
    std::vector<std::string> rowIds;  // the decoder's rows, then one for classes in none
};

struct RawAnnotation {
    std::size_t instance;
    int decoderRow;
    Annotation annotation;
};

struct Collector {
    SampleIndex firstIndex = 0;
    SampleIndex endIndex = 0;
    std::vector<Instance> instances;
    std::mutex mutex;
    std::vector<RawAnnotation> raw;
};

int rowOfClass(const srd_decoder& decoder, int annotationClass, int fallbackRow) {
    int row = 0;
    for (const GSList* l = decoder.annotation_rows; l != nullptr; l = l->next, ++row) {
        const auto* r = static_cast<const srd_decoder_annotation_row*>(l->data);
        for (const GSList* c = r->ann_classes; c != nullptr; c = c->next)
            if (GPOINTER_TO_INT(c->data) == annotationClass) return row;
    }
    return fallbackRow;
}

std::string nthFirstString(const GSList* list, int n) {
    const GSList* item = g_slist_nth(const_cast<GSList*>(list), static_cast<guint>(n));
    if (item == nullptr) return std::to_string(n);
    const auto* pair = static_cast<const GSList*>(item->data);
    return pair != nullptr ? static_cast<const char*>(pair->data) : std::to_string(n);
}

// Called on the decoder's own thread while the session waits in send.
void collect(srd_proto_data* data, void* context) {
    auto& collector = *static_cast<Collector*>(context);
    const auto* proto = static_cast<const srd_proto_data_annotation*>(data->data);
    const srd_decoder_inst* handle = data->pdo->di;
    std::lock_guard lock(collector.mutex);
    const auto found = std::find_if(collector.instances.begin(), collector.instances.end(),
                                    [&](const Instance& i) { return i.handle == handle; });
    if (found == collector.instances.end() || proto == nullptr) return;
    const srd_decoder& decoder = *handle->decoder;
    RawAnnotation raw;
    raw.instance = static_cast<std::size_t>(found - collector.instances.begin());
    raw.decoderRow = rowOfClass(decoder, proto->ann_class, static_cast<int>(found->rowIds.size()) - 1);
    Annotation& a = raw.annotation;
    const auto toIndex = [&](std::uint64_t sample) {
        return static_cast<SampleIndex>(std::min<std::uint64_t>(sample, static_cast<std::uint64_t>(collector.endIndex - collector.firstIndex)) +
                                        static_cast<std::uint64_t>(collector.firstIndex));
    };
    a.startIndex = toIndex(data->start_sample);
    a.endIndex = toIndex(data->end_sample);
    a.decoderId = decoder.id;
    a.className = nthFirstString(decoder.annotations, proto->ann_class);
    for (char** text = proto->ann_text; text != nullptr && *text != nullptr; ++text) a.texts.emplace_back(*text);
    if (a.texts.empty()) a.texts.emplace_back();
    collector.raw.push_back(std::move(raw));
}

std::vector<std::string> rowIdsOf(const srd_decoder& decoder) {
    std::vector<std::string> ids;
    for (const GSList* l = decoder.annotation_rows; l != nullptr; l = l->next)
        ids.emplace_back(static_cast<const srd_decoder_annotation_row*>(l->data)->id);
    ids.emplace_back(decoder.id);
    return ids;
}

Annotations arrange(Collector& collector) {
    Annotations out;
    std::vector<std::vector<int>> globalRow(collector.instances.size());
    for (std::size_t i = 0; i < collector.instances.size(); ++i)
        globalRow[i].assign(collector.instances[i].rowIds.size(), -1);
    for (const RawAnnotation& raw : collector.raw) globalRow[raw.instance][static_cast<std::size_t>(raw.decoderRow)] = 0;
    for (std::size_t i = 0; i < collector.instances.size(); ++i)
        for (std::size_t r = 0; r < globalRow[i].size(); ++r) {
            if (globalRow[i][r] < 0) continue;
            globalRow[i][r] = static_cast<int>(out.rows.size());
            out.rows.push_back({collector.instances[i].handle->decoder->id, collector.instances[i].rowIds[r]});
        }
    for (RawAnnotation& raw : collector.raw) {
        raw.annotation.row = globalRow[raw.instance][static_cast<std::size_t>(raw.decoderRow)];
        out.add(raw.annotation);
    }
    out.finish();
    return out;
}

GVariant* optionValue(const CheckedAssignment& a) {
    switch (a.kind) {
        case OptionKind::Integer: return g_variant_new_int64(a.integer);
        case OptionKind::Real: return g_variant_new_double(a.real);
        case OptionKind::Text: break;
    }
    return g_variant_new_string(a.text.c_str());
}

DecodeResult failed(std::string message) {
    DecodeResult result;
    result.message = std::move(message);
    return result;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define ZAP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAP_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef ZAP_ADDRESS_SANITIZER
// Python cannot be started again once shut down, so the interpreter stays
// until the process ends, and LeakSanitizer reports what it and the
// decoder library (which frees some of its sessions' names only at its own
// exit) still hold. Left out are allocations with those two on the stack;
// ours outside their calls are all still reported, and the collector and
// session that our callback fills are owned here. The full unwinder is what
// finds the libraries on the stack (their code has no frame pointers).
extern "C" const char* __lsan_default_suppressions() { return "leak:libpython3\nleak:libsigrokdecode.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif

bool decodersBuiltIn() { return true; }

bool decodersLoaded() { return libraryTried; }

const std::vector<DecoderInfo>* installedDecoders(std::string& problem) {
    const Library& lib = library();
    if (!lib.started) {
        problem = lib.problem;
        return nullptr;
    }
    return &lib.decoders;
}

DecodeResult decodeCapture(const Capture& capture, std::string_view settingText) {
    std::string problem;
    const std::optional<DecoderSetting> setting = parseDecoderSetting(settingText, problem);
    if (!setting) return failed(problem);
    if (setting->empty()) return DecodeResult{DecodeStatus::Decoded, {}, {}};
    const std::vector<DecoderInfo>* installed = installedDecoders(problem);
    if (installed == nullptr) return failed(problem);
    const std::optional<std::vector<CheckedStack>> stacks = checkDecoderSetting(*setting, *installed, problem);
    if (!stacks) return failed(problem);
    const SampleStore& samples = capture.samples();
    const SampleIndex first = std::max<SampleIndex>(capture.firstIndex, 0);
    const SampleIndex last = std::min<SampleIndex>(capture.lastIndex, samples.size() - 1);
    if (first > last) return failed("no samples in the capture to decode");
    if (!capture.timeBase.known()) return failed("no sample period in the capture: nothing to decode at");
    // Outlives the session: its threads may still report while it ends.
    auto collector = std::make_unique<Collector>();
    collector->firstIndex = first;
    collector->endIndex = last + 1;

    QuietStderr quiet;
    LibraryLog& log = LibraryLog::instance();
    log.clear();
    srd_session* rawSession = nullptr;
    if (const int code = srd_session_new(&rawSession); code != SRD_OK) return failed(log.messageOr("no decoder session", code));
    const std::unique_ptr<srd_session, SessionFree> session(rawSession);

    for (const CheckedStack& stack : *stacks) {
        srd_decoder_inst* below = nullptr;
        for (const CheckedDecoder& decoder : stack) {
            const VariantTable options = variantTable();
            const VariantTable channels = variantTable();
            for (const CheckedAssignment& a : decoder.assignments) {
                if (a.isChannel) put(channels.get(), a.name, g_variant_new_int32(a.channel));
                else put(options.get(), a.name, optionValue(a));
            }
            srd_decoder_inst* instance = srd_inst_new(session.get(), decoder.info->id.c_str(), options.get());
            if (instance == nullptr) return failed(log.messageOr(decoder.info->id.c_str(), SRD_ERR_ARG));
            if (const int code = srd_inst_channel_set_all(instance, channels.get()); code != SRD_OK)
                return failed(log.messageOr(decoder.info->id.c_str(), code));
            if (below != nullptr)
                if (const int code = srd_inst_stack(session.get(), below, instance); code != SRD_OK)
                    return failed(log.messageOr(decoder.info->id.c_str(), code));
            collector->instances.push_back({instance, rowIdsOf(*instance->decoder)});
            below = instance;
        }
    }

    if (const int code = srd_session_metadata_set(session.get(), SRD_CONF_SAMPLERATE,
                                                  g_variant_new_uint64(std::max<std::uint64_t>(capture.timeBase.rateHz(), 1)));
        code != SRD_OK)
        return failed(log.messageOr("the sample rate was refused", code));
    if (const int code = srd_pd_output_callback_add(session.get(), SRD_OUTPUT_ANN, collect, collector.get()); code != SRD_OK)
        return failed(log.messageOr("no annotations", code));
    if (const int code = srd_session_start(session.get()); code != SRD_OK)
        return failed(log.messageOr("the decoders did not start", code));

    // The samples as they are stored, chunk by chunk, numbered from first.
    const auto unit = static_cast<SampleIndex>(samples.bytesPerSample());
    for (SampleIndex at = first; at <= last;) {
        const std::size_t chunk = static_cast<std::size_t>(at >> SampleStore::CHUNK_BITS);
        const SampleIndex inChunk = at & (SampleStore::CHUNK_SAMPLES - 1);
        const SampleIndex n = std::min(SampleStore::CHUNK_SAMPLES - inChunk, last + 1 - at);
        const std::uint8_t* bytes = samples.chunkBytes(chunk).data() + inChunk * unit;
        const auto start = static_cast<std::uint64_t>(at - first);
        if (const int code = srd_session_send(session.get(), start, start + static_cast<std::uint64_t>(n), bytes,
                                              static_cast<std::uint64_t>(n * unit), static_cast<std::uint64_t>(unit));
            code != SRD_OK)
            return failed(log.messageOr("decoding failed", code));
        at += n;
    }

    DecodeResult result;
    result.annotations = arrange(*collector);
    if (result.annotations.empty()) {
        result.status = DecodeStatus::NothingFound;
        result.message = std::string(settingText) + ": nothing decoded in this capture";
    } else {
        result.status = DecodeStatus::Decoded;
    }
    return result;
}

}  // namespace zap
