#pragma once

// The vtrbind command: bind a document into a viewer, read it back, check it.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "binder/document_encoding.h"

enum class VtrbindAction { Bind, Extract, Check, View, Help, Version };

struct VtrbindOptions {
    VtrbindAction action = VtrbindAction::Bind;
    std::string viewer;  // empty: the vtrman that stands beside vtrbind
    std::optional<int> colors;
    SourceEncoding encoding = SourceEncoding::Auto;
    bool markup = false;  // DOCUMENT is markup; for --extract, write markup
    bool utf8 = false;    // --extract writes UTF-8
    bool html = false;    // --extract writes a web page
    std::string lang = "en";  // the web page's language
    bool lang_given = false;
    bool markdown = false;  // DOCUMENT is Markdown
    bool replace = false;   // text and markup: characters code page 437 lacks are replaced
    bool strict = false;    // Markdown: a replaced or dropped character is an error
    char flag = 'f';        // Markdown: the header line's flag character
    std::vector<std::string> operands;
};

// Exit statuses.
constexpr int kExitOk = 0, kExitRefused = 1, kExitUsage = 2;

// False with a one-line reason when the command line is not well formed.
bool ParseVtrbindOptions(std::span<const std::string> args, VtrbindOptions& o, std::string& error);

// Runs vtrbind on its arguments (without the program name); out is standard
// output, err standard error. Returns the exit status.
int RunVtrbind(std::span<const std::string> args, std::ostream& out, std::ostream& err);
