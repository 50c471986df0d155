/*
 * Runs sigrok protocol decoders inside this process and turns what they call back with into plain
 * annotation records. A session begins in start, which parses the setting, loads and checks its
 * decoders, builds and stacks their instances and registers collect before the library session
 * starts. After that, feed hands a block of samples to the library, collect stores what the
 * decoder threads report in State, and takeAnnotations empties that store. finish comes last and
 * looks for errors that reached just the log. The log and the library's state are shared by the
 * whole process; libraryMutex covers loading, setup and teardown, while State has a mutex of its
 * own for the annotations.
 */
#include "decode/decoder_engine.h"

#include <libsigrokdecode/libsigrokdecode.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>

namespace zap {

namespace {

// The first error the library logged since the last clear: its own words for
// what went wrong, of which the first line is kept.
class LibraryLog {
public:
    // Installed as the library's log callback, so it can run on a decoder's thread while another
    // thread reads the log; hence the lock. Higher levels are less severe and are dropped. A
    // message over 511 characters is cut by vsnprintf.
    static int receive(void*, int level, const char* format, va_list args) {
        if (level > SRD_LOG_ERR) return SRD_OK;
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        std::string line(text);
        // Without a newline find gives npos, and substr then keeps the whole text.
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
    bool hasError() {
        std::lock_guard lock(mutex_);
        return !firstError_.empty();
    }
    // A logged error wins over the library's code, which says far less. With nothing logged the
    // two are joined, as in "decoding failed: " followed by the text srd_strerror has for the
    // code.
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
    // GLib's empty list is a null pointer, so a decoder without entries gives an empty vector
    // here.
    for (const GSList* l = list; l != nullptr; l = l->next) out.emplace_back(static_cast<const char*>(l->data));
    return out;
}

std::vector<std::string> channelIds(const GSList* list) {
    std::vector<std::string> out;
    for (const GSList* l = list; l != nullptr; l = l->next) out.emplace_back(static_cast<const srd_channel*>(l->data)->id);
    return out;
}

// The kind of an option is read off the type of its default value. A missing default, or one of a
// type other than int64 and double, counts as text.
OptionKind kindOf(const GVariant* value) {
    if (value == nullptr) return OptionKind::Text;
    // GLib's type check takes a non-const pointer although it only reads, hence the cast.
    if (g_variant_is_of_type(const_cast<GVariant*>(value), G_VARIANT_TYPE_INT64)) return OptionKind::Integer;
    if (g_variant_is_of_type(const_cast<GVariant*>(value), G_VARIANT_TYPE_DOUBLE)) return OptionKind::Real;
    return OptionKind::Text;
}

// Strings are taken as they are, because g_variant_print would put quotes around them: msb would
// come out as 'msb'. Integers are printed plainly too; a double or other type goes through
// g_variant_print, whose result belongs to the caller and has to be freed.
std::string variantText(GVariant* value) {
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT64)) return std::to_string(g_variant_get_int64(value));
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return g_variant_get_string(value, nullptr);
    gchar* printed = g_variant_print(value, FALSE);
    std::string text(printed);
    g_free(printed);
    return text;
}

// Copies the strings out of the library's lists, so the result can be kept, sorted and handed on
// without pointing into library memory.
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
        DecoderOptionInfo out{option->id, kindOf(option->def), {}, {}};
        // An option without a default keeps an empty default text, and kindOf has already called
        // it Text.
        if (option->def != nullptr) out.defaultValue = variantText(option->def);
        for (const GSList* v = option->values; v != nullptr; v = v->next)
            out.allowedValues.push_back(variantText(static_cast<GVariant*>(v->data)));
        info.options.push_back(std::move(out));
    }
    return info;
}

// The library is started once; what it has loaded stays loaded.
struct Library {
    bool started = false;
    std::string problem;
    // Set as soon as loading is tried, so it also holds after a failure; catalogueProblem tells
    // the two apart.
    bool catalogueLoaded = false;
    std::string catalogueProblem;
    std::vector<DecoderInfo> catalogue;
};

// Starts the library on the first call. The callback and log level are set before srd_init, so
// that an error during the start is caught in its own words. A failed start is not tried again:
// call_once counts it as done, and later callers find started false and the reason in problem.
Library& library() {
    static Library instance;
    static std::once_flag once;
    std::call_once(once, [] {
        srd_log_callback_set(LibraryLog::receive, nullptr);
        srd_log_loglevel_set(SRD_LOG_ERR);
        LibraryLog::instance().clear();
        if (const int code = srd_init(nullptr); code != SRD_OK) {
            instance.problem = LibraryLog::instance().messageOr("the decoder library did not start", code);
            return;
        }
        instance.started = true;
    });
    return instance;
}

