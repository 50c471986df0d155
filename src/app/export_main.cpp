/*
 * Applies the file size limit setting first, then returns runExportTool's result as the exit
 * status.
 */
#include "app/export_tool.h"
#include "platform/fs/file_size_limit.h"

int main(int argc, char** argv) {
    zap::treatFileSizeLimitAsWriteError();
    return zap::runExportTool(argc, argv);
}
