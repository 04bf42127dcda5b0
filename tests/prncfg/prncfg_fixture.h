#pragma once

// The printer configuration program on a headless machine, run inside a
// temporary directory that the test makes current, with PATH and VTRPATH
// saved and restored around the test.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless.h"

class PrncfgTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Paths below the temporary directory ("" is the directory itself), or
    // absolute ones.
    std::string Path(std::string_view rel) const;
    void MakeDir(std::string_view rel);
    void MakeFile(std::string_view rel, std::string_view bytes = "MZ");
    std::optional<std::string> ReadFile(std::string_view rel) const;
    // The names in a directory, sorted.
    std::vector<std::string> List(std::string_view rel = "") const;
    // Sets (or, for nullopt, removes) an environment variable for this test.
    static void SetEnv(const char* name, std::optional<std::string> value);

    HeadlessHost& host() { return machine->host; }
    Pc& pc() { return machine->pc; }
    // Starts the toolkit and runs the program until it ends or its keys run out.
    RunResult Run();
    // A screen row without its trailing blanks.
    std::string Line(int row) const;
    // The last console line of the given length, which fills as many rows
    // above the cursor's bottom row as it needs, without trailing blanks.
    std::string LastMessage(std::size_t length) const;

    std::string root;  // absolute, as the system names the current directory
    std::unique_ptr<HeadlessPc> machine = std::make_unique<HeadlessPc>();

private:
    std::string saved_cwd_;
    std::optional<std::string> saved_path_, saved_vtrpath_;
};

// The thirty lines as the program should write them for a printer type,
// from the test's own table.
std::string ExpectedPrinterFile(int printerType);
