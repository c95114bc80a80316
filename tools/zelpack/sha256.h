// SHA-256 of a byte string, as lower-case hex (for the block fingerprints zelpack prints).
#pragma once
#include <string>
#include <string_view>

std::string Sha256Hex(std::string_view data);
