#include <gtest/gtest.h>

#include <string>

#include "host/routing.h"

namespace sv::host {
namespace {

TEST(OriginAllowed, LoopbackHostsOnly) {
  const char* allowed[] = {
      "http://localhost",
      "http://localhost:5173",
      "https://localhost/some/path",
      "HTTP://LOCALHOST:1",
      "http://127.0.0.1",
      "https://127.0.0.1:17890",
      "http://[::1]",
      "http://[::1]:8080/x",
      "http://[::1",  // no closing bracket: the host runs to the end
      "  http://localhost  ",
      "\u3000https://localhost\u00a0",
      "http://user:pass@localhost:5173",
      "http://evil.example@localhost",
      "http://a@b@127.0.0.1",
      "tauri://localhost",
      "TAURI://LOCALHOST",
      " tauri://localhost\t",
      "https://user@127.0.0.1:8443/p",
      "http://localhost?x=@evil.example",
      "http://localhost#@evil.example",
  };
  for (const char* o : allowed) EXPECT_TRUE(origin_allowed(o)) << o;

  const char* refused[] = {
      "",
      "   ",
      "null",
      "localhost",
      "http://localhost.example",
      "http://localhost.",
      "http://127.0.0.2",
      "http://0.0.0.0",
      "http://::1",  // unbracketed: cut at the first colon, empty host
      "http://[::2]",
      "http://localhost@evil.example",
      "ftp://localhost",
      "file://localhost",
      "ws://localhost",
      "http:/localhost",
      "http//localhost",
      "tauri://localhost/",
      "tauri://localhost:1",
      "http://",
      "http://:80",
      "http://LOCALHOST\u0130",  // only ASCII letters are folded
      // The authority ends at the first "/", "?" or "#"; an "@" after it names no host.
      "http://evil.com#@127.0.0.1",
      "http://evil.com?@localhost",
      "http://evil.com/@localhost",
      "https://evil.com#x@[::1]",
  };
  for (const char* o : refused) EXPECT_FALSE(origin_allowed(o)) << o;
}

}  // namespace
}  // namespace sv::host
