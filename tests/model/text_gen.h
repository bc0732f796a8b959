// Helpers shared by the conversion tests: readable literals, printable results, and a seeded
// generator of texts built from fragments (forms of the rules, their near-misses, plain text).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 (as written in the test sources) to UTF-16. Invalid input is a bug in the test itself.
std::u16string U(std::string_view utf8);

// UTF-16 to UTF-8 for failure messages; unpaired surrogates are shown as \uXXXX.
std::string Printable(std::u16string_view text);

// A text of up to maxPieces fragments, each chosen uniformly from the list; now and then a
// single random code unit (ASCII, non-ASCII, a surrogate) is put between them.
std::u16string RandomText(std::mt19937& rng, const std::vector<std::u16string>& fragments,
                          std::size_t maxPieces);
