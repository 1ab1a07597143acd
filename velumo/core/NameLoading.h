#pragma once
// Loading by name: what a sketch (or the framework's own readers) passes is a
// data URI, a URL or a file name, told apart in that order.
//
// A data URI is decoded in memory. Of URLs only "file://" is served, read as
// the path after the scheme with no search. Any other name is looked for in
// the data folder, next to the base path, then relative to the working
// folder; the first existing regular file wins even when it is empty. There
// is no network fetch: `supported_url_schemes` starts empty and the warning
// for a listed scheme is given once per run.
#include <cstdint>
#include <string>
#include <vector>

namespace velumo {

// Scheme names (case-sensitive) that would be fetched over the network.
extern std::vector<std::string> supported_url_schemes;

// The bytes a name stands for; empty on any failure (after a warning, except
// for an existing empty file or an empty data URI payload).
std::vector<uint8_t> load_bytes_resolved(const std::string& name);

// Always empty: no network fetch is built. Warns once per run.
std::vector<uint8_t> loadBytesFromURL(const std::string& url);

// True for "file://" names and listed schemes; an unknown scheme warns and
// gives false, so the caller treats the name as a local file.
bool is_supported_url(const std::string& name);

// The bytes as text; "" after the warning "Failed to read string from: ".
std::string loadString(const std::string& name);
// The text cut at every line feed (a CR before it stays); a final line feed
// adds no empty line. Empty after "Failed to read lines from: ".
std::vector<std::string> loadStrings(const std::string& name);

} // namespace velumo
