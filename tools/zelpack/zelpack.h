// zelpack's two jobs as a library (the command line in main.cpp, the tests call these):
// building a lesson or result file from a JSON source, and dumping one as JSON.
#pragma once
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace zelpack {

using Json = nlohmann::ordered_json;

// Builds the bytes of the file a source describes. Data-block paths are taken relative to
// baseDir. On a bad source returns false with error = "field.path: what is wrong".
bool BuildBytes(const Json& source, const std::filesystem::path& baseDir, std::string& bytes, std::string& error);

// Reads SOURCE.json and writes the file (through "<out>.tmp"). error is one line.
bool BuildFile(const std::filesystem::path& source, const std::filesystem::path& out, std::string& error);

// Dumps a lesson file (kind from its header) or, without header, a WS result file; then
// *note (when given) says that the file was read as a WS result. kind ("VS", "LS", "SS",
// "WS" or "WS-result") reads the file as that kind instead; a lesson whose header names
// another kind fails and the error says which. When extractDir is not empty, non-empty
// blocks are written there and named in the output.
bool DumpBytes(const std::string& bytes, const std::filesystem::path& extractDir, Json& out,
               std::string& error, const std::string& kind = std::string(), std::string* note = nullptr);
bool DumpFile(const std::filesystem::path& file, const std::filesystem::path& extractDir, Json& out,
              std::string& error, const std::string& kind = std::string(), std::string* note = nullptr);
// Whether kind is one that DumpBytes reads.
bool IsDumpKind(const std::string& kind);

// The JSON text zelpack prints (two-space indent; invalid UTF-8 is replaced).
std::string ToText(const Json& j);

}  // namespace zelpack
