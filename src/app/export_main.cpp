#include "export/export_tool.h"

int main(int argc, char** argv) { return zap::runExportTool(argc, argv); }
