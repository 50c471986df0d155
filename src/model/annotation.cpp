/*
 * Stores decoder annotations compactly and answers questions about them by position, row and text.
 * add turns each into an Entry of numbers, with names and text sets kept once; finish sorts the
 * entries and builds the indexes, which hold places in that sorted order. Any change to the
 * entries makes the indexes stale, so finish must run again before the next question.
 */
#include "model/annotation.h"

#include <algorithm>
#include <cctype>

namespace zap {

namespace {

// Rows past this are nobody's: no picture has room for them.
constexpr int INDEXED_ROWS = 4096;

bool holds(std::string_view text, std::string_view what) {
    const auto folded = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), what.begin(), what.end(),
                       [&](char a, char b) { return folded(a) == folded(b); }) != text.end();
}

// The length before each text keeps different sets apart: {"a", "bc"} gives "1:a2:bc" and {"ab",
// "c"} gives "2:ab1:c", where plain joining would give "abc" for both.
std::string groupKey(const std::vector<std::string>& texts) {
    std::string key;
    for (const std::string& text : texts) {
        key += std::to_string(text.size());
        key += ':';
        key += text;
    }
    return key;
}

}  // namespace

Annotations::Annotations(std::vector<Annotation> annotations, std::vector<AnnotationRow> rowList) : rows(std::move(rowList)) {
    assign(std::move(annotations));
}

std::uint16_t Annotations::nameId(const std::string& name) {
    const auto found = nameIds_.find(name);
    if (found != nameIds_.end()) return found->second;
    const auto id = static_cast<std::uint16_t>(std::min<std::size_t>(names_.size(), 0xFFFF));
    if (names_.size() < 0xFFFF) names_.push_back(name);
    nameIds_.emplace(name, id);
    return id;
}

void Annotations::add(const Annotation& annotation) {
    Entry entry{};
    entry.start = annotation.startIndex;
    entry.end = annotation.endIndex;
    entry.row = annotation.row;
    // Decoder and class names share one table, so equal strings get the same id whichever they
    // name.
    entry.decoder = nameId(annotation.decoderId);
    entry.className = nameId(annotation.className);
    const std::string key = groupKey(annotation.texts);
    const auto found = textGroupIds_.find(key);
    if (found != textGroupIds_.end()) {
        entry.texts = found->second;
    } else {
        entry.texts = static_cast<std::uint32_t>(textGroups_.size());
        textGroups_.push_back(annotation.texts);
        textGroupIds_.emplace(key, entry.texts);
    }
    // Comparing with the entry before is enough: if no neighbours are out of order, the whole list
    // is sorted and finish can skip the sort.
    if (!entries_.empty() && (entries_.back().start > entry.start ||
                              (entries_.back().start == entry.start && entries_.back().row > entry.row)))
        sorted_ = false;
    entries_.push_back(entry);
    byRow_.clear();
    reach_.clear();
    byTexts_.clear();
}

// Only the entries change; the caller keeps the public rows list in step. With the map {2, -1, 0},
// row 0 becomes 2, row 1 is hidden, and row 3, past the map, is hidden too.
void Annotations::renumberRows(const std::vector<int>& map) {
    for (Entry& entry : entries_)
        entry.row = entry.row >= 0 && static_cast<std::size_t>(entry.row) < map.size() ? map[static_cast<std::size_t>(entry.row)] : -1;
    // The row is the second sort key, so new numbers can upset the order among equal starts.
    sorted_ = false;
    byRow_.clear();
    reach_.clear();
}

void Annotations::finish() {
    if (!sorted_) {
        // Stable, so annotations with the same start and row stay in the order they were added.
        std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.start != b.start ? a.start < b.start : a.row < b.row;
        });
        sorted_ = true;
    }
    byRow_.clear();
    reach_.clear();
    // One list for each text set, even one that stays empty, because findText uses the same index
    // for both.
    byTexts_.assign(textGroups_.size(), {});
    // An annotation in no row is shown nowhere, so no search finds it either.
    for (std::size_t k = 0; k < entries_.size(); ++k)
        if (entries_[k].row >= 0) byTexts_[entries_[k].texts].push_back(static_cast<std::uint32_t>(k));
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        const int row = entries_[k].row;
        if (row < 0 || row >= INDEXED_ROWS) continue;
        if (static_cast<std::size_t>(row) >= byRow_.size()) {
            byRow_.resize(static_cast<std::size_t>(row) + 1);
            reach_.resize(static_cast<std::size_t>(row) + 1);
        }
        auto& places = byRow_[static_cast<std::size_t>(row)];
        auto& reach = reach_[static_cast<std::size_t>(row)];
        // An annotation of no length counts as one sample long, or no window could ever meet it.
        // visitRow applies the same rule.
        const SampleIndex end = std::max(entries_[k].end, entries_[k].start + 1);
        // Ends of 10, 5 and 13 give reaches of 10, 10 and 13. Since they never fall, visitRow can
        // search them by halves although the ends themselves are unordered.
        reach.push_back(reach.empty() ? end : std::max(reach.back(), end));
        places.push_back(static_cast<std::uint32_t>(k));
    }
}

