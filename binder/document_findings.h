#pragma once

// What a reader would run into once a document is bound into the viewer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "binder/document_input.h"

enum class Severity : std::uint8_t { Error, Warning };

// Line numbers count as the viewer counts them: line 1 is the first line after
// the header line. Line 0 stands for the header line itself. The column is
// the byte's in its line, from 1, the header line's flag character included;
// 0 where a finding has none.
struct Finding {
    Severity severity;
    std::size_t line;
    std::string text;
    std::size_t column = 0;
};

// The record's hard limits as errors, which the converter refuses, and as
// warnings what the viewer would show otherwise than the writer meant.
// Sorted by line.
std::vector<Finding> CheckDocument(const DocumentBytes& d);

bool HasErrors(const std::vector<Finding>& findings);

// "NAME:12:5: warning: text", or "NAME:title:5: ..." for the header line;
// without the column where there is none.
std::string FormatFinding(const std::string& name, const Finding& f);

// A figure with thousands separators, as the limits are written: 62,999.
std::string GroupedNumber(std::size_t n);
