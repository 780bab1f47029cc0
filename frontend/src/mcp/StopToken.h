#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace storvane::mcp {

// A one-way switch shared by copies: whoever holds a copy may cancel it,
// once and for all, from any thread; the server that was given a copy
// stops when it is cancelled.
class StopToken {
  public:
    StopToken();

    void cancel() const;
    bool cancelled() const;

    // Calls `callback` once when the token is cancelled, on the cancelling
    // thread (at once, here, when it already is). Dropping the returned
    // registration withdraws the callback; it must not be dropped inside
    // the callback itself.
    class Registration;
    [[nodiscard]] Registration on_cancel(std::function<void()> callback) const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

class StopToken::Registration {
  public:
    Registration() = default;
    Registration(Registration&&) noexcept = default;
    Registration& operator=(Registration&&) noexcept;
    ~Registration();

  private:
    friend class StopToken;
    Registration(std::shared_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
    void withdraw();

    std::shared_ptr<State> state_;
    std::uint64_t id_ = 0;
};

} // namespace storvane::mcp
