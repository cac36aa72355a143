// The Linux service binary against a private cupsd: the printer listing and real RAW jobs
// arriving at a recording network printer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/cups_service.h"

namespace sv::test {
namespace {

using namespace std::chrono_literals;

class SpoolerCups : public CupsServiceTest {
 protected:
  static void SetUpTestSuite() { start_rig({}); }
  void SetUp() override {
    CupsServiceTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::remove(cups_->client_root() / ".cups" / "lpoptions");
    remove_queues();
  }

  static std::string device() { return "socket://127.0.0.1:" + std::to_string(printer_->port()); }
  static std::string entry(const std::string& name, bool is_default, bool is_zeko) {
    return "{\"name\":\"" + name + "\",\"is_default\":" + (is_default ? "true" : "false") +
           ",\"is_zeko\":" + (is_zeko ? "true" : "false") + ",\"port\":\"" + device() +
           "\",\"driver\":\"Local Raw Printer\"}";
  }
};

TEST_F(SpoolerCups, NoQueuesListAsEmptyArray) {
  const HttpReply list = post("list_printers");
  EXPECT_EQ(list.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(list.body, "[]");
  EXPECT_EQ(post("health").body, "{\"ok\":true,\"printers\":0}");
}

TEST_F(SpoolerCups, ListsQueuesTargetsFirstThenDefaultThenByteOrder) {
  for (const char* q : {"A2", "Office", "zeko-lp", "ABC", "A10", "Lab_Morva", "AB"}) {
    ASSERT_EQ(cups_->add_raw_queue(q, printer_->port()), "") << q;
  }
  ASSERT_EQ(cups_->lpadmin({"-d", "Office"}), "");
  // An instance is an option set of A2, not a printer of its own.
  ASSERT_EQ(cups_->lpoptions({"-p", "A2/half", "-o", "number-up=2"}), "");

  const HttpReply list = post("list_printers");
  EXPECT_EQ(list.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(list.body, "[" + entry("Lab_Morva", false, true) + "," + entry("zeko-lp", false, true) +
                           "," + entry("Office", true, false) + "," + entry("A10", false, false) +
                           "," + entry("A2", false, false) + "," + entry("AB", false, false) + "," +
                           entry("ABC", false, false) + "]");
  EXPECT_EQ(post("health").body, "{\"ok\":true,\"printers\":7}");

  // The user's own default (lpoptions -d) wins over the server's; a target default leads.
  ASSERT_EQ(cups_->lpoptions({"-d", "zeko-lp"}), "");
  EXPECT_EQ(post("list_printers").body,
            "[" + entry("zeko-lp", true, true) + "," + entry("Lab_Morva", false, true) + "," +
                entry("A10", false, false) + "," + entry("A2", false, false) + "," +
                entry("AB", false, false) + "," + entry("ABC", false, false) + "," +
                entry("Office", false, false) + "]");
}

TEST_F(SpoolerCups, PortHidesCredentialsOfTheDeviceUri) {
  ASSERT_EQ(cups_->lpadmin({"-p", "Secret", "-E", "-v",
                            "socket://alice:pa55@127.0.0.1:" + std::to_string(printer_->port())}),
            "");
  EXPECT_EQ(post("list_printers").body, "[" + entry("Secret", false, false) + "]");
}

TEST_F(SpoolerCups, PrintSheetArrivesByteIdenticalAsRawSorvendaleJob) {
  ASSERT_EQ(cups_->add_raw_queue("ZekoQ", printer_->port()), "");
  const std::size_t before = printer_->jobs().size();
  SheetJob job{.printer = "ZekoQ", .width_dots = 203, .height_dots = 120, .seed = 7};
  const std::string expected = job.expected_stream();

  const HttpReply reply = post("print_sheet", job.body());
  ASSERT_EQ(reply.status_line, "HTTP/1.1 200 OK") << reply.body;
  EXPECT_TRUE(
      reply.body.starts_with("{\"bytes\":" + std::to_string(expected.size()) + ",\"elapsed_ms\":"))
      << reply.body;
  EXPECT_TRUE(reply.body.ends_with(",\"printer\":\"ZekoQ\"}")) << reply.body;

  const auto jobs = printer_->wait_for_jobs(before + 1, 30s);
  ASSERT_EQ(jobs.size(), before + 1) << cups_->log();
  EXPECT_TRUE(jobs.back() == expected)
      << "received " << jobs.back().size() << " bytes, expected " << expected.size();
  const auto done = cups_->completed_jobs("ZekoQ", 1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].first, "Sorvendale");
  EXPECT_EQ(done[0].second, "application/vnd.cups-raw");
}

TEST_F(SpoolerCups, TwoJobsAtOnceBothArriveWhole) {
  ASSERT_EQ(cups_->add_raw_queue("QX5-a", printer_->port()), "");
  ASSERT_EQ(cups_->add_raw_queue("QX5-b", printer_->port()), "");
  const std::size_t before = printer_->jobs().size();
  // Bodies of about 1.5 MB, so the two uploads overlap, only one can have the kept raster
  // region, and each goes past the size from which its connection takes in more at once.
  const SheetJob first{.printer = "QX5-a", .width_dots = 2000, .height_dots = 4400, .seed = 1};
  const SheetJob second{.printer = "QX5-b", .width_dots = 2000, .height_dots = 4400, .seed = 2};
  HttpReply replies[2];
  std::thread a([&] { replies[0] = post("print_sheet", first.body()); });
  std::thread b([&] { replies[1] = post("print_sheet", second.body()); });
  a.join();
  b.join();
  EXPECT_EQ(replies[0].status_line, "HTTP/1.1 200 OK") << replies[0].body;
  EXPECT_EQ(replies[1].status_line, "HTTP/1.1 200 OK") << replies[1].body;

  auto jobs = printer_->wait_for_jobs(before + 2, 60s);
  ASSERT_EQ(jobs.size(), before + 2) << cups_->log();
  const std::string x = first.expected_stream();
  const std::string y = second.expected_stream();
  const std::string& p = jobs[before];
  const std::string& q = jobs[before + 1];
  EXPECT_TRUE((p == x && q == y) || (p == y && q == x))
      << "sizes " << p.size() << " and " << q.size() << ", expected " << x.size();
}

TEST_F(SpoolerCups, UnknownQueueFailsAtOpenWithTheNameAsSent) {
  ASSERT_EQ(cups_->add_raw_queue("ZekoQ", printer_->port()), "");
  for (const std::string name : {"NoSuchQueue", " ZekoQ "}) {
    const HttpReply reply = post("print_sheet", SheetJob{.printer = name}.body());
    EXPECT_EQ(reply.status_line, "HTTP/1.1 500 Internal Server Error");
    EXPECT_TRUE(reply.body.starts_with("打不开打印机「" + name + "」："));
    EXPECT_TRUE(reply.body.ends_with(" (IPP status 0x0406)")) << reply.body;
  }
  EXPECT_EQ(cups_->pending_jobs(), 0u);
}

TEST_F(SpoolerCups, QueueRejectingJobsFailsAtStartDocAndLeavesNoJob) {
  ASSERT_EQ(cups_->add_raw_queue("ZekoQ", printer_->port()), "");
  ASSERT_EQ(run_tool({"cupsreject", "-h", cups_->server(), "ZekoQ"}).exit_code, 0);
  const HttpReply reply = post("print_sheet", SheetJob{.printer = "ZekoQ"}.body());
  EXPECT_EQ(reply.status_line, "HTTP/1.1 500 Internal Server Error");
  EXPECT_TRUE(reply.body.starts_with("StartDocPrinter 失败：")) << reply.body;
  EXPECT_TRUE(reply.body.ends_with(" (IPP status 0x0506)")) << reply.body;
  EXPECT_EQ(cups_->pending_jobs(), 0u);
}

TEST_F(SpoolerCups, StoppedSchedulerIsNamedAndCountsNoPrinters) {
  ASSERT_EQ(cups_->add_raw_queue("ZekoQ", printer_->port()), "");
  cups_->stop();
  const HttpReply health = post("health");
  const HttpReply list = post("list_printers");
  const HttpReply print = post("print_sheet", SheetJob{.printer = "ZekoQ"}.body());
  ASSERT_TRUE(cups_->start()) << cups_->log();

  EXPECT_EQ(health.body, "{\"ok\":true,\"printers\":0}");
  EXPECT_EQ(list.status_line, "HTTP/1.1 500 Internal Server Error");
  EXPECT_TRUE(list.body.starts_with("无法连接系统打印服务（CUPS）：")) << list.body;
  EXPECT_TRUE(list.body.ends_with(" (IPP status 0x0502)")) << list.body;
  EXPECT_EQ(print.status_line, "HTTP/1.1 500 Internal Server Error");
  EXPECT_TRUE(print.body.starts_with("无法连接系统打印服务（CUPS）：")) << print.body;
  // The queues survive a restart and the service needs no restart of its own.
  EXPECT_EQ(post("list_printers").body, "[" + entry("ZekoQ", false, true) + "]");
}

}  // namespace
}  // namespace sv::test
