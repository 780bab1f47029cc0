#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "ui/Source.h"

namespace storvane::ui {

// What first_of took: a value of the first source, of the second, or the
// end of one of them.
template <class A, class B> class Either {
  public:
    static Either ended() { return Either(); }
    static Either of_first(A a) { return Either(std::in_place_index<1>, std::move(a)); }
    static Either of_second(B b) { return Either(std::in_place_index<2>, std::move(b)); }

    bool is_ended() const { return value_.index() == 0; }
    A* first() { return value_.index() == 1 ? &std::get<1>(value_) : nullptr; }
    B* second() { return value_.index() == 2 ? &std::get<2>(value_) : nullptr; }

  private:
    Either() = default;
    template <std::size_t I, class V>
    Either(std::in_place_index_t<I> index, V&& v) : value_(index, std::forward<V>(v)) {}

    std::variant<std::monostate, A, B> value_;
};

namespace detail {
// A fair coin for the order in which first_of looks at its two sources.
bool coin();
} // namespace detail

// Waits for whichever of two sources has something first, such as "the next
// action or the next projection change". When both are ready, the one taken
// is chosen at random, so neither can starve the other. A value that is
// ready wins over the end of the other source; the value not taken stays in
// its source for the next wait.
template <Source SA, Source SB>
boost::asio::awaitable<Either<typename SA::Item, typename SB::Item>> first_of(SA& a, SB& b) {
    using Result = Either<typename SA::Item, typename SB::Item>;
    auto ex = co_await boost::asio::this_coro::executor;
    auto point = std::make_shared<detail::WaitPoint>();
    detail::Waker waker{detail::ui_executor_of(ex), point};
    for (;;) {
        a.arm(waker);
        b.arm(waker);
        bool ended = false;
        auto look = [&](auto& source, auto make) -> std::optional<Result> {
            auto polled = source.poll();
            using State = typename decltype(polled)::State;
            ended = ended || polled.state == State::ended;
            if (polled.state == State::ready) return make(std::move(*polled.value));
            return std::nullopt;
        };
        auto look_a = [&] { return look(a, [](auto value) { return Result::of_first(std::move(value)); }); };
        auto look_b = [&] { return look(b, [](auto value) { return Result::of_second(std::move(value)); }); };
        bool a_first = detail::coin();
        auto got = a_first ? look_a() : look_b();
        if (!got) got = a_first ? look_b() : look_a();
        if (got) co_return std::move(*got);
        if (ended) co_return Result::ended();
        co_await point->async_wait(boost::asio::use_awaitable);
    }
}

} // namespace storvane::ui
