/*
 * Checks a viewer screen dump against a stored file in the test data directory, or rewrites that
 * file when VTR_UPDATE_GOLDEN is exactly "1".
 */
#include "golden.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/headless.h"

std::string CompareWithGolden(const Pc& pc, const std::string& name)
{
    const std::string path = std::string(VTR_TEST_DATA) + "/" + name;
    const std::string actual = ScreenDump(pc);
    const char* update = std::getenv("VTR_UPDATE_GOLDEN");
    // In update mode the test always passes; any other value, or none, compares instead.
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "missing golden file " + path + " (run with VTR_UPDATE_GOLDEN=1)";
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() == actual)
        return {};
    return "screen differs from " + path + "; actual:\n" + actual;
}