// Held while decoders are loaded and while a session is set up or torn down. It is not recursive,
// so a function that holds it must not call loadDecoderCatalogue. Feeding samples does not take
// it.
std::mutex libraryMutex;

// The decoders a setting names, loaded and described; what is not
// installed is left for the check to name.
std::vector<DecoderInfo> namedDecoders(const DecoderSetting& setting) {
    // A set, so a decoder used in several stacks is loaded and described once.
    std::set<std::string> ids;
    for (const DecoderStack& stack : setting.stacks)
        for (const DecoderRequest& request : stack) ids.insert(request.id);
    std::vector<DecoderInfo> infos;
    for (const std::string& id : ids) {
        // What an earlier session or the catalogue has loaded is still there and is not loaded
        // again.
        if (srd_decoder_get_by_id(id.c_str()) == nullptr) {
            LibraryLog::instance().clear();
            if (srd_decoder_load(id.c_str()) != SRD_OK) continue;
        }
        if (const srd_decoder* decoder = srd_decoder_get_by_id(id.c_str())) infos.push_back(describe(*decoder));
    }
    return infos;
}

struct HashTableFree {
    void operator()(GHashTable* table) const { g_hash_table_destroy(table); }
};
using VariantTable = std::unique_ptr<GHashTable, HashTableFree>;

// The table owns what is put in it: keys are freed with g_free and values lose one reference when
// an entry goes or the table is destroyed.
VariantTable variantTable() {
    return VariantTable(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, reinterpret_cast<GDestroyNotify>(g_variant_unref)));
}

// The key is duplicated because the table frees its keys. A new GVariant has a floating reference;
// sinking it gives the table a reference of its own to drop later. A second value under the same
// name replaces the first.
void put(GHashTable* table, const std::string& key, GVariant* value) {
    g_hash_table_insert(table, g_strdup(key.c_str()), g_variant_ref_sink(value));
}

// The variant is built in the type the option's default had, as found by kindOf. Text leaves the
// switch and is passed as a string.
GVariant* optionValue(const CheckedAssignment& a) {
    switch (a.kind) {
        case OptionKind::Integer: return g_variant_new_int64(a.integer);
        case OptionKind::Real: return g_variant_new_double(a.real);
        case OptionKind::Text: break;
    }
    return g_variant_new_string(a.text.c_str());
}

// Rows are searched in order and the first that lists the class wins. With rows {0, 1} and {2},
// class 2 gives row 1, and class 5 gives fallbackRow.
int rowOfClass(const srd_decoder& decoder, int annotationClass, int fallbackRow) {
    int row = 0;
    for (const GSList* l = decoder.annotation_rows; l != nullptr; l = l->next, ++row) {
        const auto* r = static_cast<const srd_decoder_annotation_row*>(l->data);
        for (const GSList* c = r->ann_classes; c != nullptr; c = c->next)
            if (GPOINTER_TO_INT(c->data) == annotationClass) return row;
    }
    return fallbackRow;
}

// Gives the first string of the nth entry. Where the list has no such entry the number itself
// stands in, so class 7 of a decoder with five classes is called "7".
std::string nthFirstString(const GSList* list, int n) {
    const GSList* item = g_slist_nth(const_cast<GSList*>(list), static_cast<guint>(n));
    if (item == nullptr) return std::to_string(n);
    const auto* pair = static_cast<const GSList*>(item->data);
    return pair != nullptr ? static_cast<const char*>(pair->data) : std::to_string(n);
}

// The decoder's own id is added last, as the row for classes that belong to none. A decoder with
// three rows gives four ids, and collect relies on that last place, index 3, as its fallback.
std::vector<std::string> rowIdsOf(const srd_decoder& decoder) {
    std::vector<std::string> ids;
    for (const GSList* l = decoder.annotation_rows; l != nullptr; l = l->next)
        ids.emplace_back(static_cast<const srd_decoder_annotation_row*>(l->data)->id);
    ids.emplace_back(decoder.id);
    return ids;
}

}  // namespace

// The pointer returned stays good for the life of the process: the list sits in a static and is
// filled once, under the lock.
const std::vector<DecoderInfo>* loadDecoderCatalogue(std::string& problem) {
    const std::lock_guard lock(libraryMutex);
    Library& lib = library();
    if (!lib.started) {
        problem = lib.problem;
        return nullptr;
    }
    if (!lib.catalogueLoaded) {
        // Marked before loading, so a failure is remembered and given again instead of loading a
        // second time.
        lib.catalogueLoaded = true;
        LibraryLog::instance().clear();
        if (const int code = srd_decoder_load_all(); code != SRD_OK) {
            lib.catalogueProblem = LibraryLog::instance().messageOr("the decoders did not load", code);
        } else {
            for (const GSList* l = srd_decoder_list(); l != nullptr; l = l->next)
                lib.catalogue.push_back(describe(*static_cast<const srd_decoder*>(l->data)));
            // Ordered by id, so the list does not depend on the order in which the library loaded
            // the decoders.
            std::sort(lib.catalogue.begin(), lib.catalogue.end(),
                      [](const DecoderInfo& x, const DecoderInfo& y) { return x.id < y.id; });
            // Loading can succeed and still find nothing; that is reported as a problem, so a list
            // that is returned has at least one decoder.
            if (lib.catalogue.empty()) lib.catalogueProblem = "no protocol decoders are installed";
        }
    }
    if (!lib.catalogueProblem.empty()) {
        problem = lib.catalogueProblem;
        return nullptr;
    }
    return &lib.catalogue;
}

