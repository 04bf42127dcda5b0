#pragma once

// The four things vtrbind does, each on parsed options; each returns the
// exit status and writes its own messages.

#include <iosfwd>
#include <string>

#include "binder/vtrbind_cli.h"

int BindDocument(const VtrbindOptions& o, std::ostream& err);
int ExtractDocument(const VtrbindOptions& o, std::ostream& out, std::ostream& err);
int CheckDocumentFile(const VtrbindOptions& o, std::ostream& out, std::ostream& err);
int ViewDocument(const VtrbindOptions& o, std::ostream& err);

// "vtrbind: line" on err; the refusal status.
int Refuse(std::ostream& err, const std::string& line);
