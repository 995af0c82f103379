// The program's command line and the saver host's window variable: the
// input is split at zero bytes into arguments; the last piece is the
// XSCREENSAVER_WINDOW value.

#include "app/qG_CommandLine.h"
#include "fuzz/FuzzArgs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = SplitFuzzArgs(data, size);
    const std::string hostWindow = args.back();
    args.pop_back();
    const qG_Options options = ParseCommandLine(args, hostWindow.c_str());
    // Every refusal names its reason; every accepted size and rate is usable.
    if (options.action == qG_Options::Action::Error && options.error.empty()) __builtin_trap();
    if (options.width < 0 || options.height < 0) __builtin_trap();
    if (options.fps < qG_Options::kMinFps || options.fps > qG_Options::kMaxFps) __builtin_trap();
    return 0;
}
