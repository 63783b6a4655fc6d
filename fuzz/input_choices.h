#pragma once
// The input of a fuzz target read as a sequence of choices, so that every byte string is a valid
// input: an exhausted input answers 0 to every choice.
#include <cstddef>
#include <cstdint>

namespace kv::fuzz {

class TChoices {
 public:
  TChoices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int Pick(int count) { return Byte() % count; }
  bool Bit() { return (Byte() & 1) != 0; }
  template <class T, std::size_t N>
  T From(const T (&values)[N]) {
    return values[Pick(static_cast<int>(N))];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace kv::fuzz
