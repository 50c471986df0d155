#pragma once

#include <functional>
#include <string>

#include "platform/sample_sink.h"
#include "platform/sigrok/sigrok_files.h"

namespace zap {

// libsigrok's file readers run in a child process of their own: some of its
// input modules crash on malformed files (a VCD whose timescale reads as 0
// divides by zero), and a file from anywhere must never take the program
// and its capture down with it. The child's SampleSink calls come back over
// a pipe and are made on receiver here; a child that dies or goes silent
// for SILENT_READER_SECONDS is one line of problem.
inline constexpr int SILENT_READER_SECONDS = 30;

SigrokReadResult readInChildProcess(const std::function<SigrokReadResult(SampleSink&)>& read, SampleSink& receiver);

// A text worked out in a child process (which reader takes a file); empty
// when the child fails.
std::string textFromChildProcess(const std::function<std::string()>& work);

}  // namespace zap
