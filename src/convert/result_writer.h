// ResultWriter: the one writer of a conversion's result. It owns the result's room; a conversion
// only puts units at the end of what it has written, or replaces a span of what it has written by
// one unit, and never counts how much room a step takes.
//
// The room is reserved once, from the longest result that the conversion states for its input's
// length, or from an exact count. Every write checks its own room: a write that would pass it grows
// the room first, so a bound stated too small costs a copy of the result, never a unit. Units
// of a room stated as the most are filled only a little ahead of the writing (at most kFillAhead
// units past the longest write so far), so the pages of the room that the result never reaches
// are never touched: in the host, blocks above about 512 KiB come fresh from the system, and an
// untouched page costs nothing.
//
// Throws std::length_error or std::bad_alloc when memory runs out, and std::out_of_range when a
// replacement names units that were never written.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

class ResultWriter {
 public:
  // The most units that are filled past the end of the longest write before they are written.
  static constexpr std::size_t kFillAhead = 2048;

  // What the room says of the result: the most units it can hold, or its exact length. Every page
  // of an exact room is written, so it is filled at once, ahead of all the writing.
  enum class Room { kMost, kExact };

  // room: the most units the result can hold, or its length.
  explicit ResultWriter(std::size_t room, Room kind = Room::kMost);
  // The same, reusing storage's block when it holds room units already (its pages have been
  // touched once; a new block would be fresh from the system again).
  ResultWriter(std::u16string&& storage, std::size_t room, Room kind = Room::kMost);

  void Put(char16_t unit) {
    Ensure(1);
    text_[used_++] = unit;
  }
  // In the header, so that a put of a literal's few units compiles to a few stores, and a run of
  // up to kShortRun units is copied as two blocks of a size known when compiling, not by a call.
  void Put(std::u16string_view units) {
    const std::size_t n = units.size();
    Ensure(n);
    char16_t* const w = text_.data() + used_;
    const char16_t* const r = units.data();
    if (n > kShortRun) {
      std::memcpy(w, r, n * sizeof(char16_t));
    } else if (n >= kShortRun / 2) {
      CopyBlocks<kShortRun / 2>(w, r, n);
    } else if (n >= kShortRun / 4) {
      CopyBlocks<kShortRun / 4>(w, r, n);
    } else if (n == 1) {
      *w = *r;
    }
    used_ += n;
  }

  // The units written so far.
  std::size_t Size() const { return used_; }
  std::u16string_view Written() const { return std::u16string_view(text_.data(), used_); }

  // Replaces the `length` written units from pos on by the one unit `unit`; the units written
  // after them move up. length is at least 1.
  void Replace(std::size_t pos, std::size_t length, char16_t unit) {
    if (length == 0 || pos > used_ || length > used_ - pos) RefuseReplace();
    text_[pos] = unit;
    const std::size_t after = pos + length;
    if (after != used_) {
      std::memmove(text_.data() + pos + 1, text_.data() + after, (used_ - after) * sizeof(char16_t));
    }
    used_ -= length - 1;
  }

  // The result: the units written, in a string that keeps the room's block.
  std::u16string Finish() &&;

 private:
  // Runs of up to this many units, which markup is full of, are copied inline.
  static constexpr std::size_t kShortRun = 8;

  // Copies n units, at least Block and at most twice as many, as two blocks of Block units that
  // overlap unless n is 2 * Block: no unit outside the n is read or written.
  template <std::size_t Block>
  static void CopyBlocks(char16_t* w, const char16_t* r, std::size_t n) {
    std::memcpy(w, r, Block * sizeof(char16_t));
    std::memcpy(w + n - Block, r + n - Block, Block * sizeof(char16_t));
  }

  [[noreturn]] static void RefuseReplace();

  void Ensure(std::size_t units) {
    if (units > text_.size() - used_) Fill(units);
  }
  // Fills the room so that `units` more units can be written, growing the room when they pass it.
  void Fill(std::size_t units);

  std::u16string text_;   // its size: the units filled; [0, used_) is the result
  std::size_t used_ = 0;  // never more than text_.size()
};