// What the library hands to the callback, kept until the decode takes it.
struct DecodeSession::State {
    srd_session* session = nullptr;
    // handles and decoders run in parallel: the same index names one instance in both, and that
    // index is the instance number in a ReportedAnnotation. Both are filled before the session
    // starts and not changed afterwards.
    std::vector<const srd_decoder_inst*> handles;
    std::vector<DecoderRows> decoders;
    // Guards reported, which the decoder threads fill and takeAnnotations empties.
    std::mutex mutex;
    std::vector<ReportedAnnotation> reported;
    // Samples sent so far, which is also the number of the next sample.
    std::uint64_t fed = 0;
    int unitSize = 1;

    // Takes no lock itself, since whoever destroys a State already holds libraryMutex. The
    // decoders are terminated before the session they belong to is destroyed.
    ~State() {
        if (session != nullptr) {
            srd_session_terminate_reset(session);
            srd_session_destroy(session);
        }
    }
};

namespace {

// Called on the decoder's own thread while the session waits in send.
void collect(srd_proto_data* data, void* context) {
    auto& state = *static_cast<DecodeSession::State*>(context);
    const auto* proto = static_cast<const srd_proto_data_annotation*>(data->data);
    const srd_decoder_inst* handle = data->pdo->di;
    const std::lock_guard lock(state.mutex);
    const auto found = std::find(state.handles.begin(), state.handles.end(), handle);
    // An instance that is not in handles has no number to report under, so its output is dropped,
    // as is output without annotation data.
    if (found == state.handles.end() || proto == nullptr) return;
    const auto instance = static_cast<std::size_t>(found - state.handles.begin());
    const srd_decoder& decoder = *handle->decoder;
    ReportedAnnotation a;
    a.instance = static_cast<std::uint32_t>(instance);
    // The fallback is the last of the row ids, the one rowIdsOf adds for classes without a row.
    a.decoderRow = static_cast<std::uint32_t>(
        rowOfClass(decoder, proto->ann_class, static_cast<int>(state.decoders[instance].rowIds.size()) - 1));
    a.start = data->start_sample;
    a.end = data->end_sample;
    a.className = nthFirstString(decoder.annotations, proto->ann_class);
    for (char** text = proto->ann_text; text != nullptr && *text != nullptr; ++text) a.texts.emplace_back(*text);
    // Gives an annotation without any text one empty text, so texts always has a first entry.
    if (a.texts.empty()) a.texts.emplace_back();
    state.reported.push_back(std::move(a));
}

}  // namespace

DecodeSession::DecodeSession(std::unique_ptr<State> state) : state_(std::move(state)) {}
DecodeSession::~DecodeSession() {
    if (state_) {
        // The state is reset by hand inside this block, because the member's own destructor would
        // run after the lock was released.
        const std::lock_guard lock(libraryMutex);
        state_.reset();
    }
}

