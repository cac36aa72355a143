// The CUPS spooler (libcups): RAW jobs and the queue listing of the configured server
// (CUPS_SERVER, client.conf or the local default).
//
// Messages keep the Windows step labels so the client shows the same texts on every system;
// the description after "：" is CUPS's own error text followed by " (IPP status 0xNNNN)".
#include <cups/cups.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "printing/printer_order.h"
#include "printing/raw_document.h"
#include "printing/spooler.h"
#include "printing/spooler_reach.h"
#include "printing/submitted_jobs.h"

namespace sv::printing {
namespace {

constexpr const char* kTitle = "Sorvendale";
// Only the connection set-up is bounded; requests then wait as long as the server takes.
constexpr int kConnectTimeoutMs = 30000;

std::string describe(ipp_status_t status, const char* text) {
  char code[32];
  std::snprintf(code, sizeof code, " (IPP status 0x%04x)", static_cast<unsigned>(status));
  std::string out = text != nullptr && *text != '\0' ? text : ippErrorString(status);
  return out + code;
}

// "{label}：{CUPS's last error} (IPP status 0xNNNN)", read before any clean-up request.
std::string cups_error(std::string_view label) {
  std::string message(label);
  message += "：";
  message += describe(cupsLastError(), cupsLastErrorString());
  return message;
}

bool failed(ipp_status_t status) {
  return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

// libcups reports a connection that could not be made, or broke, as "service unavailable";
// cupsd itself answers so only when it is overloaded. Either way asking again may help.
bool server_unreachable() {
  return cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

std::string unreachable_error() {
  return unreachable_message("CUPS", describe(cupsLastError(), cupsLastErrorString()));
}

http_t* connect_server() {
  return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                      kConnectTimeoutMs, nullptr);
}

// A connection to the server, closed on scope exit.
class Connection {
 public:
  Connection() : http_(connect_server()) {}
  explicit Connection(std::nullptr_t) : http_(nullptr) {}
  ~Connection() { close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  http_t* get() const { return http_; }
  void close() {
    if (http_ != nullptr) httpClose(http_);
    http_ = nullptr;
  }
  void reconnect() {
    close();
    http_ = connect_server();
  }

 private:
  http_t* http_;
};

// Runs `attempt(http)` on a fresh connection, again after a short wait while the server
// cannot be reached; then the error names the print system rather than the step.
template <typename T, typename Attempt>
Result<T> with_server(Attempt attempt) {
  Result<T> result = retry_unreachable(
      [&]() -> Result<T> {
        Connection http;
        if (http.get() == nullptr) return Error{unreachable_error()};
        return attempt(http.get());
      },
      server_unreachable);
  if (!result && server_unreachable()) return Error{unreachable_error()};
  return result;
}

// Withdraws a job whose document did not arrive whole, so no half-made job stays queued.
// The connection that failed may be mid-request, so a fresh one is used.
void cancel_job(Connection& failed_connection, const char* queue, int job_id) {
  failed_connection.close();
  Connection fresh;
  if (fresh.get() != nullptr) cupsCancelJob2(fresh.get(), queue, job_id, 0);
}

// "socket://user:secret@host:9100/x" -> "socket://host:9100/x".
std::string without_credentials(std::string uri) {
  const auto scheme_end = uri.find("://");
  if (scheme_end == std::string::npos) return uri;
  const auto authority = scheme_end + 3;
  const auto authority_end = uri.find_first_of("/?#", authority);
  const auto at = uri.rfind('@', authority_end == std::string::npos ? uri.npos : authority_end);
  if (at == std::string::npos || at < authority) return uri;
  uri.erase(authority, at + 1 - authority);
  return uri;
}

std::string option(const cups_dest_t& dest, const char* name) {
  const char* value = cupsGetOption(name, dest.num_options, dest.options);
  return value != nullptr ? value : "";
}

// Jobs that ended this long ago drop out of the status reply: the scheduler keeps its
// whole history, the designer follows a print for a minute.
constexpr std::time_t kFinishedJobsShownSeconds = 600;

// The state attributes of one queue. Fails (with the open label) for an unknown queue.
Result<StateAndReasons> read_printer_state(http_t* http, const char* queue,
                                           const std::string& open_label,
                                           std::vector<std::string>& keywords,
                                           std::string& message) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", queue);
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kAttributes[] = {"printer-state", "printer-state-reasons",
                                            "printer-state-message"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
  ipp_t* response = cupsDoRequest(http, request, "/");
  if (response == nullptr || failed(cupsLastError())) {
    Error e{cups_error(open_label)};
    ippDelete(response);
    return e;
  }
  int state = 3;
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
    state = ippGetInteger(a, 0);
  }
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < ippGetCount(a); ++i) {
      const char* k = ippGetString(a, i, nullptr);
      if (k != nullptr && std::strcmp(k, "none") != 0) keywords.emplace_back(k);
    }
  }
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT)) {
    const char* text = ippGetString(a, 0, nullptr);
    if (text != nullptr) message = text;
  }
  ippDelete(response);
  return cups_printer_state(state, keywords, message);
}

