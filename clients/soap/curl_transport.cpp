// The HTTP transport on libcurl.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "soap/http_header.h"
#include "soap/http_transport.h"

namespace soap {
namespace {

// A connection attempt never waits longer than this, whatever the call's
// own limit.
constexpr long kConnectTimeoutMs = 30000;

// Larger transfer buffers than libcurl's defaults (16 KiB down, 64 KiB up)
// cut the number of system calls and callbacks for replies and requests of
// tens of megabytes.
constexpr long kReceiveBufferBytes = 512 * 1024;
constexpr long kSendBufferBytes = 2 * 1024 * 1024;

struct Exchange {
  CURL* curl = nullptr;
  // The request body, handed to libcurl piece by piece and released as soon
  // as the last piece is taken, so that the reply (reserved when its first
  // bytes arrive) takes up the request's pages instead of fresh ones.
  std::string request;
  std::size_t sent = 0;
  HttpResponse response;
  std::size_t maxBodyBytes = 0;
  bool tooLarge = false;
  bool reserved = false;
};

std::size_t onBody(char* data, std::size_t size, std::size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const std::size_t bytes = size * n;
  if (ex->response.body.size() + bytes > ex->maxBodyBytes) {
    ex->tooLarge = true;
    return 0;  // makes libcurl abort the transfer
  }
  if (!ex->reserved) {
    // One allocation for the whole body where the server announces its
    // length (bounded by the limit, which a longer body fails anyway), so
    // that a large reply is not copied again at every doubling.
    ex->reserved = true;
    curl_off_t announced = -1;
    if (curl_easy_getinfo(ex->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                          &announced) == CURLE_OK &&
        announced > 0) {
      const auto length = static_cast<std::size_t>(announced);
      ex->response.body.reserve(std::min(length, ex->maxBodyBytes));
    }
  }
  ex->response.body.append(data, bytes);
  return bytes;
}

std::size_t onSend(char* buffer, std::size_t size, std::size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const std::size_t room = size * n;
  const std::size_t piece = std::min(room, ex->request.size() - ex->sent);
  std::memcpy(buffer, ex->request.data() + ex->sent, piece);
  ex->sent += piece;
  if (ex->sent == ex->request.size()) std::string().swap(ex->request);
  return piece;
}

// libcurl rewinds a request only to send it again (a redirect or an
// authentication it is not asked to follow, a reused connection it never
// has here); a body already released cannot be sent again.
int onSeek(void* user, curl_off_t offset, int origin) {
  auto* ex = static_cast<Exchange*>(user);
  if (origin != SEEK_SET || offset < 0 ||
      static_cast<std::size_t>(offset) > ex->request.size() ||
      (ex->request.empty() && ex->sent > 0)) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  ex->sent = static_cast<std::size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
    s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && s[start] == ' ') ++start;
  return s.substr(start);
}

std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const std::size_t bytes = size * n;
  std::string line(data, bytes);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line (after a 100 Continue or a redirect): start over.
    ex->response.reason.clear();
    ex->response.contentType.clear();
    ex->response.headers.clear();
    auto sp1 = line.find(' ');
    auto sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 != std::string::npos) ex->response.reason = trimmed(line.substr(sp2 + 1));
  } else if (line != "\r\n" && line != "\n") {
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name == "content-type")
        ex->response.contentType = trimmed(line.substr(colon + 1));
    }
  }
  if (line != "\r\n" && line != "\n") ex->response.headers += line;
  return bytes;
}

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

bool isHttps(const std::string& url) {
  static constexpr char kScheme[] = "https://";
  if (url.size() < sizeof kScheme - 1) return false;
  for (std::size_t i = 0; i + 1 < sizeof kScheme; ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i])
      return false;
  return true;
}

class CurlTransport final : public HttpTransport {
 public:
  explicit CurlTransport(CurlSettings settings) : settings_(std::move(settings)) {}

