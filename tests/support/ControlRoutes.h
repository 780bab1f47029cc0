#pragma once

namespace storvane::test_support {

class TestService;

// Routes through which a test in another process drives the standalone
// service (open, like the service itself only on 127.0.0.1):
//   GET  /control/commands   every command post received, in order:
//        [{"conversation_id":N,"body":"<the body exactly as received>"},...]
//   POST /control/messages   {"conversation_id":N,"author_user_id":"<uuid>"|null,
//                             "content":<MessageContent>}
//        appends that message after the inbox's last one (with a new id and
//        the current time), signals every inbox socket and answers it as a
//        VisibleMessage; 400 with the reason when it is no such message.
//   POST /control/holds      {"path":"/api/v3/..."}: holds the service's next
//        reply to that path (without query) until released; {"hold":N}
//   GET  /control/holds/N    {"arrivals":K}: the requests that reached it
//   POST /control/holds/N/release   lets its reply go (204)
void install_control_routes(TestService& service);

} // namespace storvane::test_support