// An empty name would address no queue (or select the default one); the same refusal for
// every command.
std::optional<Error> refuse_empty_name(const std::string& printer) {
  if (printer.c_str()[0] != '\0') return std::nullopt;
  return Error{open_failure_label(printer) + "：" + describe(IPP_STATUS_ERROR_NOT_FOUND, nullptr)};
}

// The queue's state and our jobs: active ones and those that ended in the last minutes.
// Ours: submitted by this process (its recent job ids) as the user it runs as.
Result<PrinterStatus> read_status(http_t* http, const std::string& printer) {
  const std::string open_label = open_failure_label(printer);
  PrinterStatus status;
  std::vector<std::string> keywords;
  auto state = read_printer_state(http, printer.c_str(), open_label, keywords, status.message);
  if (!state) return Error{state.error()};
  status.state = state.value().state;
  status.reasons = std::move(state.value().reasons);
  const bool unreachable = cups_device_unreachable(keywords, status.message);

  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(http, &jobs, printer.c_str(), 0, CUPS_WHICHJOBS_ALL);
  if (count < 0) return Error{cups_error("EnumJobs 失败")};
  const char* user = cupsUser();
  const std::time_t shown_since = std::time(nullptr) - kFinishedJobsShownSeconds;
  for (int i = 0; i < count; ++i) {
    const cups_job_t& job = jobs[i];
    if (job.title == nullptr || kJobTitle != job.title) continue;
    if (!submitted_jobs().contains(static_cast<std::uint32_t>(job.id))) continue;
    if (job.user == nullptr || std::strcmp(job.user, user) != 0) continue;
    if (job.state >= IPP_JSTATE_CANCELED && job.completed_time < shown_since) continue;
    status.jobs.push_back({static_cast<std::uint32_t>(job.id),
                           cups_job_state(job.state, unreachable),
                           static_cast<std::int64_t>(job.creation_time) * 1000});
  }
  cupsFreeJobs(count, jobs);
  std::sort(status.jobs.begin(), status.jobs.end(),
            [](const QueuedJob& a, const QueuedJob& b) { return a.id < b.id; });
  return status;
}

Result<std::vector<PrinterInfo>> list_queues(http_t* http) {
  constexpr std::string_view kLabel = "枚举打印机失败";
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(http, &dests);
  if (count == 0) {
    const ipp_status_t status = cupsLastError();
    cupsFreeDests(count, dests);
    // CUPS reports an empty server as "not found"; anything else is a failed request.
    if (failed(status) && status != IPP_STATUS_ERROR_NOT_FOUND) return Error{cups_error(kLabel)};
    return std::vector<PrinterInfo>{};
  }
  // A default set on an instance (lpoptions -d queue/instance) marks its queue.
  std::vector<std::string> default_queues;
  for (int i = 0; i < count; ++i) {
    if (dests[i].is_default != 0 && dests[i].name != nullptr) {
      default_queues.emplace_back(dests[i].name);
    }
  }
  std::vector<PrinterInfo> printers;
  printers.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& dest = dests[i];
    // Instances (lpoptions -p queue/instance) are option sets of a queue, not printers.
    if (dest.instance != nullptr || dest.name == nullptr || *dest.name == '\0') continue;
    PrinterInfo info;
    info.name = dest.name;
    info.is_default =
        std::find(default_queues.begin(), default_queues.end(), info.name) != default_queues.end();
    info.is_zeko = is_target_printer(info.name);
    info.port = without_credentials(option(dest, "device-uri"));
    info.driver = option(dest, "printer-make-and-model");
    printers.push_back(std::move(info));
  }
  cupsFreeDests(count, dests);
  sort_printers(printers);
  return printers;
}

