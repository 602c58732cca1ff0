// The text-file decoder on any bytes: every line comes out clean, and writing the lines and
// reading them back gives the same lines.

#include "fuzzsupport.h"
#include "textfile.h"

#include <cstddef>
#include <cstdint>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const std::vector<std::string> lines = decodeTextLines(bytes);
    fuzz::checkCleanLines(lines, "decoded line is not clean UTF-8");
    fuzz::check(decodeTextLines(encodeTextLines(lines)) == fuzz::asReadBack(lines),
                "decoded lines do not survive a write and a read");
    return 0;
}