// Each step depends on the one before: a setting that parses, decoders that are loaded, a check
// against them, then the session and its instances. A failure at any step returns null with
// problem set, and a State built so far tears its session down.
std::unique_ptr<DecodeSession> DecodeSession::start(std::string_view settingText, std::uint64_t sampleRate, int unitSize,
                                                    int channelCount, bool loadAll, std::string& problem) {
    const std::optional<DecoderSetting> setting = parseDecoderSetting(settingText, problem);
    if (!setting) return nullptr;
    if (setting->empty()) {
        problem = "no decoders in the setting";
        return nullptr;
    }
    std::vector<DecoderInfo> named;
    const std::vector<DecoderInfo>* installed = nullptr;
    if (loadAll) {
        // Done before libraryMutex is taken below, because loadDecoderCatalogue locks it too and
        // would otherwise wait for itself.
        installed = loadDecoderCatalogue(problem);
        if (installed == nullptr) return nullptr;
    }
    const std::lock_guard lock(libraryMutex);
    Library& lib = library();
    if (!lib.started) {
        problem = lib.problem;
        return nullptr;
    }
    if (!loadAll) {
        // named is declared outside this branch because installed points to it for the rest of the
        // function.
        named = namedDecoders(*setting);
        installed = &named;
    }
    const std::optional<std::vector<CheckedStack>> stacks = checkDecoderSetting(*setting, *installed, problem, channelCount);
    if (!stacks) return nullptr;

    // Declared after the lock, so an early return destroys the state first, while the lock is
    // still held.
    auto state = std::make_unique<State>();
    state->unitSize = unitSize;
    LibraryLog& log = LibraryLog::instance();
    log.clear();
    if (const int code = srd_session_new(&state->session); code != SRD_OK) {
        // Kept null so that the State's destructor does not destroy a session that was not made.
        state->session = nullptr;
        problem = log.messageOr("no decoder session", code);
        return nullptr;
    }
    for (const CheckedStack& stack : *stacks) {
        // Null at the start of a stack, so its first decoder is stacked on nothing and works on
        // the samples. In a stack of a, b and c, b is then put on a, and c on b.
        srd_decoder_inst* below = nullptr;
        for (const CheckedDecoder& decoder : stack) {
            const VariantTable options = variantTable();
            const VariantTable channels = variantTable();
            for (const CheckedAssignment& a : decoder.assignments) {
                // Channels and options go to the library in separate tables; a channel's value is
                // its number as int32.
                if (a.isChannel) put(channels.get(), a.name, g_variant_new_int32(a.channel));
                else put(options.get(), a.name, optionValue(a));
            }
            srd_decoder_inst* instance = srd_inst_new(state->session, decoder.info->id.c_str(), options.get());
            if (instance == nullptr) {
                problem = log.messageOr(decoder.info->id.c_str(), SRD_ERR_ARG);
                return nullptr;
            }
            if (const int code = srd_inst_channel_set_all(instance, channels.get()); code != SRD_OK) {
                problem = log.messageOr(decoder.info->id.c_str(), code);
                return nullptr;
            }
            if (below != nullptr)
                if (const int code = srd_inst_stack(state->session, below, instance); code != SRD_OK) {
                    problem = log.messageOr(decoder.info->id.c_str(), code);
                    return nullptr;
                }
            // Both lists are added to together to keep their indexes equal.
            state->handles.push_back(instance);
            state->decoders.push_back({instance->decoder->id, rowIdsOf(*instance->decoder)});
            below = instance;
        }
    }
    // A rate of 0 is passed as 1, so decoders that divide by the rate do not divide by zero.
    if (const int code = srd_session_metadata_set(state->session, SRD_CONF_SAMPLERATE,
                                                  g_variant_new_uint64(std::max<std::uint64_t>(sampleRate, 1)));
        code != SRD_OK) {
        problem = log.messageOr("the sample rate was refused", code);
        return nullptr;
    }
    // The callback keeps this raw pointer. Moving the unique_ptr into the DecodeSession below does
    // not move the State itself, so the address stays right for as long as the session lives.
    if (const int code = srd_pd_output_callback_add(state->session, SRD_OUTPUT_ANN, collect, state.get()); code != SRD_OK) {
        problem = log.messageOr("no annotations", code);
        return nullptr;
    }
    if (const int code = srd_session_start(state->session); code != SRD_OK) {
        problem = log.messageOr("the decoders did not start", code);
        return nullptr;
    }
    return std::unique_ptr<DecodeSession>(new DecodeSession(std::move(state)));
}

const std::vector<DecoderRows>& DecodeSession::decoders() const { return state_->decoders; }

// Samples are numbered on from the last block: two blocks of 1000 are sent as 0 to 1000 and 1000
// to 2000, the end not included. bytes must hold samples times the unit size.
bool DecodeSession::feed(const std::uint8_t* bytes, std::size_t samples, std::string& problem) {
    if (samples == 0) return true;
    LibraryLog& log = LibraryLog::instance();
    const auto unit = static_cast<std::uint64_t>(state_->unitSize);
    const int code = srd_session_send(state_->session, state_->fed, state_->fed + samples, bytes, samples * unit, unit);
    state_->fed += samples;
    if (code != SRD_OK) {
        // The log was last cleared in start, so an error from an earlier block can be the one
        // given here.
        problem = log.messageOr("decoding failed", code);
        return false;
    }
    return true;
}

// Swapping leaves the store empty and holds the lock only briefly. A second call with nothing new
// in between returns an empty list.
std::vector<ReportedAnnotation> DecodeSession::takeAnnotations() {
    const std::lock_guard lock(state_->mutex);
    std::vector<ReportedAnnotation> taken;
    taken.swap(state_->reported);
    return taken;
}

bool DecodeSession::finish(std::string& problem) {
    // A decoder stacked on another reports its exception only to the log.
    LibraryLog& log = LibraryLog::instance();
    // start cleared the log, so an error found here was logged after this session began to be set
    // up.
    if (log.hasError()) {
        problem = log.messageOr("a decoder failed", SRD_ERR);
        return false;
    }
    return true;
}

}  // namespace zap