class CupsSpooler final : public Spooler {
 public:
  Status submit_raw_job(const std::string& printer, std::string_view stream) override {
    const std::string open_label = open_failure_label(printer);
    // Like the Windows spooler, CUPS sees the name up to a NUL inside it.
    const char* queue = printer.c_str();
    if (auto refused = refuse_empty_name(printer)) return *refused;
    // Only these first steps are tried again: once a job exists, another attempt could print
    // it twice.
    Connection http(nullptr);  // connected by the first attempt
    std::string name;
    const bool found = retry_unreachable(
        [&] {
          http.reconnect();
          if (http.get() == nullptr) return false;
          // Checked first so an unknown queue fails here and not at job creation.
          cups_dest_t* dest = cupsGetNamedDest(http.get(), queue, nullptr);
          if (dest == nullptr) return false;
          name = dest->name;
          cupsFreeDests(1, dest);
          return true;
        },
        server_unreachable);
    if (!found) return Error{server_unreachable() ? unreachable_error() : cups_error(open_label)};

    const int job_id = cupsCreateJob(http.get(), name.c_str(), kTitle, 0, nullptr);
    if (job_id == 0) return Error{cups_error("StartDocPrinter 失败")};
    submitted_jobs().add(static_cast<std::uint32_t>(job_id));

    if (cupsStartDocument(http.get(), name.c_str(), job_id, kTitle, CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
      Error e{cups_error("StartPagePrinter 失败")};
      cancel_job(http, name.c_str(), job_id);
      return e;
    }
    if (!stream.empty() &&
        cupsWriteRequestData(http.get(), stream.data(), stream.size()) != HTTP_STATUS_CONTINUE) {
      Error e{cups_error("WritePrinter 失败")};
      cancel_job(http, name.c_str(), job_id);
      return e;
    }
    // The server accepts the document only here; a refusal means the data did not arrive.
    if (failed(cupsFinishDocument(http.get(), name.c_str()))) {
      Error e{cups_error("WritePrinter 失败")};
      cancel_job(http, name.c_str(), job_id);
      return e;
    }
    return Status::Ok();
  }

  Result<std::vector<PrinterInfo>> enumerate_printers() override {
    // An explicit connection lists the configured server's queues only (no network browsing)
    // and tells "server unreachable" apart from "no queues".
    return with_server<std::vector<PrinterInfo>>(list_queues);
  }

  Result<PrinterStatus> printer_status(const std::string& printer) override {
    if (auto refused = refuse_empty_name(printer)) return *refused;
    return with_server<PrinterStatus>([&](http_t* http) { return read_status(http, printer); });
  }

  Result<std::uint32_t> cancel_jobs(const std::string& printer) override {
    if (auto refused = refuse_empty_name(printer)) return *refused;
    // Counted across attempts: a job withdrawn before a connection broke is not listed as
    // waiting again.
    std::uint32_t cancelled = 0;
    std::string first_error;
    auto done = with_server<std::uint32_t>([&](http_t* http) -> Result<std::uint32_t> {
      auto status = read_status(http, printer);
      if (!status) return Error{status.error()};
      for (const QueuedJob& job : status.value().jobs) {
        if (!is_waiting(job.state)) continue;
        const ipp_status_t result =
            cupsCancelJob2(http, printer.c_str(), static_cast<int>(job.id), 0);
        if (!failed(result)) {
          ++cancelled;
        } else if (result != IPP_STATUS_ERROR_NOT_POSSIBLE &&
                   result != IPP_STATUS_ERROR_NOT_FOUND && first_error.empty()) {
          // "Not possible": the job ended between the listing and now; nothing to withdraw.
          first_error = cups_error("SetJob 失败");
        }
      }
      if (!first_error.empty()) return Error{first_error};
      return cancelled;
    });
    if (!done) return Error{done.error()};
    return cancelled;
  }
};

}  // namespace

Spooler& system_spooler() {
  static CupsSpooler spooler;
  return spooler;
}

}  // namespace sv::printing