void Annotations::assign(std::vector<Annotation> annotations) {
    entries_.clear();
    textGroups_.clear();
    textGroupIds_.clear();
    names_.clear();
    nameIds_.clear();
    // An empty list counts as sorted; add clears this again if an annotation comes out of order.
    sorted_ = true;
    entries_.reserve(annotations.size());
    for (const Annotation& a : annotations) add(a);
    finish();
}

// Builds a full value with copies of its strings; startOf, rowOf and textsOf avoid that where one
// part is enough. k must be below size().
Annotation Annotations::at(std::size_t k) const {
    const Entry& e = entries_[k];
    return Annotation{e.start, e.end, e.row, names_[e.decoder], names_[e.className], textGroups_[e.texts]};
}

std::size_t Annotations::firstStartingFrom(SampleIndex index) const {
    return static_cast<std::size_t>(
        std::lower_bound(entries_.begin(), entries_.end(), index, [](const Entry& e, SampleIndex i) { return e.start < i; }) -
        entries_.begin());
}

std::optional<SampleIndex> Annotations::nextStartInRow(int row, SampleIndex after) const {
    if (row < 0 || static_cast<std::size_t>(row) >= byRow_.size()) return std::nullopt;
    const auto& places = byRow_[static_cast<std::size_t>(row)];
    // The places were added in entry order, so their starts ascend and can be searched.
    // upper_bound passes over annotations that start exactly at after.
    const auto found = std::upper_bound(places.begin(), places.end(), after,
                                        [&](SampleIndex i, std::uint32_t k) { return i < entries_[k].start; });
    if (found == places.end()) return std::nullopt;
    return entries_[*found].start;
}

std::optional<SampleIndex> Annotations::previousStartInRow(int row, SampleIndex before) const {
    if (row < 0 || static_cast<std::size_t>(row) >= byRow_.size()) return std::nullopt;
    const auto& places = byRow_[static_cast<std::size_t>(row)];
    const auto found = std::lower_bound(places.begin(), places.end(), before,
                                        [&](std::uint32_t k, SampleIndex i) { return entries_[k].start < i; });
    // lower_bound finds the first start at or after before, so the one in front of it is the
    // answer, unless there is none.
    if (found == places.begin()) return std::nullopt;
    return entries_[*(found - 1)].start;
}

void Annotations::visitRow(int row, SampleIndex windowStart, SampleIndex windowEnd,
                           const std::function<SampleIndex(std::size_t)>& visit) const {
    if (row < 0 || static_cast<std::size_t>(row) >= byRow_.size()) return;
    const auto& places = byRow_[static_cast<std::size_t>(row)];
    const auto& reach = reach_[static_cast<std::size_t>(row)];
    // The first whose reach (its end or an earlier one's) passes the window's start.
    std::size_t p = static_cast<std::size_t>(std::upper_bound(reach.begin(), reach.end(), windowStart) - reach.begin());
    while (p < places.size()) {
        const Entry& e = entries_[places[p]];
        if (e.start >= windowEnd) return;
        // An earlier, longer annotation may have set the reach. With [0, 100) and [10, 20) in a
        // row and a window from 50, the first is visited and the second is passed over here.
        if (std::max(e.end, e.start + 1) <= windowStart) {
            ++p;
            continue;
        }
        const SampleIndex resume = visit(places[p]);
        // Moving on before looking at resume means each visit makes progress, even if visit
        // returns a sample already passed.
        ++p;
        if (p < places.size() && entries_[places[p]].start < resume) {
            p = static_cast<std::size_t>(std::lower_bound(places.begin() + static_cast<std::ptrdiff_t>(p), places.end(), resume,
                                                          [&](std::uint32_t k, SampleIndex i) { return entries_[k].start < i; }) -
                                         places.begin());
        }
    }
}

std::optional<SampleIndex> Annotations::findText(SampleIndex fromIndex, std::string_view what) const {
    if (what.empty()) return std::nullopt;
    // Each distinct set of texts once; in each that holds it, the first of
    // its annotations past fromIndex. Annotations are in order, so the
    // first place is the earliest start.
    const auto first = static_cast<std::uint32_t>(firstStartingFrom(fromIndex + 1));
    // This holds a place in entries_, not a sample; the entries are sorted by start, so the
    // smallest place is also the earliest start.
    std::optional<std::uint32_t> best;
    for (std::size_t g = 0; g < textGroups_.size(); ++g) {
        if (!std::any_of(textGroups_[g].begin(), textGroups_[g].end(), [&](const std::string& t) { return holds(t, what); }))
            continue;
        const auto& places = byTexts_[g];
        const auto at = std::lower_bound(places.begin(), places.end(), first);
        if (at != places.end() && (!best || *at < *best)) best = *at;
    }
    if (!best) return std::nullopt;
    return entries_[*best].start;
}

bool Annotations::operator==(const Annotations& other) const {
    if (rows != other.rows || size() != other.size()) return false;
    // Compared as values, because the ids inside the entries depend on the order in which names
    // and texts were first added.
    for (std::size_t k = 0; k < size(); ++k)
        if (at(k) != other.at(k)) return false;
    return true;
}

}  // namespace zap
