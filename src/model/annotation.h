#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/sample_store.h"

namespace zap {

// One annotation a protocol decoder put over a stretch of the capture, as a
// value: what is handed in, and what reading one back gives.
struct Annotation {
    SampleIndex startIndex = 0;  // index in the capture's samples
    SampleIndex endIndex = 0;    // one past the last sample it covers
    int row = 0;                 // index into Annotations::rows
    std::string decoderId;
    std::string className;
    // Longest first; the decoder's shorter forms of the same text follow.
    std::vector<std::string> texts;

    bool operator==(const Annotation&) const = default;
};

// A decoder row that holds at least one annotation, in the order the
// setting names the decoders and each decoder lists its rows.
struct AnnotationRow {
    std::string decoderId;
    std::string rowId;
    bool operator==(const AnnotationRow&) const = default;
};

// The result of decoding one capture, sorted by start index, then row. A
// deep capture has hundreds of thousands of annotations whose texts repeat,
// so each is a few numbers (texts, decoder and class names interned once),
// and every question is a binary search: which annotations of a row lie in
// a window, the next or previous one, those that start at a sample.
class Annotations {
public:
    std::vector<AnnotationRow> rows;

    Annotations() = default;
    // These annotations, in any order.
    explicit Annotations(std::vector<Annotation> annotations, std::vector<AnnotationRow> rowList = {});

    // Adds one; finish() sorts and indexes what was added, and every
    // question below asks only after it.
    void add(const Annotation& annotation);
    // Gives every annotation of row r the row map[r] (rows not in the map
    // go to -1, shown nowhere), before finish.
    void renumberRows(const std::vector<int>& map);
    void finish();
    void assign(std::vector<Annotation> annotations);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Annotation at(std::size_t k) const;
    SampleIndex startOf(std::size_t k) const { return entries_[k].start; }
    SampleIndex endOf(std::size_t k) const { return entries_[k].end; }
    int rowOf(std::size_t k) const { return entries_[k].row; }
    const std::vector<std::string>& textsOf(std::size_t k) const { return textGroups_[entries_[k].texts]; }

    // The first annotation (in sorted order) that starts at or after index.
    std::size_t firstStartingFrom(SampleIndex index) const;
    // The start of the nearest annotation of row after (before) index, not
    // counting one that starts there.
    std::optional<SampleIndex> nextStartInRow(int row, SampleIndex after) const;
    std::optional<SampleIndex> previousStartInRow(int row, SampleIndex before) const;
    // The annotations of row that reach into [windowStart, windowEnd), in
    // order of their start. visit returns the sample from which to go on:
    // annotations that start before it are passed over (a picture that has
    // drawn one over some cells skips those it would draw over the same).
    void visitRow(int row, SampleIndex windowStart, SampleIndex windowEnd,
                  const std::function<SampleIndex(std::size_t)>& visit) const;
    // The start of the first annotation after fromIndex one of whose texts
    // holds what (letters in either case).
    std::optional<SampleIndex> findText(SampleIndex fromIndex, std::string_view what) const;

    // Every annotation as a value, in order.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Annotation;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Annotation;
        Iterator() = default;
        Iterator(const Annotations* owner, std::size_t k) : owner_(owner), k_(k) {}
        Annotation operator*() const { return owner_->at(k_); }
        Iterator& operator++() {
            ++k_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++k_;
            return before;
        }
        bool operator==(const Iterator& other) const { return k_ == other.k_; }

    private:
        const Annotations* owner_ = nullptr;
        std::size_t k_ = 0;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, entries_.size()}; }

    bool operator==(const Annotations& other) const;

private:
    struct Entry {
        SampleIndex start;
        SampleIndex end;
        std::uint32_t texts;
        std::int32_t row;
        std::uint16_t decoder;
        std::uint16_t className;
    };
    std::uint16_t nameId(const std::string& name);

    std::vector<Entry> entries_;
    std::vector<std::vector<std::string>> textGroups_;
    std::unordered_map<std::string, std::uint32_t> textGroupIds_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::uint16_t> nameIds_;
    // Per row: its annotations' places in entries_, and the furthest end
    // reached by each and those before it, which grows, so a search finds
    // the first that can reach into a window.
    std::vector<std::vector<std::uint32_t>> byRow_;
    std::vector<std::vector<SampleIndex>> reach_;
    // Per set of texts, the places of the annotations that carry it, so a
    // text search looks only at the annotations whose texts hold it.
    std::vector<std::vector<std::uint32_t>> byTexts_;
    bool sorted_ = true;
};

}  // namespace zap
