#include "result_writer.h"

#include <stdexcept>

ResultWriter::ResultWriter(std::size_t room, Room kind) {
  text_.reserve(room);
  if (kind == Room::kExact) text_.resize(room);
}

ResultWriter::ResultWriter(std::u16string&& storage, std::size_t room, Room kind) {
  if (storage.capacity() >= room) {
    storage.clear();  // keeps the block
    text_.swap(storage);
  } else {
    std::u16string().swap(storage);  // given up before the new block is taken
    text_.reserve(room);
  }
  if (kind == Room::kExact) text_.resize(room);
}

void ResultWriter::RefuseReplace() { throw std::out_of_range("ResultWriter::Replace"); }

std::u16string ResultWriter::Finish() && {
  text_.resize(used_);
  return std::move(text_);
}

void ResultWriter::Fill(std::size_t units) {
  if (units > text_.max_size() - used_) throw std::length_error("ResultWriter: result too long");
  const std::size_t needed = used_ + units;
  if (needed > text_.capacity()) {
    // More than the room the conversion stated: a larger block, and the result moves once.
    const std::size_t half = text_.capacity() / 2;
    text_.reserve(text_.capacity() <= text_.max_size() - half && needed < text_.capacity() + half
                      ? text_.capacity() + half
                      : needed);
  }
  const std::size_t capacity = text_.capacity();
  const std::size_t ahead = capacity - needed < kFillAhead ? capacity : needed + kFillAhead;
  text_.resize(ahead);
}
