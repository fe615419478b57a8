// The HTTP transport on WinHTTP, Windows' own HTTP client: TLS through the
// system (Schannel), certificates checked against the Windows certificate
// store, and the proxy the user has set up.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

#include "soap/http_header.h"
#include "soap/http_transport.h"

namespace soap {
namespace {

// A connection attempt never waits longer than this, whatever the call's
// own limit.
constexpr int kConnectTimeoutMs = 30000;
// Redirects a description fetch follows; calls follow none.
constexpr DWORD kMaxRedirects = 5;
// Pieces the request is written in and the reply read in.
constexpr std::size_t kSendPieceBytes = std::size_t{2} << 20;
constexpr std::size_t kReceivePieceBytes = std::size_t{512} << 10;

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(std::max(units, 0)), L'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), units);
  return out;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr,
                                        0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), bytes,
                        nullptr, nullptr);
  return out;
}

// What a WinHTTP or system error code means, in words a user can act on.
std::string describe(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "the connection was refused or could not be made";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "the server name could not be resolved";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "the connection was reset or ended early";
    case ERROR_WINHTTP_TIMEOUT:
      return "the operation timed out";
    case ERROR_WINHTTP_INVALID_URL:
      return "the address is not a valid URL";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return "only http and https addresses are used";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "the server's reply is not valid HTTP";
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return "a redirect could not be followed";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "the secure (TLS) connection failed";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return "the secure (TLS) connection could not be negotiated (the "
             "server's certificate or protocol was refused)";
    case ERROR_WINHTTP_SECURE_INVALID_CA:
      return "the server's certificate is refused: its issuer is not trusted "
             "by the Windows certificate store";
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      return "the server's certificate is refused: it was issued for another "
             "host name";
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
      return "the server's certificate is refused: it has expired or is not "
             "yet valid";
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      return "the server's certificate is refused: it has been revoked";
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
      return "the server's certificate is refused: it is not a valid "
             "certificate";
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      return "the server asks for a client certificate";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "not enough memory";
    default:
      break;
  }
  // Anything else: the system's own text, WinHTTP's messages first.
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
          FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      GetModuleHandleW(L"winhttp.dll"), code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 && buffer ? narrow({buffer, length}) : "";
  if (buffer) LocalFree(buffer);
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text.empty() ? "system error" : text;
}

std::string describeWithCode(DWORD code) {
  return describe(code) + " (WinHTTP error " + std::to_string(code) + ")";
}

// Why the server's certificate was refused, from the flags WinHTTP reports
// through its status callback.
std::string describeCertificate(DWORD flags) {
  std::string why;
  auto add = [&why](const char* reason) {
    if (!why.empty()) why += "; ";
    why += reason;
  };
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA)
    add("its issuer is not trusted by the Windows certificate store");
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID)
    add("it was issued for another host name");
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID)
    add("it has expired or is not yet valid");
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED)
    add("it has been revoked");
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED)
    add("its revocation could not be checked");
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT)
    add("it is not a valid certificate");
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE)
    add("it is not meant for a server");
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR)
    add("the TLS negotiation failed");
  return why.empty() ? "" : "the server's certificate is refused: " + why;
}

class Handle {
 public:
  explicit Handle(HINTERNET h = nullptr) : h_(h) {}
  ~Handle() {
    if (h_) WinHttpCloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

// What the status callback learns during one exchange.
struct Events {
  DWORD certificateFlags = 0;
};

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                       DWORD length) {
  if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && context != 0 &&
      info != nullptr && length >= sizeof(DWORD)) {
    reinterpret_cast<Events*>(context)->certificateFlags |=
        *static_cast<DWORD*>(info);
  }
}

// The whole exchange's time limit, handed to each blocking step as the
// time that is left.
class Deadline {
 public:
  explicit Deadline(std::int32_t ms)
      : limited_(ms > 0),
        end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
  bool limited() const { return limited_; }
  bool passed() const {
    return limited_ && std::chrono::steady_clock::now() >= end_;
  }
  // Milliseconds left (at least 1), or -1 (no limit) for WinHTTP.
  int left() const {
    if (!limited_) return -1;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  end_ - std::chrono::steady_clock::now())
                  .count();
    return static_cast<int>(std::clamp<long long>(ms, 1, 0x7fffffff));
  }

 private:
  bool limited_;
  std::chrono::steady_clock::time_point end_;
};

