#pragma once

// A viewer on a headless machine, loaded with a document given as a string.

#include <memory>
#include <string>
#include <string_view>

#include "host/headless.h"
#include "viewer/viewer.h"

struct ViewerFixture {
    // The record is large; keep it off the stack.
    std::unique_ptr<DocumentImage> doc = std::make_unique<DocumentImage>();
    DocumentFlags flags{};
    std::unique_ptr<HeadlessPc> machine;
    std::unique_ptr<Viewer> v;

    explicit ViewerFixture(std::string_view document, Row rows = 25,
                           const DisplayProfile& profile = kProfileVga)
    {
        FillDocumentImage(*doc, document);
        machine = std::make_unique<HeadlessPc>(profile, rows);
        v = std::make_unique<Viewer>();
        v->pc = &machine->pc;
        v->doc = doc.get();
        v->flags = &flags;
    }
    Pc& pc() { return machine->pc; }
    HeadlessHost& host() { return machine->host; }
    // Starts the toolkit and runs the viewer until it ends or the key script
    // runs out (keys_exhausted), leaving the screen for the test to read.
    RunResult Run(std::vector<std::string> args = {});
};
