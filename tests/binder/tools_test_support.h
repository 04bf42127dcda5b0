#pragma once

// Temporary directories and fake viewer files for the converter's tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(std::string_view name) const { return (path / name).string(); }
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);

// A stand-in for the viewer program: some code bytes, one record holding
// document with the stored colours bar / body / highlight, more code bytes.
std::string FakeViewer(std::string_view document = "", std::uint8_t bar = 0x70,
                       std::uint8_t body = 0x9F, std::uint8_t highlight = 0x9E);

// Offset of the record in FakeViewer's bytes.
constexpr std::size_t kFakeRecordOffset = 4096;

// Runs vtrbind in-process; returns the exit status and fills out and err.
int Vtrbind(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr);
