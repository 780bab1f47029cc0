// A process that runs one synchronisation pass and exits: 0 when the pass
// succeeded, 1 with the error on standard error otherwise. The crash test
// kills it at random moments.
//
//   sync_crash_child BASE_URL TOKEN DATABASE_FILE PAGE_SIZE

#include "database/Database.h"
#include "database/LocalSchema.h"
#include "database/Synchronization.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <iostream>
#include <string>
#include <thread>

using namespace storvane;
namespace net = boost::asio;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: sync_crash_child BASE_URL TOKEN DATABASE_FILE PAGE_SIZE\n";
        return 2;
    }
    std::string const file = argv[3];
    {
        auto connection = sqlite::Connection::open(file);
        if (!connection || !database::prepare_local_schema(*connection)) {
            std::cerr << "cannot prepare " << file << '\n';
            return 1;
        }
    }

    net::thread_pool workers(2);
    net::io_context io;
    auto work = net::make_work_guard(io);
    std::thread io_thread([&io] { io.run(); });

    auto database = database::Database::open(file, workers.get_executor());
    auto http = http::Client::create(io.get_executor(), http::Timeouts::whole_request(std::chrono::seconds(10)));
    if (!database || !http) {
        std::cerr << "cannot set up the pass\n";
        return 1;
    }
    database::SyncService service{std::move(*http), argv[1], argv[2], std::stoll(argv[4])};
    auto pass = database::synchronize_user_data(*database, database::ProjectionEvents(), std::move(service));
    auto result = net::co_spawn(net::make_strand(io), std::move(pass), net::use_future).get();

    work.reset();
    io_thread.join();
    if (!result) {
        std::cerr << result.error().message << ": " << result.error().cause << '\n';
        return 1;
    }
    return 0;
}
