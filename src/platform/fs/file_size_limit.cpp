/*
 * Ignores SIGXFSZ for the whole process, a setting that programs it executes inherit.
 */
#include "platform/fs/file_size_limit.h"

#include <csignal>

namespace zap {

void treatFileSizeLimitAsWriteError() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace zap