// The proxy of the user's settings. WinHTTP's automatic mode (Windows 8.1
// and later) follows them itself, automatic configuration scripts
// included; older systems are given the proxy named in the user's
// Internet settings, or else WinHTTP's own machine setting.
HINTERNET openSession() {
  const wchar_t* agent = L"Orovela-remcalc/1.0";
  HINTERNET session = WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                  WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0);
  if (session) return session;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user = {};
  if (WinHttpGetIEProxyConfigForCurrentUser(&user)) {
    if (user.lpszProxy && *user.lpszProxy) {
      session = WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                            user.lpszProxy,
                            user.lpszProxyBypass ? user.lpszProxyBypass
                                                 : WINHTTP_NO_PROXY_BYPASS,
                            0);
    }
    if (user.lpszProxy) GlobalFree(user.lpszProxy);
    if (user.lpszProxyBypass) GlobalFree(user.lpszProxyBypass);
    if (user.lpszAutoConfigUrl) GlobalFree(user.lpszAutoConfigUrl);
    if (session) return session;
  }
  return WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
}

// One header of the reply as text; empty when it is absent.
std::wstring queryText(HINTERNET request, DWORD what) {
  DWORD bytes = 0;
  WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &bytes, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX,
                           text.data(), &bytes, WINHTTP_NO_HEADER_INDEX))
    return {};
  text.resize(bytes / sizeof(wchar_t));
  return text;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
  return s.substr(start);
}

class WinHttpTransport final : public HttpTransport {
 public:
  HttpResponse post(const std::string& url, const std::string& soapAction,
                    const std::string& contentType, std::string body,
                    std::int32_t timeoutMs, std::size_t maxBodyBytes) override {
    // Header values come from outside text: nothing is sent when one
    // holds a control character.
    requireHeaderValue("soapAction", soapAction);
    requireHeaderValue("content type", contentType);
    const std::wstring headers = wide("Content-Type: " + contentType +
                                      "\r\n" + soapActionHeader(soapAction) + "\r\n");
    return perform(url, &body, headers, timeoutMs, maxBodyBytes);
  }

  std::string get(const std::string& url, std::int32_t timeoutMs,
                  std::size_t maxBodyBytes) override {
    return successfulBody(perform(url, nullptr, L"", timeoutMs, maxBodyBytes), url);
  }

