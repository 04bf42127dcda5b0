#pragma once

// Golden screens: a dump compared with a file under tests/viewer/data;
// VTR_UPDATE_GOLDEN=1 writes the file from the dump instead.

#include <string>

#include "pc/pc.h"

// Compares the 80 x H dump of pc with data/<name>; returns a test failure
// message or an empty string.
std::string CompareWithGolden(const Pc& pc, const std::string& name);