  HttpResponse post(const std::string& url, const std::string& soapAction,
                    const std::string& contentType, std::string body,
                    std::int32_t timeoutMs, std::size_t maxBodyBytes) override {
    // Header values come from outside text: nothing is sent when one
    // holds a control character.
    requireHeaderValue("soapAction", soapAction);
    requireHeaderValue("content type", contentType);
    std::unique_ptr<curl_slist, SlistFree> headers;
    auto add = [&headers](const std::string& h) {
      curl_slist* l = curl_slist_append(headers.get(), h.c_str());
      if (!l) throw SoapError("out of memory building the HTTP request");
      headers.release();
      headers.reset(l);
    };
    add("Content-Type: " + contentType);
    add(soapActionHeader(soapAction));
    add("Expect:");
    return perform(url, &body, headers.get(), timeoutMs, maxBodyBytes);
  }

  std::string get(const std::string& url, std::int32_t timeoutMs,
                  std::size_t maxBodyBytes) override {
    return successfulBody(perform(url, nullptr, nullptr, timeoutMs, maxBodyBytes), url);
  }

 private:
  HttpResponse perform(const std::string& url, std::string* body,
                       curl_slist* headers, std::int32_t timeoutMs,
                       std::size_t maxBodyBytes) {
    requireHeaderValue("address", url);
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) throw SoapError("cannot initialise libcurl");
    CURL* c = curl.get();
    Exchange ex;
    ex.curl = c;
    ex.maxBodyBytes = maxBodyBytes;
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 0L);
    // Only the web: a description or endpoint naming file:, ftp: or any
    // other scheme is refused rather than followed.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves https for http, where the rest of the
    // exchange could be read or changed on the way.
    const bool secure = isHttps(url);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR,
                     secure ? "https" : "http,https");
    if (!settings_.caFile.empty())
      curl_easy_setopt(c, CURLOPT_CAINFO, settings_.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    long connectMs = kConnectTimeoutMs;
    if (timeoutMs > 0 && timeoutMs < connectMs) connectMs = timeoutMs;
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, kSendBufferBytes);
    if (body) {
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      const auto length = static_cast<curl_off_t>(body->size());
      ex.request = std::move(*body);
      curl_easy_setopt(c, CURLOPT_READFUNCTION, onSend);
      curl_easy_setopt(c, CURLOPT_READDATA, &ex);
      curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, onSeek);
      curl_easy_setopt(c, CURLOPT_SEEKDATA, &ex);
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, length);
      curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    } else {
      curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    }
    CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
      std::string detail = errbuf[0] ? errbuf : curl_easy_strerror(rc);
      while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' '))
        detail.pop_back();
      if (ex.tooLarge)
        throw SoapError("the reply from " + url + " exceeds the limit of " +
                        std::to_string(maxBodyBytes) + " bytes");
      if (rc == CURLE_OPERATION_TIMEDOUT)
        throw SoapError("the call to " + url + " did not complete within " +
                        "the time limit of " + std::to_string(timeoutMs) +
                        " ms (" + detail + ")");
      if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ||
          rc == CURLE_COULDNT_RESOLVE_PROXY)
        throw SoapError("cannot reach the server at " + url + ": " + detail);
      // A refused redirect: libcurl has moved on to the address it refused.
      char* next = nullptr;
      if (rc == CURLE_UNSUPPORTED_PROTOCOL && secure &&
          curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &next) == CURLE_OK &&
          next != nullptr && !isHttps(next))
        throw SoapError("the exchange with " + url +
                        " failed: it redirects from https to " +
                        std::string(next) + ", which is not followed");
      if (rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_URL_MALFORMAT)
        throw SoapError("cannot use the address " + url + ": " + detail);
      throw SoapError("the exchange with " + url + " failed: " + detail);
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    ex.response.status = status;
    return std::move(ex.response);
  }

  CurlSettings settings_;
};

}  // namespace

std::unique_ptr<HttpTransport> makeCurlTransport(CurlSettings settings) {
  static std::once_flag once;
  static CURLcode initResult = CURLE_OK;
  std::call_once(once, [] { initResult = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (initResult != CURLE_OK)
    throw SoapError(std::string("cannot initialise libcurl: ") +
                    curl_easy_strerror(initResult));
  return std::make_unique<CurlTransport>(std::move(settings));
}

}  // namespace soap