 private:
  HttpResponse perform(const std::string& url, std::string* body,
                       const std::wstring& headers, std::int32_t timeoutMs,
                       std::size_t maxBodyBytes) {
    requireHeaderValue("address", url);
    const Deadline deadline(timeoutMs);
    Events events;
    bool connecting = true;
    // Every failure below is reported the way the libcurl transport
    // reports it, so the texts users see do not depend on the platform.
    auto fail = [&](DWORD code) -> SoapError {
      if (code == ERROR_WINHTTP_TIMEOUT && (deadline.passed() || !connecting))
        return SoapError("the call to " + url + " did not complete within " +
                         "the time limit of " + std::to_string(timeoutMs) +
                         " ms (" + describeWithCode(code) + ")");
      if (code == ERROR_WINHTTP_CANNOT_CONNECT ||
          code == ERROR_WINHTTP_NAME_NOT_RESOLVED ||
          (code == ERROR_WINHTTP_TIMEOUT && connecting))
        return SoapError("cannot reach the server at " + url + ": " +
                         describeWithCode(code));
      if (code == ERROR_WINHTTP_INVALID_URL ||
          code == ERROR_WINHTTP_UNRECOGNIZED_SCHEME)
        return SoapError("cannot use the address " + url + ": " +
                         describeWithCode(code));
      if (events.certificateFlags)
        return SoapError("the exchange with " + url + " failed: " +
                         describeCertificate(events.certificateFlags) +
                         " (WinHTTP error " + std::to_string(code) + ")");
      return SoapError("the exchange with " + url + " failed: " +
                       describeWithCode(code));
    };

    const std::wstring wideUrl = wide(url);
    URL_COMPONENTS parts = {};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wideUrl.c_str(), static_cast<DWORD>(wideUrl.size()), 0,
                         &parts))
      throw fail(GetLastError());
    if (parts.nScheme != INTERNET_SCHEME_HTTP &&
        parts.nScheme != INTERNET_SCHEME_HTTPS)
      throw fail(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";
    // A fragment is not sent.
    if (auto hash = path.find(L'#'); hash != std::wstring::npos) path.resize(hash);

    Handle session(openSession());
    if (!session) throw fail(GetLastError());
    Handle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) throw fail(GetLastError());
    Handle request(WinHttpOpenRequest(
        connection.get(), body ? L"POST" : L"GET", path.c_str(), nullptr,
        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
        parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (!request) throw fail(GetLastError());
    HINTERNET r = request.get();

    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&events);
    WinHttpSetOption(r, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    WinHttpSetStatusCallback(r, onStatus, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
    DWORD redirects = body ? WINHTTP_OPTION_REDIRECT_POLICY_NEVER
                           : WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(r, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);
    DWORD maxRedirects = kMaxRedirects;
    WinHttpSetOption(r, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS,
                     &maxRedirects, sizeof maxRedirects);
    // Compressed replies where the system can inflate them (Windows 8.1 and
    // later); elsewhere none are asked for.
    DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
    WinHttpSetOption(r, WINHTTP_OPTION_DECOMPRESSION, &decompression,
                     sizeof decompression);

    auto bound = [&] {
      if (deadline.passed()) throw fail(ERROR_WINHTTP_TIMEOUT);
      const int left = deadline.left();
      const int connect = left < 0 ? kConnectTimeoutMs
                                   : std::min(left, kConnectTimeoutMs);
      if (!WinHttpSetTimeouts(r, left < 0 ? 0 : left, connect, left, left))
        throw fail(GetLastError());
    };

    // The request: headers, then the body in pieces; the body is released
    // once its last piece is written, so the reply takes up its pages.
    std::string request_body = body ? std::move(*body) : std::string();
    const std::size_t length = request_body.size();
    if (length > 0xffffffffu)
      throw SoapError("the request to " + url + " is larger than 4 GiB");
    bound();
    if (!WinHttpSendRequest(r, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS
                                               : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1),
                            WINHTTP_NO_REQUEST_DATA, 0,
                            static_cast<DWORD>(length), 0))
      throw fail(GetLastError());
    connecting = false;
    for (std::size_t sent = 0; sent < length;) {
      const auto piece =
          static_cast<DWORD>(std::min(kSendPieceBytes, length - sent));
      DWORD written = 0;
      bound();
      if (!WinHttpWriteData(r, request_body.data() + sent, piece, &written))
        throw fail(GetLastError());
      if (written == 0) throw fail(ERROR_WINHTTP_CONNECTION_ERROR);
      sent += written;
    }
    std::string().swap(request_body);
    bound();
    if (!WinHttpReceiveResponse(r, nullptr)) throw fail(GetLastError());

    HttpResponse response;
    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(r, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX))
      throw fail(GetLastError());
    response.status = static_cast<long>(status);
    response.reason = trimmed(narrow(queryText(r, WINHTTP_QUERY_STATUS_TEXT)));
    response.contentType = trimmed(narrow(queryText(r, WINHTTP_QUERY_CONTENT_TYPE)));
    // The status line and header lines, each with its CR LF, without the
    // blank line that ends them.
    response.headers = narrow(queryText(r, WINHTTP_QUERY_RAW_HEADERS_CRLF));
    while (response.headers.size() >= 4 &&
           response.headers.compare(response.headers.size() - 4, 4, "\r\n\r\n") == 0)
      response.headers.resize(response.headers.size() - 2);

    // One allocation for the whole body where the server announces its
    // length (bounded by the limit, which a longer body fails anyway).
    const std::wstring announced = queryText(r, WINHTTP_QUERY_CONTENT_LENGTH);
    if (!announced.empty()) {
      wchar_t* end = nullptr;
      const unsigned long long n = wcstoull(announced.c_str(), &end, 10);
      if (end != announced.c_str() && n > 0)
        response.body.reserve(static_cast<std::size_t>(
            std::min<unsigned long long>(n, maxBodyBytes)));
    }
    std::string& data = response.body;
    for (;;) {
      const std::size_t used = data.size();
      const std::size_t want = std::min(kReceivePieceBytes,
                                        maxBodyBytes - used + 1);
      if (data.capacity() < used + want)
        data.reserve(std::max(used + want, 2 * data.capacity()));
      data.resize(used + want);
      DWORD got = 0;
      bound();
      if (!WinHttpReadData(r, data.data() + used, static_cast<DWORD>(want), &got)) {
        const DWORD code = GetLastError();
        data.resize(used);
        throw fail(code);
      }
      data.resize(used + got);
      if (got == 0) break;
      if (data.size() > maxBodyBytes)
        throw SoapError("the reply from " + url + " exceeds the limit of " +
                        std::to_string(maxBodyBytes) + " bytes");
    }
    return response;
  }
};

}  // namespace

std::unique_ptr<HttpTransport> makeHttpTransport() {
  return std::make_unique<WinHttpTransport>();
}

}  // namespace soap
