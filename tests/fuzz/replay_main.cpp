// Runs a fuzz target without a fuzzing engine: on the files and directories
// named on the command line (a seed corpus), or on a fixed series of
// pseudo-random inputs built from the bytes that matter to the programs
// (escape sequences, line ends, markers, style codes, digits), so every build
// exercises the target.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void RunFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

// The files named, and the files in the directories named, in name order.
int RunNamed(int argc, char** argv)
{
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(argv[i])) {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
        } else {
            files.emplace_back(argv[i]);
        }
        for (const auto& file : files) {
            RunFile(file);
            ++runs;
        }
    }
    std::printf("%d inputs run\n", runs);
    // A corpus that is not there is a mistake, not a pass.
    return runs > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string_view(argv[1]) != "--runs")
        return RunNamed(argc, argv);
    int runs = argc > 2 ? std::atoi(argv[2]) : 2000;
    constexpr std::uint8_t kInteresting[] = {0x1B, '[', 'O', ';', '~', '1', '5', '9', '0', 'A',
                                             13, 10, 9, 15, 3, 4, 5, 6, 16, 17, 'f', 'p', '#',
                                             ' ', 0x80, 0xC3, 0xFF, 0, 'Z'};
    std::mt19937 rng(12345);
    std::vector<std::uint8_t> input;
    for (int run = 0; run < runs; ++run) {
        std::size_t size = rng() % (run % 10 == 0 ? 8192 : 256);
        input.resize(size);
        for (auto& b : input)
            b = rng() % 3 == 0 ? static_cast<std::uint8_t>(rng())
                               : kInteresting[rng() % sizeof kInteresting];
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%d inputs run\n", runs);
    return 0;
}
