#pragma once

// Keeps every thread of a pool busy until released, so that the work posted
// to it meanwhile (the database's reads) waits: for looking at a page before
// its first load has ended, without racing that load.

#include <cstddef>
#include <latch>
#include <memory>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

namespace storvane::testing {

class PoolHold {
  public:
    PoolHold(boost::asio::thread_pool& pool, std::size_t threads)
        : latches_(std::make_shared<Latches>(static_cast<std::ptrdiff_t>(threads))) {
        // The threads hold the latches themselves: they may still be leaving
        // the gate's wait when the hold is gone.
        for (std::size_t i = 0; i < threads; ++i)
            boost::asio::post(pool, [latches = latches_] {
                latches->started.count_down();
                latches->gate.wait();
            });
        latches_->started.wait();
    }
    PoolHold(PoolHold const&) = delete;
    PoolHold& operator=(PoolHold const&) = delete;
    ~PoolHold() { latches_->gate.count_down(); }

  private:
    struct Latches {
        explicit Latches(std::ptrdiff_t threads) : started(threads) {}
        std::latch started;
        std::latch gate{1};
    };
    std::shared_ptr<Latches> latches_;
};

} // namespace storvane::testing
