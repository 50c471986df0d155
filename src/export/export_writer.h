#pragma once

#include <string>
#include <string_view>

#include "model/capture.h"

namespace zap {

// Where a writer's bytes go, piece by piece, so a capture of any depth
// streams through without its whole output in memory. False when the
// bytes could not be taken.
class ExportSink {
public:
    virtual ~ExportSink() = default;
    virtual bool append(std::string_view bytes) = 0;
};

// Into a string, for the tests and for outputs that are small.
class StringSink : public ExportSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    bool append(std::string_view bytes) override {
        out_ += bytes;
        return true;
    }

private:
    std::string& out_;
};

// Gathers small pieces and hands them on in blocks.
class BufferedSink {
public:
    explicit BufferedSink(ExportSink& sink) : sink_(sink) { buffer_.reserve(BLOCK); }
    ~BufferedSink() { flush(); }
    BufferedSink(const BufferedSink&) = delete;
    BufferedSink& operator=(const BufferedSink&) = delete;
    void append(std::string_view bytes) {
        buffer_ += bytes;
        if (buffer_.size() >= BLOCK) flush();
    }
    void append(char c) {
        buffer_ += c;
        if (buffer_.size() >= BLOCK) flush();
    }
    // False once the sink has refused bytes.
    bool flush() {
        if (!buffer_.empty() && ok_) ok_ = sink_.append(buffer_);
        buffer_.clear();
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    static constexpr std::size_t BLOCK = 1 << 16;
    ExportSink& sink_;
    std::string buffer_;
    bool ok_ = true;
};

// One export format. writeTo appends the format's bytes for the capture to
// the sink; a writer that cannot render the capture returns false and says
// why in error (an empty error: the sink refused the bytes).
class ExportWriter {
public:
    virtual ~ExportWriter() = default;
    virtual const char* name() const = 0;
    virtual bool writeTo(const Capture& capture, ExportSink& out, std::string& error) const = 0;
    // The same into a string.
    bool write(const Capture& capture, std::string& out, std::string& error) const {
        StringSink sink(out);
        return writeTo(capture, sink, error);
    }
};

}  // namespace zap
