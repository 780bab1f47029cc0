#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace storvane::ui {

// A node's identity among its siblings: none, a number or a text. Lists are
// mostly keyed by numeric ids, which compare, hash and move without text
// (every render of a long list moves a key per row). A number and the text
// of its digits are different keys; an empty text is no key.
class Key {
  public:
    Key() = default;
    explicit Key(std::string text) {
        if (!text.empty()) {
            kind_ = Kind::text;
            text_ = std::make_unique<std::string>(std::move(text));
        }
    }
    template <std::integral I>
    explicit Key(I number) : kind_(Kind::number), number_(static_cast<std::uint64_t>(number)) {}

    Key(Key&&) noexcept = default;
    Key& operator=(Key&&) noexcept = default;

    bool empty() const { return kind_ == Kind::none; }

    friend bool operator==(Key const& a, Key const& b) {
        if (a.kind_ != b.kind_) return false;
        switch (a.kind_) {
        case Kind::none:
            return true;
        case Kind::number:
            return a.number_ == b.number_;
        case Kind::text:
            return *a.text_ == *b.text_;
        }
        return false;
    }

    std::size_t hash() const {
        return kind_ == Kind::text ? std::hash<std::string>()(*text_) : std::hash<std::uint64_t>()(number_);
    }

  private:
    enum class Kind : std::uint8_t { none, number, text };
    Kind kind_ = Kind::none;
    std::uint64_t number_ = 0;
    std::unique_ptr<std::string> text_;
};

} // namespace storvane::ui
