#pragma once

#include <string>

#include "model/capture.h"

namespace zap {

// One export format. write appends the format's bytes for the capture (its
// samplePeriod up to date) to out; a writer that cannot render the capture
// returns false and says why in error.
class ExportWriter {
public:
    virtual ~ExportWriter() = default;
    virtual const char* name() const = 0;
    virtual bool write(const Capture& capture, std::string& out, std::string& error) const = 0;
};

// The port line behind each channel, for the formats that can say so.
struct ChannelLine {
    const char* name;
    int statusBit;
    int connectorPin;
    const char* signal;
};

inline constexpr ChannelLine CHANNEL_LINES[CHANNEL_COUNT] = {
    {"ch0", 3, 15, "ERROR"}, {"ch1", 4, 13, "SELECT"}, {"ch2", 5, 12, "PAPER OUT"},
    {"ch3", 6, 10, "ACK"},   {"ch4", 7, 11, "BUSY"},
};

}  // namespace zap
